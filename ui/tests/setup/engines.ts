// Engines for the Setup screen's page tests: the reference engine as a real process, and a
// scripted one for replies the reference engine never gives.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, openSync, readFileSync, rmSync, closeSync } from 'node:fs';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const engineScript = fileURLToPath(new URL('../../../reference-engine/src/index.js', import.meta.url));

export interface Connection {
	address: string;
	buildType: string;
	token: string;
}

/** The origin the page-test server serves the interface from; engines must admit it. */
function pagesOrigin(): string {
	const url = process.env.TINDREL_PAGES_URL;
	if (!url) throw new Error('TINDREL_PAGES_URL is not set: run through the Playwright config');
	return new URL(url).origin;
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export class ReferenceEngine {
	readonly home = mkdtempSync(join(tmpdir(), 'setup-screen-engine-'));
	private readonly readyFile = join(this.home, 'ready');
	private process: ChildProcess | undefined;
	private signOutUrl: URL | undefined;
	connection!: Connection;

	/** `origin`: the page origin the engine admits, the page-test server's unless told. */
	constructor(private readonly origin: string = pagesOrigin()) {}

	/** Starts the engine; beside its own stale discovery file it takes the same port and token again. */
	async start(): Promise<void> {
		const startsBefore = this.readyLines().length;
		const log = openSync(join(this.home, 'engine.log'), 'a');
		const child = spawn(process.execPath, [engineScript, '--release-version', '0.1.0-test'], {
			env: {
				PATH: process.env.PATH,
				HOME: this.home,
				XDG_CONFIG_HOME: join(this.home, 'config'),
				TINDREL_REFERENCE_EXTRA_ORIGIN: this.origin,
				TINDREL_REFERENCE_READY_FILE: this.readyFile,
				// A crashed run leaves no engine behind for long.
				TINDREL_REFERENCE_EXIT_AFTER_S: '300'
			},
			stdio: ['ignore', log, log]
		});
		closeSync(log);
		let exited = false;
		child.once('exit', () => (exited = true));
		this.process = child;
		for (let waited = 0; this.readyLines().length === startsBefore; waited += 20) {
			if (exited || waited > 15_000) {
				throw new Error(`reference engine did not start: ${readFileSync(join(this.home, 'engine.log'), 'utf8')}`);
			}
			await pause(20);
		}
		const discovery = JSON.parse(readFileSync(join(this.home, 'config/Tindrel/engine.json'), 'utf8'));
		this.connection = { address: discovery.address, buildType: discovery.buildType, token: discovery.token };
	}

	/** Ends the engine process and waits until it is gone, so its port is free. */
	async stop(): Promise<void> {
		const child = this.process;
		this.process = undefined;
		if (!child || child.exitCode !== null || child.signalCode !== null) return;
		const gone = new Promise((resolve) => child.once('exit', resolve));
		child.kill('SIGTERM');
		await gone;
	}

	async dispose(): Promise<void> {
		await this.stop();
		// An engine that restarted itself (settings.apply) is no child of ours: end every one that started.
		for (const pid of this.readyLines().map((line) => Number(line.split(' ')[2]))) {
			try {
				process.kill(pid, 'SIGKILL');
			} catch {
				// Gone already.
			}
		}
		rmSync(this.home, { recursive: true, force: true });
	}

	/** How many times an engine has started in this home, restarts included. */
	get starts(): number {
		return this.readyLines().length;
	}

	/** The environment the engine keeps across restarts. */
	savedEnvironment(): string | undefined {
		try {
			return JSON.parse(readFileSync(join(this.home, 'config/Tindrel/state.json'), 'utf8')).environment;
		} catch {
			return undefined;
		}
	}

	/** Does in the engine's sign-in page what the user does in the browser. */
	async approveSignIn(url: string, account: { name: string; email: string }): Promise<void> {
		const reply = await fetch(url, {
			method: 'POST',
			headers: { 'content-type': 'application/x-www-form-urlencoded' },
			body: new URLSearchParams(account).toString()
		});
		const page = await reply.text();
		if (reply.status !== 200) throw new Error(`sign-in form answered ${reply.status}: ${page}`);
		// The signed-in page links to signing out, with an id of its own.
		const link = /<a href="(\/sign-out\/[^"]+)"/.exec(page)?.[1];
		this.signOutUrl = link ? new URL(link, url) : undefined;
	}

	/** Signs an account in without the screen: starts a sign-in through the API and approves it. */
	async signInDirectly(account: { name: string; email: string }): Promise<void> {
		const reply = await fetch(new URL('/v1/operations/auth.start', this.connection.address), {
			method: 'POST',
			headers: { authorization: `Bearer ${this.connection.token}`, 'content-type': 'application/json' },
			body: JSON.stringify({ input: {} })
		});
		const { result } = await reply.json();
		await this.approveSignIn(result.pendingActions[0].url, account);
	}

	/** Signs out through the page the latest sign-in linked to, as the browser posts it. */
	async signOut(): Promise<void> {
		const url = this.signOutUrl;
		if (!url) throw new Error('no sign-in has been approved to sign out from');
		const reply = await fetch(url, { method: 'POST', headers: { origin: url.origin } });
		if (reply.status !== 200) throw new Error(`sign-out answered ${reply.status}`);
	}

	private readyLines(): string[] {
		try {
			return readFileSync(this.readyFile, 'utf8').split('\n').filter(Boolean);
		} catch {
			return [];
		}
	}
}

export type ScriptedReply = { status: number; body: unknown };
/** Replies by operation name; each is called for every request of that operation. */
export type Script = Record<string, () => ScriptedReply>;

/** An engine on 127.0.0.1 that answers the page's operations from a script, with the CORS the page needs. */
export class ScriptedEngine {
	private server: Server | undefined;
	readonly calls: string[] = [];
	connection!: Connection;

	constructor(private readonly script: Script) {}

	async start(): Promise<void> {
		const origin = pagesOrigin();
		const server = createServer((request: IncomingMessage, response) => {
			const cors = {
				'access-control-allow-origin': origin,
				'access-control-allow-headers': 'authorization, content-type',
				'access-control-allow-methods': 'GET, POST',
				vary: 'Origin'
			};
			if (request.method === 'OPTIONS') {
				response.writeHead(204, cors).end();
				return;
			}
			request.resume();
			const name = (request.url ?? '').replace(/^\/v1\/operations\//, '');
			this.calls.push(name);
			const answer = this.script[name];
			const { status, body } = answer ? answer() : { status: 404, body: { error: `No operation ${name}.` } };
			response.writeHead(status, { ...cors, 'content-type': 'application/json' }).end(JSON.stringify(body));
		});
		await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
		this.server = server;
		const address = server.address();
		const port = typeof address === 'object' && address ? address.port : 0;
		this.connection = {
			address: `http://127.0.0.1:${port}`,
			buildType: 'production',
			token: 'scripted-engine-token-0123456789abcdef'
		};
	}

	async dispose(): Promise<void> {
		const server = this.server;
		if (!server) return;
		server.closeAllConnections();
		await new Promise((resolve) => server.close(resolve));
	}
}

/** An operation reply carrying a result. */
export function result(operation: string, value: unknown): () => ScriptedReply {
	return () => ({ status: 200, body: { operation, result: value } });
}

export function pendingAction(n: number) {
	return {
		id: `0b1c2d3e-4f50-4a6b-8c7d-8e9f0a1b2c3${n}`,
		type: 'authentication',
		status: 'pending',
		explanation: `Explanation of action ${n}`,
		url: `https://sign-in.example/action-${n}`,
		expiresAt: '2030-01-01T10:00:00.000Z'
	};
}

/** A fixture's reference engine for the page origin `origin`: started for the test, disposed after it. */
export async function withReferenceEngine(
	origin: string | undefined,
	use: (engine: ReferenceEngine) => Promise<void>
): Promise<void> {
	const engine = new ReferenceEngine(origin);
	try {
		await engine.start();
		await use(engine);
	} finally {
		await engine.dispose();
	}
}
