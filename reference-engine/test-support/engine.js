// Starts reference engines as child processes, each in its own home directory, and cleans up after them.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const engineScript = fileURLToPath(new URL('../src/index.js', import.meta.url));
export const releaseVersion = '0.1.0-build.7+569be990e358';
export const shellOrigin = 'tindrel-desktop://localhost';

/** A fresh home with its own configuration directory; removed when the test ends. */
export function makeHome(t) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tindrel-engine-test-'));
  const config = path.join(root, 'config');
  const tindrel = path.join(config, 'Tindrel');
  const home = {
    root,
    config,
    tindrel,
    discoveryPath: path.join(tindrel, 'engine.json'),
    statePath: path.join(tindrel, 'state.json'),
    lockPath: path.join(tindrel, 'engine.lock'),
    readyPath: path.join(root, 'ready.log'),
    env: { HOME: root, XDG_CONFIG_HOME: config },
    logs: [],
  };
  t.after(async () => {
    await stopAllEngines(home);
    fs.rmSync(root, { recursive: true, force: true });
  });
  return home;
}

function baseEnvironment() {
  const env = { ...process.env };
  for (const name of Object.keys(env)) if (name.startsWith('TINDREL_')) delete env[name];
  return env;
}

/**
 * Spawns an engine without waiting. Its output goes to a file in the home; a ready line is appended to
 * home.readyPath, and it exits by itself after a minute should the test forget it.
 */
export function spawnEngine(
  home,
  { env = {}, args = ['--release-version', releaseVersion], prefix = [], cwd = home.root, exactEnv = null } = {},
) {
  const log = path.join(home.root, `engine-${home.logs.length}.log`);
  home.logs.push(log);
  const out = fs.openSync(log, 'a');
  const command = [...prefix, process.execPath, engineScript, ...args];
  const child = spawn(command[0], command.slice(1), {
    env: exactEnv ?? {
      ...baseEnvironment(),
      ...home.env,
      TINDREL_REFERENCE_EXIT_AFTER_S: '60',
      TINDREL_REFERENCE_READY_FILE: home.readyPath,
      ...env,
    },
    cwd,
    stdio: ['ignore', out, out],
  });
  fs.closeSync(out);
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited, log };
}

export function readyLines(home) {
  try {
    return fs
      .readFileSync(home.readyPath, 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => {
        const [, address, pid] = line.split(' ');
        return { address, pid: Number(pid) };
      });
  } catch {
    return [];
  }
}

export async function waitFor(check, { timeoutMs = 10_000, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export function readDiscovery(home) {
  return JSON.parse(fs.readFileSync(home.discoveryPath, 'utf8'));
}

/** Starts an engine and waits until it has announced itself (count = ready lines expected in total). */
export async function startEngine(home, options = {}) {
  const before = readyLines(home).length;
  const engine = spawnEngine(home, options);
  const ready = await Promise.race([
    waitFor(() => readyLines(home)[before], { what: 'the engine to start' }),
    engine.exited.then(({ code }) => {
      throw new Error(`The engine exited with ${code} before it was ready:\n${fs.readFileSync(engine.log, 'utf8')}`);
    }),
  ]);
  const discoveryPath = options.discoveryPath ?? home.discoveryPath;
  const discovery = options.env?.TINDREL_REFERENCE_NO_DISCOVERY === '1' ? null : JSON.parse(fs.readFileSync(discoveryPath, 'utf8'));
  return { ...engine, ...ready, discovery, token: discovery?.token };
}

function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** Stops every engine this home has seen, restarted ones included, and waits until they are gone. */
export async function stopAllEngines(home) {
  const pids = new Set(readyLines(home).map((line) => line.pid));
  try {
    pids.add(readDiscovery(home).processId);
  } catch {
    // no discovery file
  }
  for (const pid of pids) {
    if (Number.isInteger(pid) && pid > 0 && pid !== process.pid && isAlive(pid)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
  }
  await waitFor(() => [...pids].every((pid) => !isAlive(pid)), { what: 'engines to stop' }).catch(() => {});
}

export async function stopEngine(engine) {
  engine.child.kill('SIGKILL');
  await engine.exited;
}

/** One HTTP request on the loopback address, with full control over Host and other headers. */
export function request(address, { method = 'GET', path: requestPath = '/', headers = {}, body } = {}) {
  const url = new URL(address);
  const sent = Object.fromEntries(Object.entries(headers).filter(([, value]) => value !== undefined));
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: '127.0.0.1', port: url.port, method, path: requestPath, headers: sent, agent: false },
      (reply) => {
        const chunks = [];
        reply.on('data', (chunk) => chunks.push(chunk));
        reply.on('end', () => {
          const text = Buffer.concat(chunks).toString('utf8');
          let json;
          try {
            json = JSON.parse(text);
          } catch {
            json = undefined;
          }
          resolve({ status: reply.statusCode, headers: reply.headers, text, json });
        });
      },
    );
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

export function hostOf(address) {
  return new URL(address).host;
}

/** POST /v1/operations/{name} the way the desktop's client sends it. */
export function runOperation(engine, name, input = {}, { headers = {} } = {}) {
  return request(engine.address, {
    method: 'POST',
    path: `/v1/operations/${name}`,
    headers: {
      host: hostOf(engine.address),
      authorization: `Bearer ${engine.token}`,
      'content-type': 'application/json',
      ...headers,
    },
    body: JSON.stringify({ input }),
  });
}

export function getManifest(engine, headers = {}) {
  return request(engine.address, {
    path: '/v1/operations',
    headers: { host: hostOf(engine.address), authorization: `Bearer ${engine.token}`, ...headers },
  });
}

/**
 * Submits a form of one of the engine's pages the way a browser does. A browser sends the page's
 * origin with a form POST, except under the page's referrer policy "no-referrer", where it sends
 * "null"; the page is fetched first to see which. An `origin` given in headers is sent as it is.
 */
export async function postForm(address, pagePath, fields, headers = {}) {
  let origin = new URL(address).origin;
  if (!Object.hasOwn(headers, 'origin')) {
    const page = await request(address, { path: pagePath, headers: { host: hostOf(address) } });
    if (page.headers['referrer-policy'] === 'no-referrer') origin = 'null';
  }
  return request(address, {
    method: 'POST',
    path: pagePath,
    headers: {
      host: hostOf(address),
      origin,
      'content-type': 'application/x-www-form-urlencoded',
      ...headers,
    },
    body: new URLSearchParams(fields).toString(),
  });
}
