// The reference engine beside a flood of idle connections: FLOOD (default 20,000) connections that
// never send a byte, held by two helper processes (one process alone may not have descriptors for
// them all), then the time one well-behaved request takes, and how long a silent connection and one
// that sends half its headers are kept before the engine hangs up. The engine may open ENGINE_FILES
// descriptors (default 8,192), fewer than the flood, as on most machines.
import { fork, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const flood = Number(process.env.FLOOD || 20000);
const script = fileURLToPath(new URL('../../reference-engine/src/index.js', import.meta.url));
if (process.argv[2] === 'hold') {
  // A helper: open the connections, say how many, then hold them until killed.
  const [port, count] = process.argv.slice(3).map(Number);
  const sockets = [];
  let opened = 0;
  await Promise.all(
    Array.from({ length: count }, () => new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => resolve((opened += 1)));
      socket.on('error', resolve);
      sockets.push(socket);
    })),
  );
  process.send(opened);
  setInterval(() => {}, 60_000);
} else {
  const home = mkdtempSync(join(tmpdir(), 'engine-flood-'));
  const children = [];
  process.on('exit', () => {
    for (const child of children) child.kill('SIGKILL');
    rmSync(home, { recursive: true, force: true });
  });
  const ready = join(home, 'ready');
  const files = Number(process.env.ENGINE_FILES || 8192);
  const engine = spawn('prlimit', [`--nofile=${files}`, process.execPath, script, '--release-version', '0.0.0-bench'], {
    env: { PATH: process.env.PATH, HOME: home, XDG_CONFIG_HOME: home, TINDREL_REFERENCE_READY_FILE: ready, TINDREL_REFERENCE_EXIT_AFTER_S: '300' },
    stdio: 'ignore',
  });
  children.push(engine);
  while (!existsSync(ready)) await new Promise((resolve) => setTimeout(resolve, 20));
  const { address, token } = JSON.parse(readFileSync(join(home, 'Tindrel', 'engine.json'), 'utf8'));
  const port = Number(new URL(address).port);

  const keptFor = (send) => new Promise((resolve) => {
    const opened = performance.now();
    const socket = net.connect(port, '127.0.0.1', () => send && socket.write(send));
    socket.on('error', () => {});
    socket.on('close', () => resolve(performance.now() - opened));
  });
  const [silent, slow] = await Promise.all([keptFor(null), keptFor('GET /v1/operations HTTP/1.1\r\n')]);
  console.log(`a silent connection kept ${(silent / 1000).toFixed(1)} s, one with half its headers ${(slow / 1000).toFixed(1)} s`);
  const started = performance.now();
  const held = await Promise.all([0, 1].map(() => new Promise((resolve) => {
    const helper = fork(fileURLToPath(import.meta.url), ['hold', String(port), String(Math.ceil(flood / 2))]);
    children.push(helper);
    helper.once('message', resolve);
  })));
  console.log(`${held[0] + held[1]} of ${flood} idle connections opened in ${((performance.now() - started) / 1000).toFixed(1)} s`);

  // Asked again every 100 ms until it is answered, for at most two minutes.
  const ask = () => new Promise((resolve) => {
    const headers = { host: `127.0.0.1:${port}`, authorization: `Bearer ${token}` };
    http.get({ host: '127.0.0.1', port, path: '/v1/operations', headers, agent: false, timeout: 5000 }, (reply) => {
      reply.resume();
      reply.on('end', () => resolve(String(reply.statusCode)));
    }).on('timeout', function () { this.destroy(new Error('no answer within 5 s')); })
      .on('error', (error) => resolve(error.code ?? error.message));
  });
  const asked = performance.now();
  const first = await ask();
  let outcome = first;
  while (outcome !== '200' && performance.now() - asked < 120_000) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    outcome = await ask();
  }
  const after = ((performance.now() - asked) / 1000).toFixed(2);
  console.log(`GET /v1/operations beside them: first ${first}; ${outcome === '200' ? 'answered' : `still ${outcome}`} after ${after} s`);

  process.exit(0);
}
