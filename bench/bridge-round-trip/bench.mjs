// Round trip of a trivial command through the bridge: `plugin:app|version` called from the page
// 10,000 times one after another, against the floor (bare_bridge.c), whose handler answers at
// once. Batches of the two alternate in one run on one X server, so both meet the same machine.
// Each call is timed in the page.
//   TINDREL_AUTOMATION_APP  the app (default build/automation/Tindrel Test.app)
//   BARE_BRIDGE             the floor's executable
//   CALLS                   calls of each (default 10000), in batches of BATCH (default 500)
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { windowTest } from "../../tests/window/harness/context.mjs";
import { openPlainPage } from "../../tests/window/harness/app.mjs";

const calls = Number(process.env.CALLS ?? 10000);
const batch = Number(process.env.BATCH ?? 500);
const target = 1.5;

// The same body runs in both pages. The page's clock steps in whole milliseconds, far coarser
// than a round trip, so each call starts right on a step and, once answered, counts its spins
// until the next step: at the spin rate measured beforehand, that count says how long before
// the step the answer came.
const body = `
  const invoke = window.__TINDREL_BRIDGE__.invoke;
  const now = () => performance.now();
  const nextStep = () => {
    const from = now();
    let at;
    while ((at = now()) === from);
    return at;
  };
  const rates = [];
  for (let i = 0; i < 9; i++) {
    const from = nextStep();
    let spins = 0;
    let at;
    while ((at = now()) === from) spins++;
    rates.push(spins / (at - from));
  }
  const rate = rates.sort((a, b) => a - b)[4];
  const times = new Array(count);
  for (let i = 0; i < count; i++) {
    const start = nextStep();
    await invoke("plugin:app|version", {});
    const answered = now();
    let spins = 0;
    let step;
    while ((step = now()) === answered) spins++;
    times[i] = step - spins / rate - start;
  }
  // And the mean of calls back to back, timed as a whole, which needs no spinning.
  const whole = performance.now();
  for (let i = 0; i < count; i++) await invoke("plugin:app|version", {});
  times.push((performance.now() - whole) / count);
  return times;`;

function startFloor(context, version) {
  const floor = spawn(process.env.BARE_BRIDGE, [version], {
    env: { ...context.env, BENCH_BATCH: body },
    stdio: ["pipe", "pipe", "inherit"],
  });
  context.cleanups.push(async () => {
    floor.stdin.end();
    floor.kill();
  });
  const lines = createInterface({ input: floor.stdout })[Symbol.asyncIterator]();
  const next = async () => {
    const { value, done } = await lines.next();
    if (done) throw new Error("the floor ended");
    return value;
  };
  return {
    ready: next(),
    async run(count) {
      floor.stdin.write(`${count}\n`);
      return JSON.parse(await next());
    },
  };
}

function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return { median: quantile(sorted, 0.5), p99: quantile(sorted, 0.99) };
}

windowTest(
  "bridge round trip of plugin:app|version against the bare floor",
  async (context) => {
    const { session } = await openPlainPage(context);
    const version = await session.executeAsync(
      "const done = arguments[0]; window.__TINDREL_BRIDGE__.invoke('plugin:app|version').then(done);",
    );
    const app = (count) => session.executeAsync(`const [count, done] = arguments; (async () => {${body}})().then(done);`, [count]);
    const floor = startFloor(context, version);
    await floor.ready;

    // One batch each to warm up, not counted.
    await app(batch);
    await floor.run(batch);
    const times = { app: [], floor: [] };
    const means = { app: [], floor: [] };
    const keep = (side, batchTimes) => {
      means[side].push(batchTimes.pop());
      times[side].push(...batchTimes);
    };
    for (let done = 0; done < calls; done += batch) {
      keep("app", await app(batch));
      keep("floor", await floor.run(batch));
    }
    const mean = (list) => list.reduce((a, b) => a + b, 0) / list.length;
    const app_ = { ...summary(times.app), mean: mean(means.app) };
    const floor_ = { ...summary(times.floor), mean: mean(means.floor) };
    const ms = (value) => `${(value * 1000).toFixed(0)} µs`;
    const ratio = (a, b) => (a / b).toFixed(2);
    const verdict = (a, b) => (a <= b * target ? "within target" : "OVER TARGET");
    console.log(`calls: ${calls} of each, in alternating batches of ${batch}`);
    console.log(`app   median ${ms(app_.median)}  p99 ${ms(app_.p99)}  (back to back: ${ms(app_.mean)} a call)`);
    console.log(`floor median ${ms(floor_.median)}  p99 ${ms(floor_.p99)}  (back to back: ${ms(floor_.mean)} a call)`);
    console.log(`median ${ratio(app_.median, floor_.median)}x the floor (target <= ${target}x: ${verdict(app_.median, floor_.median)})`);
    console.log(`p99    ${ratio(app_.p99, floor_.p99)}x the floor (target <= ${target}x: ${verdict(app_.p99, floor_.p99)})`);
  },
  { limit: 600000 },
);
