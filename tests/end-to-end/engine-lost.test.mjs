// An engine that dies under a connected window: the screen keeps what it showed, says it cannot
// connect, and recovers by itself once an engine answers again at the same address and token.
import assert from "node:assert/strict";
import { automationExecutable } from "../window/harness/context.mjs";
import { waitFor } from "../window/harness/wait.mjs";
import { endToEndTest } from "./support/world.mjs";
import { installSignInBrowser } from "./support/sign-in-browser.mjs";
import { isRunning, killEngine, processFacts, readDiscovery, startBundledEngine } from "./support/engine.mjs";
import { saveScreenshot, showsAccount, waitForScreen } from "./support/setup-screen.mjs";
import { openSignedOutWindow, signInThroughBrowser } from "./support/sign-in-flow.mjs";

const account = { name: "Grace Hopper", email: "grace@tindrel-test.invalid" };
const alertTitle = "Could not connect to Tindrel";

endToEndTest("a killed engine shows the alert under the last status, and an engine back at the same address clears it", async (context) => {
  const browser = installSignInBrowser(context, account);
  const { session, discovery: first } = await openSignedOutWindow(context);
  await signInThroughBrowser(session, browser, account);
  const releaseVersion = processFacts(first.processId).commandLine[3];

  await killEngine(first.processId);
  const lost = await waitForScreen(session, `the alert "${alertTitle}"`, (s) => s.alert?.startsWith(alertTitle));
  await saveScreenshot(context, session, "engine-lost");
  assert.ok(showsAccount(lost, account), `the signed-in card went away: ${JSON.stringify(lost)}`);
  // The page keeps its client and never asks the shell again, so this is the network's own
  // failure, not the connect command's.
  assert.notEqual(lost.alert, `${alertTitle} Tindrel setup failed.`);
  assert.deepEqual(readDiscovery(context), first, "something rewrote the discovery file while no engine ran");

  // A second engine beside a live one would give way; ours staying up shows the app launched none.
  const engine = startBundledEngine(context, automationExecutable(), releaseVersion, { name: "engine-again" });
  const again = await waitFor("the new engine's discovery file", () => readDiscovery(context)?.processId === engine.pid && readDiscovery(context));
  assert.deepEqual(
    { address: again.address, token: again.token },
    { address: first.address, token: first.token },
    "the engine came back elsewhere",
  );
  const recovered = await waitForScreen(session, "the alert to clear", (s) => s.alert === null);
  await saveScreenshot(context, session, "engine-back");
  assert.ok(showsAccount(recovered, account), `not signed in after recovery: ${JSON.stringify(recovered)}`);
  assert.ok(isRunning(engine.pid), "the restarted engine ended");
});
