// The page's security policy as the real web view enforces it.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { windowTest, origin } from "./harness/context.mjs";
import { openAutomationSession, openPlainPage, plainPage } from "./harness/app.mjs";
import { startLoopbackServer } from "./harness/servers.mjs";
import { waitFor } from "./harness/wait.mjs";

windowTest("only admitted scripts run, inline styles apply, and the page reaches 127.0.0.1 but no other loopback name", async (context) => {
  const server = await startLoopbackServer(context, { "/probe": { body: "engine-like" } });
  const { session } = await openAutomationSession(context);
  const page = `${origin}/window-tests/policy.html`;
  await session.navigate(page);
  await session.waitForPage(page);

  await session.click(await session.find("#inline-handler"));
  const facts = await session.execute("return window.policyFacts ?? null");
  assert.ok(facts, "the page's admitted inline script did not run");
  assert.equal(facts.admittedInlineRan, true);
  assert.equal(facts.clickSeen, true, "the click did not reach the page");
  assert.equal(facts.unadmittedInlineRan, undefined, "an inline script without an admitted digest ran");
  assert.equal(facts.inlineHandlerRan, undefined, "an inline event handler ran");
  assert.equal(facts.evalRan, undefined, "eval ran");
  assert.equal(await session.execute("return document.getElementById('inline-style').offsetWidth"), 123);

  const cases = [
    { url: `http://127.0.0.1:${server.port}/probe`, allowed: true },
    { url: `http://localhost:${server.port}/probe`, allowed: false },
    { url: `http://[::1]:${server.port}/probe`, allowed: false },
  ];
  for (const { url, allowed } of cases) {
    const before = await session.execute("return window.policyFacts.violations.length");
    const result = await session.executeAsync("const [url, done] = arguments; window.probeFetch(url).then(done);", [url]);
    if (allowed) {
      assert.deepEqual(result, { fetched: true, status: 200, body: "engine-like" }, url);
    } else {
      assert.equal(result.fetched, false, `${url} was fetched`);
      const violations = (await session.execute("return window.policyFacts.violations")).slice(before);
      assert.ok(
        violations.some((v) => v.directive === "connect-src" && v.blocked.startsWith(url.slice(0, url.indexOf("/probe")))),
        `no connect-src violation for ${url}: ${JSON.stringify(violations)}`,
      );
    }
  }
  assert.deepEqual(
    server.requests.map((r) => r.host),
    [`127.0.0.1:${server.port}`],
    "only the request to 127.0.0.1 may reach the server",
  );
});

windowTest("the interface's own start page boots under its policy and draws the Setup screen", async (context) => {
  const { session } = await openAutomationSession(context);
  await session.navigate(`${origin}/`);
  const heading = await waitFor("the Setup screen's heading", () =>
    session.execute("return document.querySelector('main h1')?.textContent.trim()"),
  );
  assert.equal(heading, "Connect Tindrel Test");
  assert.equal(await session.title(), "Tindrel Test");
  assert.equal(await session.url(), `${origin}/`);
});

windowTest("the window never shows a local file: not by a page's own navigation, a new window, or the desktop's (as a dropped file makes)", async (context) => {
  const local = join(context.directory, "local.html");
  writeFileSync(local, "<!doctype html><title>Local file</title><p>a local file</p>");
  const file = pathToFileURL(local).href;
  const { session } = await openPlainPage(context);
  // A refused navigation never finishes loading; the driver gives up on it soon.
  await session.call("POST", "/timeouts", { pageLoad: 3000 });

  const attempts = {
    "location.assign": () => session.execute(`location.assign(${JSON.stringify(file)})`),
    "window.open": () => session.execute(`window.open(${JSON.stringify(file)})`),
    // The web view's own security stops the two above; a navigation the desktop asks for, like
    // the one a file dropped on the window starts, only the shell's policy stops.
    "a navigation of the view itself": () => session.navigate(file).catch(() => {}),
    "the same in upper case": () => session.navigate(file.replace(/^file:/, "FILE:")).catch(() => {}),
  };
  for (const [how, attempt] of Object.entries(attempts)) {
    await attempt();
    // A local file loads in a few milliseconds; the bound only ends the wait for what must not happen.
    const left = await waitFor(`the window to leave its page after ${how}`, async () => (await session.url()) !== plainPage, {
      timeout: 2000,
    }).then(
      () => true,
      () => false,
    );
    assert.equal(left, false, `${how} replaced the page with ${await session.url()}`);
    assert.equal(await session.title(), "Plain", `${how} changed the page`);
  }
  assert.equal((await session.call("GET", "/window/handles")).length, 1, "a second window opened");
});
