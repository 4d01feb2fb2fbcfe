// The window's own menu as the desktop reads it from the application's exported model: the
// Linux standard menu, with none of the Mac's Services, Hide or empty Help, every item's action
// there and enabled.
import assert from "node:assert/strict";
import { windowTest } from "./harness/context.mjs";
import { startSessionBus, startReleaseAppOnBus } from "./harness/app.mjs";
import { findWindow } from "./harness/display.mjs";
import { exportedMenuBar, exportedActions } from "./harness/gmenu.mjs";
import { waitFor } from "./harness/wait.mjs";

const id = "invalid.tindrel-test.desktop";

windowTest("the menu bar is the Linux standard menu, every item's action enabled", async (context) => {
  const bus = await startSessionBus(context);
  const env = { ...context.env, DBUS_SESSION_BUS_ADDRESS: bus };
  startReleaseAppOnBus(context, bus);
  await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
  const bar = await waitFor("the exported menu bar", () => exportedMenuBar(env, id).catch(() => false));

  const labels = bar.map(({ label, sections }) => [label, sections.map((section) => section.map((item) => item.label))]);
  assert.deepEqual(labels, [
    ["Tindrel Test", [["About Tindrel Test"], ["Quit Tindrel Test"]]],
    ["File", [["Close Window"]]],
    ["Edit", [["Undo", "Redo"], ["Cut", "Copy", "Paste", "Select All"]]],
    ["View", [["Zoom In", "Zoom Out", "Actual Size"], ["Toggle Full Screen"]]],
    ["Window", [["Minimize", "Maximize"]]],
  ]);
  const items = bar.flatMap(({ sections }) => sections.flat());
  const accels = Object.fromEntries(items.filter((item) => item.accel).map((item) => [item.label, item.accel]));
  assert.deepEqual(accels, {
    "Quit Tindrel Test": "<Primary>q",
    "Close Window": "<Primary>w",
    "Zoom In": "<Primary>plus",
    "Zoom Out": "<Primary>minus",
    "Actual Size": "<Primary>0",
    "Toggle Full Screen": "F11",
  });
  const actions = await exportedActions(env, id);
  for (const { label, action } of items) {
    assert.equal(actions[action.replace(/^app\./, "")], true, `${label}: ${action} is missing or disabled`);
  }
});
