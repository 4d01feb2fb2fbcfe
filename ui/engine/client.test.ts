// @vitest-environment node
// Real sockets and Node's own fetch: jsdom's fetch is not the web view's.
import { spawn } from 'node:child_process';
import { mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import * as z from 'zod/mini';
import { $ZodError } from 'zod/v4/core';
import { EngineClient } from './client';
import type { Environment } from './profiles';
import { engineConnection } from './records';

const engineScript = join(import.meta.dirname, '../../reference-engine/src/index.js');

function failureOf(promise: Promise<unknown>): Promise<unknown> {
	return promise.then(
		(value) => {
			throw new Error(`resolved with ${JSON.stringify(value)}`);
		},
		(failure: unknown) => failure
	);
}

function listening(server: Server): Promise<number> {
	return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve((server.address() as AddressInfo).port)));
}

function closed(server: Server): Promise<void> {
	return new Promise((resolve) => {
		server.closeAllConnections();
		server.close(() => resolve());
	});
}

describe('EngineClient against the reference engine', () => {
	let home: string;
	let readyFile: string;
	let client: EngineClient;

	// Every engine process this run started, including the one a settings change restarts into.
	function enginePids(): number[] {
		let lines: string[] = [];
		try {
			lines = readFileSync(readyFile, 'utf8').split('\n');
		} catch {
			return [];
		}
		return lines.flatMap((line) => {
			const pid = Number(line.split(' ')[2]);
			return Number.isInteger(pid) && pid > 0 ? [pid] : [];
		});
	}

	beforeAll(async () => {
		home = mkdtempSync(join(tmpdir(), 'engine-client-'));
		readyFile = join(home, 'ready');
		const output = openSync(join(home, 'engine.log'), 'a');
		const engine = spawn(process.execPath, [engineScript, '--release-version', '0.1.0-test'], {
			env: {
				PATH: process.env.PATH,
				HOME: home,
				XDG_CONFIG_HOME: join(home, 'config'),
				TINDREL_REFERENCE_READY_FILE: readyFile,
				// A safety net: a crashed run leaves no engine behind for long.
				TINDREL_REFERENCE_EXIT_AFTER_S: '120'
			},
			stdio: ['ignore', output, output]
		});
		engine.on('error', () => {});
		await vi.waitFor(() => expect(enginePids()).toHaveLength(1), { timeout: 10_000, interval: 20 });
		const discovery = JSON.parse(readFileSync(join(home, 'config/Tindrel/engine.json'), 'utf8')) as Record<
			string,
			unknown
		>;
		client = new EngineClient(
			engineConnection.parse({ address: discovery.address, buildType: discovery.buildType, token: discovery.token })
		);
	}, 15_000);

	afterAll(() => {
		for (const pid of enginePids()) {
			try {
				process.kill(pid, 'SIGTERM');
			} catch {
				// Already gone.
			}
		}
		rmSync(home, { recursive: true, force: true });
	});

	it('reads the operation manifest', async () => {
		const manifest = await client.manifest();
		expect(manifest.protocolVersion).toBe(1);
		expect(manifest.operations.map((operation) => operation.name)).toEqual(
			expect.arrayContaining(['auth.start', 'setup.status', 'settings.read', 'settings.preview', 'settings.apply'])
		);
	});

	it('reads the setup status and starts a browser sign-in', async () => {
		expect(await client.setupStatus()).toEqual({ phase: 'signed-out', account: null, pendingActions: [] });
		const started = await client.startAuthentication();
		expect(started.phase).toBe('awaiting-browser');
		expect(started.pendingActions[0]?.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\//);
		expect((await client.setupStatus()).pendingActions).toEqual(started.pendingActions);
	});

	it('reads and previews settings', async () => {
		const active = await client.settings();
		expect(active.buildType).toBe('production');
		expect(active.availableEnvironments).toContain('qa');
		expect((await client.previewSettings('qa')).environment).toBe('qa');
	});

	it("passes on the engine's own error text", async () => {
		const stranger = new EngineClient({ ...client.endpoint, token: 'w'.repeat(43) });
		const failure = await failureOf(stranger.setupStatus());
		expect(failure).toBeInstanceOf(Error);
		expect((failure as Error).message).toBe('Tindrel Engine needs a valid token.');
	});

	// Last: the engine restarts itself after applying.
	it('applies settings', async () => {
		const change = await client.applySettings('preview');
		expect(change.restartRequired).toBe(true);
		expect(change.settings.environment).toBe('preview');
		await vi.waitFor(() => expect(enginePids()).toHaveLength(2), { timeout: 10_000, interval: 20 });
	}, 15_000);
});

describe('EngineClient failures', () => {
	interface Received {
		method: string;
		url: string;
		headers: IncomingHttpHeaders;
		body: string;
	}

	const token = 'q'.repeat(40);
	let server: Server;
	let port: number;
	let reply: { status: number; body: string; type?: string } = { status: 200, body: '{}' };
	let received: Received[] = [];

	function clientAt(address: string): EngineClient {
		return new EngineClient(engineConnection.parse({ address, buildType: 'production', token }));
	}

	beforeAll(async () => {
		server = createServer((request, response) => {
			const chunks: Buffer[] = [];
			request.on('data', (chunk: Buffer) => chunks.push(chunk));
			request.on('end', () => {
				received.push({
					method: request.method ?? '',
					url: request.url ?? '',
					headers: request.headers,
					body: Buffer.concat(chunks).toString('utf8')
				});
				response.writeHead(reply.status, { 'content-type': reply.type ?? 'application/json' });
				response.end(reply.body);
			});
		});
		port = await listening(server);
	});

	afterAll(() => closed(server));

	function answer(status: number, body: unknown, type?: string) {
		reply = { status, body: typeof body === 'string' ? body : JSON.stringify(body), type };
		received = [];
	}

	const status = { phase: 'signed-out', account: null, pendingActions: [] };
	const settings = {
		buildType: 'production',
		environment: 'qa',
		availableEnvironments: ['production', 'qa'],
		shared: {
			WEBSITE_URL: 'https://qa.tindrel-test.invalid',
			AGENT_API_URL: 'https://qa.tindrel-test.invalid/agent',
			AGENT_RELEASE_URL: 'https://qa.tindrel-test.invalid/releases',
			AGENT_RELEASE_PUBLIC_KEY: 'key'
		}
	};

	type Call = (client: EngineClient) => Promise<unknown>;
	const startAuthentication: Call = (client) => client.startAuthentication();
	const manifest: Call = (client) => client.manifest();
	const applySettings: Call = (client) => client.applySettings('qa');

	it.each<[string, number, unknown, Call, string]>([
		['non-2xx with a valid Error reply', 401, { error: 'Token rejected.' }, startAuthentication, 'Token rejected.'],
		['3xx with a valid Error reply', 300, { error: 'Moved on.' }, manifest, 'Moved on.'],
		['non-2xx with an empty error', 500, { error: '' }, startAuthentication, 'Tindrel Engine request failed.'],
		['non-2xx with a second member', 403, { error: 'No.', code: 403 }, manifest, 'Tindrel Engine request failed.'],
		['non-2xx with another record', 404, [], startAuthentication, 'Tindrel Engine request failed.'],
		[
			'non-2xx carrying a well-formed operation reply',
			500,
			{ operation: 'auth.start', result: status },
			startAuthentication,
			'Tindrel Engine request failed.'
		],
		[
			'a reply naming another operation',
			200,
			{ operation: 'setup.status', result: status },
			startAuthentication,
			'Tindrel Engine returned setup.status for auth.start.'
		]
	])('%s fails with the plain message', async (_case, code, body, call, message) => {
		answer(code, body);
		const failure = await failureOf(call(clientAt(`http://127.0.0.1:${port}`)));
		expect(failure).toBeInstanceOf(Error);
		expect(failure).not.toBeInstanceOf($ZodError);
		expect((failure as Error).message).toBe(message);
	});

	it.each<[string, number, string]>([
		['an HTML error page', 502, '<!doctype html><title>Bad gateway</title>'],
		['an empty 2xx body', 200, ''],
		['an HTML 2xx body', 200, '<html></html>']
	])("%s fails with the runtime's own JSON syntax error", async (_case, code, body) => {
		answer(code, body, 'text/html');
		const failure = await failureOf(clientAt(`http://127.0.0.1:${port}`).setupStatus());
		expect(failure).toBeInstanceOf(SyntaxError);
	});

	it.each<[string, unknown, Call, (string | number)[], string]>([
		[
			'a 2xx reply with error beside operation and result',
			{ operation: 'auth.start', result: status, error: 'x' },
			startAuthentication,
			[],
			'unrecognized_keys'
		],
		['a 2xx reply without result', { operation: 'auth.start' }, startAuthentication, ['result'], 'invalid_type'],
		[
			'a result that breaks its record',
			{ operation: 'settings.apply', result: { settings, restartRequired: false } },
			applySettings,
			['restartRequired'],
			'invalid_value'
		],
		[
			'a manifest of another protocol version',
			{ protocolVersion: 2, operations: [] },
			manifest,
			['protocolVersion'],
			'invalid_value'
		]
	])('%s fails with a validation error', async (_case, body, call, path, code) => {
		answer(200, body);
		const failure = await failureOf(call(clientAt(`http://127.0.0.1:${port}`)));
		expect(failure).toBeInstanceOf(Error);
		const problems = JSON.parse((failure as Error).message) as { code: string; path: unknown[] }[];
		expect(problems).toEqual([expect.objectContaining({ code, path })]);
	});

	it('returns the validated result of a well-formed reply', async () => {
		answer(200, { operation: 'settings.apply', result: { settings, restartRequired: true } });
		await expect(clientAt(`http://127.0.0.1:${port}`).applySettings('qa')).resolves.toEqual({
			settings,
			restartRequired: true
		});
	});

	it("fails with the runtime's own network error when nothing listens", async () => {
		const vacant = createServer();
		const vacantPort = await listening(vacant);
		await closed(vacant);
		const failure = await failureOf(clientAt(`http://127.0.0.1:${vacantPort}`).setupStatus());
		expect(failure).toBeInstanceOf(TypeError);
	});

	it("sends requests to the address's origin, dropping its path, query and fragment", async () => {
		const client = clientAt(`http://127.0.0.1:${port}/engine/base/?x=1#top`);
		answer(200, { protocolVersion: 1, operations: [] });
		await client.manifest();
		answer(200, { operation: 'setup.status', result: status });
		await client.setupStatus();
		answer(200, { operation: 'settings.read', result: settings });
		await client.settings();
		expect(received.map(({ method, url }) => [method, url])).toEqual([['POST', '/v1/operations/settings.read']]);
		answer(200, { protocolVersion: 1, operations: [] });
		await client.request('/v1/operations', z.unknown());
		expect(received.map(({ method, url }) => [method, url])).toEqual([['GET', '/v1/operations']]);
	});

	it('sends the bearer token, and for a POST the JSON content type, and no other header of its own', async () => {
		const address = `http://127.0.0.1:${port}`;
		answer(200, { protocolVersion: 1, operations: [] });
		await fetch(`${address}/baseline`);
		await fetch(`${address}/baseline`, { method: 'POST', body: '{"input":{}}' });
		const [plainGet, plainPost] = received;

		answer(200, { protocolVersion: 1, operations: [] });
		await clientAt(address).manifest();
		const [get] = received;
		answer(200, { operation: 'settings.preview', result: settings });
		await clientAt(address).previewSettings('staging' as Environment);
		const [post] = received;

		const added = (request?: Received, baseline?: Received) =>
			Object.keys(request?.headers ?? {}).filter((name) => !(name in (baseline?.headers ?? {})));
		expect(added(get, plainGet)).toEqual(['authorization']);
		expect(get?.headers.authorization).toBe(`Bearer ${token}`);
		expect(get?.body).toBe('');
		expect(added(post, plainPost)).toEqual(['authorization']);
		expect(post?.headers['content-type']).toBe('application/json');
		expect(post?.headers.authorization).toBe(`Bearer ${token}`);
		// The environment goes out as given, unchecked.
		expect(post?.body).toBe('{"input":{"environment":"staging"}}');
	});

	it('replaces an authorization header given in the options and keeps the others', async () => {
		answer(200, {});
		await clientAt(`http://127.0.0.1:${port}`).request('/v1/anything', z.unknown(), {
			method: 'PUT',
			headers: { Authorization: 'Bearer forged', 'x-trace': '1' },
			body: 'raw'
		});
		expect(received[0]).toMatchObject({
			method: 'PUT',
			body: 'raw',
			headers: { authorization: `Bearer ${token}`, 'x-trace': '1' }
		});
	});
});
