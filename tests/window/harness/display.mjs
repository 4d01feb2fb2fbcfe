// An X server of the test's own (Xvfb on a display it picks itself), and the X-level looks at a
// window that WebDriver cannot give: its title, its size, a close request, a screenshot.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { mkdirSync, existsSync, rmSync } from "node:fs";
import { join, dirname } from "node:path";
import { tmpdir } from "node:os";
import { fileURLToPath } from "node:url";
import { startProcess } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));

export async function startXvfb(context) {
  const xvfb = startProcess(
    context,
    "xvfb",
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
    { extraStdio: ["pipe"] },
  );
  const display = await new Promise((resolve, reject) => {
    let text = "";
    const pipe = xvfb.child.stdio[3];
    pipe.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    xvfb.exited.then((status) => reject(new Error(`Xvfb ended before it chose a display: ${JSON.stringify(status)}`)));
  });
  xvfb.child.stdio[3].destroy();
  return display;
}

let helper;
// The X helper is built once per test process into a private temporary folder.
export async function xwindowHelper() {
  if (!helper) {
    helper = (async () => {
      const folder = join(tmpdir(), `tindrel-xwindow-${process.pid}`);
      mkdirSync(folder, { recursive: true });
      process.once("exit", () => rmSync(folder, { recursive: true, force: true }));
      const binary = join(folder, "xwindow");
      if (!existsSync(binary)) await run("cc", ["-o", binary, join(here, "xwindow.c"), "-lX11"]);
      return binary;
    })();
  }
  return helper;
}

async function xwindow(env, ...args) {
  const { stdout } = await run(await xwindowHelper(), args, { env });
  return stdout.trim();
}

export async function findWindow(env, title, options) {
  return waitFor(
    `a window titled ${JSON.stringify(title)}`,
    async () => (await xwindow(env, "find", title).catch(() => "")).split("\n").filter(Boolean)[0],
    options,
  );
}

// Every mapped window of that title, right now.
export async function windowsTitled(env, title) {
  return (await xwindow(env, "find", title).catch(() => "")).split("\n").filter(Boolean);
}

// The top-level window with the keyboard focus ("0x0" for none), and taking the focus away.
export const focusedWindow = (env) => xwindow(env, "focused");
export const takeFocusAway = (env) => xwindow(env, "unfocus");

export async function windowSize(env, id) {
  const [width, height] = (await xwindow(env, "size", id)).split(" ").map(Number);
  return { width, height };
}

export async function requestClose(env, id) {
  await xwindow(env, "close", id);
}

export async function captureWindow(env, id, file) {
  mkdirSync(dirname(file), { recursive: true });
  await run("import", ["-window", id, `png:${file}`], { env });
  return file;
}

// The native menu bar sits at the top of the window; only what lies below it is the page's.
export const menuBarAllowance = 40;

// Number of distinct colours, and a digest of the pixels, of the page area of a capture.
export async function imageFacts(file) {
  const size = await run("identify", ["-format", "%w %h", file]);
  const [width, height] = size.stdout.trim().split(" ").map(Number);
  const area = `${file}[${width}x${height - menuBarAllowance}+0+${menuBarAllowance}]`;
  const { stdout } = await run("identify", ["-format", "%k %#", area]);
  const [colours, signature] = stdout.trim().split(" ");
  return { colours: Number(colours), signature };
}

// A page has drawn when its area shows more than a flat background (text brings anti-aliased
// colours), and is settled when two captures in a row agree.
export async function waitUntilPainted(env, id, file, { timeout = 20000, minimumColours = 16 } = {}) {
  let previous;
  return waitFor(
    "the window to show a painted, settled page",
    async () => {
      await captureWindow(env, id, file);
      const facts = await imageFacts(file);
      const settled = previous === facts.signature && facts.colours >= minimumColours;
      previous = facts.signature;
      return settled && facts;
    },
    { timeout, interval: 150 },
  );
}

// Keys pressed on the keyboard (XTEST) with the window focused, as a user would type them.
export async function pressKeys(env, id, keys) {
  await run("xdotool", ["windowfocus", "--sync", id, "key", keys], { env });
}
