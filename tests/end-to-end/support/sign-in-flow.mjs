// The user's road from the signed-out layout to "Connected": a real click on "Sign in", then the
// stand-in browser approves the page the desktop handed it.
import { openAutomationSession } from "../../window/harness/app.mjs";
import { waitFor } from "../../window/harness/wait.mjs";
import { waitForDiscovery } from "./engine.mjs";
import { clickButton, openStartPage, showsAccount, waitForConnectedSignedOut, waitForScreen } from "./setup-screen.mjs";

// A window of the automation app at the start page, connected to the engine it started, signed out.
export async function openSignedOutWindow(context) {
  const { session } = await openAutomationSession(context);
  await openStartPage(session);
  const discovery = await waitForDiscovery(context);
  await waitForConnectedSignedOut(session, discovery.address);
  return { session, discovery };
}

export async function signInThroughBrowser(session, browser, account) {
  const before = browser.handed().length;
  await clickButton(session, "Sign in");
  const handed = await waitFor("the sign-in URL to reach the desktop's browser", () => browser.handed()[before]);
  const approved = await waitFor("the browser to approve the sign-in", () =>
    browser.steps().find((s) => s.at >= handed.at && ["approved", "failed"].includes(s.step)),
  );
  if (approved.step !== "approved" || approved.status !== 200) {
    throw new Error(`The browser could not approve the sign-in: ${JSON.stringify(browser.steps())}`);
  }
  const screen = await waitForScreen(session, `"Connected" with ${account.name}`, (s) => showsAccount(s, account));
  return { handed, approved, screen };
}
