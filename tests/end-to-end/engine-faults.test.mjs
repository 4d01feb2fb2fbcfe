// The engine link under faults, through the real window: a hundred engine_connect calls at once
// against an engine that crashes at start, one that hangs, one that refuses the token, and a
// discovery file rewritten while it is read. Every call has its reply within the command's
// deadline, at most one engine is launched, and the window answers other bridge calls meanwhile
// (how fast is measured by bench/engine-faults, not here).
import assert from "node:assert/strict";
import { endToEndTest } from "./support/world.mjs";
import { openPlainPage } from "../window/harness/app.mjs";
import { bundleWithCrashingEngine, connectStorm, startDiscoveryChurn, startFaultEngine } from "./support/engine-faults.mjs";

const calls = 100;
const timeout = "Tindrel Engine did not start within 5 seconds.";
// The command's five seconds, plus what a hundred calls queued on one page and their replies
// carried back may add; without the deadline, a hanging engine held a call for close to a minute.
const deadlineMs = 6500;

function assertStorm(outcome, expected, what) {
  const { replies, roundTrips, pendingAtFirstAnswer } = outcome;
  assert.equal(replies.length, calls);
  for (const reply of replies) {
    assert.deepEqual({ ok: reply.ok, err: reply.err }, { ok: expected.ok, err: expected.err }, `${what}: ${JSON.stringify(reply)}`);
  }
  const slowest = Math.max(...replies.map((reply) => reply.ms));
  assert.ok(slowest <= deadlineMs, `${what}: the slowest reply took ${slowest.toFixed(0)} ms`);
  assert.ok(roundTrips.length >= 1 && pendingAtFirstAnswer > 0, `${what}: no bridge call was answered while engine_connect waited`);
}

endToEndTest("an engine that crashes at start is launched once for a hundred calls at once, and at most once more for the next hundred", async (context) => {
  const bundle = bundleWithCrashingEngine(context);
  const { session } = await openPlainPage(context, { executable: bundle.executable });

  assertStorm(await connectStorm(session, calls), { err: timeout }, "first hundred");
  assert.equal(bundle.launches(), 1, "launches for the first hundred");
  assertStorm(await connectStorm(session, calls), { err: timeout }, "second hundred");
  assert.ok(bundle.launches() <= 2, `${bundle.launches()} launches for two hundred calls`);
});

for (const [mode, what] of [
  ["hang", "accepts and never answers"],
  ["refuse", "answers 401"],
]) {
  endToEndTest(`a running engine that ${what}: a hundred calls at once each fail within the deadline, with one launch`, async (context) => {
    await startFaultEngine(context, mode);
    const bundle = bundleWithCrashingEngine(context);
    const { session } = await openPlainPage(context, { executable: bundle.executable });

    assertStorm(await connectStorm(session, calls), { err: timeout }, mode);
    assert.equal(bundle.launches(), 1, "launches");
  });
}

endToEndTest("a discovery file rewritten while it is read: a hundred calls at once all get the engine", async (context) => {
  const { record } = await startFaultEngine(context, "answer");
  startDiscoveryChurn(context);
  const bundle = bundleWithCrashingEngine(context);
  const { session } = await openPlainPage(context, { executable: bundle.executable });

  assertStorm(await connectStorm(session, calls), { ok: record }, "churn");
  // A first read that met a half-written file launches; the launch record keeps it to one.
  assert.ok(bundle.launches() <= 1, `${bundle.launches()} launches`);
});
