// Real clicks on links: new-window links of the four handed-over kinds (also inside a shadow
// tree), and links clicked with Control or Shift, go to the desktop's handler and the page stays;
// everything else, including a Command- or Option-click and a click the page cancelled, stays
// with the web view.
import assert from "node:assert/strict";
import { windowTest, origin } from "./harness/context.mjs";
import { openAutomationSession } from "./harness/app.mjs";
import { startLoopbackServer } from "./harness/servers.mjs";
import { waitFor } from "./harness/wait.mjs";

windowTest("a _blank (or Control- or Shift-clicked) link of http, https, mailto or tel opens outside; others stay inside", async (context) => {
  const server = await startLoopbackServer(context, {
    "/landing": { type: "text/html", body: "<!doctype html><title>Landing</title><p>landed</p>" },
  });
  const { session } = await openAutomationSession(context);
  const page = `${origin}/window-tests/links.html?port=${server.port}`;
  await session.navigate(page);
  await session.waitForPage(page);

  // The link that must stay with the web view goes first: when the handed-over ones have all
  // been recorded, it would have been too.
  const [control, shift, meta, alt] = ["\uE009", "\uE008", "\uE03D", "\uE00A"];
  const modifierNames = { [control]: "ctrlKey", [shift]: "shiftKey", [meta]: "metaKey", [alt]: "altKey" };
  // `link` is the anchor the page sees the click on; `click` the element clicked, when another.
  const cases = [
    { link: "#blank-own-origin", handedOver: null },
    { link: "#blank-https-meta", modifiers: [meta], handedOver: null },
    { link: "#blank-https-alt", modifiers: [alt], handedOver: null },
    { link: "#blank-https-cancelled", handedOver: null },
    { link: "#shadow-https", click: "#shadow-host", handedOver: `https://127.0.0.1:${server.port}/shadow-https` },
    { link: "#blank-https", handedOver: `https://127.0.0.1:${server.port}/blank-https` },
    { link: "#blank-http", handedOver: `http://127.0.0.1:${server.port}/blank-http` },
    { link: "#blank-mailto", handedOver: "mailto:someone@tindrel-test.invalid" },
    { link: "#blank-tel", handedOver: "tel:+15550100" },
    { link: "#plain-https-control", modifiers: [control], handedOver: `https://127.0.0.1:${server.port}/plain-https-control` },
    { link: "#plain-https-shift", modifiers: [shift], handedOver: `https://127.0.0.1:${server.port}/plain-https-shift` },
  ];
  for (const { link, click, modifiers, handedOver } of cases) {
    const element = await session.find(click ?? link);
    await (modifiers ? session.clickWith(element, modifiers) : session.click(element));
    const seen = await session.execute("return window.clicksSeen.at(-1) ?? null");
    assert.deepEqual(
      seen,
      { link: link.slice(1), trusted: true, modifiers: (modifiers ?? []).map((m) => modifierNames[m]) },
      `the click on ${link} did not reach the page as sent`,
    );
    if (handedOver) {
      await waitFor(`the handler to receive ${handedOver}`, () => context.home.openedUrls().includes(handedOver));
    }
    assert.equal(await session.url(), page, `the window left the page after clicking ${link}`);
  }
  assert.deepEqual(
    context.home.openedUrls(),
    cases.filter((c) => c.handedOver).map((c) => c.handedOver),
  );
  assert.deepEqual(await session.call("GET", "/window/handles").then((h) => h.length), 1, "a second window opened");
  assert.equal(server.requests.length, 0, "the web view itself loaded a handed-over link");

  await session.click(await session.find("#plain-http"));
  const landing = `http://127.0.0.1:${server.port}/landing`;
  await session.waitForPage(landing);
  assert.equal(await session.title(), "Landing");
  assert.equal(context.home.openedUrls().length, cases.filter((c) => c.handedOver).length, "the plain link was handed over too");
});
