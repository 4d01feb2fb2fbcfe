import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import { engineAnswers, previousEngine, writeDiscovery } from './discovery.js';
import { createEngine } from './engine.js';
import { buildTypes, sharedSettingsTable } from './environments.js';
import { ensurePrivateDirectory, removeStaleTemporaries } from './files.js';
import { acquireStartupLock } from './lock.js';
import { enginePaths } from './paths.js';
import { createEngineServer, SHELL_ORIGIN } from './server.js';
import { loadState } from './state.js';

// Started with all three streams on the null device, or on a pipe nobody reads: never let a
// failed write end the process.
for (const stream of [process.stdout, process.stderr]) stream.on('error', () => {});

const PORT_RETRY_ATTEMPTS = 10;
const PORT_RETRY_WAIT_MS = 100;

function startupFailure(message) {
  try {
    process.stderr.write(`Tindrel Engine did not start: ${message}\n`);
  } catch {
    // Nobody is listening; the exit status says enough.
  }
  process.exit(1);
}

function parseArguments(argv) {
  const index = argv.indexOf('--release-version');
  const releaseVersion = index >= 0 ? argv[index + 1] : undefined;
  if (!releaseVersion) startupFailure('the --release-version argument is missing.');
  return { releaseVersion };
}

// Only a failure status makes sense here: a 2xx reply would have to carry the operation list.
const errorStatus = (value) => (Number.isInteger(value) && value >= 300 && value <= 599 ? value : null);

function knobs(env) {
  const number = (name) => {
    const text = env[name];
    if (text === undefined || text === '') return null;
    const value = Number(text);
    return Number.isFinite(value) && value >= 0 ? value : null;
  };
  return {
    buildType: buildTypes.includes(env.TINDREL_REFERENCE_BUILD_TYPE) ? env.TINDREL_REFERENCE_BUILD_TYPE : 'production',
    probeStatus: errorStatus(number('TINDREL_REFERENCE_PROBE_STATUS')),
    discoveryDelayMs: number('TINDREL_REFERENCE_DISCOVERY_DELAY_MS') ?? 0,
    noDiscovery: env.TINDREL_REFERENCE_NO_DISCOVERY === '1',
    hang: env.TINDREL_REFERENCE_HANG === '1',
    extraOrigin: env.TINDREL_REFERENCE_EXTRA_ORIGIN || null,
    exitAfterS: number('TINDREL_REFERENCE_EXIT_AFTER_S'),
    port: number('TINDREL_REFERENCE_PORT'),
    readyFile: env.TINDREL_REFERENCE_READY_FILE || null,
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function listen(server, port) {
  return new Promise((resolve, reject) => {
    const onError = (error) => {
      server.off('listening', onListening);
      reject(error);
    };
    const onListening = () => {
      server.off('error', onError);
      resolve(server.address().port);
    };
    server.once('error', onError);
    server.once('listening', onListening);
    server.listen(port, '127.0.0.1');
  });
}

// An engine that restarts itself closes its port just before the new process starts; give it a
// moment before deciding that the port has gone to someone else.
async function listenOnPreferredPort(server, port, { required }) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await listen(server, port);
    } catch (error) {
      if (error.code !== 'EADDRINUSE' || attempt >= PORT_RETRY_ATTEMPTS) {
        if (required) throw error;
        return null;
      }
      await sleep(PORT_RETRY_WAIT_MS);
    }
  }
}

function restartSelf(server) {
  server.close();
  server.closeAllConnections();
  const child = spawn(process.execPath, [...process.execArgv, ...process.argv.slice(1)], {
    detached: true,
    stdio: 'ignore',
    env: process.env,
    cwd: process.cwd(),
  });
  child.unref();
  process.exit(0);
}

async function main() {
  const { releaseVersion } = parseArguments(process.argv.slice(2));
  const settings = knobs(process.env);
  if (settings.exitAfterS !== null) setTimeout(() => process.exit(0), settings.exitAfterS * 1000);

  const paths = enginePaths();
  try {
    ensurePrivateDirectory(paths.directory);
  } catch (error) {
    startupFailure(`could not create ${paths.directory}: ${error.message}`);
  }

  const releaseLock = acquireStartupLock(paths.lock, { extraHoldMs: settings.discoveryDelayMs });
  if (!releaseLock) process.exit(0); // another engine is starting right now

  try {
    const previous = previousEngine(paths.discovery);
    if (previous && (await engineAnswers(previous))) {
      releaseLock();
      process.exit(0);
    }

    // An engine killed while saving leaves its temporary sibling behind; nobody else would remove it.
    for (const file of [paths.state, paths.discovery]) removeStaleTemporaries(file);
    const state = loadState(paths.state);
    const options = {
      address: null,
      port: null,
      token: null,
      admittedOrigins: [SHELL_ORIGIN, ...(settings.extraOrigin ? [settings.extraOrigin] : [])],
      probeStatus: settings.probeStatus,
      hang: settings.hang,
      onRestart: () => restartSelf(server),
    };
    const engine = createEngine({
      address: () => options.address,
      buildType: settings.buildType,
      statePath: paths.state,
      state,
      sharedSettings: sharedSettingsTable(),
    });
    const server = createEngineServer(engine, options);

    let port = null;
    let token = null;
    if (settings.port !== null) {
      port = await listenOnPreferredPort(server, settings.port, { required: true });
      if (previous && previous.port === port) token = previous.token;
    } else if (previous) {
      port = await listenOnPreferredPort(server, previous.port, { required: false });
      if (port !== null) token = previous.token;
    }
    if (port === null) port = await listen(server, 0);
    token ??= crypto.randomBytes(32).toString('base64url');

    const address = `http://127.0.0.1:${port}`;
    Object.assign(options, { address, port, token });

    if (!settings.noDiscovery) {
      if (settings.discoveryDelayMs) await sleep(settings.discoveryDelayMs);
      writeDiscovery(paths.discovery, { address, buildType: settings.buildType, token, releaseVersion });
    }
    releaseLock();

    if (settings.readyFile) fs.appendFileSync(settings.readyFile, `ready ${address} ${process.pid}\n`);
  } catch (error) {
    releaseLock();
    startupFailure(error.message);
  }
}

main();
