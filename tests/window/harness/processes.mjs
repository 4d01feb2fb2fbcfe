// Child processes of one test: each in its own process group, output to files in the test's
// directory, stopped as a group in teardown.
import { spawn } from "node:child_process";
import { openSync, closeSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor } from "./wait.mjs";

// Every group and HOME of this test process, so that nothing outlives it even when a test is
// cut short: on exit, or on a signal from the test runner, whatever is left is killed.
const liveGroups = new Set();
const liveHomes = new Set();
export const trackHome = (home) => liveHomes.add(home);
export const untrackHome = (home) => liveHomes.delete(home);

function killEverythingLeft() {
  for (const pid of liveGroups) signalGroup(pid, "SIGKILL");
  for (const home of liveHomes) {
    for (const pid of processesWithHome(home)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
  }
}
process.once("exit", killEverythingLeft);
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.once(signal, () => {
    killEverythingLeft();
    process.exit(128 + (signal === "SIGINT" ? 2 : signal === "SIGTERM" ? 15 : 1));
  });
}

export function startProcess(context, name, command, args, { env, cwd, extraStdio = [] } = {}) {
  const logPath = join(context.directory, `${name}.log`);
  const log = openSync(logPath, "a");
  const child = spawn(command, args, {
    env: env ?? context.env,
    cwd: cwd ?? context.directory,
    stdio: ["ignore", log, log, ...extraStdio],
    detached: true,
  });
  closeSync(log);
  const exited = new Promise((resolve) => {
    child.once("exit", (code, signal) => resolve({ code, signal }));
    child.once("error", (error) => resolve({ code: null, signal: null, error }));
  });
  const started = { name, child, pid: child.pid, logPath, exited, exit: undefined };
  if (child.pid) liveGroups.add(child.pid);
  exited.then((status) => (started.exit = status));
  context.processes.push(started);
  return started;
}

function signalGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
    return true;
  } catch {
    return false;
  }
}

function groupAlive(pid) {
  return signalGroup(pid, 0);
}

export async function stopProcess(started, { grace = 3000 } = {}) {
  if (!started.pid) return;
  if (groupAlive(started.pid)) {
    signalGroup(started.pid, "SIGTERM");
    try {
      await waitFor(`${started.name} to stop`, () => !groupAlive(started.pid), { timeout: grace });
    } catch {
      signalGroup(started.pid, "SIGKILL");
    }
  }
  liveGroups.delete(started.pid);
  let timer;
  await Promise.race([started.exited, new Promise((r) => (timer = setTimeout(r, grace)))]);
  clearTimeout(timer);
}

// Processes that left our groups (an engine started in the background, say) still carry the
// test's private HOME in their environment; that is how teardown finds them.
export function processesWithHome(home) {
  const entry = `HOME=${home}`;
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${name}/environ`, "latin1").split("\0").includes(entry)) {
        found.push(Number(name));
      }
    } catch {
      // Gone already, or not ours to read.
    }
  }
  return found;
}

export async function killProcessesWithHome(home) {
  let pids = processesWithHome(home);
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {}
  }
  if (pids.length) {
    await waitFor("stray processes to go", () => processesWithHome(home).length === 0, { timeout: 5000 });
  }
  return pids;
}

function parentOf(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ")[1]);
  } catch {
    return 0;
  }
}

function descendsFrom(pid, ancestor) {
  for (let at = pid; at > 1; at = parentOf(at)) if (at === ancestor) return true;
  return false;
}

// The WebKit web processes below the process `ancestor` (the kernel cuts the name at 15 bytes).
export function webProcessesOf(ancestor) {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, "utf8").trim() === "WebKitWebProces" && descendsFrom(pid, ancestor);
      } catch {
        return false;
      }
    });
}
