// From a clean home to a signed-in account, through the real app, the bundled engine it starts
// and the desktop's URL handling: only a WebDriver click and a stand-in browser act from outside.
import assert from "node:assert/strict";
import { openAutomationSession } from "../window/harness/app.mjs";
import { automationExecutable } from "../window/harness/context.mjs";
import { waitFor } from "../window/harness/wait.mjs";
import { endToEndTest } from "./support/world.mjs";
import { installSignInBrowser } from "./support/sign-in-browser.mjs";
import { bundledEngine, discoveryPath, processFacts, processesRunning, readDiscovery, waitForDiscovery } from "./support/engine.mjs";
import {
  clickButton,
  openStartPage,
  saveScreenshot,
  showsAccount,
  waitForConnectedSignedOut,
  waitForScreen,
} from "./support/setup-screen.mjs";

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
  await saveScreenshot(session, "signed-out");

  // The app launched the bundle's engine as a service of its own, not as a child it holds.
  const [app] = processesRunning(context, executable);
  assert.ok(app, "the app's process was not found");
  const engine = processFacts(discovery.processId);
  const { node, script } = bundledEngine(executable);
  assert.deepEqual(engine.commandLine.slice(0, 3), [node, script, "--release-version"]);
  assert.equal(engine.commandLine.length, 4);
  assert.notEqual(engine.parent, app, "the engine is the app's child");
  assert.notEqual(engine.session, processFacts(app).session, "the engine shares the app's session");
  assert.equal(engine.session, engine.group, "the engine's session is not its own");
  assert.deepEqual(engine.streams, ["/dev/null", "/dev/null", "/dev/null"]);

  await clickButton(session, "Sign in");
  const [handed] = await waitFor("the sign-in URL to reach the desktop's browser", () => browser.handed().length && browser.handed());
  assert.match(handed.url, new RegExp(`^${discovery.address}/sign-in/[^/?#]+$`));
  const approved = await waitFor("the browser to approve the sign-in", () => browser.steps().find((s) => ["approved", "failed"].includes(s.step)));
  assert.deepEqual(
    { step: approved.step, status: approved.status, title: approved.title },
    { step: "approved", status: 200, title: "You're signed in. You can close this tab." },
    JSON.stringify(browser.steps()),
  );

  const signedIn = await waitForScreen(session, `"Connected" with ${account.name}`, (s) => showsAccount(s, account));
  await saveScreenshot(session, "connected");
  assert.equal(signedIn.alert, null);
  assert.deepEqual(signedIn.tabs, [], "the tabs still show beside the signed-in card");
  assert.equal(browser.handed().length, 1, "the browser was handed more than one page");
  assert.equal(readDiscovery(context).processId, discovery.processId, "a second engine took over");
  assert.equal(discoveryPath(context).startsWith(context.home.home), true);
});
