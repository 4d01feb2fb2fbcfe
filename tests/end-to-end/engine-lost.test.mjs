// An engine that goes away under a connected window: the screen says it cannot connect, lets go of
// the connection it held and is back by itself, whether the app launches the engine again, one
// comes back elsewhere with a new token, or at the same address with a new token.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { automationExecutable } from "../window/harness/context.mjs";
import { waitFor } from "../window/harness/wait.mjs";
import { freePort } from "../window/harness/webdriver.mjs";
import { endToEndTest } from "./support/world.mjs";
import { installSignInBrowser } from "./support/sign-in-browser.mjs";
import {
  bundledEngine,
  discoveryPath,
  isRunning,
  killEngine,
  processFacts,
  processesRunning,
  readDiscovery,
  startBundledEngine,
} from "./support/engine.mjs";
import { engineRequests, saveScreenshot, showsAccount, waitForScreen } from "./support/setup-screen.mjs";
import { openSignedOutWindow, signInThroughBrowser } from "./support/sign-in-flow.mjs";

const account = { name: "Grace Hopper", email: "grace@tindrel-test.invalid" };
const alertTitle = "Could not connect to Tindrel";
const refreshMs = 2000;
// Two refreshes, and the connect's own bound for an engine to start.
const backWithin = 2 * refreshMs + 5000;

// After the engine at `address` went away: the alert, then the account again, fetched from `address`.
async function waitUntilBack(context, session, address, name) {
  const lost = await waitForScreen(session, `the alert "${alertTitle}"`, (s) => s.alert?.startsWith(alertTitle));
  const since = Date.now();
  const back = await waitForScreen(
    session,
    `the signed-in card from ${address} within two refreshes`,
    async (s) =>
      s.alert === null &&
      showsAccount(s, account) &&
      (await engineRequests(session)).filter((url) => url === `${address}/v1/operations/setup.status`).length > 0,
    { timeout: backWithin },
  );
  await saveScreenshot(context, session, name);
  return { lost, back, tookMs: Date.now() - since };
}

const engines = (context) => processesRunning(context, bundledEngine(automationExecutable()).node);

endToEndTest("an engine gone from under the setup screen is found again: launched anew, restarted elsewhere, given a new token", async (context) => {
  const browser = installSignInBrowser(context, account);
  const { session, discovery: first } = await openSignedOutWindow(context);
  await signInThroughBrowser(session, browser, account);
  const releaseVersion = processFacts(first.processId).commandLine[3];

  // Stopped: the app launches one engine, which takes the old port and token again.
  await killEngine(first.processId);
  await session.execute("performance.clearResourceTimings()");
  const relaunched = await waitUntilBack(context, session, first.address, "engine-relaunched");
  assert.ok(showsAccount(relaunched.lost, account), `the signed-in card went away: ${JSON.stringify(relaunched.lost)}`);
  const second = readDiscovery(context);
  assert.notEqual(second.processId, first.processId, "no new engine wrote the discovery file");
  assert.deepEqual(engines(context), [second.processId], "the app launched more than one engine");

  // Restarted elsewhere by someone else, with a new token: the app finds it and launches none.
  await killEngine(second.processId);
  rmSync(discoveryPath(context));
  const port = await freePort();
  const ours = startBundledEngine(context, automationExecutable(), releaseVersion, {
    name: "engine-elsewhere",
    env: { ...context.env, TINDREL_REFERENCE_PORT: String(port) },
  });
  const third = await waitFor("the new engine's discovery file", () => readDiscovery(context)?.processId === ours.pid && readDiscovery(context));
  assert.equal(third.address, `http://127.0.0.1:${port}`);
  assert.notEqual(third.token, first.token);
  await session.execute("performance.clearResourceTimings()");
  await waitUntilBack(context, session, third.address, "engine-elsewhere");
  assert.deepEqual(engines(context), [ours.pid], "the app launched an engine beside the one that answers");

  // Back at the same address with a new token: the held token is refused (401), and found anew.
  await killEngine(ours.pid);
  rmSync(discoveryPath(context));
  const renewed = startBundledEngine(context, automationExecutable(), releaseVersion, {
    name: "engine-new-token",
    env: { ...context.env, TINDREL_REFERENCE_PORT: String(port) },
  });
  const fourth = await waitFor("the renewed engine's discovery file", () => readDiscovery(context)?.processId === renewed.pid && readDiscovery(context));
  assert.equal(fourth.address, third.address);
  assert.notEqual(fourth.token, third.token);
  await session.execute("performance.clearResourceTimings()");
  const refused = await waitUntilBack(context, session, fourth.address, "engine-new-token");
  assert.match(refused.lost.alert, /needs a valid token/, "the old token was not what failed");
  assert.deepEqual(engines(context), [renewed.pid], "the app launched an engine beside the one that answers");
  assert.ok(isRunning(renewed.pid), "the renewed engine ended");
});
