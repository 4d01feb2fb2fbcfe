// The environment variables that let the desktop's tests put the engine into awkward states.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import test from 'node:test';
import {
  getManifest,
  makeHome,
  readDiscovery,
  readyLines,
  request,
  runOperation,
  spawnEngine,
  startEngine,
} from '../test-support/engine.js';
import * as records from '../test-support/records.js';

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

test('TINDREL_REFERENCE_BUILD_TYPE=development shows in the discovery file and the settings', async (t) => {
  const engine = await startEngine(makeHome(t), { env: { TINDREL_REFERENCE_BUILD_TYPE: 'development' } });
  assert.equal(engine.discovery.buildType, 'development');
  const settings = (await runOperation(engine, 'settings.read')).json.result;
  records.assertValid(records.EngineSettings, settings);
  assert.equal(settings.buildType, 'development');
});

test('TINDREL_REFERENCE_PROBE_STATUS makes the probe fail, so the next start replaces the engine', async (t) => {
  const home = makeHome(t);
  const refusing = await startEngine(home, { env: { TINDREL_REFERENCE_PROBE_STATUS: '401' } });
  const probe = await getManifest(refusing);
  assert.equal(probe.status, 401);
  records.assertValid(records.ErrorReply, probe.json);
  assert.equal((await runOperation(refusing, 'setup.status')).status, 200, 'operations still answer');

  const replacement = await startEngine(home);
  assert.notEqual(replacement.address, refusing.address);
  assert.equal(readDiscovery(home).processId, replacement.child.pid);
  assert.equal((await getManifest(replacement)).status, 200);
});

test('TINDREL_REFERENCE_DISCOVERY_DELAY_MS holds the discovery file back', async (t) => {
  const home = makeHome(t);
  const spawnedAt = Date.now();
  await startEngine(home, { env: { TINDREL_REFERENCE_DISCOVERY_DELAY_MS: '400' } });
  assert.ok(fs.statSync(home.discoveryPath).mtimeMs - spawnedAt >= 400);
});

test('TINDREL_REFERENCE_NO_DISCOVERY=1 serves without ever writing the discovery file', async (t) => {
  const home = makeHome(t);
  const engine = await startEngine(home, { env: { TINDREL_REFERENCE_NO_DISCOVERY: '1' } });
  assert.equal(fs.existsSync(home.discoveryPath), false);
  const reply = await request(engine.address, { path: '/v1/operations', headers: { host: new URL(engine.address).host } });
  assert.equal(reply.status, 401, 'it listens');
});

test('TINDREL_REFERENCE_HANG=1 accepts connections and never answers until it exits by itself', async (t) => {
  const home = makeHome(t);
  const engine = await startEngine(home, { env: { TINDREL_REFERENCE_HANG: '1', TINDREL_REFERENCE_EXIT_AFTER_S: '1' } });
  const outcome = await getManifest(engine).then(
    (reply) => ({ reply }),
    (error) => ({ error }),
  );
  assert.ok(outcome.error, `no reply expected, got ${outcome.reply?.status}`);
  assert.deepEqual(await engine.exited, { code: 0, signal: null }, 'TINDREL_REFERENCE_EXIT_AFTER_S ends it');
});

test('TINDREL_REFERENCE_PORT chooses the port, and a taken one stops the start', async (t) => {
  const port = await freePort();
  const home = makeHome(t);
  const engine = await startEngine(home, { env: { TINDREL_REFERENCE_PORT: String(port) } });
  assert.equal(engine.address, `http://127.0.0.1:${port}`);

  const other = makeHome(t);
  const blocked = spawnEngine(other, { env: { TINDREL_REFERENCE_PORT: String(port) } });
  assert.equal((await blocked.exited).code, 1);
  assert.match(fs.readFileSync(blocked.log, 'utf8'), /^Tindrel Engine did not start: .*EADDRINUSE.*\n$/);
  assert.equal(fs.existsSync(other.discoveryPath), false);
  assert.deepEqual(readyLines(other), []);
  assert.equal(fs.existsSync(other.lockPath), false, 'the start-up lock is released');
});
