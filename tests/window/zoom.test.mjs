// Text that scales: the page zooms with the desktop's text scale (GDK_DPI_SCALE here, as "large
// text" does through the font resolution) and with View › Zoom In, Zoom Out and Actual Size from
// the keyboard, between 50 % and 300 %. The size a page's text is drawn at is its computed font
// size times the view's pixels per CSS pixel. At 200 % both screens still fit an 800 x 600 window.
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { windowTest, origin, repositoryRoot, screenshotFolder } from "./harness/context.mjs";
import { openAutomationSession } from "./harness/app.mjs";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { findWindow } from "./harness/display.mjs";
import { startProcess } from "./harness/processes.mjs";
import { waitFor } from "./harness/wait.mjs";

const page = `${origin}/window-tests/plain.html`;
const run = promisify(execFile);
// Keys pressed one after another with the window focused.
const pressKeys = (env, id, keys) => run("xdotool", ["windowfocus", "--sync", id, "key", ...keys], { env });
const viewWidth = 800;

// The view's pixels per CSS pixel, and the size the body's text is drawn at in the view's pixels.
const readText = `
  const size = parseFloat(getComputedStyle(document.body).fontSize);
  const scale = ${viewWidth} / document.documentElement.clientWidth;
  return { scale, computed: size, drawn: size * scale };`;

// WebKit draws no text smaller than its minimum logical size: 50 % of 16 px gives 9 px, not 8.
const smallestText = 9;

async function drawnAt(session, zoom) {
  const expected = Math.max(16 * zoom, smallestText);
  let last;
  return waitFor(`the page at ${zoom * 100} %, its text drawn at ${expected} px`, async () => {
    last = await session.execute(readText);
    return Math.abs(last.scale - zoom) < 0.01 && Math.abs(last.drawn - expected) < 0.35 && last;
  }, { timeout: 5000 }).catch((error) => {
    error.message += ` (last: ${JSON.stringify(last)})`;
    throw error;
  });
}

async function openPlainPage(context, scale) {
  if (scale) context.env.GDK_DPI_SCALE = String(scale);
  const { session } = await openAutomationSession(context);
  await session.navigate(page);
  await session.waitForPage(page);
  const window = await findWindow(context.env, "Tindrel Test");
  return { session, keys: (...keys) => pressKeys(context.env, window, keys) };
}

windowTest("Zoom In, Zoom Out and Actual Size from the keyboard scale the page's text, from 50 % to 300 %", async (context) => {
  const { session, keys } = await openPlainPage(context);
  const start = await drawnAt(session, 1);
  assert.equal(start.computed, 16);
  const steps = [
    [["ctrl+plus"], 1.1],
    [["ctrl+plus"], 1.25],
    [["ctrl+minus"], 1.1],
    [["ctrl+equal"], 1.25],
    [["ctrl+KP_Add"], 1.5],
    [["ctrl+0"], 1],
    [Array(15).fill("ctrl+plus"), 3],
    [["ctrl+0"], 1],
    [Array(15).fill("ctrl+minus"), 0.5],
    [["ctrl+0"], 1],
  ];
  for (const [pressed, zoom] of steps) {
    await keys(...pressed);
    await drawnAt(session, zoom).catch((error) => {
      error.message = `after ${pressed.join(" ")}: ${error.message}`;
      throw error;
    });
  }
});

windowTest("the page follows the desktop's text scale, and the zoom keys work on top of it", async (context) => {
  const { session, keys } = await openPlainPage(context, 1.5);
  assert.equal((await drawnAt(session, 1.5)).computed, 16);
  await keys("ctrl+plus");
  await drawnAt(session, 1.65);
  await keys("ctrl+0");
  await drawnAt(session, 1.5);
});

windowTest("a change of the desktop's font resolution while the app runs zooms the page with it", async (context) => {
  // The desktop's settings daemon, as a desktop's "large text" switch changes it.
  const settings = join(context.directory, "xsettings.conf");
  const dpi = (value) => writeFileSync(settings, `Xft/DPI ${value * 1024}\n`);
  dpi(96);
  // GTK takes up a settings daemon whenever it appears, so the app need not wait for it.
  const daemon = startProcess(context, "xsettingsd", "xsettingsd", ["-c", settings]);
  const { session } = await openPlainPage(context);
  await drawnAt(session, 1);
  dpi(144);
  process.kill(daemon.pid, "SIGHUP");
  await drawnAt(session, 1.5);
  dpi(192);
  process.kill(daemon.pid, "SIGHUP");
  await drawnAt(session, 2);
});

function developmentExecutable() {
  const path = process.env.TINDREL_DEVELOPMENT_AUTOMATION_APP || join(repositoryRoot, "build/automation-development/Tindrel Test.app");
  if (existsSync(path) && statSync(path).isFile()) return path;
  return join(path, "Contents/MacOS/tindrel-desktop");
}

const screens = [
  { name: "setup", path: "/", ready: "document.querySelector('main h1, main h2')" },
  { name: "development-settings", path: "/settings/development", ready: "document.querySelector('[role=combobox]')", development: true },
];

for (const { name, path, ready, development } of screens) {
  windowTest(`the ${name} screen still lays out at 200 % in an 800 x 600 window`, async (context) => {
    const { session } = await openAutomationSession(context, development ? { executable: developmentExecutable() } : {});
    const window = await findWindow(context.env, "Tindrel Test");
    await session.navigate(`${origin}${path}`);
    await waitFor(`the ${name} screen`, () => session.execute(`return !!(${ready})`), { timeout: 30000 });
    await pressKeys(context.env, window, Array(5).fill("ctrl+plus"));
    const layout = await waitFor("the page at 200 %", async () => {
      const facts = await session.execute(
        "const e = document.documentElement; return { width: e.clientWidth, scrollWidth: e.scrollWidth };",
      );
      return facts.width === viewWidth / 2 && facts;
    });
    const file = join(context.directory, `zoom-200-${name}.png`);
    await session.screenshot(file);
    mkdirSync(screenshotFolder, { recursive: true });
    copyFileSync(file, join(screenshotFolder, `zoom-200-${name}.png`));
    // Nothing sticks out sideways: a reader at this size scrolls down, never across.
    assert.ok(layout.scrollWidth <= layout.width, `${name} is ${layout.scrollWidth} CSS px wide in a ${layout.width} px view`);
  });
}
