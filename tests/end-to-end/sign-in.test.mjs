// From a clean home to a signed-in account, through the real app, the bundled engine it starts
// and the desktop's URL handling: only a WebDriver click and a stand-in browser act from outside.
import assert from "node:assert/strict";
import { openAutomationSession } from "../window/harness/app.mjs";
import { automationExecutable } from "../window/harness/context.mjs";
import { endToEndTest } from "./support/world.mjs";
import { installSignInBrowser } from "./support/sign-in-browser.mjs";
import { bundledEngine, processFacts, processesRunning, readDiscovery, waitForDiscovery } from "./support/engine.mjs";
import { openStartPage, saveScreenshot, waitForConnectedSignedOut } from "./support/setup-screen.mjs";
import { signInThroughBrowser } from "./support/sign-in-flow.mjs";

const account = { name: "Ada Lovelace", email: "ada@tindrel-test.invalid" };

endToEndTest("the app starts its engine, and Sign in through the desktop's browser ends Connected with the account", async (context) => {
  const browser = installSignInBrowser(context, account);
  assert.equal(readDiscovery(context), undefined, "the home is not clean");
  const executable = automationExecutable();
  const { session } = await openAutomationSession(context);
  await openStartPage(session);

  const discovery = await waitForDiscovery(context);
  assert.match(discovery.address, /^http:\/\/127\.0\.0\.1:\d+$/);
  assert.equal(discovery.buildType, "production");
  const signedOut = await waitForConnectedSignedOut(session, discovery.address);
  assert.equal(signedOut.title, "Tindrel Test");
  await saveScreenshot(context, session, "signed-out");

  // The app launched the bundle's engine as a service of its own, not as a child it holds.
  const [app] = processesRunning(context, executable);
  assert.ok(app, "the app's process was not found");
  const engine = processFacts(discovery.processId);
  const { node, script } = bundledEngine(executable);
  assert.deepEqual(engine.commandLine.slice(0, 3), [node, script, "--release-version"]);
  assert.equal(engine.commandLine.length, 4);
  assert.notEqual(engine.parent, app, "the engine is the app's child");
  assert.notEqual(engine.session, processFacts(app).session, "the engine shares the app's session");
  assert.deepEqual(engine.streams, ["/dev/null", "/dev/null", "/dev/null"]);

  const { handed, approved, screen: signedIn } = await signInThroughBrowser(session, browser, account);
  assert.match(handed.url, new RegExp(`^${discovery.address}/sign-in/[^/?#]+$`));
  assert.equal(approved.title, "You're signed in. You can close this tab.");
  await saveScreenshot(context, session, "connected");
  assert.equal(signedIn.alert, null);
  assert.deepEqual(signedIn.tabs, [], "the tabs still show beside the signed-in card");
  assert.equal(browser.handed().length, 1, "the browser was handed more than one page");
  assert.equal(readDiscovery(context).processId, discovery.processId, "a second engine took over");
});
