// A benchmark's world, from the window-test harness's parts: one folder, one X server, one session
// bus, private homes with XDG_CONFIG_HOME unset, and a teardown that leaves no process behind.
import { mkdtempSync, rmSync, existsSync, readFileSync, statSync } from "node:fs";
import { join, resolve, dirname } from "node:path";
import { tmpdir } from "node:os";
import { fileURLToPath } from "node:url";
import { makeHome } from "../../tests/window/harness/home.mjs";
import { startXvfb } from "../../tests/window/harness/display.mjs";
import { startProcess, stopProcess, killProcessesWithHome } from "../../tests/window/harness/processes.mjs";
import { waitFor } from "../../tests/window/harness/wait.mjs";

export const repositoryRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

export function bundleExecutable(variable, fallback) {
  const path = process.env[variable] || join(repositoryRoot, fallback);
  if (existsSync(path) && statSync(path).isFile()) return path;
  const executable = join(path, "Contents/MacOS/tindrel-desktop");
  if (!existsSync(executable)) throw new Error(`No app at ${path}; run 'make bundle automation' first.`);
  return executable;
}

function cleanEnvironment() {
  const env = { ...process.env, GDK_BACKEND: "x11" };
  for (const name of ["DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY", "XDG_SESSION_TYPE", "NODE_OPTIONS"]) {
    delete env[name];
  }
  return env;
}

export async function openWorld(name) {
  const directory = mkdtempSync(join(tmpdir(), `tindrel-bench-${name}-`));
  const world = { directory, processes: [], cleanups: [], homes: [] };
  world.display = await startXvfb(world);
  return world;
}

// A context for one round: its own HOME, the world's display and folder.
export function roundContext(world, name, { sessionBus } = {}) {
  const home = makeHome(join(world.directory, name));
  world.homes.push(home.home);
  const env = { ...cleanEnvironment(), ...home.env, DISPLAY: world.display };
  delete env.XDG_CONFIG_HOME;
  if (sessionBus) env.DBUS_SESSION_BUS_ADDRESS = sessionBus;
  return { directory: join(world.directory, name), processes: world.processes, cleanups: world.cleanups, home, env };
}

export async function startSessionBus(world) {
  const bus = startProcess(world, "dbus", "dbus-daemon", ["--session", "--nofork", "--print-address=3"], {
    env: { ...cleanEnvironment(), DISPLAY: world.display },
    extraStdio: ["pipe"],
  });
  return new Promise((resolveAddress, reject) => {
    let text = "";
    bus.child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) {
        bus.child.stdio[3].destroy();
        resolveAddress(text.trim());
      }
    });
    bus.exited.then((status) => reject(new Error(`dbus-daemon ended: ${JSON.stringify(status)}`)));
  });
}

export async function closeWorld(world, { keep = false } = {}) {
  for (const cleanup of world.cleanups.reverse()) await cleanup().catch(() => {});
  for (const started of [...world.processes].reverse()) await stopProcess(started);
  for (const home of world.homes) await killProcessesWithHome(home).catch(() => {});
  if (!keep) rmSync(world.directory, { recursive: true, force: true });
}

// Lines of a growing log file, read afresh on every call.
export const logLines = (file) => (existsSync(file) ? readFileSync(file, "utf8").split("\n").filter(Boolean) : []);

export function distribution(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { min: sorted[0], median, max: sorted.at(-1), count: sorted.length };
}

export const describe = ({ min, median, max, count }) =>
  `min ${min.toFixed(1)} ms, median ${median.toFixed(1)} ms, max ${max.toFixed(1)} ms (${count} runs)`;

export { waitFor };
