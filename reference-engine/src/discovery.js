import http from 'node:http';
import { readJsonFile, writeFileAtomically } from './files.js';

const PROBE_TIMEOUT_MS = 1500;
const MINIMUM_TOKEN_LENGTH = 32;

/** The loopback port and token of an earlier engine's discovery file, when it names one of ours. */
export function previousEngine(file) {
  const record = readJsonFile(file);
  if (!record || typeof record !== 'object') return null;
  const { address, token } = record;
  if (typeof address !== 'string' || typeof token !== 'string') return null;
  const match = /^http:\/\/127\.0\.0\.1:(\d{1,5})$/.exec(address);
  if (!match) return null;
  const port = Number(match[1]);
  if (port < 1 || port > 65535) return null;
  if (token.length < MINIMUM_TOKEN_LENGTH) return null;
  return { address, port, token };
}

/** True when an engine answers GET /v1/operations with a 2xx status for this token. */
export function engineAnswers({ port, token }) {
  return new Promise((resolve) => {
    const request = http.request(
      {
        host: '127.0.0.1',
        port,
        path: '/v1/operations',
        method: 'GET',
        headers: { authorization: `Bearer ${token}` },
        timeout: PROBE_TIMEOUT_MS,
        agent: false,
      },
      (reply) => {
        reply.resume();
        resolve(reply.statusCode >= 200 && reply.statusCode <= 299);
      },
    );
    request.on('timeout', () => request.destroy());
    request.on('error', () => resolve(false));
    request.end();
  });
}

export function writeDiscovery(file, { address, buildType, token, releaseVersion }) {
  const record = {
    address,
    buildType,
    token,
    processId: process.pid,
    protocolVersion: 1,
    releaseVersion,
  };
  writeFileAtomically(file, `${JSON.stringify(record, null, 2)}\n`);
}
