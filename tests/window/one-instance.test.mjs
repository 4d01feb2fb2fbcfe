// One app per user session: a second start brings the running window forward and ends at once
// with status 0, having started nothing of its own. Each test has a session bus of its own, so
// that tests running side by side never meet.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { windowTest, releaseExecutable } from "./harness/context.mjs";
import { startSessionBus, startReleaseAppOnBus, bundleWithSilentEngine } from "./harness/app.mjs";
import { findWindow, windowsTitled, focusedWindow, takeFocusAway, requestClose } from "./harness/display.mjs";
import { processesWithHome, startProcess } from "./harness/processes.mjs";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { mkdtempSync } from "node:fs";
import { join, dirname } from "node:path";
import { tmpdir } from "node:os";
import { fileURLToPath } from "node:url";
import { waitFor } from "./harness/wait.mjs";

const failureLine = "Desktop update check failed: ";
const log = (app) => readFileSync(app.logPath, "utf8");

// The silent stand-in engines running under the test's HOME.
function standInEngines(context) {
  return processesWithHome(context.home.home).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").join(" ").trim() === "sleep 600";
    } catch {
      return false;
    }
  });
}

windowTest("a second start raises the running window and ends with 0, with no engine launch or update check of its own", async (context) => {
  const bus = await startSessionBus(context);
  const bundle = bundleWithSilentEngine(context);
  const first = startReleaseAppOnBus(context, bus, { name: "first", executable: bundle.executable });
  const window = await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
  await waitFor("the first start to launch its engine", bundle.engineProcess, { timeout: 20000 });
  // The release build's update server does not exist: its check ends in the one failure line.
  await waitFor("the first start's update check", () => log(first).includes(failureLine), { timeout: 20000 });

  await takeFocusAway(context.env);
  assert.equal(await focusedWindow(context.env), "0x0");
  const second = startReleaseAppOnBus(context, bus, { name: "second", executable: bundle.executable, args: ["from", "a launcher"] });
  const status = await waitFor("the second start to end", () => second.exit, { timeout: 10000 });
  assert.deepEqual(status, { code: 0, signal: null }, log(second));

  await waitFor("the running window to take the focus", async () => (await focusedWindow(context.env)) === window, { timeout: 5000 });
  assert.deepEqual(await windowsTitled(context.env, "Tindrel Test"), [window]);
  assert.equal(standInEngines(context).length, 1, "a second engine was launched");
  assert.ok(!log(second).includes(failureLine), `the second start checked for an update:\n${log(second)}`);
  assert.equal(first.exit, undefined, "the first start ended");

  await requestClose(context.env, window);
  assert.deepEqual(await waitFor("the first start to exit", () => first.exit, { timeout: 10000 }), { code: 0, signal: null });
});

windowTest("where the session bus cannot be reached each start runs on its own, as before", async (context) => {
  // Unset, GLib would launch a bus of its own for the X display, which both would share.
  const env = { ...context.env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${context.directory}/no-bus-here` };
  const apps = ["one", "two"].map((name) => startProcess(context, name, releaseExecutable(), [], { env }));
  await waitFor("two windows", async () => (await windowsTitled(context.env, "Tindrel Test")).length === 2, { timeout: 20000 });
  for (const app of apps) assert.equal(app.exit, undefined);
});

const here = dirname(fileURLToPath(import.meta.url));

// The stand-in for an app restarting itself, built into the test's folder.
async function endingParent(context) {
  const binary = join(context.directory, "ending_parent");
  const flags = (await promisify(execFile)("pkg-config", ["--cflags", "--libs", "gio-2.0"])).stdout.trim().split(/\s+/);
  await promisify(execFile)("cc", ["-o", binary, join(here, "harness/ending_parent.c"), ...flags]);
  return binary;
}

windowTest("a successor started by the instance that is ending waits for its name, and runs in its place", async (context) => {
  const bus = await startSessionBus(context);
  const parent = startProcess(context, "parent", await endingParent(context), ["invalid.tindrel-test.desktop", "1500", releaseExecutable()], {
    env: { ...context.env, DBUS_SESSION_BUS_ADDRESS: bus },
  });
  const window = await findWindow(context.env, "Tindrel Test", { timeout: 20000 });
  assert.deepEqual(parent.exit, { code: 0, signal: null }, "the window came before the name was free");
  const successor = Number(/^(\d+)$/m.exec(readFileSync(parent.logPath, "utf8"))[1]);
  assert.doesNotThrow(() => process.kill(successor, 0), "the successor is gone");
  await requestClose(context.env, window);
  await waitFor("the successor to exit", () => {
    try {
      process.kill(successor, 0);
      return false;
    } catch {
      return true;
    }
  }, { timeout: 10000 });
});
