// The window outlives its web process: killed, the process is started again with the start page,
// whose bridge and engine link work (the page reaches the engine again);
// killed three times within 30 s, the window shows a page saying so, whose button tries again.
// What ended the process goes nowhere, standard error included. (A WebDriver session ends with its
// page's process, so these drive the release app.)
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { windowTest, screenshotFolder } from "./harness/context.mjs";
import { startReleaseApp, bundleWithSilentEngine } from "./harness/app.mjs";
import { processesWithHome, webProcessesOf } from "./harness/processes.mjs";
import { findWindow, waitUntilPainted, pressKeys } from "./harness/display.mjs";
import { waitFor } from "./harness/wait.mjs";

const webProcesses = (app) => webProcessesOf(app.pid);

// The start page links to the engine through the bridge's engine_connect. Here the engine is a
// stand-in that never comes up, so every connect that runs launches one more: their number counts
// the start pages that got that far. (The first page's first connect takes over the one the app
// began at start, which launched the first stand-in.)
function engineWorld(context) {
  const bundle = bundleWithSilentEngine(context);
  const engineRequests = () =>
    processesWithHome(context.home.home).filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").join(" ").trim() === "sleep 600";
      } catch {
        return false;
      }
    }).length;
  return { executable: bundle.executable, engineRequests };
}

async function killWebProcess(app) {
  const [victim] = await waitFor("one web process", () => {
    const found = webProcesses(app);
    return found.length === 1 && found;
  }, { timeout: 10000 });
  process.kill(victim, "SIGKILL");
  await waitFor("the killed web process to go", () => !webProcesses(app).includes(victim));
  return victim;
}

// The start page is back when it has reached the engine once more.
async function startPageWorksAgain(app, world, before) {
  // A connect of the page whose launch comes after the last one's wait: some seconds.
  await waitFor("the start page to reach the engine again", () => world.engineRequests() > before, { timeout: 30000 });
  assert.equal(webProcesses(app).length, 1);
}

const noReason = (app) => assert.equal(readFileSync(app.logPath, "utf8").match(/crash|terminat|memory|stopped/i), null);

windowTest("a killed web process is started again with the start page, bridge and engine link included", async (context) => {
  const world = engineWorld(context);
  const app = startReleaseApp(context, { executable: world.executable });
  await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
  await waitFor("the start page's own engine link", () => world.engineRequests() >= 2, { timeout: 20000 });
  const killed = await killWebProcess(app);
  await startPageWorksAgain(app, world, world.engineRequests());
  assert.notDeepEqual(webProcesses(app), [killed]);
  assert.equal(app.exit, undefined);
  noReason(app);
});

windowTest("killed three times within 30 s, the window shows the stopped page, and its button tries again", async (context) => {
  const world = engineWorld(context);
  const app = startReleaseApp(context, { executable: world.executable });
  const window = await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
  await waitFor("the start page's own engine link", () => world.engineRequests() >= 2, { timeout: 20000 });
  const started = await waitUntilPainted(context.env, window, join(context.directory, "before.png"));
  // The three deaths must fall within 30 s: after the first two, the start page drawn again by a
  // new web process is enough (the test above follows a reload through to the engine).
  for (const round of [1, 2]) {
    const killed = await killWebProcess(app);
    await waitFor(`a new web process after kill ${round}`, () => {
      const now = webProcesses(app);
      return now.length === 1 && now[0] !== killed;
    }, { timeout: 10000 });
    await waitUntilPainted(context.env, window, join(context.directory, `after-kill-${round}.png`));
  }

  const before = world.engineRequests();
  await killWebProcess(app);
  const capture = join(context.directory, "stopped.png");
  const stopped = await waitUntilPainted(context.env, window, capture, { minimumColours: 4 });
  mkdirSync(screenshotFolder, { recursive: true });
  copyFileSync(capture, join(screenshotFolder, "window-stopped-view.png"));
  assert.notEqual(stopped.signature, started.signature, "the window still shows the start page");
  // Not reloaded: the start page would have reached the engine within this time, as above.
  await delay(3000);
  assert.equal(world.engineRequests(), before, "the start page was loaded a fourth time");

  // "Try again" has the focus.
  await pressKeys(context.env, window, "Return");
  await startPageWorksAgain(app, world, before);
  assert.equal(app.exit, undefined);
  noReason(app);
});
