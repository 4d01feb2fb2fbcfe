// Starting the app: the release build as a user would (under a session bus, we are its parent),
// the automation build through a WebDriver session.
import { writeFileSync, chmodSync, readFileSync, existsSync, mkdirSync, copyFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { startProcess } from "./processes.mjs";
import { startWebDriver, newSession } from "./webdriver.mjs";
import { waitFor } from "./wait.mjs";
import { releaseExecutable, automationExecutable } from "./context.mjs";

function requireExecutable(path) {
  if (!existsSync(path)) throw new Error(`No app at ${path}; build it, or point TINDREL_APP / TINDREL_AUTOMATION_APP at a bundle`);
  return path;
}

// dbus-run-session ends with the app's own exit status.
export function startReleaseApp(context, { args = [], executable = releaseExecutable() } = {}) {
  return startProcess(context, "app", "dbus-run-session", ["--", requireExecutable(executable), ...args]);
}

// A bundle of the release app in the test's folder whose engine runtime is a stand-in that only
// notes its process id and sleeps: a launched engine that never comes up.
export function bundleWithSilentEngine(context) {
  const contents = join(context.directory, "Tindrel Test.app", "Contents");
  const runtime = join(contents, "Resources", "desktop-runtime");
  mkdirSync(join(contents, "MacOS"), { recursive: true });
  mkdirSync(runtime, { recursive: true });
  const released = requireExecutable(releaseExecutable());
  const executable = join(contents, "MacOS", "tindrel-desktop");
  copyFileSync(released, executable);
  copyFileSync(join(dirname(dirname(released)), "Info.plist"), join(contents, "Info.plist"));
  const started = join(context.directory, "engine-started");
  writeFileSync(join(runtime, "node"), `#!/bin/sh\necho $$ > '${started}.new'\nmv '${started}.new' '${started}'\nexec sleep 600\n`);
  chmodSync(join(runtime, "node"), 0o755);
  return {
    executable,
    // The stand-in's process id once the app has launched it.
    engineProcess: () => existsSync(started) && Number(readFileSync(started, "utf8")),
  };
}

// WebKitWebDriver starts the app itself, so a small wrapper notes how the app ended; with
// `stackKiB` the app's main thread gets a stack of that size.
function statusRecordingWrapper(context, executable, stackKiB) {
  const wrapper = join(context.directory, "app-under-driver");
  const statusFile = join(context.directory, "app-exit-status");
  const limit = stackKiB ? `ulimit -s ${stackKiB}\n` : "";
  writeFileSync(
    wrapper,
    `#!/bin/sh\n${limit}'${executable}' "$@" >> '${join(context.directory, "app.log")}' 2>&1\necho $? > '${statusFile}'\n`,
  );
  chmodSync(wrapper, 0o755);
  return {
    wrapper,
    async exitStatus(options) {
      return waitFor("the app to exit", () => existsSync(statusFile) && readFileSync(statusFile, "utf8").trim(), options).then(Number);
    },
  };
}

export async function openAutomationSession(context, { executable = automationExecutable(), stackKiB } = {}) {
  const driver = await startWebDriver(context);
  const app = statusRecordingWrapper(context, requireExecutable(executable), stackKiB);
  const session = await newSession(driver, app.wrapper);
  context.cleanups.push(() => session.end());
  return { driver, session, app };
}
