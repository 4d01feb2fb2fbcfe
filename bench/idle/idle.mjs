// The release app at rest: started with the bundle's engine running, left alone on the signed-out
// layout (the screen refreshes every 2 s), and measured at the start and the end of the rest:
// CPU of the app's process tree as a share of one core, and the tree's Pss_Anon. The engine's
// share is shown beside it; it is a separate program.
//   IDLE_SECONDS  length of the rest (default 30; the memory target is for 600)
import { existsSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { releaseExecutable } from "../../tests/window/harness/context.mjs";
import { startProcess, stopProcess } from "../../tests/window/harness/processes.mjs";
import { waitFor } from "../../tests/window/harness/wait.mjs";
import { bundleVersion, startBundledEngine, waitForDiscovery } from "../../tests/end-to-end/support/engine.mjs";
import { benchmark, logLines, startSessionBus } from "../common/world.mjs";
import { observedEngineEnv } from "../common/starts.mjs";
import { cpuSecondsOf, megabytes, memoryOf, processTree } from "../common/process-tree.mjs";

const seconds = Number(process.env.IDLE_SECONDS || 30);
// After the first refresh has been answered, long enough for the page to have drawn and settled.
const settleMs = 3000;


const verdict = (value, target) => `target <= ${target}: ${value <= target ? "within target" : "OVER TARGET"}`;

benchmark(
  "idle benchmark",
  async (context) => {
    const app = releaseExecutable();
    if (!existsSync(app)) throw new Error(`No app at ${app}; build it, or point TINDREL_APP at a bundle`);
    context.env.DBUS_SESSION_BUS_ADDRESS = await startSessionBus(context);
    const engineLog = join(context.directory, "engine-requests.jsonl");
    const engine = startBundledEngine(context, app, bundleVersion(app), { env: { ...context.env, ...observedEngineEnv(engineLog) } });
    const discovery = await waitForDiscovery(context);

    const started = startProcess(context, "app", app, []);
    const answered = () =>
      logLines(engineLog)
        .map((line) => JSON.parse(line))
        .filter((e) => e.event === "answered" && e.path === "/v1/operations/settings.read" && e.status === 200).length;
    await waitFor("the page's first refresh", () => answered() > 0, { timeout: 30000 });
    await delay(settleMs);

    const sample = () => {
      const tree = processTree(started.pid);
      return { at: performance.now(), cpu: cpuSecondsOf(tree), engineCpu: cpuSecondsOf([discovery.processId]), memory: memoryOf(tree), refreshes: answered() };
    };
    const first = sample();
    await delay(seconds * 1000);
    const last = sample();
    await stopProcess(started);
    await stopProcess(engine);

    const elapsed = (last.at - first.at) / 1000;
    const share = ((last.cpu - first.cpu) / elapsed) * 100;
    const engineShare = ((last.engineCpu - first.engineCpu) / elapsed) * 100;
    const growth = (last.memory.pssAnon - first.memory.pssAnon) / 1024;
    const refreshes = last.refreshes - first.refreshes;
    console.log(`idle, ${elapsed.toFixed(0)} s on the signed-out layout, ${refreshes} refreshes answered:`);
    console.log(`  CPU of the app's process tree: ${share.toFixed(2)} % of one core (${verdict(share, 1)}); engine beside it: ${engineShare.toFixed(2)} %`);
    console.log(
      `  Pss_Anon of the tree: ${megabytes(first.memory.pssAnon)} MB at the start, ${megabytes(last.memory.pssAnon)} MB at the end, ` +
        `growth ${growth.toFixed(2)} MB (${elapsed >= 600 ? verdict(growth, 1) : "the target, <= 1 MB over 600 s, is for IDLE_SECONDS=600"}); ` +
        `PSS ${megabytes(first.memory.pss)} -> ${megabytes(last.memory.pss)} MB`,
    );
  },
  { limit: 90000 + seconds * 1000 },
);
