// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import {
	createServer,
	type IncomingHttpHeaders,
	type IncomingMessage,
	type Server,
	type ServerResponse
} from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { ViteDevServer } from 'vite';
import { engineLink } from './engine-link';

function listening(server: Server): Promise<string> {
	return new Promise((resolve) =>
		server.listen(0, '127.0.0.1', () => resolve(`127.0.0.1:${(server.address() as AddressInfo).port}`))
	);
}

describe('the development server', () => {
	const config = mkdtempSync(join(tmpdir(), 'engine-link-'));
	const seen: IncomingHttpHeaders[] = [];
	const engine = createServer((request, reply) => {
		seen.push(request.headers);
		request.resume();
		reply.writeHead(201, { 'content-type': 'application/json' }).end(JSON.stringify({ path: request.url }));
	});
	let dev: Server;
	let devHost: string;
	let engineHost: string;

	beforeAll(async () => {
		vi.stubEnv('XDG_CONFIG_HOME', config);
		engineHost = await listening(engine);
		mkdirSync(join(config, 'Tindrel'));
		writeFileSync(
			join(config, 'Tindrel', 'engine.json'),
			JSON.stringify({ address: `http://${engineHost}`, buildType: 'production', token: 't'.repeat(43) })
		);
		type Middleware = (request: IncomingMessage, reply: ServerResponse, next: () => void) => void;
		let middleware: Middleware | undefined;
		const server = { middlewares: { use: (handler: Middleware) => (middleware = handler) } };
		const plugin = engineLink() as { configureServer: (server: ViteDevServer) => void };
		plugin.configureServer(server as unknown as ViteDevServer);
		// What the plugin leaves alone goes on to Vite: here, a 404.
		dev = createServer((request, reply) => middleware?.(request, reply, () => reply.writeHead(404).end()));
		devHost = await listening(dev);
	});

	afterAll(() => {
		vi.unstubAllEnvs();
		engine.close();
		dev.close();
		rmSync(config, { recursive: true, force: true });
	});

	it('answers engine_connect with itself as the address and the engine token', async () => {
		const reply = await fetch(`http://${devHost}/__tindrel/engine_connect`);
		expect(await reply.json()).toEqual({
			address: `http://${devHost}`,
			buildType: 'production',
			token: 't'.repeat(43)
		});
	});

	it("passes engine requests on with the engine's own Host and without the page's origin", async () => {
		const reply = await fetch(`http://${devHost}/v1/operations/setup.status`, {
			method: 'POST',
			headers: { authorization: 'Bearer x', origin: `http://${devHost}` },
			body: '{"input":{}}'
		});
		expect(reply.status).toBe(201);
		expect(await reply.json()).toEqual({ path: '/v1/operations/setup.status' });
		const [headers] = seen.slice(-1);
		expect(headers?.host).toBe(engineHost);
		expect(headers?.authorization).toBe('Bearer x');
		expect(headers?.origin).toBeUndefined();
	});

	it('says how to start an engine when none runs', async () => {
		rmSync(join(config, 'Tindrel', 'engine.json'));
		const reply = await fetch(`http://${devHost}/__tindrel/engine_connect`);
		expect(reply.status).toBe(503);
		expect(((await reply.json()) as { error: string }).error).toMatch(/start the app with make run first/);
	});
});
