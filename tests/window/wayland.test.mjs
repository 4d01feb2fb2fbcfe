// The smoke set on Wayland (sway headless, see harness/wayland.mjs): the app starts there with
// the app id its desktop entry names, draws the start page, answers a bridge call, is used from
// the keyboard (the tabs), and ends with status 0 when its window closes. The menu bar's keys are
// left out here: typed through sway's virtual keyboard (a keymap of its own per wtype) they reach
// GTK, but GTK 3 matches no accelerator to them and opens no menu from F10 (a bare GTK menu bar
// does the same); the X suite covers both. The start, the picture and the bridge run on weston's
// headless back end too, which has no seat at all. And make run's script on a Wayland desktop.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { windowTest, origin, screenshotFolder, repositoryRoot, releaseExecutable } from "./harness/context.mjs";
import { startProcess } from "./harness/processes.mjs";
import { openAutomationSession } from "./harness/app.mjs";
import { imageFacts } from "./harness/display.mjs";
import { startSway, startWeston } from "./harness/wayland.mjs";
import { waitFor } from "./harness/wait.mjs";

const start = `${origin}/`;
const selectedTab = "return document.querySelector('[role=tab][aria-selected=true]')?.textContent.trim()";

windowTest("on Wayland the app starts with its desktop entry's app id, draws, answers the bridge, takes keys at its tabs and ends with 0", async (context) => {
  const sway = await startSway(context);
  context.env = sway.env;
  const { session, app } = await openAutomationSession(context);
  await session.navigate(start);
  await session.waitForPage(start);
  const window = await sway.window("Tindrel Test", { timeout: 20000 });
  // The desktop entry names this id in StartupWMClass (tools/install.sh).
  assert.equal(window.app_id, "tindrel-desktop");

  // The page has drawn when a picture of the window shows more than a flat background, the
  // same twice in a row.
  const file = join(context.directory, "wayland-start.png");
  let previous;
  const drawn = await waitFor("the start page drawn", async () => {
    await sway.picture(file, window.rect);
    const facts = await imageFacts(file);
    const settled = facts.signature === previous && facts.colours >= 16;
    previous = facts.signature;
    return settled && facts;
  }, { timeout: 20000, interval: 200 });
  assert.ok(drawn.colours >= 16);
  mkdirSync(screenshotFolder, { recursive: true });
  copyFileSync(file, join(screenshotFolder, "wayland-start.png"));

  const version = await session.executeAsync(
    "const done = arguments[0]; window.__TINDREL_BRIDGE__.invoke('plugin:app|version').then(done, (e) => done({ rejected: e }));",
  );
  assert.match(version, /^\d+\.\d+\.\d+/);
  // A Wayland client cannot know where it is on the screen.
  const position = await session.executeAsync(
    "const done = arguments[0]; window.__TINDREL_BRIDGE__.invoke('plugin:window|outer_position').then(done, (e) => done({ rejected: e }));",
  );
  assert.deepEqual(position, { x: 0, y: 0 });

  // Real keys: Tab onto the selected tab, then the arrow key selects the next one.
  const first = await waitFor("the tabs", () => session.execute(selectedTab));
  await waitFor("a tab to take the focus", async () => {
    await sway.type("-k", "Tab");
    return session.execute("return document.activeElement?.getAttribute('role') === 'tab'");
  }, { timeout: 10000, interval: 300 });
  await sway.type("-k", "Right");
  await waitFor("the next tab selected", async () => {
    const now = await session.execute(selectedTab);
    return now && now !== first;
  });

  // Closing the last window ends the app.
  await session.closeWindow();
  assert.equal(await app.exitStatus({ timeout: 10000 }), 0);
});

windowTest("make run's script uses the Wayland display it is given, starts no X server and says where the window is", async (context) => {
  const sway = await startSway(context);
  const script = startProcess(context, "run", join(repositoryRoot, "tools/run.sh"), [dirname(dirname(dirname(releaseExecutable())))], {
    env: sway.env,
  });
  const window = await sway.window("Tindrel Test", { timeout: 20000 });
  assert.equal(window.app_id, "tindrel-desktop");
  const said = readFileSync(script.logPath, "utf8");
  assert.match(said, new RegExp(`runs on the Wayland display ${sway.env.WAYLAND_DISPLAY.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}`));
  // The harness's own Xvfb aside, which every window test has.
  const ours = context.processes.filter((p) => p.name === "xvfb").map((p) => String(p.pid));
  const xServers = readdirSync("/proc").filter((pid) => {
    if (ours.includes(pid)) return false;
    try {
      return /^(Xvfb|Xwayland)$/.test(readFileSync(`/proc/${pid}/comm`, "utf8").trim()) &&
        readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`HOME=${context.home.home}`);
    } catch {
      return false;
    }
  });
  assert.deepEqual(xServers, [], "an X server runs beside the Wayland display");
  assert.equal(script.exit, undefined);
});

windowTest("on weston the app starts, draws its start page, answers the bridge and ends with 0", async (context) => {
  const weston = await startWeston(context);
  const empty = await imageFacts(await weston.picture(join(context.directory, "weston-empty.png")));
  context.env = weston.env;
  const { session, app } = await openAutomationSession(context);
  await session.navigate(start);
  await session.waitForPage(start);
  await waitFor("the tabs", () => session.execute(selectedTab), { timeout: 20000 });
  const file = join(context.directory, "weston-start.png");
  let previous;
  await waitFor("the start page drawn", async () => {
    const facts = await imageFacts(await weston.picture(file));
    const settled = facts.signature === previous && facts.signature !== empty.signature;
    previous = facts.signature;
    return settled;
  }, { timeout: 20000, interval: 300 });
  mkdirSync(screenshotFolder, { recursive: true });
  copyFileSync(file, join(screenshotFolder, "weston-start.png"));
  const version = await session.executeAsync(
    "const done = arguments[0]; window.__TINDREL_BRIDGE__.invoke('plugin:app|version').then(done, (e) => done({ rejected: e }));",
  );
  assert.match(version, /^\d+\.\d+\.\d+/);
  await session.closeWindow();
  assert.equal(await app.exitStatus({ timeout: 10000 }), 0);
});
