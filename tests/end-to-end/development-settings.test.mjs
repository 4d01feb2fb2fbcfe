// A development build in the real window: from the App header to the development settings, then
// QA and back to Production, the engine restarting each time at the same address and token, and
// the screen coming back with it.
import assert from "node:assert/strict";
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { openAutomationSession } from "../window/harness/app.mjs";
import { developmentAutomationExecutable } from "../window/harness/context.mjs";
import { waitFor } from "../window/harness/wait.mjs";
import { byText } from "../window/harness/webdriver.mjs";
import {
  bundledEngine,
  discoveryPath,
  isRunning,
  killEngine,
  processesRunning,
  readDiscovery,
  waitForDiscovery,
} from "./support/engine.mjs";
import { openStartPage, saveScreenshot } from "./support/setup-screen.mjs";
import { endToEndTest } from "./support/world.mjs";

const readScreen = `
  const text = (element) => (element?.innerText ?? '').replace(/\\s+/g, ' ').trim();
  const header = document.querySelector('header[data-slot=app-header]');
  const apply = [...document.querySelectorAll('button')].find((b) => /Engine/.test(text(b)));
  const failed = [...document.querySelectorAll('[role=alert]')].find((a) => text(a).startsWith('Could not'));
  return {
    path: location.pathname,
    heading: text(document.querySelector('h1')),
    headerLabel: text(header?.querySelectorAll(':scope > div > span')[1]),
    active: text(document.querySelector('[data-slot=badge]')) || null,
    selected: text(document.querySelector('[role=combobox]')) || null,
    apply: apply ? { text: text(apply), enabled: !apply.disabled } : null,
    failed: failed ? text(failed) : null,
  };`;

async function waitForScreen(session, what, check) {
  let last;
  try {
    return await waitFor(what, async () => (await check((last = await session.execute(readScreen)))) && last, {
      interval: 100,
      timeout: 20000,
    });
  } catch (error) {
    error.message += `\nLast screen: ${JSON.stringify(last)}`;
    throw error;
  }
}

// What the Engine settings section shows for WEBSITE_URL: the previewed environment's value.
const previewedWebsite = (session) =>
  session.execute(
    "const row = [...document.querySelectorAll('[data-slot=setting-row]')].find((r) => r.innerText.trim().startsWith('WEBSITE_URL')); return row ? row.innerText.replace(/\\s+/g, ' ').trim() : null",
  );

const savedEnvironment = (context) =>
  JSON.parse(readFileSync(join(context.home.home, ".config", "Tindrel", "state.json"), "utf8")).environment;

endToEndTest("a development build switches the engine to QA and back, the engine restarting each time", async (context) => {
  const { session } = await openAutomationSession(context, { executable: developmentAutomationExecutable() });
  await openStartPage(session);
  const first = await waitForDiscovery(context);
  await waitForScreen(session, "the setup screen with the engine's environment", (s) => s.headerLabel === "Production");

  await session.clickXPath(byText("a", "Development settings"));
  await waitForScreen(session, "the active environment", (s) => s.path === "/settings/development" && s.active === "Production");
  assert.equal(await session.title(), "Development settings");

  let engine = first;
  for (const [label, name] of [
    ["QA", "qa"],
    ["Production", "production"],
  ]) {
    await session.clickXPath("//*[@role='combobox']");
    await session.clickXPath(`//*[@role='option'][normalize-space(.)=${JSON.stringify(label)}]`);
    await waitForScreen(session, `${label} selected`, (s) => s.selected === label && s.apply?.enabled);
    await session.clickXPath(byText("button", "Apply and restart Engine"));
    await session.clickXPath(byText("button", "Apply and restart"));
    const after = await waitForScreen(session, `the screen back with ${label} active`, (s) => s.active === label && s.headerLabel === label);
    assert.deepEqual(after.apply, { text: "Apply and restart Engine", enabled: false });
    assert.equal(after.failed, null);

    const restarted = readDiscovery(context);
    assert.notEqual(restarted.processId, engine.processId, `the engine did not restart for ${label}`);
    assert.deepEqual({ address: restarted.address, token: restarted.token }, { address: first.address, token: first.token });
    assert.ok(isRunning(restarted.processId), `the restarted engine in ${discoveryPath(context)} is not running`);
    assert.ok(!isRunning(engine.processId), "the engine before the apply still runs");
    assert.equal(savedEnvironment(context), name);
    await saveScreenshot(context, session, `development-settings-${name}`);
    engine = restarted;
  }

  await session.clickXPath(byText("a", "Back to Tindrel"));
  await waitForScreen(session, "the setup screen again", (s) => s.heading === "Connect Tindrel Test" && s.headerLabel === "Production");
});

endToEndTest("an engine stopped under the development settings is found again by the next choice, launched once", async (context) => {
  const { session } = await openAutomationSession(context, { executable: developmentAutomationExecutable() });
  await openStartPage(session);
  await waitForScreen(session, "the setup screen with the engine's environment", (s) => s.headerLabel === "Production");
  await session.clickXPath(byText("a", "Development settings"));
  await waitForScreen(session, "the active environment", (s) => s.path === "/settings/development" && s.active === "Production");
  const first = readDiscovery(context);

  const production = await previewedWebsite(session);

  // Within 5 s of its own launch the app only waits for that engine instead of launching another
  // (one launch for a burst of callers): stop this one as a crash later on would.
  const launchedAt = statSync(discoveryPath(context)).mtimeMs;
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, launchedAt + 5500 - Date.now())));
  await killEngine(first.processId);
  // The first choice meets the stopped engine and lets go of the client; the next one connects anew.
  await session.clickXPath("//*[@role='combobox']");
  await session.clickXPath(`//*[@role='option'][normalize-space(.)="QA"]`);
  await waitForScreen(session, "the alert for the stopped engine", (s) => s.selected === "QA" && s.failed !== null);
  await session.clickXPath("//*[@role='combobox']");
  await session.clickXPath(`//*[@role='option'][normalize-space(.)="Preview"]`);
  const back = await waitForScreen(
    session,
    "the preview of Preview without an alert",
    async (s) => s.selected === "Preview" && s.failed === null && (await previewedWebsite(session)) !== production,
  );
  assert.equal(back.active, "Production");
  // The launched engine answers on its port a moment before it rewrites the discovery file.
  const second = await waitFor("a launched engine's discovery file", () => readDiscovery(context)?.processId !== first.processId && readDiscovery(context));
  assert.deepEqual(processesRunning(context, bundledEngine(developmentAutomationExecutable()).node), [second.processId], "more than one engine runs");
});
