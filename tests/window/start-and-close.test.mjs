// The release app as a user meets it: it opens one titled window at its configured size, draws
// the start page, and ends with status 0 when the window is closed.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { windowTest, screenshotFolder, releaseExecutable } from "./harness/context.mjs";
import { startWebDriver, newSession } from "./harness/webdriver.mjs";
import { startReleaseApp } from "./harness/app.mjs";
import { findWindow, windowSize, waitUntilPainted, requestClose } from "./harness/display.mjs";
import { waitFor } from "./harness/wait.mjs";

windowTest("the app opens its 800 x 600 window titled Tindrel Test, draws the start page, and exits 0 on close", async (context) => {
  const app = startReleaseApp(context);
  const window = await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
  assert.deepEqual(await windowSize(context.env, window), { width: 800, height: 600 });

  const capture = join(context.directory, "window-start.png");
  const facts = await waitUntilPainted(context.env, window, capture);
  mkdirSync(screenshotFolder, { recursive: true });
  copyFileSync(capture, join(screenshotFolder, "window-start.png"));
  assert.ok(facts.colours >= 16, `the start page looks blank (${facts.colours} colours)`);

  await requestClose(context.env, window);
  const status = await waitFor("the app to exit after the close request", () => app.exit, { timeout: 10000 });
  assert.deepEqual(status, { code: 0, signal: null });
});

windowTest("the release app ignores --automation: it shows its own start page and accepts no WebDriver session", async (context) => {
  const driver = await startWebDriver(context);
  const session = newSession(driver, releaseExecutable()).then(
    (made) => ({ made }),
    (error) => ({ error }),
  );
  const window = await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
  await waitUntilPainted(context.env, window, join(context.directory, "release-under-driver.png"));
  // An app that allowed automation would have had its session well before its page drew; the
  // few seconds more only bound the wait for something that must not happen.
  const outcome = await Promise.race([session, delay(5000).then(() => ({ pending: true }))]);
  if (outcome.made) await outcome.made.end();
  assert.equal(outcome.made, undefined, "a WebDriver session was made against the release app");
});
