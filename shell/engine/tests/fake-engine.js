// A stand-in engine for the tests and the benchmark. Knobs (environment):
//   FAKE_ENGINE_LOG          file that receives one JSON line per event
//   FAKE_ENGINE_STATUS       status of GET /v1/operations with the right token (200)
//   FAKE_ENGINE_BUILD_TYPE   buildType written to the discovery file ("production")
//   FAKE_ENGINE_DISCOVERY    "never": listen but never write the discovery file
//   FAKE_ENGINE_SUFFIX       appended to the address in the discovery file
//   FAKE_ENGINE_HANG         "1": accept connections and never answer
//   FAKE_ENGINE_LIFETIME_MS  exit after this long, so nothing outlives a run (60000)
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { randomBytes } = require('node:crypto');

const env = process.env;
const log = (event) => {
  if (env.FAKE_ENGINE_LOG) {
    fs.appendFileSync(env.FAKE_ENGINE_LOG, JSON.stringify({ pid: process.pid, ...event }) + '\n');
  }
};
log({ event: 'start', at: performance.timeOrigin, argv: process.argv.slice(1) });

const token = randomBytes(24).toString('hex');
const status = Number(env.FAKE_ENGINE_STATUS || 200);
const server = http.createServer((request, response) => {
  log({ event: 'request', method: request.method, url: request.url, authorization: request.headers.authorization });
  if (env.FAKE_ENGINE_HANG === '1') return;
  const admitted = request.headers.authorization === `Bearer ${token}`;
  response.writeHead(admitted ? status : 401, { 'content-type': 'application/json' });
  response.end(JSON.stringify({ operations: [] }));
});

server.listen(0, '127.0.0.1', () => {
  const address = `http://127.0.0.1:${server.address().port}${env.FAKE_ENGINE_SUFFIX || ''}`;
  if (env.FAKE_ENGINE_DISCOVERY !== 'never') {
    const base = env.XDG_CONFIG_HOME || path.join(env.HOME, '.config');
    const directory = path.join(base, 'Tindrel');
    fs.mkdirSync(directory, { recursive: true });
    const record = { processId: process.pid, address, buildType: env.FAKE_ENGINE_BUILD_TYPE || 'production', token };
    const temporary = path.join(directory, `engine.json.${process.pid}`);
    fs.writeFileSync(temporary, JSON.stringify(record));
    fs.renameSync(temporary, path.join(directory, 'engine.json'));
    log({ event: 'discovery', at: performance.timeOrigin + performance.now(), address, token });
  } else {
    log({ event: 'listening', address, token });
  }
});

setTimeout(() => process.exit(0), Number(env.FAKE_ENGINE_LIFETIME_MS || 60000)).unref();
process.on('SIGTERM', () => process.exit(0));
