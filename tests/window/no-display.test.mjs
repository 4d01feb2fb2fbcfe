// Started where there is no display, the app says so in one line and ends with the start-up
// failure status, before anything else is set up.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { windowTest, releaseExecutable } from "./harness/context.mjs";
import { startProcess } from "./harness/processes.mjs";
import { waitFor } from "./harness/wait.mjs";

const prefix = "Tindrel Desktop failed to start: no display to show the window on: ";

windowTest("without a display the app prints one clear line and exits with status 101", async (context) => {
  const cases = [
    { name: "no-display", env: {}, reason: "neither DISPLAY nor WAYLAND_DISPLAY is set" },
    // A display number no X server of this test listens on.
    { name: "unknown-display", env: { DISPLAY: ":4321" }, reason: "could not open DISPLAY=:4321" },
  ];
  for (const { name, env, reason } of cases) {
    const { DISPLAY, WAYLAND_DISPLAY, ...rest } = context.env;
    const app = startProcess(context, name, releaseExecutable(), [], { env: { ...rest, ...env } });
    const status = await waitFor(`the app to exit (${name})`, () => app.exit, { timeout: 10000 });
    assert.deepEqual(status, { code: 101, signal: null }, name);
    assert.equal(readFileSync(app.logPath, "utf8"), `${prefix}${reason}\n`, name);
  }
});
