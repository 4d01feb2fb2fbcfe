// The engine link under faults: a bundle whose engine dies at once, engines that hang or refuse
// the token, a discovery file rewritten while the app reads it, and a page that asks for the
// engine many times at once while it keeps using the bridge.
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleWithStandInEngine } from "../../window/harness/app.mjs";
import { automationExecutable } from "../../window/harness/context.mjs";
import { startProcess } from "../../window/harness/processes.mjs";
import { waitFor } from "../../window/harness/wait.mjs";
import { discoveryPath, readDiscovery } from "./engine.mjs";

const here = dirname(fileURLToPath(import.meta.url));

// A copy of the automation app whose engine notes each launch and exits at once, as an engine
// that crashes at start does.
export function bundleWithCrashingEngine(context) {
  const launches = join(context.directory, "engine-launches");
  const executable = bundleWithStandInEngine(context, {
    name: "Crashing Engine.app",
    executable: automationExecutable(),
    engine: `#!/bin/sh\necho $$ >> '${launches}'\nexit 3\n`,
  });
  return {
    executable,
    launches: () => (existsSync(launches) ? readFileSync(launches, "utf8").split("\n").filter(Boolean).length : 0),
  };
}

// An engine of the test's own ("hang", "refuse" or "answer") with its discovery file in place.
export async function startFaultEngine(context, mode) {
  const engine = startProcess(context, `engine-${mode}`, process.execPath, [join(here, "fault-engine.mjs"), mode, discoveryPath(context)]);
  const record = await waitFor(`the ${mode} engine's discovery file`, () => readDiscovery(context)?.processId === engine.pid && readDiscovery(context));
  return { engine, record: { address: record.address, buildType: record.buildType, token: record.token } };
}

// Rewrites the discovery file, whole or in halves, until the test ends.
export function startDiscoveryChurn(context) {
  return startProcess(context, "discovery-churn", process.execPath, [join(here, "discovery-churn.mjs"), discoveryPath(context)]);
}

// `count` engine_connect calls at once from the page; while they wait, bridge round trips of a
// cheap command one after another until the last call has its reply. Times from the page's clock.
const storm = `
  const [count, done] = arguments;
  const bridge = window.__TINDREL_BRIDGE__;
  const start = performance.now();
  let settled = 0;
  const calls = Array.from({ length: count }, () =>
    bridge.invoke("engine_connect").then((value) => ({ ok: value }), (reason) => ({ err: reason }))
      .then((reply) => { settled++; return { ...reply, ms: performance.now() - start }; }));
  const roundTrips = [];
  let pendingAtFirstAnswer = null;
  (async () => {
    while (settled < count) {
      const asked = performance.now();
      await bridge.invoke("plugin:app|version");
      roundTrips.push(performance.now() - asked);
      pendingAtFirstAnswer ??= count - settled;
    }
    done({ replies: await Promise.all(calls), roundTrips, pendingAtFirstAnswer });
  })().catch((error) => done({ error: String(error) }));`;

export async function connectStorm(session, count) {
  await session.call("POST", "/timeouts", { script: 60000 });
  const outcome = await session.executeAsync(storm, [count]);
  if (outcome.error) throw new Error(`the page's calls failed: ${outcome.error}`);
  return outcome;
}

