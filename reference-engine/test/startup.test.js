// Start-up: where the discovery file goes, what it holds, and how engines that start side by side agree.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import test from 'node:test';
import {
  getManifest,
  makeHome,
  readDiscovery,
  readyLines,
  releaseVersion,
  spawnEngine,
  startEngine,
  stopEngine,
  waitFor,
} from '../test-support/engine.js';
import { EngineConnection, assertValid } from '../test-support/records.js';

const mode = (file) => fs.statSync(file).mode & 0o777;

test('the discovery file names a private, answering production engine', async (t) => {
  const home = makeHome(t);
  const engine = await startEngine(home);
  const discovery = readDiscovery(home);

  assert.deepEqual(Object.keys(discovery), ['address', 'buildType', 'token', 'processId', 'protocolVersion', 'releaseVersion']);
  assert.match(discovery.address, /^http:\/\/127\.0\.0\.1:\d+$/);
  assert.equal(discovery.address, engine.address);
  assert.equal(discovery.buildType, 'production');
  assert.match(discovery.token, /^[A-Za-z0-9_-]{43}$/);
  assert.equal(discovery.processId, engine.child.pid);
  assert.equal(discovery.protocolVersion, 1);
  assert.equal(discovery.releaseVersion, releaseVersion);
  assertValid(EngineConnection, { address: discovery.address, buildType: discovery.buildType, token: discovery.token });

  assert.equal(mode(home.discoveryPath), 0o600);
  assert.equal(mode(home.tindrel), 0o700);
  // Written through a temporary sibling that is renamed away, and no start-up lock stays behind.
  assert.deepEqual(fs.readdirSync(home.tindrel), ['engine.json']);
  assert.equal((await getManifest(engine)).status, 200);
  assert.equal(fs.readFileSync(engine.log, 'utf8'), '', 'nothing on standard output or error');
});

test('every start draws a new token', async (t) => {
  const first = await startEngine(makeHome(t));
  const second = await startEngine(makeHome(t));
  assert.notEqual(first.token, second.token);
});

test('the discovery directory follows XDG_CONFIG_HOME, then HOME/.config', async (t) => {
  const cases = [
    { name: 'XDG_CONFIG_HOME set', env: (root) => ({ HOME: root, XDG_CONFIG_HOME: path.join(root, 'xdg') }), dir: 'xdg' },
    { name: 'XDG_CONFIG_HOME empty', env: (root) => ({ HOME: root, XDG_CONFIG_HOME: '' }), dir: '.config' },
  ];
  for (const { name, env, dir } of cases) {
    await t.test(name, async (t) => {
      const home = makeHome(t);
      home.env = env(home.root);
      const discoveryPath = path.join(home.root, dir, 'Tindrel', 'engine.json');
      const engine = await startEngine(home, { discoveryPath });
      assert.equal(engine.discovery.processId, engine.child.pid);
    });
  }
});

const asRoot = process.getuid?.() === 0;

test('without any home directory the discovery file goes under the working directory', { skip: !asRoot && 'needs root to switch user ids' }, async (t) => {
  // A user id with no passwd entry and no HOME leaves nothing but ./Tindrel.
  const home = makeHome(t);
  fs.chmodSync(home.root, 0o777);
  const env = { PATH: process.env.PATH, TINDREL_REFERENCE_EXIT_AFTER_S: '60', TINDREL_REFERENCE_READY_FILE: home.readyPath };
  const unknownUser = '54321';
  const discoveryPath = path.join(home.root, 'Tindrel', 'engine.json');
  const engine = await startEngine(home, {
    prefix: ['setpriv', '--reuid', unknownUser, '--regid', unknownUser, '--clear-groups'],
    exactEnv: env,
    discoveryPath,
  });
  assert.equal(mode(discoveryPath), 0o600);
  assert.equal(fs.statSync(discoveryPath).uid, Number(unknownUser));
  assert.equal((await getManifest(engine)).status, 200);
});

test('a second start beside an answering engine leaves it and its file alone', async (t) => {
  const home = makeHome(t);
  const first = await startEngine(home);
  const fileBefore = fs.readFileSync(home.discoveryPath, 'utf8');
  const second = spawnEngine(home);
  assert.deepEqual(await second.exited, { code: 0, signal: null });
  assert.equal(fs.readFileSync(home.discoveryPath, 'utf8'), fileBefore);
  assert.equal((await getManifest(first)).status, 200);
  assert.equal(readyLines(home).length, 1);
});

test('beside a stale discovery file the engine takes the same port and token again', async (t) => {
  const home = makeHome(t);
  const first = await startEngine(home);
  await stopEngine(first);
  const second = await startEngine(home);
  assert.equal(second.address, first.address);
  assert.equal(second.token, first.token);
  assert.equal(second.discovery.processId, second.child.pid);
  assert.equal((await getManifest(first)).status, 200, 'a client holding the old connection gets through');
});

test('when the stale port has been taken, the engine moves to a new port with a new token', async (t) => {
  const home = makeHome(t);
  const first = await startEngine(home);
  await stopEngine(first);
  const squatter = net.createServer();
  await new Promise((resolve) => squatter.listen(Number(new URL(first.address).port), '127.0.0.1', resolve));
  t.after(() => squatter.close());
  const second = await startEngine(home);
  assert.notEqual(second.address, first.address);
  assert.notEqual(second.token, first.token);
  assert.equal((await getManifest(second)).status, 200);
});

test('of two engines started at once, one runs and the other exits', async (t) => {
  const home = makeHome(t);
  // The delay keeps the first one inside its start-up, so the second meets the lock, not the file.
  const env = { TINDREL_REFERENCE_DISCOVERY_DELAY_MS: '500' };
  const engines = [spawnEngine(home, { env }), spawnEngine(home, { env })];
  const firstExit = await Promise.race(engines.map((engine, index) => engine.exited.then((exit) => ({ index, exit }))));
  assert.deepEqual(firstExit.exit, { code: 0, signal: null });
  const survivor = engines[1 - firstExit.index];
  const [ready] = await waitFor(() => readyLines(home).length && readyLines(home), { what: 'the survivor' });
  assert.equal(ready.pid, survivor.child.pid);
  assert.equal(readDiscovery(home).processId, survivor.child.pid);
  assert.equal(readyLines(home).length, 1);
});

test('a start-up lock is honoured while its process lives and taken over once it is gone', async (t) => {
  await t.test('live holder', async (t) => {
    const home = makeHome(t);
    fs.mkdirSync(home.tindrel, { recursive: true });
    fs.writeFileSync(home.lockPath, `${process.pid}\n`);
    const engine = spawnEngine(home);
    assert.deepEqual(await engine.exited, { code: 0, signal: null });
    assert.equal(fs.existsSync(home.discoveryPath), false);
  });
  for (const [name, content] of [
    ['dead holder', () => `${execFileSync('sh', ['-c', 'echo $$']).toString().trim()}\n`],
    ['unreadable holder', () => 'not a pid\n'],
  ]) {
    await t.test(name, async (t) => {
      const home = makeHome(t);
      fs.mkdirSync(home.tindrel, { recursive: true });
      fs.writeFileSync(home.lockPath, content());
      const engine = await startEngine(home);
      assert.equal(engine.discovery.processId, engine.child.pid);
      assert.equal(fs.existsSync(home.lockPath), false, 'the lock is released once started');
    });
  }
});

test('a start without --release-version fails with one line on standard error', async (t) => {
  const home = makeHome(t);
  const engine = spawnEngine(home, { args: [] });
  assert.equal((await engine.exited).code, 1);
  assert.match(fs.readFileSync(engine.log, 'utf8'), /^Tindrel Engine did not start: .*\n$/);
  assert.equal(fs.existsSync(home.discoveryPath), false);
});
