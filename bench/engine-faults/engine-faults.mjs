// The window's bridge while the engine link is under faults: round trips of a cheap command
// (plugin:app|version) one after another while a hundred engine_connect calls wait, against an
// engine that crashes at start, one that hangs, one that answers 401, and a discovery file
// rewritten while it is read; beside them the same round trip with nothing waiting, and the
// slowest engine_connect reply of each storm. The page's clock ticks in whole milliseconds, so
// the figure is the mean over all round trips, beside the slowest one.
import {
  bundleWithCrashingEngine,
  connectStorm,
  startDiscoveryChurn,
  startFaultEngine,
} from "../../tests/end-to-end/support/engine-faults.mjs";
import { openPlainPage } from "../../tests/window/harness/app.mjs";
import { benchmark } from "../common/world.mjs";

const calls = Number(process.env.CALLS || 100);
const idleRounds = 300;

const idle = `
  const [rounds, done] = arguments;
  (async () => {
    const times = [];
    for (let i = 0; i < rounds; i++) {
      const asked = performance.now();
      await window.__TINDREL_BRIDGE__.invoke("plugin:app|version");
      times.push(performance.now() - asked);
    }
    done(times);
  })();`;

function roundTrip(times) {
  const total = times.reduce((sum, time) => sum + time, 0);
  return `round trip mean ${((1000 * total) / times.length).toFixed(0)} µs, max ${Math.max(...times).toFixed(0)} ms (${times.length} calls)`;
}

const scenarios = [
  ["nothing waiting", null],
  ["engine crashes at start", async () => {}],
  ["engine accepts and never answers", (context) => startFaultEngine(context, "hang")],
  ["engine answers 401", (context) => startFaultEngine(context, "refuse")],
  [
    "discovery file rewritten while read",
    async (context) => {
      await startFaultEngine(context, "answer");
      startDiscoveryChurn(context);
    },
  ],
];

for (const [name, prepare] of scenarios) {
  benchmark(
    `bridge round trip, ${name}`,
    async (context) => {
      if (prepare) await prepare(context);
      const bundle = bundleWithCrashingEngine(context);
      const { session } = await openPlainPage(context, { executable: bundle.executable });
      await session.call("POST", "/timeouts", { script: 60000 });
      await session.executeAsync(idle, [20]); // warm up
      if (!prepare) {
        console.log(`${name.padEnd(36)} ${roundTrip(await session.executeAsync(idle, [idleRounds]))}`);
        return;
      }
      const { replies, roundTrips } = await connectStorm(session, calls);
      const slowest = Math.max(...replies.map((reply) => reply.ms));
      console.log(`${name.padEnd(36)} ${roundTrip(roundTrips)}`);
      console.log(`${"".padEnd(36)} ${calls} engine_connect: slowest reply ${slowest.toFixed(0)} ms, ${bundle.launches()} launch(es)`);
    },
    { limit: 120000 },
  );
}
