// The engine as the desktop sees it: its discovery file in the private HOME, and its process,
// found through the file's processId. A test that starts one itself starts the bundle's copy.
import { existsSync, readFileSync, readlinkSync, realpathSync } from "node:fs";
import { join, dirname } from "node:path";
import { processesWithHome, startProcess, stopProcess } from "../../window/harness/processes.mjs";
import { waitFor } from "../../window/harness/wait.mjs";

export const discoveryPath = (context) => join(context.home.home, ".config", "Tindrel", "engine.json");

export function readDiscovery(context) {
  const path = discoveryPath(context);
  return existsSync(path) ? JSON.parse(readFileSync(path, "utf8")) : undefined;
}

export const waitForDiscovery = (context, options) =>
  waitFor(`the discovery file ${discoveryPath(context)}`, () => readDiscovery(context), options);

// The fields of /proc/PID/stat after the command name, which may itself hold spaces.
export function processFacts(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return {
    pid,
    state: fields[0],
    parent: Number(fields[1]),
    group: Number(fields[2]),
    session: Number(fields[3]),
    commandLine: readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").slice(0, -1),
    streams: [0, 1, 2].map((fd) => readlinkSync(`/proc/${pid}/fd/${fd}`)),
  };
}

export function isRunning(pid) {
  try {
    return processFacts(pid).state !== "Z";
  } catch {
    return false;
  }
}

// Processes of this test that run the given executable (the app under WebKitWebDriver is not our child).
export function processesRunning(context, executable) {
  const wanted = realpathSync(executable);
  return processesWithHome(context.home.home).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === wanted;
    } catch {
      return false; // Gone, or not ours.
    }
  });
}

export async function killEngine(pid) {
  process.kill(pid, "SIGKILL");
  await waitFor(`engine ${pid} to end`, () => !isRunning(pid), { timeout: 5000 });
}

export function bundledEngine(executable) {
  const runtime = join(dirname(executable), "../Resources/desktop-runtime");
  return { node: join(runtime, "node"), script: join(runtime, "engine/dist/index.js") };
}

// The version the app hands to an engine it launches: its bundle's CFBundleVersion.
export function bundleVersion(executable) {
  const plist = readFileSync(join(dirname(executable), "../Info.plist"), "utf8");
  return /<key>CFBundleVersion<\/key>\s*<string>([^<]+)<\/string>/.exec(plist)[1];
}

// Starts the bundle's engine the way the app does, but as our child with its output in a file.
export function startBundledEngine(context, executable, releaseVersion, { name = "engine", env } = {}) {
  const { node, script } = bundledEngine(executable);
  const started = startProcess(context, name, node, [script, "--release-version", releaseVersion], { env });
  context.cleanups.push(() => stopProcess(started));
  return started;
}
