// The window's start-up with the update check running (its server on 127.0.0.1 answering 204)
// against the same app with the check's body taken out, alternating (each first every other round), warm cache, with one running
// engine both reach. Times from exec (../common/starts.mjs).
//   TINDREL_APP        the release bundle whose resources the two apps borrow (default build/Tindrel Test.app)
//   TINDREL_BUILD_DIR  the build with bench/update's apps (default build)
//   ROUNDS             rounds of each app (default 7)
import { cpSync, copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { releaseExecutable, repositoryRoot } from "../../tests/window/harness/context.mjs";
import { bundleVersion, startBundledEngine, waitForDiscovery } from "../../tests/end-to-end/support/engine.mjs";
import { benchmark, distribution, startSessionBus } from "../common/world.mjs";
import { compileWindowPictures, observeStart, observedEngineEnv } from "../common/starts.mjs";
import { startUpdateServer } from "../../tests/update/support/update-server.mjs";

const rounds = Number(process.env.ROUNDS || 7);
const build = process.env.TINDREL_BUILD_DIR || join(repositoryRoot, "build");


// The release bundle with another executable in it.
function bundleWith(context, name, executable) {
  const release = dirname(dirname(dirname(releaseExecutable())));
  const bundle = join(context.directory, name, "Tindrel Test.app");
  cpSync(release, bundle, { recursive: true });
  const target = join(bundle, "Contents/MacOS/tindrel-desktop");
  rmSync(target);
  copyFileSync(executable, target);
  return target;
}

benchmark(
  "update check at start-up",
  async (context) => {
    const apps = {
      check: join(build, "bench/update/tindrel-desktop-update-check"),
      off: join(build, "bench/update/tindrel-desktop-update-off"),
    };
    for (const path of Object.values(apps)) if (!existsSync(path)) throw new Error(`No ${path}; build the project first`);
    const { port } = JSON.parse(readFileSync(join(build, "bench/update/update-bench-build.json"), "utf8"));
    const pki = join(build, "tests/update/pki");
    const routes = join(context.directory, "routes.json");
    const requests = join(context.directory, "requests.jsonl");
    writeFileSync(routes, JSON.stringify({ "/desktop/latest.json": { status: 204 } }));
    const server = await startUpdateServer({
      listeners: [{ name: "update", port, cert: join(pki, "server.pem"), key: join(pki, "server.key") }],
      routes,
      requests,
    });
    context.cleanups.push(() => server.close());

    const programs = { check: bundleWith(context, "check", apps.check), off: bundleWith(context, "off", apps.off) };
    const probe = compileWindowPictures(context);
    context.env.DBUS_SESSION_BUS_ADDRESS = await startSessionBus(context);
    const engineLog = join(context.directory, "engine-requests.jsonl");
    startBundledEngine(context, releaseExecutable(), bundleVersion(releaseExecutable()), {
      env: { ...context.env, ...observedEngineEnv(engineLog) },
    });
    await waitForDiscovery(context);

    const cache = join(context.directory, "cache");
    const startOnce = async (key, name) => {
      const data = join(context.directory, "data", name);
      mkdirSync(data, { recursive: true });
      const env = { ...context.env, XDG_DATA_HOME: data, XDG_STATE_HOME: data, XDG_CACHE_HOME: join(cache, key), TINDREL_BENCH_START: name };
      const start = await observeStart(context, name, { probe, command: programs[key], env, engineLog, roundEntry: `TINDREL_BENCH_START=${name}` });
      await start.stop();
      return start.times;
    };
    for (const key of ["check", "off"]) await startOnce(key, `fill-${key}`);
    const results = { check: [], off: [] };
    for (let round = 1; round <= rounds; round++) {
      // Each goes first every other round, so that neither gains from the order.
      const order = round % 2 ? ["check", "off"] : ["off", "check"];
      for (const key of order) results[key].push(await startOnce(key, `${key}-${round}`));
    }
    const asked = readFileSync(requests, "utf8").trim().split("\n").length;
    const median = (key, pick) => distribution(results[key].map(pick)).median;
    console.log(`start-up, ${rounds} rounds of each app, alternating; medians, ms from exec (manifest requests answered 204: ${asked}):`);
    for (const key of ["check", "off"]) {
      console.log(`  ${key === "check" ? "update check on " : "update check off"}  first paint ${median(key, (t) => t.firstPaint).toFixed(0)}, settled layout with the engine connected ${median(key, (t) => t.ready).toFixed(0)}`);
    }
    for (const key of ["check", "off"]) {
      console.log(`  ${key.padEnd(5)} first paint per round: ${results[key].map((t) => t.firstPaint.toFixed(0)).join(" ")}`);
    }
    for (const [label, pick] of [["first paint", (t) => t.firstPaint], ["settled layout", (t) => t.ready]]) {
      const ratio = median("check", pick) / median("off", pick);
      console.log(`  ${label}, check on / off: ${ratio.toFixed(3)} (target <= 1.02: ${ratio <= 1.02 ? "within target" : "OVER TARGET"})`);
    }
  },
  { limit: (2 * rounds + 2) * 40000 },
);
