// A page that is not ours, shown in the window by a plain same-window navigation, sees the
// bridge's message handler and may post to it whatever it likes: the app must refuse it without
// copying what it sent. Look-alikes of our origin (another letter case of the host, a port) are
// not ours either and get no bridge at all.
import assert from "node:assert/strict";
import { readFileSync, readlinkSync } from "node:fs";
import { windowTest, origin, automationExecutable } from "./harness/context.mjs";
import { openAutomationSession } from "./harness/app.mjs";
import { processesWithHome } from "./harness/processes.mjs";
import { startLoopbackServer } from "./harness/servers.mjs";
import { waitFor } from "./harness/wait.mjs";

const MiB = 1024 * 1024;

// The app's own process (not the web view's processes, which carry the same HOME).
function appProcess(context) {
  const executable = automationExecutable();
  const found = processesWithHome(context.home.home).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === executable;
    } catch {
      return false;
    }
  });
  assert.equal(found.length, 1, `one app process expected, found ${found.length}`);
  return found[0];
}

// VmRSS and VmHWM (the peak) of a process, in bytes.
function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"))[1]) * 1024;
  return { rss: field("VmRSS"), peak: field("VmHWM") };
}

// What a hostile page does first thing: post a large string before anything could have changed
// under it, then keep posting while it is shown.
const hostile = `<!doctype html><title>Foreign</title><script>
  window.seen = [];
  const big = "x".repeat(${128} * 1024 * 1024);
  function post() {
    const channel = window.webkit?.messageHandlers?.tindrelBridge;
    window.seen.push(channel ? "open" : "closed");
    if (channel) channel.postMessage(big).then((r) => window.seen.push(r), (e) => window.seen.push(String(e)));
  }
  post();
  const timer = setInterval(post, 20);
  setTimeout(() => { clearInterval(timer); window.done = true; }, 1000);
</script><p>not ours</p>`;

windowTest("a foreign page sees no message handler, and what it posts first costs the app no copy", async (context) => {
  const server = await startLoopbackServer(context, {
    "/foreign": { type: "text/html", body: hostile },
    "/archive.bin": { type: "application/octet-stream", body: "not a page" },
  });
  const { session } = await openAutomationSession(context);
  const start = `${origin}/window-tests/plain.html`;
  await session.navigate(start);
  await session.waitForPage(start);

  const pid = appProcess(context);
  const before = memoryOf(pid);
  // The page itself navigates, as a plain link or a script may.
  const foreign = `http://127.0.0.1:${server.port}/foreign`;
  await session.execute("location.href = arguments[0];", [foreign]);
  await session.waitForPage(foreign);
  await waitFor("the page to stop posting", () => session.execute("return window.done === true"));
  const seen = await session.execute("return window.seen");
  const after = memoryOf(pid);
  const grown = Math.max(after.peak, before.peak) - before.rss;
  console.log(`app: ${(before.rss / MiB).toFixed(0)} MB before, peak ${(after.peak / MiB).toFixed(0)} MB, ${(after.rss / MiB).toFixed(0)} MB after; the page saw ${JSON.stringify([...new Set(seen.map((s) => (typeof s === "string" ? s : JSON.stringify(s))))])}`);

  assert.equal(await session.execute("return typeof window.__TINDREL_BRIDGE__"), "undefined");
  assert.equal(await session.execute("return typeof window.webkit?.messageHandlers?.tindrelBridge"), "undefined");
  assert.equal(seen.at(-1), "closed", "the handler stayed open for the foreign page");
  assert.ok(!seen.some((entry) => typeof entry === "object" && entry?.ok !== undefined), `a foreign message was answered: ${JSON.stringify(seen)}`);
  assert.ok(grown < 64 * MiB, `the app grew by ${(grown / MiB).toFixed(0)} MB while a foreign page posted 128 MiB messages`);

  // Our own page, loaded again, has its bridge back.
  await session.navigate(start);
  await session.waitForPage(start);
  const version = await session.executeAsync("const done = arguments[0]; window.__TINDREL_BRIDGE__.invoke('plugin:app|version').then(done, (e) => done({ error: e }));");
  assert.match(String(version), /^\d+\.\d+\.\d+/, JSON.stringify(version));
  // And going back to it from a foreign page, too.
  await session.navigate(foreign);
  await session.waitForPage(foreign);
  await session.call("POST", "/back", {});
  await session.waitForPage(start);
  const again = await session.executeAsync("const done = arguments[0]; window.__TINDREL_BRIDGE__.invoke('plugin:app|version').then(done, (e) => done({ error: e }));");
  assert.match(String(again), /^\d+\.\d+\.\d+/, JSON.stringify(again));

  // A link to something the view cannot show leaves our page in place, with its bridge.
  await session.execute("location.href = arguments[0];", [`http://127.0.0.1:${server.port}/archive.bin`]);
  await waitFor("the download to be asked for", () => server.requests.some((r) => r.path === "/archive.bin"));
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await session.url(), start);
  const still = await session.executeAsync("const done = arguments[0]; window.__TINDREL_BRIDGE__.invoke('plugin:app|version').then(done, (e) => done({ error: String(e) }));");
  assert.match(String(still), /^\d+\.\d+\.\d+/, JSON.stringify(still));
});

windowTest("look-alikes of our origin get neither the bridge nor its key", async (context) => {
  const { session } = await openAutomationSession(context);
  const own = `${origin}/window-tests/plain.html`;
  await session.navigate(own);
  await session.waitForPage(own);
  assert.equal(await session.execute("return typeof window.__TINDREL_BRIDGE__?.invoke"), "function");
  for (const lookAlike of ["tindrel-desktop://LOCALHOST/", "tindrel-desktop://localhost:80/", "tindrel-desktop://Localhost/window-tests/plain.html"]) {
    await session.navigate(lookAlike);
    await session.waitForPage(lookAlike);
    assert.equal(await session.execute("return typeof window.__TINDREL_BRIDGE__"), "undefined", lookAlike);
    assert.equal(await session.execute("return typeof window.webkit?.messageHandlers?.tindrelBridge"), "undefined", lookAlike);
  }
});
