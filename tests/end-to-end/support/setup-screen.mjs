// The setup screen as a user sees it, read through WebDriver from the real web view: what the
// page shows, never how it is built, so any screen that draws the same words passes.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { origin, screenshotFolder } from "../../window/harness/context.mjs";
import { captureWindow, findWindow } from "../../window/harness/display.mjs";
import { waitFor } from "../../window/harness/wait.mjs";
import { byText } from "../../window/harness/webdriver.mjs";

const readScreen = `
  const visible = (element) => !!element && element.getClientRects().length > 0 && !element.closest('[hidden]');
  const text = (element) => (element?.innerText ?? '').replace(/\\s+/g, ' ').trim();
  const buttons = [...document.querySelectorAll('button')].filter(visible);
  const signIn = buttons.find((b) => text(b) === 'Sign in');
  const alert = [...document.querySelectorAll('[role=alert]')].find(visible);
  const connected = [...document.querySelectorAll('section')].filter(visible).find((s) => /^Connected\\b/.test(text(s)));
  return {
    heading: text(document.querySelector('h1')),
    title: document.title,
    tabs: [...document.querySelectorAll('[role=tab]')].filter(visible).map(text),
    signIn: signIn ? { enabled: !signIn.disabled } : null,
    waitingForBrowser: text(document.body).includes('Waiting for browser sign-in'),
    alert: alert ? text(alert) : null,
    connected: connected ? text(connected) : null,
  };`;

export const screenState = (session) => session.execute(readScreen);

// The engine requests the page has completed, from the page's own resource timing.
export const engineRequests = (session) =>
  session.execute(
    "return performance.getEntriesByType('resource').map((e) => e.name).filter((n) => n.startsWith('http://127.0.0.1:'))",
  );

export async function waitForScreen(session, what, check, options = { timeout: 20000 }) {
  let last;
  try {
    return await waitFor(
      what,
      async () => {
        last = await screenState(session);
        return (await check(last)) && last;
      },
      { interval: 100, ...options },
    );
  } catch (error) {
    error.message += `\nLast screen: ${JSON.stringify(last)}`;
    throw error;
  }
}

export const isSignedOutLayout = (s) =>
  s.heading === "Connect Tindrel Test" &&
  s.tabs.join("|") === "In the app|With the CLI or an agent" &&
  s.signIn?.enabled === true &&
  !s.connected;

// Waits until the page shows the signed-out layout after a refresh that reached the engine at `address`.
export async function waitForConnectedSignedOut(session, address, options) {
  return waitForScreen(
    session,
    "the signed-out layout with the engine connected",
    async (s) => isSignedOutLayout(s) && !s.alert && (await engineRequests(session)).includes(`${address}/v1/operations/settings.read`),
    options,
  );
}

export const showsAccount = (s, account) =>
  s.connected !== null && s.connected.includes("Tindrel is ready on this machine.") &&
  s.connected.includes(account.name) && s.connected.includes(account.email);

export const clickButton = (session, label) => session.clickXPath(byText("button", label));

// The driver's picture is the last frame drawn, which can be one state behind the document.
// The picture comes from the X display, as a user sees the window: WebKitGTK 2.50 can crash taking
// a WebDriver screenshot of a view drawn without accelerated compositing.
export async function saveScreenshot(context, session, name) {
  await session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
  mkdirSync(screenshotFolder, { recursive: true });
  const window = await findWindow(context.env, "Tindrel Test", { timeout: 10000 });
  return captureWindow(context.env, window, join(screenshotFolder, `e2e-${name}.png`));
}

// A WebDriver session's view starts empty; a user's window starts at the start page, "/".
export async function openStartPage(session) {
  const start = `${origin}/`;
  await session.navigate(start);
  await session.waitForPage(start);
}
