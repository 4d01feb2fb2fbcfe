// Handing a URL to the desktop must not hold the window: the launch goes on while the window
// keeps answering. The desktop here is slow on purpose: with no session bus, GIO asks dbus-launch
// for one, and the stand-in dbus-launch waits until the test lets it go.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { windowTest, automationExecutable } from "./harness/context.mjs";
import { openPlainPage } from "./harness/app.mjs";
import { waitFor } from "./harness/wait.mjs";

function slowDesktop(context) {
  const bin = join(context.directory, "slow-desktop-bin");
  mkdirSync(bin, { recursive: true });
  const [calls, stall, release] = ["dbus-launch-calls", "stall", "release"].map((name) => join(context.directory, name));
  writeFileSync(
    join(bin, "dbus-launch"),
    `#!/bin/sh\necho $$ >> '${calls}'\nif [ -e '${stall}' ]; then\n  while [ ! -e '${release}' ]; do sleep 0.05; done\nfi\nexit 1\n`,
  );
  chmodSync(join(bin, "dbus-launch"), 0o755);
  // The app without the driver's session bus, so that every bus GIO wants goes through dbus-launch.
  const app = join(context.directory, "app-without-bus");
  writeFileSync(
    app,
    `#!/bin/sh\nunset DBUS_SESSION_BUS_ADDRESS\nexport PATH='${bin}':"$PATH" NO_AT_BRIDGE=1\nexec '${automationExecutable()}' "$@"\n`,
  );
  chmodSync(app, 0o755);
  const release_ = () => writeFileSync(release, "");
  context.cleanups.push(async () => release_());
  return {
    app,
    stall: () => writeFileSync(stall, ""),
    release: release_,
    calls: () => (existsSync(calls) ? readFileSync(calls, "utf8").split("\n").filter(Boolean).length : 0),
  };
}

windowTest("open_url answers while the desktop is still busy launching, and the window keeps answering", async (context) => {
  const desktop = slowDesktop(context);
  const { session } = await openPlainPage(context, { executable: desktop.app });

  desktop.stall();
  const before = desktop.calls();
  const url = "tel:+15550199";
  const calls = session.executeAsync(
    `const [url, done] = arguments;
     const bridge = window.__TINDREL_BRIDGE__;
     const opened = bridge.invoke("plugin:opener|open_url", { url });
     const version = bridge.invoke("plugin:app|version");
     Promise.all([opened, version]).then(([o, v]) => done({ opened: o ?? null, version: v }), (e) => done({ error: String(e) }));`,
    [url],
  );
  // Both answers come at once when nothing waits for the desktop; the bound ends the wait for a
  // window held by the launch, which answers only once the desktop is let go.
  const outcome = await Promise.race([calls, delay(10000).then(() => "stalled")]);
  const asked = desktop.calls() > before;
  desktop.release();
  await calls.catch(() => {});

  assert.notEqual(outcome, "stalled", "the window did not answer while the desktop was busy");
  assert.equal(outcome.opened, null, JSON.stringify(outcome));
  assert.match(String(outcome.version), /^\d+\.\d+\.\d+/);
  assert.ok(asked || (await waitFor("the launch to ask for a session bus", () => desktop.calls() > before).catch(() => false)), "the launch never went to the desktop");
  await waitFor(`the handler to receive ${url}`, () => context.home.openedUrls().includes(url));
  // What the app tells its own web view through the environment is not the handler's business.
  const ownSettings = /^(WEBKIT_DISABLE_DMABUF_RENDERER|WEBKIT_WEB_RENDER_DEVICE_FILE)=/;
  assert.deepEqual(context.home.handlerWebkitEnvironment().filter((entry) => ownSettings.test(entry)), []);
});
