// The state file: damaged content must not stop the engine, and a failed save must not pass for success.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import test from 'node:test';
import { loadState } from '../src/state.js';
import { makeHome, postForm, readDiscovery, runOperation, spawnEngine, startEngine } from '../test-support/engine.js';
import * as records from '../test-support/records.js';

test('a damaged state file falls back to production and nobody signed in', (t) => {
  const home = makeHome(t);
  fs.mkdirSync(home.tindrel, { recursive: true });
  const fresh = { environment: 'production', account: null, signOutId: null };
  const account = { id: 'a1', name: 'Ada', email: 'ada@example.com' };
  const signOutId = '0b1c2d3e-4f50-4a6b-8c7d-8e9f0a1b2c3d';
  const cases = [
    ['', fresh],
    ['{', fresh],
    ['null', fresh],
    ['[]', fresh],
    ['{"environment":"staging"}', fresh],
    [JSON.stringify({ environment: 'qa', account: { ...account, email: 'not an address' }, signOutId }), { ...fresh, environment: 'qa' }],
    [JSON.stringify({ environment: 'qa', account: { ...account, extra: true } }), { environment: 'qa', account, signOutId: null }],
    [JSON.stringify({ environment: 'qa', account, signOutId }), { environment: 'qa', account, signOutId }],
    [JSON.stringify({ environment: 'qa', account, signOutId: 7 }), { environment: 'qa', account, signOutId: null }],
  ];
  for (const [content, expected] of cases) {
    fs.writeFileSync(home.statePath, content);
    assert.deepEqual(loadState(home.statePath), expected, content);
  }
});

test('when the state cannot be saved, apply and sign-in fail and change nothing', async (t) => {
  const home = makeHome(t);
  const engine = await startEngine(home);
  fs.mkdirSync(home.statePath); // a directory where the file must go: every rename onto it fails

  const apply = await runOperation(engine, 'settings.apply', { environment: 'qa' });
  assert.equal(apply.status, 500);
  records.assertValid(records.ErrorReply, apply.json);
  assert.equal((await runOperation(engine, 'settings.read')).json.result.environment, 'production');
  assert.equal(readDiscovery(home).processId, engine.child.pid, 'no restart');

  const [action] = (await runOperation(engine, 'auth.start')).json.result.pendingActions;
  const approve = await postForm(engine.address, new URL(action.url).pathname, { name: 'Ada', email: 'ada@example.com' });
  assert.equal(approve.status, 500);
  assert.match(approve.headers['content-type'], /^text\/html/);
  const status = (await runOperation(engine, 'setup.status')).json.result;
  assert.equal(status.phase, 'awaiting-browser', 'the sign-in stays open to try again');
  assert.equal(status.account, null);
  assert.deepEqual(fs.readdirSync(home.tindrel).sort(), ['engine.json', 'state.json'], 'no temporary file left behind');
});

test('temporary files of saves cut short are removed at start, those of a live writer kept', async (t) => {
  const home = makeHome(t);
  fs.mkdirSync(home.tindrel, { recursive: true });
  // A process that has exited for certain: its pid names a writer that is gone.
  const gone = spawnEngine(home, { args: [] });
  await gone.exited;
  const recent = Date.now();
  const leftovers = [
    `.state.json.${gone.child.pid}.${recent}.tmp`,
    `.engine.json.${gone.child.pid}.${recent}.tmp`,
    '.state.json.not-a-pid.tmp',
  ];
  const kept = [`.state.json.${process.pid}.${recent}.tmp`, '.other.json.1.1.tmp', 'notes.tmp'];
  for (const name of [...leftovers, ...kept]) fs.writeFileSync(`${home.tindrel}/${name}`, '{');
  const old = `.state.json.${process.pid}.${recent - 120_000}.tmp`;
  fs.writeFileSync(`${home.tindrel}/${old}`, '{');
  fs.utimesSync(`${home.tindrel}/${old}`, new Date(recent - 120_000), new Date(recent - 120_000));

  await startEngine(home);
  const names = fs.readdirSync(home.tindrel);
  for (const name of [...leftovers, old]) assert.ok(!names.includes(name), `${name} removed`);
  for (const name of kept) assert.ok(names.includes(name), `${name} kept`);
});
