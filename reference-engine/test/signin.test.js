// Browser sign-in and sign-out through the engine's own pages.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import test from 'node:test';
import { isEmailAddress } from '../src/email.js';
import {
  hostOf,
  makeHome,
  postForm,
  request,
  runOperation,
  startEngine,
  stopEngine,
} from '../test-support/engine.js';
import * as records from '../test-support/records.js';

const { assertValid } = records;

async function startSignIn(engine) {
  const status = (await runOperation(engine, 'auth.start')).json.result;
  assertValid(records.SetupStatus, status, 'auth.start result');
  return status;
}

const pathOf = (url) => new URL(url).pathname;
const browserGet = (engine, path) => request(engine.address, { path, headers: { host: hostOf(engine.address) } });

test('auth.start opens one pending sign-in, served by the engine and due in ten minutes', async (t) => {
  const engine = await startEngine(makeHome(t));
  const before = Date.now();
  const status = await startSignIn(engine);
  assert.equal(status.phase, 'awaiting-browser');
  assert.equal(status.account, null);
  assert.equal(status.pendingActions.length, 1);
  const [action] = status.pendingActions;
  assert.match(action.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(action.url, `${engine.address}/sign-in/${action.id}`);
  const expiresInMs = Date.parse(action.expiresAt) - before;
  assert.ok(expiresInMs > 9.5 * 60_000 && expiresInMs <= 10 * 60_000 + 5_000, `${expiresInMs} ms`);
  assert.deepEqual((await runOperation(engine, 'setup.status')).json.result, status);

  const page = await browserGet(engine, pathOf(action.url));
  assert.equal(page.status, 200);
  assert.match(page.headers['content-type'], /^text\/html/);
  assert.match(page.text, /<form method="post"/);
  assert.match(page.text, /name="name"/);
  assert.match(page.text, /name="email"/);
  assert.match(page.text, />Approve</);

  // A second sign-in replaces the first; the first page is then gone.
  const again = await startSignIn(engine);
  assert.notEqual(again.pendingActions[0].id, action.id);
  assert.equal((await browserGet(engine, pathOf(action.url))).status, 404);
});

test('approving the page signs the account in, and it stays signed in across a restart', async (t) => {
  const home = makeHome(t);
  const engine = await startEngine(home);
  const [action] = (await startSignIn(engine)).pendingActions;

  const approved = await postForm(engine.address, pathOf(action.url), { name: '  Ada Lovelace ', email: 'ada@example.com' });
  assert.equal(approved.status, 200);
  assert.match(approved.text, /You're signed in\. You can close this tab\./);

  const status = (await runOperation(engine, 'setup.status')).json.result;
  assertValid(records.SetupStatus, status);
  assert.equal(status.phase, 'signed-in');
  assert.deepEqual(status.pendingActions, []);
  assert.equal(status.account.name, 'Ada Lovelace');
  assert.equal(status.account.email, 'ada@example.com');
  assert.equal(fs.statSync(home.statePath).mode & 0o777, 0o600);

  // The page cannot be used twice.
  assert.equal((await postForm(engine.address, pathOf(action.url), { name: 'Eve', email: 'eve@example.com' })).status, 404);

  await stopEngine(engine);
  const restarted = await startEngine(home);
  assert.deepEqual((await runOperation(restarted, 'setup.status')).json.result, status);
});

test('the form is shown again with a message when name or e-mail address will not do', async (t) => {
  const engine = await startEngine(makeHome(t));
  const [action] = (await startSignIn(engine)).pendingActions;
  const cases = [
    [{ name: '', email: 'ada@example.com' }, /Enter your name\./],
    [{ name: '   ', email: 'ada@example.com' }, /Enter your name\./],
    [{ name: 'Ada', email: 'ada@example' }, /Enter a valid e-mail address\./],
    [{ name: 'Ada', email: '' }, /Enter a valid e-mail address\./],
    [{ email: 'ada@example.com' }, /Enter your name\./],
    [{ name: '<b>Ada</b>', email: '"><script>x</script>' }, /Enter a valid e-mail address\./],
  ];
  for (const [fields, message] of cases) {
    const reply = await postForm(engine.address, pathOf(action.url), fields);
    assert.equal(reply.status, 400, JSON.stringify(fields));
    assert.match(reply.text, message);
    assert.match(reply.text, /<form method="post"/);
    assert.doesNotMatch(reply.text, /<script>|<b>/, 'what was typed comes back escaped');
  }
  const status = (await runOperation(engine, 'setup.status')).json.result;
  assert.equal(status.phase, 'awaiting-browser');
  assert.equal(status.pendingActions[0].id, action.id);
});

test('the e-mail rule of the sign-in form', () => {
  const cases = [
    ['ada@example.com', true],
    ['a@b.co', true],
    ["o'brien+tag-1_x@mail.example.org", true],
    ['first.last@sub-domain.example.com', true],
    ['1@2a.example', true],
    ['ada@example.c', false],
    ['ada@example.c0m', false],
    ['ada@example', false],
    ['@example.com', false],
    ['.ada@example.com', false],
    ['ada.@example.com', false],
    ["ada'@example.com", false],
    ['ad..a@example.com', false],
    ['ada@example..com', false],
    ['ada@-example.com', false],
    ['ada@.example.com', false],
    ['ada@exa_mple.com', false],
    ['ada@@example.com', false],
    ['a da@example.com', false],
    ['adä@example.com', false],
    ['ada@exämple.com', false],
  ];
  for (const [address, expected] of cases) {
    assert.equal(isEmailAddress(address), expected, address);
    assert.equal(records.isEmail(address), expected, `test checker: ${address}`);
  }
});

test('unknown sign-in pages and cross-site form posts are refused', async (t) => {
  const engine = await startEngine(makeHome(t));
  const [action] = (await startSignIn(engine)).pendingActions;
  const fields = { name: 'Mallory', email: 'mallory@example.com' };

  for (const path of ['/sign-in/00000000-0000-4000-8000-000000000000', '/sign-in/', `/sign-in/${action.id}x`]) {
    assert.equal((await browserGet(engine, path)).status, 404, path);
    assert.equal((await postForm(engine.address, path, fields)).status, 404, path);
  }
  for (const origin of ['https://evil.example', 'null', 'http://127.0.0.1:1', 'http://localhost:' + new URL(engine.address).port]) {
    assert.equal((await postForm(engine.address, pathOf(action.url), fields, { origin })).status, 403, origin);
  }
  assert.equal((await postForm(engine.address, '/sign-out', {}, { origin: 'https://evil.example' })).status, 403);
  assert.equal((await runOperation(engine, 'setup.status')).json.result.phase, 'awaiting-browser');

  // Without an Origin header (older browsers, scripts on this machine) the page works.
  const noOrigin = await postForm(engine.address, pathOf(action.url), fields, { origin: undefined });
  assert.equal(noOrigin.status, 200);
});

const signOutLinkOf = (page) => /<a href="(\/sign-out\/[^"]+)">Sign out<\/a>/.exec(page.text)?.[1];

async function signIn(engine, account = { name: 'Ada', email: 'ada@example.com' }) {
  const [action] = (await startSignIn(engine)).pendingActions;
  const approved = await postForm(engine.address, pathOf(action.url), account);
  assert.equal(approved.status, 200);
  const link = signOutLinkOf(approved);
  assert.match(link ?? '', /^\/sign-out\/[0-9a-f-]{36}$/, 'the signed-in page links to its own sign-out');
  return link;
}

test('the sign-out page asks first and then signs the account out for good', async (t) => {
  const home = makeHome(t);
  const engine = await startEngine(home);
  const link = await signIn(engine);

  const confirm = await browserGet(engine, link);
  assert.equal(confirm.status, 200);
  assert.match(confirm.text, /ada@example\.com/);
  assert.match(confirm.text, new RegExp(`<form method="post" action="${link}"`));
  assert.equal((await runOperation(engine, 'setup.status')).json.result.phase, 'signed-in', 'GET changes nothing');

  const done = await postForm(engine.address, link, {});
  assert.equal(done.status, 200);
  const signedOut = { phase: 'signed-out', account: null, pendingActions: [] };
  assert.deepEqual((await runOperation(engine, 'setup.status')).json.result, signedOut);
  assert.equal((await browserGet(engine, link)).status, 404, 'the link works once');

  await stopEngine(engine);
  const restarted = await startEngine(home);
  assert.deepEqual((await runOperation(restarted, 'setup.status')).json.result, signedOut);
});

test('signing out needs the one-time id of the latest sign-in and the engine\'s own origin', async (t) => {
  const home = makeHome(t);
  const engine = await startEngine(home);
  const first = await signIn(engine);
  const link = await signIn(engine, { name: 'Ada', email: 'ada@example.com' });
  const own = new URL(engine.address).origin;

  const refused = [
    ['GET without an id', 'GET', '/sign-out', own, 404],
    ['GET with an empty id', 'GET', '/sign-out/', own, 404],
    ['GET with an unknown id', 'GET', '/sign-out/00000000-0000-4000-8000-000000000000', own, 404],
    ['GET of a replaced link', 'GET', first, own, 404],
    ['POST without an id', 'POST', '/sign-out', own, 404],
    ['POST of a replaced link', 'POST', first, own, 404],
    ['POST without an Origin', 'POST', link, undefined, 403],
    ['POST from another site', 'POST', link, 'https://evil.example', 403],
    ['POST with Origin null', 'POST', link, 'null', 403],
    ['POST from another port', 'POST', link, 'http://127.0.0.1:1', 403],
  ];
  for (const [name, method, path, origin, status] of refused) {
    const reply =
      method === 'GET'
        ? await request(engine.address, { path, headers: { host: hostOf(engine.address), origin } })
        : await postForm(engine.address, path, {}, { origin });
    assert.equal(reply.status, status, name);
    assert.doesNotMatch(reply.text, /Ada|ada@example/, `${name}: nothing about the account`);
  }
  assert.equal((await runOperation(engine, 'setup.status')).json.result.phase, 'signed-in');

  // The link outlives a restart of the engine.
  await stopEngine(engine);
  const restarted = await startEngine(home);
  assert.equal((await postForm(restarted.address, link, {})).status, 200);
  assert.equal((await runOperation(restarted, 'setup.status')).json.result.phase, 'signed-out');
});

test('a sign-in expires after ten minutes: the status drops it and its page is gone', async (t) => {
  const { createEngine } = await import('../src/engine.js');
  const { sharedSettingsTable } = await import('../src/environments.js');
  const home = makeHome(t);
  fs.mkdirSync(home.tindrel, { recursive: true });
  let clock = Date.parse('2026-03-01T12:00:00Z');
  const engine = createEngine({
    address: () => 'http://127.0.0.1:1',
    buildType: 'production',
    statePath: home.statePath,
    state: { environment: 'production', account: null },
    sharedSettings: sharedSettingsTable(),
    now: () => clock,
  });
  const [action] = engine.run('auth.start', {}).result.pendingActions;
  assert.equal(action.expiresAt, '2026-03-01T12:10:00.000Z');

  clock += 10 * 60_000 - 1;
  assert.equal(engine.setupStatus().phase, 'awaiting-browser');
  clock += 1;
  assert.deepEqual(engine.setupStatus(), { phase: 'signed-out', account: null, pendingActions: [] });
  assert.equal(engine.pendingSignIn(action.id), null);
  assert.deepEqual(engine.approveSignIn(action.id, { name: 'Ada', email: 'ada@example.com' }), { gone: true });
  assert.equal(fs.existsSync(home.statePath), false);
});
