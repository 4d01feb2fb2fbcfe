// Cold start of the release app, from exec to the signed-out layout drawn with the engine
// connected, with an engine already running and with the app launching one (ROUNDS of each,
// alternating, each with a fresh HOME). Both ends are observed from outside the app:
//   drawn      the window's pixels first show the picture that stays: the one unchanged for a
//              second after the engine answered (window_pictures, an X-level look at every change)
//   connected  the engine has answered the page's settings.read, the last request of the
//              screen's first refresh (engine-observer.mjs, preloaded into the engine)
// A round's figure is the later of the two, counted from exec.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { startProcess, stopProcess, killProcessesWithHome } from "../../tests/window/harness/processes.mjs";
import { releaseExecutable, repositoryRoot } from "../../tests/window/harness/context.mjs";
import { waitFor } from "../../tests/window/harness/wait.mjs";
import { bundledEngine, isRunning, readDiscovery, waitForDiscovery } from "../../tests/end-to-end/support/engine.mjs";
import { benchmark, describe, distribution, logLines, roundContext, startSessionBus } from "./world.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS || 5);
const title = "Tindrel Test";
const pageOrigin = "tindrel-desktop://localhost";
// Quiet time after which a picture counts as the settled layout.
const settleMs = 1000;
// An empty web view is one flat colour; text brings anti-aliased shades.
const drawnColours = 16;

function observed(context) {
  const engineLog = join(context.directory, "engine-requests.jsonl");
  context.env.NODE_OPTIONS = `--import=${pathToFileURL(join(here, "engine-observer.mjs"))}`;
  context.env.TINDREL_BENCH_ENGINE_LOG = engineLog;
  return engineLog;
}

const pageSettingsRead = (engineLog) =>
  logLines(engineLog)
    .map((line) => JSON.parse(line))
    .find((e) => e.event === "answered" && e.path === "/v1/operations/settings.read" && e.origin === pageOrigin && e.status === 200);

function pictures(log) {
  const lines = logLines(log).map((line) => line.split(" "));
  const exec = Number(lines.find(([kind]) => kind === "exec")?.[1]);
  const shown = lines.filter(([kind]) => kind === "picture").map(([, at, checksum, colours]) => ({ at: Number(at), checksum, colours: Number(colours) }));
  return { exec, shown };
}

// The version the app hands to an engine it launches.
function bundleVersion(app) {
  const plist = readFileSync(join(dirname(app), "../Info.plist"), "utf8");
  return /<key>CFBundleVersion<\/key>\s*<string>([^<]+)<\/string>/.exec(plist)[1];
}

// One start of the app; returns its times in ms from exec, or learns the settled picture.
async function startOnce(benchContext, bus, name, { engineRunning, probe, app, releaseVersion }) {
  const context = roundContext(benchContext, name, { sessionBus: bus });
  const engineLog = observed(context);
  try {
    if (engineRunning) {
      const { node, script } = bundledEngine(app);
      startProcess(context, "engine", node, [script, "--release-version", releaseVersion]);
      await waitForDiscovery(context);
    }
    const watcher = startProcess(context, "app", probe, [title, "--", app]);
    const picturesLog = watcher.logPath;
    const answered = await waitFor(`${name}: the engine to answer the page's settings.read`, () => pageSettingsRead(engineLog), {
      timeout: 30000,
    });
    // The layout is the picture that stays once the engine has answered; it counts from when it first showed.
    const settled = await waitFor(
      `${name}: the picture to settle`,
      () => {
        const last = pictures(picturesLog).shown.at(-1);
        return last && last.colours >= drawnColours && Date.now() - Math.max(last.at, answered.at) > settleMs && last;
      },
      { timeout: 15000 },
    );
    const { exec } = pictures(picturesLog);
    const launchedEngine = logLines(engineLog).map((l) => JSON.parse(l)).find((e) => e.event === "started");
    return {
      ready: Math.max(settled.at, answered.at) - exec,
      drawn: settled.at - exec,
      connected: answered.at - exec,
      engineStarted: engineRunning ? NaN : launchedEngine.at - exec,
    };
  } finally {
    const pid = readDiscovery(context)?.processId;
    for (const started of context.processes.filter((p) => p.logPath.startsWith(context.directory + "/")).reverse()) {
      await stopProcess(started);
    }
    if (pid && isRunning(pid)) process.kill(pid, "SIGKILL");
    await killProcessesWithHome(context.home.home);
  }
}

// A start takes a few seconds; the limit is for a window that never settles.
benchmark(
  "cold-start benchmark",
  async (context) => {
    const app = releaseExecutable();
    if (!existsSync(app)) throw new Error(`No app at ${app}; build it, or point TINDREL_APP at a bundle`);
    const probe = join(context.directory, "window_pictures");
    execFileSync("cc", [
      "-O2",
      "-I",
      repositoryRoot,
      "-o",
      probe,
      join(here, "window_pictures.c"),
      join(repositoryRoot, "bench/common/window_look.c"),
      "-lX11",
    ]);
    const bus = await startSessionBus(context);
    const releaseVersion = bundleVersion(app);
    const options = { probe, app, releaseVersion };

    // The first start brings everything into the page cache; it is not counted.
    await startOnce(context, bus, "warm-up", { ...options, engineRunning: false });
    const results = { running: [], launched: [] };
    for (let round = 1; round <= rounds; round++) {
      for (const mode of ["running", "launched"]) {
        results[mode].push(await startOnce(context, bus, `${mode}-${round}`, { ...options, engineRunning: mode === "running" }));
      }
    }

    const column = (list, key) => distribution(list.map((r) => r[key]).filter((v) => !Number.isNaN(v)));
    console.log(`cold start of the release app, ${rounds} rounds of each, alternating, fresh HOME each:`);
    for (const [mode, label] of [["running", "engine already running"], ["launched", "engine launched by the app"]]) {
      const list = results[mode];
      console.log(`  ${label}: exec -> signed-out layout drawn with the engine connected: ${describe(column(list, "ready"))}`);
      console.log(`    medians: settled layout drawn ${column(list, "drawn").median.toFixed(1)} ms, page's settings.read answered ${column(list, "connected").median.toFixed(1)} ms` +
        (mode === "launched" ? `, engine process started ${column(list, "engineStarted").median.toFixed(1)} ms` : ""));
    }
  },
  { limit: (2 * rounds + 1) * 60000 },
);
