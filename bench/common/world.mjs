// A benchmark runs as one end-to-end test, so it has the same world as the tests: the harness's
// folder, X server, private HOME with XDG_CONFIG_HOME unset, and a teardown that leaves no process
// behind and shows the logs when it fails. Rounds that need a HOME of their own get one inside it.
import { cpSync, existsSync, lstatSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { endToEndTest } from "../../tests/end-to-end/support/world.mjs";
import { makeHome } from "../../tests/window/harness/home.mjs";
import { startProcess, trackHome } from "../../tests/window/harness/processes.mjs";

// KEEP=1 keeps a copy of the run's folder (logs, engine request times, window pictures).
export function benchmark(name, body, { limit }) {
  return endToEndTest(
    name,
    async (context) => {
      await body(context);
      if (process.env.KEEP) {
        const kept = `${context.directory}-kept`;
        // Files and folders only: the run's sockets cannot be copied, and are no use afterwards.
        const plain = (path) => lstatSync(path).isFile() || lstatSync(path).isDirectory();
        cpSync(context.directory, kept, { recursive: true, filter: plain });
        console.log(`  (the run's folder is kept in ${kept})`);
      }
    },
    { limit },
  );
}

// A context for one round: its own HOME, the benchmark's display, folder and process list.
export function roundContext(context, name, { sessionBus } = {}) {
  const directory = join(context.directory, name);
  const home = makeHome(directory);
  trackHome(home.home);
  const env = { ...context.env, ...home.env };
  delete env.XDG_CONFIG_HOME;
  if (sessionBus) env.DBUS_SESSION_BUS_ADDRESS = sessionBus;
  return { directory, processes: context.processes, cleanups: context.cleanups, home, env };
}

// One session bus for all rounds, as a desktop would have; it goes with the benchmark's teardown.
export async function startSessionBus(context) {
  const bus = startProcess(context, "dbus", "dbus-daemon", ["--session", "--nofork", "--print-address=3"], {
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
