// Starting the app: the release build as a user would (under a session bus, we are its parent),
// the automation build through a WebDriver session.
import { writeFileSync, chmodSync, readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { startProcess } from "./processes.mjs";
import { startWebDriver, newSession } from "./webdriver.mjs";
import { waitFor } from "./wait.mjs";
import { releaseExecutable, automationExecutable } from "./context.mjs";

function requireExecutable(path) {
  if (!existsSync(path)) throw new Error(`No app at ${path}; build it, or point TINDREL_APP / TINDREL_AUTOMATION_APP at a bundle`);
  return path;
}

// dbus-run-session ends with the app's own exit status.
export function startReleaseApp(context, args = []) {
  return startProcess(context, "app", "dbus-run-session", ["--", requireExecutable(releaseExecutable()), ...args]);
}

// WebKitWebDriver starts the app itself, so a small wrapper notes how the app ended.
function statusRecordingWrapper(context, executable) {
  const wrapper = join(context.directory, "app-under-driver");
  const statusFile = join(context.directory, "app-exit-status");
  writeFileSync(
    wrapper,
    `#!/bin/sh\n'${executable}' "$@" >> '${join(context.directory, "app.log")}' 2>&1\necho $? > '${statusFile}'\n`,
  );
  chmodSync(wrapper, 0o755);
  return {
    wrapper,
    async exitStatus(options) {
      return waitFor("the app to exit", () => existsSync(statusFile) && readFileSync(statusFile, "utf8").trim(), options).then(Number);
    },
  };
}

export async function openAutomationSession(context, { executable = automationExecutable() } = {}) {
  const driver = await startWebDriver(context);
  const app = statusRecordingWrapper(context, requireExecutable(executable));
  const session = await newSession(driver, app.wrapper);
  context.cleanups.push(() => session.end());
  return { driver, session, app };
}
