// What an update server that never stops sending costs the app: the update test app (1.0.0,
// trusting the test CA, asking 127.0.0.1 at the build's test port) started against a server whose
// latest.json never ends, then against one whose manifest is valid and whose archive never ends.
// For each: how long until the update task gives up, and the app's peak memory (VmHWM) by then.
// A run that passes CAP_MB (default 3000) is stopped there and reported as over it.
import { readFileSync, writeFileSync, readlinkSync } from "node:fs";
import { join } from "node:path";
import { windowTest } from "../../tests/window/harness/context.mjs";
import { startProcess, stopProcess, processesWithHome } from "../../tests/window/harness/processes.mjs";
import { waitFor } from "../../tests/window/harness/wait.mjs";
import { startUpdateServer } from "../../tests/update/support/update-server.mjs";
import { testBuild } from "../../tests/update/support/releases.mjs";

const MiB = 1024 * 1024;
const capBytes = Number(process.env.CAP_MB || 3000) * MiB;
const build = testBuild();
const origin = `https://127.0.0.1:${build.port}`;

function statusOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"))[1]) * 1024;
  return { rss: field("VmRSS"), peak: field("VmHWM") };
}

async function round(context, name, routes) {
  const routesFile = join(context.directory, `${name}-routes.json`);
  writeFileSync(routesFile, JSON.stringify(routes));
  const server = await waitFor(
    `port ${build.port} to be free`,
    () =>
      startUpdateServer({
        listeners: [{ name: "update", port: build.port, cert: join(build.pki, "server.pem"), key: join(build.pki, "server.key") }],
        routes: routesFile,
        requests: join(context.directory, `${name}-requests.jsonl`),
      }),
    { timeout: 30000, interval: 500 },
  );
  const started = performance.now();
  const app = startProcess(context, name, "dbus-run-session", ["--", build.appA]);
  const pid = await waitFor("the app's process", () =>
    processesWithHome(context.home.home).find((p) => {
      try {
        return readlinkSync(`/proc/${p}/exe`) === build.appA;
      } catch {
        return false;
      }
    }),
  );
  let outcome;
  let last = statusOf(pid);
  await waitFor(
    "the update task to give up",
    () => {
      last = statusOf(pid);
      const line = readFileSync(app.logPath, "utf8").split("\n").find((l) => l.startsWith("Desktop update check failed: "));
      if (line) outcome = line;
      else if (last.peak > capBytes) outcome = `stopped at ${(capBytes / MiB).toFixed(0)} MB`;
      return outcome;
    },
    { timeout: 120000, interval: 20 },
  );
  const seconds = (performance.now() - started) / 1000;
  await stopProcess(app);
  await server.close();
  console.log(`${name}: ${seconds.toFixed(1)} s to the end of the update task, app peak ${(last.peak / MiB).toFixed(0)} MB (${(last.rss / MiB).toFixed(0)} MB then)`);
  console.log(`  ${outcome.slice(0, 160)}`);
}

windowTest(
  "attack: endless update answers",
  async (context) => {
    await round(context, "endless latest.json", { "/desktop/latest.json": { status: 200, endless: true } });
    const manifest = { version: "2.0.0", platforms: { "linux-x86_64": { url: `${origin}/archive`, signature: "c2ln" } } };
    await round(context, "endless archive", {
      "/desktop/latest.json": { status: 200, body: JSON.stringify(manifest) },
      "/archive": { status: 200, endless: true },
    });
  },
  { limit: 300000 },
);
