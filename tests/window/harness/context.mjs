// One test's world: a temporary folder for its output, a private HOME, its own X server, and a
// teardown that leaves no process behind. Logs are attached to the failure when a test fails.
import { test } from "node:test";
import { mkdtempSync, rmSync, readdirSync, readFileSync, statSync, existsSync } from "node:fs";
import { join, resolve, dirname } from "node:path";
import { tmpdir } from "node:os";
import { fileURLToPath } from "node:url";
import { makeHome } from "./home.mjs";
import { startXvfb } from "./display.mjs";
import { stopProcess, killProcessesWithHome, trackHome, untrackHome } from "./processes.mjs";

export const repositoryRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
export const screenshotFolder = join(repositoryRoot, "build/screenshots");
export const origin = "tindrel-desktop://localhost";

// Each variable names a bundle (or, while developing, the executable itself).
function executableOf(variable, fallback) {
  const path = process.env[variable] || join(repositoryRoot, fallback);
  if (existsSync(path) && statSync(path).isFile()) return path;
  return join(path, "Contents/MacOS/tindrel-desktop");
}
export const releaseExecutable = () => executableOf("TINDREL_APP", "build/Tindrel Test.app");
export const automationExecutable = () => executableOf("TINDREL_AUTOMATION_APP", "build/automation/Tindrel Test.app");
// The automation build whose interface is the development one (make development-automation).
export const developmentAutomationExecutable = () =>
  executableOf("TINDREL_DEVELOPMENT_AUTOMATION_APP", "build/automation-development/Tindrel Test.app");

function baseEnvironment() {
  const env = { ...process.env };
  for (const name of ["DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY", "XDG_SESSION_TYPE"]) {
    delete env[name];
  }
  return { ...env, GDK_BACKEND: "x11" };
}

async function createContext(name) {
  const directory = mkdtempSync(join(tmpdir(), `tindrel-window-${name.replace(/\W+/g, "-").slice(0, 40)}-`));
  const context = { directory, processes: [], cleanups: [] };
  context.home = makeHome(directory);
  trackHome(context.home.home);
  context.env = { ...baseEnvironment(), ...context.home.env };
  context.env.DISPLAY = await startXvfb(context);
  return context;
}

async function teardown(context) {
  for (const cleanup of context.cleanups.reverse()) await cleanup().catch(() => {});
  // Newest first, so the X server goes last.
  for (const started of [...context.processes].reverse()) await stopProcess(started);
  const strays = await killProcessesWithHome(context.home.home);
  untrackHome(context.home.home);
  return strays;
}

function logTails(context) {
  const parts = [];
  for (const file of readdirSync(context.directory).filter((f) => f.endsWith(".log"))) {
    const lines = readFileSync(join(context.directory, file), "utf8").trimEnd().split("\n").slice(-40);
    parts.push(`--- ${file} (last ${lines.length} lines)\n${lines.join("\n")}`);
  }
  return parts.join("\n");
}

// Runs `body(context)` as a test with a fresh world, torn down whatever happens. The body has
// `limit` ms; the runner's own timeout leaves room for the teardown after it.
export function windowTest(name, body, { limit = 90000 } = {}) {
  return test(name, { timeout: limit + 30000 }, async () => {
    const context = await createContext(name);
    let failure;
    let timer;
    const deadline = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`The test did not finish within ${limit} ms`)), limit);
    });
    try {
      await Promise.race([body(context), deadline]);
    } catch (error) {
      failure = error;
    } finally {
      clearTimeout(timer);
    }
    await teardown(context).catch((error) => {
      failure ??= error;
    });
    if (failure) {
      failure.message += `\nTest output kept in ${context.directory}\n${logTails(context)}`;
      throw failure;
    }
    rmSync(context.directory, { recursive: true, force: true });
  });
}
