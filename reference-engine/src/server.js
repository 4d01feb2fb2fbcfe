import crypto from 'node:crypto';
import http from 'node:http';
import { limitConnections } from './connections.js';
import { OperationError } from './engine.js';
import { operationManifest } from './manifest.js';
import * as pages from './pages.js';

const SHELL_ORIGIN = 'tindrel-desktop://localhost';
const MAX_BODY_BYTES = 64 * 1024;
const OPERATION_PREFIX = '/v1/operations/';
const SIGN_OUT_PREFIX = '/sign-out/';

// A client sends its headers at once; one that dawdles is only holding a connection. The caps stay
// far below any descriptor limit, so an engine never runs out of them and stalls.
const HEADERS_TIMEOUT_MS = 5_000;
const REQUEST_TIMEOUT_MS = 10_000;
const MAX_CONNECTIONS = 512;
const MAX_CONNECTIONS_PER_CLIENT = 128;

// Browser pages may be framed by nobody and post only to themselves.
const PAGE_POLICY = "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

function tokensMatch(expected, header) {
  if (typeof header !== 'string' || !header.startsWith('Bearer ')) return false;
  const given = Buffer.from(header.slice('Bearer '.length));
  const wanted = Buffer.from(expected);
  return given.length === wanted.length && crypto.timingSafeEqual(given, wanted);
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        // Stop keeping the body but leave the connection up, so that the error reply reaches the client.
        request.removeAllListeners('data');
        request.resume();
        reject(new OperationError(413, 'The request body is too large.'));
        return;
      }
      chunks.push(chunk);
    });
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

function parseOperationRequest(text) {
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    throw new OperationError(400, 'The request body is not JSON.');
  }
  if (body === null || typeof body !== 'object' || Array.isArray(body)) {
    throw new OperationError(400, 'The request body must be a JSON object with an input.');
  }
  const extra = Object.keys(body).filter((key) => key !== 'input');
  if (extra.length) throw new OperationError(400, `The request body has an unexpected member "${extra[0]}".`);
  if (!Object.hasOwn(body, 'input')) throw new OperationError(400, 'The request body has no input.');
  return body.input;
}

// Browser pages show a failure as a page, not as the API's JSON error reply.
function attempt(action) {
  try {
    action();
    return null;
  } catch (error) {
    if (error instanceof OperationError) return error;
    throw error;
  }
}

/**
 * The engine's HTTP surface. `options.port` is filled in once the server listens; until then no
 * Host header can match and every request is refused.
 */
export function createEngineServer(engine, options) {
  const { admittedOrigins, probeStatus, hang, onRestart } = options;

  function send(reply, status, body, headers = {}) {
    const text = body === null ? '' : typeof body === 'string' ? body : JSON.stringify(body);
    const type = body === null ? {} : { 'content-type': typeof body === 'string' ? 'text/html; charset=utf-8' : 'application/json' };
    reply.writeHead(status, { ...type, 'content-length': Buffer.byteLength(text), 'cache-control': 'no-store', ...headers });
    return new Promise((resolve) => reply.end(text, resolve));
  }

  const sendError = (reply, status, message, headers) => send(reply, status, { error: message }, headers);

  function corsHeaders(origin) {
    const headers = { vary: 'Origin' };
    if (origin && admittedOrigins.includes(origin)) headers['access-control-allow-origin'] = origin;
    return headers;
  }

  async function handleApi(request, reply, path) {
    const origin = request.headers.origin;
    const cors = corsHeaders(origin);

    if (request.method === 'OPTIONS') {
      if (!cors['access-control-allow-origin']) return send(reply, 403, { error: 'This origin is not admitted.' }, cors);
      return send(reply, 204, null, {
        ...cors,
        'access-control-allow-methods': 'GET, POST',
        'access-control-allow-headers': 'authorization, content-type',
        'access-control-max-age': '600',
      });
    }

    if (!tokensMatch(options.token, request.headers.authorization)) {
      return sendError(reply, 401, 'Tindrel Engine needs a valid token.', { ...cors, 'www-authenticate': 'Bearer' });
    }

    if (path === '/v1/operations') {
      if (request.method !== 'GET') return sendError(reply, 405, 'Use GET for the operation list.', { ...cors, allow: 'GET' });
      if (probeStatus) return sendError(reply, probeStatus, `Tindrel Engine answers ${probeStatus} for testing.`, cors);
      return send(reply, 200, operationManifest, cors);
    }

    if (!path.startsWith(OPERATION_PREFIX)) return sendError(reply, 404, 'Tindrel Engine has nothing at this address.', cors);
    const name = path.slice(OPERATION_PREFIX.length);
    if (!engine.operationNames.includes(name)) {
      return sendError(reply, 404, `Tindrel Engine has no operation ${name}.`, cors);
    }
    if (request.method !== 'POST') return sendError(reply, 405, `Use POST for ${name}.`, { ...cors, allow: 'POST' });

    const input = parseOperationRequest(await readBody(request));
    const { result, restart } = engine.run(name, input);
    if (restart) {
      await send(reply, 200, { operation: name, result }, { ...cors, connection: 'close' });
      onRestart();
      return;
    }
    return send(reply, 200, { operation: name, result }, cors);
  }

  async function handlePage(request, reply, path) {
    // "same-origin": the page's address (it holds the one-time id) never reaches another site, and the
    // browser still sends our origin with the form; under "no-referrer" it would send Origin: null.
    const headers = { 'content-security-policy': PAGE_POLICY, 'x-frame-options': 'DENY', 'referrer-policy': 'same-origin' };
    const ownOrigin = `http://127.0.0.1:${options.port}`;
    const signingOut = path === '/sign-out' || path.startsWith(SIGN_OUT_PREFIX);
    if (request.method === 'POST') {
      // Forms elsewhere on the web must not sign the user in or out. A sign-out must name our origin
      // (browsers send it with every form post); a sign-in may still omit it, for older browsers.
      const origin = request.headers.origin;
      if (origin !== ownOrigin && (signingOut || origin !== undefined)) {
        return send(reply, 403, pages.forbiddenPage(), headers);
      }
    } else if (request.method !== 'GET' && request.method !== 'HEAD') {
      return send(reply, 405, pages.errorPage('This page takes GET and POST only.'), { ...headers, allow: 'GET, POST' });
    }

    if (signingOut) {
      // Like a sign-in, a sign-out is authorised by the unguessable id in its address, which only the
      // page shown after signing in links to; without it nothing about the account is shown.
      const id = path.slice(SIGN_OUT_PREFIX.length);
      const account = path.startsWith(SIGN_OUT_PREFIX) ? engine.signOutAccount(id) : null;
      if (!account) return send(reply, 404, pages.signOutGonePage(), headers);
      if (request.method !== 'POST') return send(reply, 200, pages.signOutForm({ action: path, account }), headers);
      await readBody(request);
      let outcome;
      const failure = attempt(() => (outcome = engine.signOut(id)));
      if (failure) return send(reply, failure.status, pages.errorPage(failure.message), headers);
      if (outcome.gone) return send(reply, 404, pages.signOutGonePage(), headers);
      return send(reply, 200, pages.signedOutPage(), headers);
    }

    const id = path.slice('/sign-in/'.length);
    if (!engine.pendingSignIn(id)) return send(reply, 404, pages.signInGonePage(), headers);
    if (request.method !== 'POST') return send(reply, 200, pages.signInForm({ action: path }), headers);

    const form = new URLSearchParams(await readBody(request));
    const submitted = { name: form.get('name') ?? '', email: form.get('email') ?? '' };
    let outcome;
    const failure = attempt(() => (outcome = engine.approveSignIn(id, submitted)));
    if (failure) return send(reply, failure.status, pages.errorPage(failure.message), headers);
    if (outcome.gone) return send(reply, 404, pages.signInGonePage(), headers);
    if (outcome.problem) {
      return send(reply, 400, pages.signInForm({ action: path, ...submitted, problem: outcome.problem }), headers);
    }
    return send(reply, 200, pages.signedInPage({ signOut: `${SIGN_OUT_PREFIX}${outcome.signOutId}` }), headers);
  }

  async function handle(request, reply) {
    // A page on another site can point a host name at 127.0.0.1; only our own Host is served.
    if (request.headers.host !== `127.0.0.1:${options.port}`) {
      return sendError(reply, 421, 'Tindrel Engine answers only at its own address.');
    }
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    if (path === '/v1/operations' || path.startsWith('/v1/')) return handleApi(request, reply, path);
    if (path === '/sign-out' || path.startsWith(SIGN_OUT_PREFIX) || path.startsWith('/sign-in/')) {
      return handlePage(request, reply, path);
    }
    return sendError(reply, 404, 'Tindrel Engine has nothing at this address.');
  }

  const timeouts = { headersTimeout: HEADERS_TIMEOUT_MS, requestTimeout: REQUEST_TIMEOUT_MS, connectionsCheckingInterval: 1_000 };
  const server = http.createServer(timeouts, (request, reply) => {
    if (hang) return; // the test knob: accept and never answer
    handle(request, reply).catch((error) => {
      if (reply.headersSent) {
        reply.destroy();
        return;
      }
      const status = error instanceof OperationError ? error.status : 500;
      const message = error instanceof OperationError ? error.message : 'Tindrel Engine failed to answer.';
      const path = request.url ?? '';
      const cors = path.startsWith('/v1/') ? corsHeaders(request.headers.origin) : {};
      sendError(reply, status, message, cors).catch(() => reply.destroy());
    });
  });
  server.on('clientError', (_error, socket) => socket.destroy());
  limitConnections(server, { total: MAX_CONNECTIONS, perClient: MAX_CONNECTIONS_PER_CLIENT });
  return server;
}

export { SHELL_ORIGIN };
