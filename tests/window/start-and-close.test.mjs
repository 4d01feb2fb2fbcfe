// The release app as a user meets it: it opens one titled window at its configured size, draws
// the start page, and ends with status 0 when the window is closed.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { windowTest, screenshotFolder, releaseExecutable } from "./harness/context.mjs";
import { startWebDriver, newSession } from "./harness/webdriver.mjs";
import { startReleaseApp, bundleWithSilentEngine } from "./harness/app.mjs";
import { findWindow, windowSize, waitUntilPainted, requestClose, pressKeys } from "./harness/display.mjs";
import { startSilentListener } from "./harness/servers.mjs";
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

windowTest("Quit ends the app with status 0 while engine_connect still waits, and the launched engine stays", async (context) => {
  // The discovery file names a listener that never answers, so each of the command's attempts
  // runs into the probe's time limit: once the engine is launched, the command has most of a
  // minute left to wait.
  const silent = await startSilentListener(context);
  const discovery = join(context.home.env.XDG_CONFIG_HOME, "Tindrel");
  mkdirSync(discovery, { recursive: true });
  writeFileSync(
    join(discovery, "engine.json"),
    JSON.stringify({ address: `http://127.0.0.1:${silent.port}`, buildType: "production", token: "not-a-real-token" }),
  );
  const bundle = bundleWithSilentEngine(context);
  const app = startReleaseApp(context, { executable: bundle.executable });
  const window = await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
  const engine = await waitFor("the app to launch its engine", bundle.engineProcess, { timeout: 20000 });
  assert.equal(app.exit, undefined, "the app ended on its own");

  await pressKeys(context.env, window, "ctrl+q");
  const status = await waitFor("the app to exit after Quit", () => app.exit, { timeout: 10000 });
  assert.deepEqual(status, { code: 0, signal: null });
  assert.doesNotThrow(() => process.kill(engine, 0), "the launched engine ended with the app");
});
