// Idle and slow connections must not lock anyone out of the engine.
import assert from 'node:assert/strict';
import http from 'node:http';
import net from 'node:net';
import test from 'node:test';
import { limitConnections } from '../src/connections.js';
import { getManifest, makeHome, startEngine } from '../test-support/engine.js';

function connect(port, { localAddress = '127.0.0.1', send } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress });
    socket.hungUp = new Promise((done) => socket.once('close', done));
    socket.on('error', () => {});
    socket.once('connect', () => {
      if (send) socket.write(send);
      resolve(socket);
    });
    socket.once('error', reject);
  });
}

const isOpen = (socket) => !socket.destroyed && socket.readyState === 'open';

// Both ends learn of an accepted or closed connection a moment later.
const settle = () => new Promise((resolve) => setTimeout(resolve, 200));

async function limitedServer(t, caps) {
  const held = [];
  const server = http.createServer((request, reply) => {
    if (request.url === '/hold') held.push(reply);
    else reply.end('ok');
  });
  const count = limitConnections(server, caps);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    for (const reply of held) reply.end();
    server.closeAllConnections();
    server.close();
  });
  return { port: server.address().port, count };
}

function get(port, path = '/', localAddress = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path, localAddress, agent: false }, (reply) => {
      reply.resume();
      reply.on('end', () => resolve(reply.statusCode));
    });
    req.on('error', reject);
  });
}

test('a client over its cap pushes out its own oldest idle connections, never a busy one', async (t) => {
  const { port, count } = await limitedServer(t, { total: 100, perClient: 3 });
  const idle = [];
  for (let i = 0; i < 10; i += 1) idle.push(await connect(port, { send: i % 2 ? 'GET / HTTP/1.1\r\n' : undefined }));
  await settle();
  assert.deepEqual(
    idle.map(isOpen),
    [false, false, false, false, false, false, false, true, true, true],
    'the newest three stay',
  );
  assert.equal(await get(port), 200, 'a request still gets through');

  // Three requests in progress fill the cap: a fourth connection has nothing to push out.
  const busy = [];
  for (let i = 0; i < 3; i += 1) busy.push(await connect(port, { send: 'GET /hold HTTP/1.1\r\nHost: x\r\n\r\n' }));
  await settle();
  assert.ok(busy.every(isOpen));
  await assert.rejects(get(port), 'refused while every connection is busy');
  assert.ok(busy.every(isOpen), 'busy connections are never closed for a newcomer');
  assert.equal(count(), 3);
});

test('at the overall cap the room comes from the client that holds the most', async (t) => {
  const { port, count } = await limitedServer(t, { total: 4, perClient: 3 });
  const crowd = [];
  for (let i = 0; i < 3; i += 1) crowd.push(await connect(port, { localAddress: '127.0.0.2' }));
  const other = await connect(port, { localAddress: '127.0.0.3' });
  await settle();
  assert.equal(count(), 4);
  assert.equal(await get(port, '/', '127.0.0.4'), 200);
  assert.ok(isOpen(other), 'the client with one connection keeps it');
  assert.equal(crowd.filter(isOpen).length, 2);
});

test('the engine caps one client\'s idle connections, serves it beside them and hangs up on silent and slow ones', async (t) => {
  const engine = await startEngine(makeHome(t));
  const port = Number(new URL(engine.address).port);
  const crowd = [];
  t.after(() => crowd.forEach((socket) => socket.destroy()));
  for (let i = 0; i < 1000; i += 1) crowd.push(await connect(port));
  const silent = await connect(port);
  const slow = await connect(port, { send: 'GET /v1/operations HTTP/1.1\r\n' });

  assert.equal((await getManifest(engine)).status, 200);
  await settle();
  // One client keeps at most 128.
  assert.ok(crowd.filter(isOpen).length < 128, `${crowd.filter(isOpen).length} idle connections left open`);
  // The two newest are kept for now; the engine hangs up on them once their headers are 5 s late
  // (it looks once a second).
  let timer;
  const late = new Promise((resolve) => {
    timer = setTimeout(resolve, 7_000, 'open');
  });
  t.after(() => clearTimeout(timer));
  assert.deepEqual(
    await Promise.all([silent, slow].map((socket) => Promise.race([socket.hungUp.then(() => 'closed'), late]))),
    ['closed', 'closed'],
    'a silent and a slow connection are closed within 6 s',
  );
});

test('one client with a hundred requests in progress at once gets an answer to each', async (t) => {
  const engine = await startEngine(makeHome(t));
  const port = Number(new URL(engine.address).port);
  const body = JSON.stringify({ input: {} });
  const requests = Array.from({ length: 100 }, () => {
    const request = http.request({
      host: '127.0.0.1',
      port,
      method: 'POST',
      path: '/v1/operations/setup.status',
      agent: false,
      headers: {
        host: `127.0.0.1:${port}`,
        authorization: `Bearer ${engine.token}`,
        'content-type': 'application/json',
        'content-length': Buffer.byteLength(body),
      },
    });
    const answered = new Promise((resolve) => {
      request.on('response', (reply) => {
        reply.resume();
        resolve(reply.statusCode);
      });
      request.on('error', (error) => resolve(error.code));
    });
    // The headers go now, the body only once all hundred are in progress.
    request.flushHeaders();
    return { request, answered };
  });
  t.after(() => requests.forEach(({ request }) => request.destroy()));
  await settle();
  for (const { request } of requests) request.end(body);
  assert.deepEqual(await Promise.all(requests.map(({ answered }) => answered)), Array(100).fill(200));
});
