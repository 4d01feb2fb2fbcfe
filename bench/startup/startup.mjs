// Start-up of the release app against its floors, alternating in one run, every program with a
// cold and a warm cache:
//   app, engine running   the app, with the bundle's engine already up
//   app, engine launched  the app in a HOME where no engine runs: it launches one
//   floor, defaults       bare_window.c with WebKitGTK's own rendering settings
//   floor, same settings  bare_window.c drawing as the app does (no accelerated compositing)
// The floors load the same page with a stand-in bridge and the same menu bar, so all draw the
// same picture; they reach the same running engine as the app.
// The cache (XDG_CACHE_HOME, where Mesa keeps its compiled shaders) is set for every start:
//   cold  a fresh folder per start, as after an install or an update
//   warm  a folder per program, filled by that program's start before the rounds
// Figures: times from exec (starts.mjs), and the memory of the program's process tree once it
// has settled (Pss_Anon, with PSS and RSS beside it); the engine's memory on its own.
//   TINDREL_APP       the bundle (default build/Tindrel Test.app)
//   TINDREL_UI_BUILD  the interface build the floors read (default ui/build)
//   ROUNDS            rounds of each program and cache (default 7)
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { releaseExecutable, repositoryRoot } from "../../tests/window/harness/context.mjs";
import { bundleVersion, isRunning, readDiscovery, startBundledEngine, waitForDiscovery } from "../../tests/end-to-end/support/engine.mjs";
import { benchmark, distribution, roundContext, startSessionBus } from "../common/world.mjs";
import { compileWindowPictures, engineStartedAt, observeStart, observedEngineEnv } from "../common/starts.mjs";
import { megabytes, memoryOf } from "../common/process-tree.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS || 7);
const interfaceBuild = process.env.TINDREL_UI_BUILD || join(repositoryRoot, "ui/build");

const programs = [
  { key: "running", label: "app, engine running", cache: "app" },
  { key: "launched", label: "app, engine launched", cache: "app" },
  { key: "floorDefault", label: "floor, WebKitGTK defaults", cache: "floor-default", compositing: "default" },
  { key: "floorSame", label: "floor, the app's settings", cache: "floor-same", compositing: "never" },
];
const caches = ["cold", "warm"];


function compileFloor(context) {
  const floor = join(context.directory, "bare_window");
  const flags = execFileSync("pkg-config", ["--cflags", "--libs", "webkit2gtk-4.1"], { encoding: "utf8" }).trim().split(/\s+/);
  execFileSync("cc", ["-O2", "-o", floor, join(here, "bare_window.c"), ...flags]);
  return floor;
}

const median = (values) => distribution(values).median;
const ratio = (a, b) => (a / b).toFixed(3);
const verdict = (value, target) => `target <= ${target}: ${value <= target ? "within target" : "OVER TARGET"}`;

benchmark(
  "start-up benchmark",
  async (context) => {
    const app = releaseExecutable();
    if (!existsSync(app)) throw new Error(`No app at ${app}; build it, or point TINDREL_APP at a bundle`);
    if (!existsSync(join(interfaceBuild, "index.html"))) throw new Error(`No interface build at ${interfaceBuild}`);
    const probe = compileWindowPictures(context);
    const floor = compileFloor(context);
    const bus = await startSessionBus(context);
    context.env.DBUS_SESSION_BUS_ADDRESS = bus;
    const releaseVersion = bundleVersion(app);

    // The running engine lives in the benchmark's own HOME; rounds of the app and the floors
    // reach it through its discovery file there.
    const engineLog = join(context.directory, "engine-requests.jsonl");
    startBundledEngine(context, app, releaseVersion, { env: { ...context.env, ...observedEngineEnv(engineLog) } });
    const discovery = await waitForDiscovery(context);
    const connection = JSON.stringify({ address: discovery.address, buildType: discovery.buildType, token: discovery.token });

    let starts = 0;
    const cacheDirectory = (program, cache) => {
      const directory = join(context.directory, "caches", cache === "warm" ? program.cache : `cold-${++starts}`);
      mkdirSync(directory, { recursive: true });
      return directory;
    };

    const startOnce = async (program, cache, name) => {
      let env;
      let log = engineLog;
      let homeOf = context;
      if (program.key === "launched") {
        // A HOME of its own, where no engine runs yet.
        homeOf = roundContext(context, name, { sessionBus: bus });
        log = join(homeOf.directory, "engine-requests.jsonl");
        env = { ...homeOf.env, ...observedEngineEnv(log) };
      } else {
        const data = join(context.directory, "data", name);
        mkdirSync(data, { recursive: true });
        env = { ...context.env, XDG_DATA_HOME: data, XDG_STATE_HOME: data };
      }
      env.XDG_CACHE_HOME = cacheDirectory(program, cache);
      // A marker in every process of the start, to find its helpers when it ends.
      env.TINDREL_BENCH_START = name;
      const [command, args] = program.compositing ? [floor, [interfaceBuild, connection, program.compositing]] : [app, []];
      const start = await observeStart(context, name, {
        probe,
        command,
        args,
        env,
        engineLog: log,
        roundEntry: `TINDREL_BENCH_START=${name}`,
      });
      let engineMemory;
      let engineStarted = NaN;
      if (program.key === "launched") {
        const pid = readDiscovery(homeOf)?.processId;
        engineMemory = pid ? memoryOf([pid]) : undefined;
        engineStarted = engineStartedAt(log, start.exec) - start.exec;
        await start.stop();
        if (pid && isRunning(pid)) process.kill(pid, "SIGKILL");
      } else {
        engineMemory = memoryOf([discovery.processId]);
        await start.stop();
      }
      return { ...start.times, engineStarted, memory: start.memory, engineMemory };
    };

    // One start of each program before the rounds: it brings the files into the page cache and
    // fills the program's warm cache.
    for (const program of programs) await startOnce(program, "warm", `fill-${program.key}`);
    const results = {};
    for (let round = 1; round <= rounds; round++) {
      for (const cache of caches) {
        for (const program of programs) {
          const list = (results[`${program.key}.${cache}`] ??= []);
          list.push(await startOnce(program, cache, `${program.key}-${cache}-${round}`));
        }
      }
    }

    const figure = (key, cache, pick) => median(results[`${key}.${cache}`].map(pick).filter((v) => !Number.isNaN(v)));
    console.log(`start-up, ${rounds} rounds of each program and cache, alternating; medians, ms from exec:`);
    for (const cache of caches) {
      console.log(` ${cache} cache:`);
      for (const program of programs) {
        const f = (pick) => figure(program.key, cache, pick);
        const launched = program.key === "launched" ? `, engine process started ${f((r) => r.engineStarted).toFixed(0)}` : "";
        console.log(
          `  ${program.label.padEnd(26)} mapped ${f((r) => r.mapped).toFixed(0).padStart(5)}, first paint ${f((r) => r.firstPaint).toFixed(0).padStart(5)}, ` +
            `settled layout with the engine connected ${f((r) => r.ready).toFixed(0).padStart(5)} ` +
            `(drawn ${f((r) => r.drawn).toFixed(0)}, settings.read answered ${f((r) => r.connected).toFixed(0)}${launched}); ` +
            `Pss_Anon ${megabytes(f((r) => r.memory.pssAnon))} MB, PSS ${megabytes(f((r) => r.memory.pss))} MB, RSS ${megabytes(f((r) => r.memory.rss))} MB`,
        );
      }
      const engine = (key) => results[`${key}.${cache}`].map((r) => r.engineMemory).filter(Boolean);
      for (const [key, label] of [["running", "running engine"], ["launched", "launched engine"]]) {
        const list = engine(key);
        if (list.length) {
          console.log(
            `  ${label}, beside the app: Pss_Anon ${megabytes(median(list.map((m) => m.pssAnon)))} MB, PSS ${megabytes(median(list.map((m) => m.pss)))} MB, RSS ${megabytes(median(list.map((m) => m.rss)))} MB`,
          );
        }
      }
    }
    console.log("targets:");
    for (const cache of caches) {
      const f = (key, pick) => figure(key, cache, pick);
      const memory = ratio(f("running", (r) => r.memory.pssAnon), f("floorDefault", (r) => r.memory.pssAnon));
      const againstDefault = ratio(f("running", (r) => r.ready), f("floorDefault", (r) => r.firstPaint));
      const againstSame = ratio(f("running", (r) => r.ready), f("floorSame", (r) => r.ready));
      const launch = ratio(f("launched", (r) => r.ready), f("running", (r) => r.ready));
      console.log(` ${cache} cache:`);
      console.log(`  Pss_Anon, app / floor with defaults: ${memory} (${verdict(memory, 0.55)})`);
      console.log(`  settled layout, app / first paint of the floor with defaults: ${againstDefault} (${verdict(againstDefault, 0.7)})`);
      console.log(`  settled layout, app / floor with the app's settings: ${againstSame} (${verdict(againstSame, 1.05)})`);
      console.log(`  settled layout, engine launched / engine running: ${launch} (${verdict(launch, 1.15)})`);
    }
    const cost = (cache) => {
      const f = (key, pick) => figure(key, cache, pick);
      return (
        `${cache} cache: settled ${f("floorDefault", (r) => r.ready).toFixed(0)} vs ${f("floorSame", (r) => r.ready).toFixed(0)} ms, ` +
        `Pss_Anon ${megabytes(f("floorDefault", (r) => r.memory.pssAnon))} vs ${megabytes(f("floorSame", (r) => r.memory.pssAnon))} MB`
      );
    };
    console.log(`rendering mode, floor with compositing vs without: ${cost("cold")}; ${cost("warm")}`);
  },
  { limit: (programs.length * (2 * rounds + 1)) * 40000 },
);
