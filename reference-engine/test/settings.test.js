// settings.apply saves the environment and restarts the engine where clients can still reach it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import test from 'node:test';
import { getManifest, makeHome, postForm, readDiscovery, readyLines, runOperation, startEngine, waitFor } from '../test-support/engine.js';
import * as records from '../test-support/records.js';

test('settings.apply replies, then the engine restarts at the same address and token in the new environment', async (t) => {
  const home = makeHome(t);
  const engine = await startEngine(home);
  const [action] = (await runOperation(engine, 'auth.start')).json.result.pendingActions;
  await postForm(engine.address, new URL(action.url).pathname, { name: 'Ada', email: 'ada@example.com' });

  const reply = await runOperation(engine, 'settings.apply', { environment: 'qa' });
  assert.equal(reply.status, 200);
  records.assertValid(records.OperationReply('settings.apply'), reply.json);
  records.assertValid(records.SettingsChangeResult, reply.json.result);
  assert.equal(reply.json.result.settings.environment, 'qa');
  assert.equal(reply.json.result.restartRequired, true);

  assert.equal((await engine.exited).code, 0, 'the old process ends');
  const [, restarted] = await waitFor(() => readyLines(home).length >= 2 && readyLines(home), { what: 'the restart' });
  assert.notEqual(restarted.pid, engine.child.pid);
  assert.equal(restarted.address, engine.address);
  const discovery = readDiscovery(home);
  assert.equal(discovery.processId, restarted.pid);
  assert.equal(discovery.token, engine.token);
  assert.equal(discovery.releaseVersion, engine.discovery.releaseVersion, 'started with the same arguments');

  // The old connection works as it was.
  assert.equal((await getManifest(engine)).status, 200);
  const settings = (await runOperation(engine, 'settings.read')).json.result;
  assert.equal(settings.environment, 'qa');
  assert.equal((await runOperation(engine, 'setup.status')).json.result.account.email, 'ada@example.com');
  assert.equal(JSON.parse(fs.readFileSync(home.statePath, 'utf8')).environment, 'qa');
});

test('a failed settings.apply changes nothing and does not restart', async (t) => {
  const home = makeHome(t);
  const engine = await startEngine(home);
  const reply = await runOperation(engine, 'settings.apply', { environment: 'staging' });
  assert.equal(reply.status, 400);
  assert.equal((await runOperation(engine, 'settings.read')).json.result.environment, 'production');
  assert.equal(readDiscovery(home).processId, engine.child.pid);
  assert.equal(fs.existsSync(home.statePath), false);
});
