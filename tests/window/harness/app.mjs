// Starting the app: the release build as a user would (under a session bus, we are its parent),
// the automation build through a WebDriver session.
import { writeFileSync, chmodSync, readFileSync, existsSync, mkdirSync, copyFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { startProcess } from "./processes.mjs";
import { startWebDriver, newSession } from "./webdriver.mjs";
import { waitFor } from "./wait.mjs";
import { releaseExecutable, automationExecutable, origin } from "./context.mjs";

function requireExecutable(path) {
  if (!existsSync(path)) throw new Error(`No app at ${path}; build it, or point TINDREL_APP / TINDREL_AUTOMATION_APP at a bundle`);
  return path;
}

// dbus-run-session ends with the app's own exit status.
export function startReleaseApp(context, { args = [], executable = releaseExecutable() } = {}) {
  return startProcess(context, "app", "dbus-run-session", ["--", requireExecutable(executable), ...args]);
}

// A session bus of the test's own, for apps that must meet on one: its address.
export async function startSessionBus(context) {
  const bus = startProcess(context, "bus", "dbus-daemon", ["--session", "--nofork", "--print-address=1"]);
  return waitFor("the session bus", () => readFileSync(bus.logPath, "utf8").split("\n")[0]);
}

// The release app on a bus the caller started; the log is per start.
export function startReleaseAppOnBus(context, address, { name = "app", args = [], executable = releaseExecutable(), env = {} } = {}) {
  return startProcess(context, name, requireExecutable(executable), args, {
    env: { ...context.env, ...env, DBUS_SESSION_BUS_ADDRESS: address },
  });
}

// A copy named `name` in the test's folder of the bundle `executable` belongs to, whose engine
// runtime is the shell script `engine`: an engine that misbehaves as the test needs. Its executable.
export function bundleWithStandInEngine(context, { name, executable, engine }) {
  const contents = join(context.directory, name, "Contents");
  const runtime = join(contents, "Resources", "desktop-runtime");
  mkdirSync(join(contents, "MacOS"), { recursive: true });
  mkdirSync(runtime, { recursive: true });
  const copy = join(contents, "MacOS", "tindrel-desktop");
  copyFileSync(requireExecutable(executable), copy);
  copyFileSync(join(dirname(dirname(executable)), "Info.plist"), join(contents, "Info.plist"));
  writeFileSync(join(runtime, "node"), engine);
  chmodSync(join(runtime, "node"), 0o755);
  return copy;
}

// The release app with an engine that only notes its process id and sleeps: a launched engine
// that never comes up.
export function bundleWithSilentEngine(context) {
  const started = join(context.directory, "engine-started");
  const executable = bundleWithStandInEngine(context, {
    name: "Tindrel Test.app",
    executable: releaseExecutable(),
    engine: `#!/bin/sh\necho $$ > '${started}.new'\nmv '${started}.new' '${started}'\nexec sleep 600\n`,
  });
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

// A page of the app's own origin with the bridge and nothing else running on it.
export const plainPage = `${origin}/window-tests/plain.html`;

export async function openPlainPage(context, options) {
  const opened = await openAutomationSession(context, options);
  await opened.session.navigate(plainPage);
  await opened.session.waitForPage(plainPage);
  return opened;
}
