// The HTTP surface as the desktop's page meets it: records, token, CORS, Host and bad requests.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import test from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  getManifest,
  hostOf,
  makeHome,
  request,
  runOperation,
  shellOrigin,
  startEngine,
} from '../test-support/engine.js';
import * as records from '../test-support/records.js';

const { assertValid } = records;
const deployment = JSON.parse(fs.readFileSync(fileURLToPath(new URL('../../deployment.json', import.meta.url)), 'utf8'));

test('the operation list and the replies of all five operations match their records', async (t) => {
  const engine = await startEngine(makeHome(t));

  const manifest = await getManifest(engine);
  assert.equal(manifest.status, 200);
  assertValid(records.OperationManifest, manifest.json, 'operation list');
  assert.deepEqual(
    manifest.json.operations.map((operation) => operation.name).sort(),
    ['auth.start', 'settings.apply', 'settings.preview', 'settings.read', 'setup.status'],
  );

  const checks = [
    ['setup.status', {}, records.SetupStatus],
    ['settings.read', {}, records.EngineSettings],
    ['settings.preview', { environment: 'qa' }, records.EngineSettings],
    ['auth.start', {}, records.SetupStatus],
  ];
  for (const [name, input, resultRecord] of checks) {
    const reply = await runOperation(engine, name, input);
    assert.equal(reply.status, 200, name);
    assert.match(reply.headers['content-type'], /^application\/json/);
    assertValid(records.OperationReply(name), reply.json, `${name} reply`);
    assertValid(resultRecord, reply.json.result, `${name} result`);
  }

  const status = (await runOperation(engine, 'setup.status')).json.result;
  assert.deepEqual(status, { phase: 'awaiting-browser', account: null, pendingActions: status.pendingActions });
});

test('settings name the four environments with the hosts of deployment.json', async (t) => {
  const engine = await startEngine(makeHome(t));
  const read = (await runOperation(engine, 'settings.read')).json.result;
  assert.equal(read.buildType, 'production');
  assert.equal(read.environment, 'production');
  assert.deepEqual(read.availableEnvironments, ['production', 'qa', 'preview', 'localhost']);

  const expectedSites = {
    production: `https://${deployment.webHosts.production}`,
    qa: `https://${deployment.webHosts.qa}`,
    preview: `https://${deployment.webHosts.preview}`,
    localhost: 'http://127.0.0.1:3000',
  };
  for (const [environment, site] of Object.entries(expectedSites)) {
    const preview = (await runOperation(engine, 'settings.preview', { environment })).json.result;
    assert.equal(preview.environment, environment);
    assert.equal(preview.shared.WEBSITE_URL, site);
    for (const key of ['AGENT_API_URL', 'AGENT_RELEASE_URL']) assert.ok(preview.shared[key].startsWith(`${site}/`), key);
  }
  // Previewing changes nothing.
  assert.equal((await runOperation(engine, 'settings.read')).json.result.environment, 'production');
});

test('requests without the right token get 401 and an error reply the page can read', async (t) => {
  const engine = await startEngine(makeHome(t));
  const authorizations = {
    missing: undefined,
    'wrong token': `Bearer ${'x'.repeat(43)}`,
    'token prefix': `Bearer ${engine.token.slice(0, -1)}`,
    'token and more': `Bearer ${engine.token}x`,
    'no scheme': engine.token,
    'other scheme': `Basic ${engine.token}`,
    'empty bearer': 'Bearer ',
  };
  const targets = [
    { method: 'GET', path: '/v1/operations' },
    { method: 'POST', path: '/v1/operations/setup.status', body: '{"input":{}}' },
    { method: 'POST', path: '/v1/operations/no.such', body: '{"input":{}}' },
  ];
  for (const [name, authorization] of Object.entries(authorizations)) {
    for (const target of targets) {
      const headers = { host: hostOf(engine.address), origin: shellOrigin, 'content-type': 'application/json' };
      if (authorization !== undefined) headers.authorization = authorization;
      const reply = await request(engine.address, { ...target, headers });
      const label = `${name}: ${target.method} ${target.path}`;
      assert.equal(reply.status, 401, label);
      assertValid(records.ErrorReply, reply.json, label);
      assert.equal(reply.headers['access-control-allow-origin'], shellOrigin, label);
    }
  }
});

test('CORS admits exactly the shell origin and the configured extra origin', async (t) => {
  const extraOrigin = 'http://127.0.0.1:4173';
  const engine = await startEngine(makeHome(t), { env: { TINDREL_REFERENCE_EXTRA_ORIGIN: extraOrigin } });
  const origins = [
    [shellOrigin, true],
    [extraOrigin, true],
    ['tindrel-desktop://localhost/', false],
    ['tindrel-desktop://evil', false],
    ['http://127.0.0.1:4174', false],
    ['https://tindrel-test.invalid', false],
    ['null', false],
    [engine.address, false],
  ];
  for (const [origin, admitted] of origins) {
    const preflight = await request(engine.address, {
      method: 'OPTIONS',
      path: '/v1/operations/setup.status',
      headers: {
        host: hostOf(engine.address),
        origin,
        'access-control-request-method': 'POST',
        'access-control-request-headers': 'authorization,content-type',
      },
    });
    assert.match(preflight.headers.vary ?? '', /Origin/, origin);
    const actual = await runOperation(engine, 'setup.status', {}, { headers: { origin } });
    assert.equal(actual.status, 200, origin);
    assert.match(actual.headers.vary ?? '', /Origin/, origin);
    if (admitted) {
      assert.equal(preflight.status, 204, origin);
      assert.equal(preflight.headers['access-control-allow-origin'], origin);
      const methods = preflight.headers['access-control-allow-methods'].split(/,\s*/);
      assert.ok(methods.includes('GET') && methods.includes('POST'), origin);
      const allowed = preflight.headers['access-control-allow-headers'].toLowerCase().split(/,\s*/);
      assert.ok(allowed.includes('authorization') && allowed.includes('content-type'), origin);
      assert.equal(actual.headers['access-control-allow-origin'], origin);
    } else {
      assert.equal(preflight.headers['access-control-allow-origin'], undefined, origin);
      assert.equal(actual.headers['access-control-allow-origin'], undefined, origin);
    }
  }
});

test('a request for any Host but the engine\'s own address is refused', async (t) => {
  const engine = await startEngine(makeHome(t));
  const port = new URL(engine.address).port;
  const hosts = [`localhost:${port}`, `127.0.0.1:${Number(port) + 1}`, '127.0.0.1', `evil.example:${port}`, `[::1]:${port}`];
  const targets = [
    { method: 'GET', path: '/v1/operations' },
    { method: 'GET', path: '/sign-out' },
    { method: 'OPTIONS', path: '/v1/operations' },
  ];
  for (const host of hosts) {
    for (const target of targets) {
      const reply = await request(engine.address, {
        ...target,
        headers: { host, authorization: `Bearer ${engine.token}`, origin: shellOrigin },
      });
      assert.equal(reply.status, 421, `${host} ${target.path}`);
      assertValid(records.ErrorReply, reply.json);
    }
  }
});

test('malformed requests and unknown operations fail with a non-2xx status and an error reply', async (t) => {
  const engine = await startEngine(makeHome(t));
  const post = (path, body) => ({ method: 'POST', path, body });
  const cases = [
    ['body not JSON', post('/v1/operations/setup.status', 'input'), 400],
    ['empty body', post('/v1/operations/setup.status', ''), 400],
    ['body an array', post('/v1/operations/setup.status', '[]'), 400],
    ['body without input', post('/v1/operations/setup.status', '{}'), 400],
    ['extra member beside input', post('/v1/operations/setup.status', '{"input":{},"extra":1}'), 400],
    ['input not an object', post('/v1/operations/setup.status', '{"input":[]}'), 400],
    ['input null', post('/v1/operations/settings.read', '{"input":null}'), 400],
    ['member in an empty input', post('/v1/operations/auth.start', '{"input":{"force":true}}'), 400],
    ['no environment', post('/v1/operations/settings.preview', '{"input":{}}'), 400],
    ['unknown environment', post('/v1/operations/settings.apply', '{"input":{"environment":"staging"}}'), 400],
    ['environment in other case', post('/v1/operations/settings.preview', '{"input":{"environment":"QA"}}'), 400],
    ['extra member beside environment', post('/v1/operations/settings.apply', '{"input":{"environment":"qa","now":true}}'), 400],
    ['unknown operation', post('/v1/operations/setup.unknown', '{"input":{}}'), 404],
    ['inherited property name', post('/v1/operations/constructor', '{"input":{}}'), 404],
    ['operation path without name', post('/v1/operations/', '{"input":{}}'), 404],
    ['GET of an operation', { method: 'GET', path: '/v1/operations/setup.status' }, 405],
    ['POST of the operation list', post('/v1/operations', '{"input":{}}'), 405],
    ['body too large', post('/v1/operations/setup.status', `{"input":{},"pad":"${'x'.repeat(70_000)}"}`), 413],
  ];
  for (const [name, target, status] of cases) {
    const reply = await request(engine.address, {
      ...target,
      headers: {
        host: hostOf(engine.address),
        authorization: `Bearer ${engine.token}`,
        'content-type': 'application/json',
        origin: shellOrigin,
      },
    });
    assert.equal(reply.status, status, name);
    assertValid(records.ErrorReply, reply.json, name);
    assert.equal(reply.headers['access-control-allow-origin'], shellOrigin, name);
  }
  // Nothing of that changed the engine.
  const settings = (await runOperation(engine, 'settings.read')).json.result;
  assert.equal(settings.environment, 'production');
  assert.equal((await runOperation(engine, 'setup.status')).json.result.phase, 'signed-out');
});
