// Two figures of the release app on a desktop, under one session bus:
//   second start  exec of a second start to its exit, once it has asked the running window
//                 to come forward
//   recovery      the kill of the window's web process to the reloaded start page's first
//                 answered settings.read at the bundle's engine (its engine link and bridge
//                 working again, its data on the way to the screen)
// Each recovery round is a fresh app: the window reloads after two deaths within 30 s, and
// shows its stopped page at the third.
//   TINDREL_APP  the bundle (default build/Tindrel Test.app)
//   ROUNDS       rounds of each (default 7)
import { performance } from "node:perf_hooks";
import { findWindow } from "../../tests/window/harness/display.mjs";
import { join } from "node:path";
import { releaseExecutable } from "../../tests/window/harness/context.mjs";
import { startReleaseAppOnBus } from "../../tests/window/harness/app.mjs";
import { stopProcess, webProcessesOf } from "../../tests/window/harness/processes.mjs";
import { bundleVersion, startBundledEngine, waitForDiscovery } from "../../tests/end-to-end/support/engine.mjs";
import { observedEngineEnv } from "../common/starts.mjs";
import { waitFor } from "../../tests/window/harness/wait.mjs";
import { benchmark, describe, distribution, logLines, startSessionBus } from "../common/world.mjs";

const rounds = Number(process.env.ROUNDS || 7);

const webProcesses = (app) => webProcessesOf(app.pid);
const epochNow = () => performance.timeOrigin + performance.now();

// When the page first had settings.read answered after `since` (epoch ms), from the engine's log.
const pageSettingsRead = (log, since) =>
  logLines(log)
    .map((line) => JSON.parse(line))
    .find((e) => e.event === "answered" && e.at >= since && e.path === "/v1/operations/settings.read" && e.origin === "tindrel-desktop://localhost")?.at;

benchmark(
  "desktop benchmark",
  async (context) => {
    const bus = await startSessionBus(context);
    const executable = releaseExecutable();
    const engineLog = join(context.directory, "engine-requests.jsonl");
    startBundledEngine(context, executable, bundleVersion(executable), { env: { ...context.env, ...observedEngineEnv(engineLog) } });
    await waitForDiscovery(context);

    const first = startReleaseAppOnBus(context, bus, { name: "first" });
    await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
    const handovers = [];
    for (let round = 0; round < rounds; round++) {
      const begun = performance.now();
      const second = startReleaseAppOnBus(context, bus, { name: `second-${round}` });
      const status = await waitFor("the second start to end", () => second.exit, { timeout: 10000, interval: 2 });
      handovers.push(performance.now() - begun);
      if (status.code !== 0) throw new Error(`a second start ended with ${JSON.stringify(status)}`);
    }
    await stopProcess(first);

    const recoveries = [];
    for (let round = 0; round < rounds; round++) {
      const started = epochNow();
      const app = startReleaseAppOnBus(context, bus, { name: `recovering-${round}` });
      await waitFor("the start page's data", () => pageSettingsRead(engineLog, started), { timeout: 20000 });
      const [victim] = await waitFor("one web process", () => {
        const found = webProcesses(app);
        return found.length === 1 && found;
      });
      const killed = epochNow();
      process.kill(victim, "SIGKILL");
      const back = await waitFor("the reloaded start page's data", () => pageSettingsRead(engineLog, killed), { timeout: 15000, interval: 5 });
      recoveries.push(back - killed);
      await stopProcess(app);
    }
    console.log(`second start, exec to exit: ${describe(distribution(handovers))}`);
    console.log(`web process killed to the reloaded start page's settings.read answered: ${describe(distribution(recoveries))}`);
  },
  { limit: 600000 },
);
