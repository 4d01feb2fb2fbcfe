// For `npm run dev`: the interface on Vite's development server, in an ordinary browser, against
// the engine that the running app launched. The page's engine_connect (see engine/dev-bridge.ts)
// is answered here with this server as the engine's address, and every request under /v1/ is
// passed on to the engine its discovery file names. The page and the engine thus share an origin,
// so the engine needs to admit no other one.
import { readFileSync } from 'node:fs';
import { request, type IncomingMessage, type ServerResponse } from 'node:http';
import { homedir } from 'node:os';
import { join } from 'node:path';
import type { Plugin } from 'vite';

interface Engine {
	port: number;
	buildType: unknown;
	token: string;
}

// The engine's own rule for where its discovery file goes.
function discoveryFile(): string {
	const home = process.env.HOME || homedir();
	const config =
		process.platform === 'darwin'
			? join(home, 'Library', 'Application Support')
			: process.env.XDG_CONFIG_HOME || join(home, '.config');
	return join(config, 'Tindrel', 'engine.json');
}

function runningEngine(): Engine | null {
	try {
		const { address, buildType, token } = JSON.parse(readFileSync(discoveryFile(), 'utf8'));
		const port = /^http:\/\/127\.0\.0\.1:(\d+)$/.exec(address)?.[1];
		return port && typeof token === 'string' ? { port: Number(port), buildType, token } : null;
	} catch {
		return null;
	}
}

function fail(reply: ServerResponse, status: number, message: string) {
	reply.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify({ error: message }));
}

function passOn(engine: Engine, incoming: IncomingMessage, reply: ServerResponse) {
	// The engine answers only at its own Host; the Origin is this server's, which it need not know.
	const headers = { ...incoming.headers, host: `127.0.0.1:${engine.port}` };
	delete headers.origin;
	const outgoing = request(
		{ host: '127.0.0.1', port: engine.port, method: incoming.method, path: incoming.url, headers },
		(answer) => {
			reply.writeHead(answer.statusCode ?? 502, answer.headers);
			answer.pipe(reply);
		}
	);
	outgoing.on('error', () => fail(reply, 502, 'Tindrel Engine does not answer; is the app running?'));
	incoming.pipe(outgoing);
}

export function engineLink(): Plugin {
	return {
		name: 'tindrel-engine-link',
		apply: 'serve',
		configureServer(server) {
			server.middlewares.use((incoming, reply, next) => {
				const path = incoming.url ?? '';
				if (path !== '/__tindrel/engine_connect' && !path.startsWith('/v1/')) return next();
				const engine = runningEngine();
				if (!engine) {
					return fail(reply, 503, `No Tindrel Engine runs (${discoveryFile()}): start the app with make run first.`);
				}
				if (path.startsWith('/v1/')) return passOn(engine, incoming, reply);
				const connection = {
					address: `http://${incoming.headers.host}`,
					buildType: engine.buildType,
					token: engine.token
				};
				reply.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify(connection));
			});
		}
	};
}
