// The app as users get it, updating itself at start from an HTTPS server on 127.0.0.1: bundle A
// (1.0.0) replaced by B (2.0.0), which runs with the same arguments, and the ways it must fail
// without harm. Both builds trust only the CA made for this build tree.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, writeFileSync, existsSync, readlinkSync, statSync } from "node:fs";
import { join } from "node:path";
import { windowTest } from "../window/harness/context.mjs";
import { startProcess, processesWithHome } from "../window/harness/processes.mjs";
import { findWindow, requestClose } from "../window/harness/display.mjs";
import { waitFor } from "../window/harness/wait.mjs";
import { startUpdateServer } from "./support/update-server.mjs";
import { testBuild, makeBundle, release } from "./support/releases.mjs";

const build = testBuild();
const origin = `https://127.0.0.1:${build.port}`;
const failureLine = "Desktop update check failed: ";

// An installed A, a signed B on offer, the server, a session bus; nothing started yet.
async function world(context, { certificate = "server", routes: extraRoutes = () => ({}), flat = false, legacy = false } = {}) {
  const apps = join(context.directory, "apps");
  const installed = makeBundle(join(apps, "Tindrel Test.app"), build.appA);
  // Named unlike the installed bundle: the app keeps its own name.
  const bundleB = makeBundle(join(context.directory, "staging", "Tindrel Test 2.0.0.app"), build.appB);
  const { manifest, archive, archiveName } = release(bundleB, join(context.directory, "release"), {
    key: join(build.pki, "update.sec"),
    baseUrl: `${origin}/downloads`,
    version: "2.0.0",
    flat,
    legacy,
  });
  const routesFile = join(context.directory, "routes.json");
  const requestsFile = join(context.directory, "requests.jsonl");
  const archivePath = `/downloads/${encodeURIComponent(archiveName)}`;
  const routes = {
    "/desktop/latest.json": { status: 200, body: manifest },
    [archivePath]: { status: 200, bodyFile: archive, headers: { "content-type": "application/octet-stream" } },
  };
  for (const [path, route] of Object.entries(extraRoutes(archive))) routes[path === "/b.tar.gz" ? archivePath : path] = route;
  writeFileSync(routesFile, JSON.stringify(routes));
  // The port is compiled into the apps; another run holding it now is waited for.
  const server = await waitFor(
    `port ${build.port} to be free`,
    () =>
      startUpdateServer({
        listeners: [{ name: "update", port: build.port, cert: join(build.pki, `${certificate}.pem`), key: join(build.pki, `${certificate}.key`) }],
        routes: routesFile,
        requests: requestsFile,
      }),
    { timeout: 30000, interval: 500 },
  );
  context.cleanups.push(() => server.close());

  const temp = join(context.directory, "tmp");
  mkdirSync(temp);
  const bus = startProcess(context, "bus", "dbus-daemon", ["--session", "--nofork", "--print-address=1"]);
  const address = await waitFor("the session bus", () => readFileSync(bus.logPath, "utf8").split("\n")[0]);
  const env = { ...context.env, DBUS_SESSION_BUS_ADDRESS: address, TMPDIR: temp };
  return {
    apps,
    installed,
    archivePath,
    temp,
    executable: join(installed, "Contents", "MacOS", "tindrel-desktop"),
    requests: () => (existsSync(requestsFile) ? readFileSync(requestsFile, "utf8").trim().split("\n").filter(Boolean).map(JSON.parse) : []),
    start: (args) => startProcess(context, "app", join(installed, "Contents", "MacOS", "tindrel-desktop"), args, { env }),
  };
}

const log = (app) => readFileSync(app.logPath, "utf8");
const sameFile = (a, b) => statSync(a).ino === statSync(b).ino && statSync(a).dev === statSync(b).dev;

// A process of the test's HOME running `executable` (the file now there) with these arguments.
function runningAs(context, executable, args) {
  return processesWithHome(context.home.home).find((pid) => {
    try {
      const argv = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").slice(0, -1);
      return sameFile(`/proc/${pid}/exe`, executable) && JSON.stringify(argv.slice(1)) === JSON.stringify(args);
    } catch {
      return false;
    }
  });
}

for (const form of [{ flat: false, legacy: false }, { flat: true, legacy: true }]) {
  const named = form.flat ? "a flat manifest and a legacy signature" : "a keyed manifest and a prehashed signature";
  windowTest(`A finds B on its update server (${named}), installs it in place and restarts into it with the same arguments`, async (context) => {
    const w = await world(context, form);
    const args = ["first", "two words"];
    const a = w.start(args);
    const status = await waitFor("A to exit after installing B", () => a.exit, { timeout: 30000 });
    assert.deepEqual(status, { code: 0, signal: null }, log(a));

    // B is in place, and it is B that runs now, from the installed path, with A's arguments.
    assert.deepEqual(readFileSync(w.executable), readFileSync(build.appB));
    const b = await waitFor("B to run", () => runningAs(context, w.executable, args));
    assert.ok(readlinkSync(`/proc/${b}/exe`).startsWith(w.installed), readlinkSync(`/proc/${b}/exe`));
    // The update ran at a lowered priority; B does not inherit it.
    const nice = Number(readFileSync(`/proc/${b}/stat`, "utf8").split(") ")[1].split(" ")[16]);
    assert.equal(nice, Number(readFileSync("/proc/self/stat", "utf8").split(") ")[1].split(" ")[16]));
    await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
    // B checks too: the same version on offer is no update and no line.
    await waitFor("B's own check", () => w.requests().filter((r) => r.path === "/desktop/latest.json").length === 2);

    const requests = w.requests();
    assert.deepEqual(requests.map((r) => r.path), ["/desktop/latest.json", w.archivePath, "/desktop/latest.json"]);
    assert.equal(requests[0].headers.accept, "application/json");
    assert.equal(requests[1].headers.accept, "application/octet-stream");
    assert.match(requests[0].headers["user-agent"], /^tindrel-desktop-updater\/\d+\.\d+\.\d+/);
    assert.deepEqual(readdirSync(w.apps), ["Tindrel Test.app"], "temporary directories left beside the bundle");
    assert.deepEqual(readdirSync(w.temp), [], "files left in the temporary directory");
    assert.ok(!log(a).includes(failureLine), log(a));
  });
}

// Each: what the server does wrong, and the end of the one line the app writes.
const failures = [
  ["the manifest answered 204: no line, no download", { "/desktop/latest.json": { status: 204 } }, null],
  ["the archive is not found", { "/b.tar.gz": { status: 404, body: "gone" } }, "`Download request failed with status: 404 Not Found`"],
  ["the download breaks off halfway", (archive) => ({ "/b.tar.gz": { status: 200, bodyFile: archive, cutAfter: Math.floor(statSync(archive).size / 2) } }), "error decoding response body: "],
  ["the archive was altered after signing", (archive) => {
    const altered = `${archive}.altered`;
    const bytes = readFileSync(archive);
    bytes[bytes.length - 10] ^= 1;
    writeFileSync(altered, bytes);
    return { "/b.tar.gz": { status: 200, bodyFile: altered } };
  }, "The signature verification failed"],
];

for (const [name, routes, ending] of failures) {
  windowTest(`A stays A and keeps running when ${name}`, async (context) => {
    const w = await world(context, { routes: typeof routes === "function" ? routes : () => routes });
    const a = w.start([]);
    await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
    if (ending) {
      await waitFor("the failure line", () => log(a).includes(failureLine), { timeout: 20000 });
      const lines = log(a).split("\n").filter((line) => line.startsWith(failureLine));
      assert.equal(lines.length, 1, log(a));
      assert.ok(lines[0].endsWith(ending) || lines[0].includes(ending), lines[0]);
    } else {
      await waitFor("the manifest request", () => w.requests().length === 1);
      // The line, were there one, is written right after the answer.
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(w.requests().length, 1);
      assert.ok(!log(a).includes(failureLine), log(a));
    }
    assert.equal(a.exit, undefined, "the app ended");
    assert.deepEqual(readFileSync(w.executable), readFileSync(build.appA));
    assert.deepEqual(readdirSync(w.apps), ["Tindrel Test.app"]);
    assert.deepEqual(readdirSync(w.temp), []);
  });
}

windowTest("closing the window while the archive is still downloading ends A with status 0 and leaves it whole", async (context) => {
  const w = await world(context, { routes: (archive) => ({ "/b.tar.gz": { status: 200, bodyFile: archive, stallAfter: 4096 } }) });
  const a = w.start([]);
  const window = await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
  await waitFor("the download to begin", () => w.requests().some((r) => r.path === w.archivePath));
  await requestClose(context.env, window);
  const status = await waitFor("A to exit", () => a.exit, { timeout: 10000 });
  assert.deepEqual(status, { code: 0, signal: null });
  assert.ok(!log(a).includes(failureLine), log(a));
  assert.deepEqual(readFileSync(w.executable), readFileSync(build.appA));
  assert.deepEqual(readdirSync(w.apps), ["Tindrel Test.app"]);
  assert.deepEqual(readdirSync(w.temp), []);
});

windowTest("a server whose certificate no trusted CA signed is a transport failure", async (context) => {
  const w = await world(context, { certificate: "untrusted" });
  const a = w.start([]);
  await waitFor("the failure line", () => log(a).includes(failureLine), { timeout: 20000 });
  assert.match(log(a), /Desktop update check failed: error sending request for url \(https:\/\/127\.0\.0\.1:\d+\/desktop\/latest\.json\): .*certificate/i);
  assert.equal(w.requests().length, 0);
  assert.deepEqual(readFileSync(w.executable), readFileSync(build.appA));
});
