// The engine's HTTP operation protocol. Every reply is untrusted: it is parsed
// as JSON and checked against a closed record before anyone sees it.
import { parse } from 'zod/mini';
import type * as z from 'zod/v4/core';
import type { Environment } from './profiles';
import {
	engineSettings,
	errorReply,
	operationManifest,
	operationReply,
	settingsChangeResult,
	setupStatus,
	type EngineConnection,
	type EngineSettings,
	type OperationManifest,
	type SettingsChangeResult,
	type SetupStatus
} from './records';

export interface RequestOptions {
	method?: string;
	headers?: HeadersInit;
	body?: BodyInit;
}

// Failures that say a client's connection is gone: the engine did not answer (stopped, or now
// elsewhere) or refused the token (restarted with a new one). They stay the values they were.
const goneFailures = new WeakSet<object>();

function gone(failure: unknown): unknown {
	if (typeof failure === 'object' && failure !== null) goneFailures.add(failure);
	return failure;
}

/** Whether a failure of `request` says that only a new connection can help. */
export function isConnectionGone(failure: unknown): boolean {
	return typeof failure === 'object' && failure !== null && goneFailures.has(failure);
}

export class EngineClient {
	readonly endpoint: Readonly<EngineConnection>;

	constructor(endpoint: EngineConnection) {
		this.endpoint = Object.freeze({ ...endpoint });
		Object.freeze(this);
	}

	async request<Rules extends z.$ZodType>(
		path: string,
		replyRules: Rules,
		options: RequestOptions = {}
	): Promise<z.output<Rules>> {
		// An absolute path replaces whatever path, query or fragment the address has.
		const url = new URL(path, this.endpoint.address);
		const headers = new Headers(options.headers);
		headers.set('authorization', `Bearer ${this.endpoint.token}`);
		let response: Response;
		try {
			response = await fetch(url, { method: options.method ?? 'GET', headers, body: options.body });
		} catch (failure) {
			throw gone(failure);
		}
		// Whatever a 401 carries, the engine no longer knows this token.
		const refused = response.status === 401;
		let body: unknown;
		try {
			// Parsed before the status is looked at: a non-JSON error page is a JSON failure.
			body = await response.json();
		} catch (failure) {
			// Anything but a syntax error is a reply cut off on its way.
			throw refused || !(failure instanceof SyntaxError) ? gone(failure) : failure;
		}
		if (!response.ok) {
			const failure = errorReply.safeParse(body);
			const error = new Error(failure.success ? failure.data.error : 'Tindrel Engine request failed.');
			throw refused ? gone(error) : error;
		}
		return parse(replyRules, body);
	}

	async run<Rules extends z.$ZodType>(name: string, input: unknown, resultRules: Rules): Promise<z.output<Rules>> {
		const reply = await this.request(`/v1/operations/${name}`, operationReply, {
			method: 'POST',
			headers: { 'content-type': 'application/json' },
			body: JSON.stringify({ input })
		});
		if (reply.operation !== name) throw new Error(`Tindrel Engine returned ${reply.operation} for ${name}.`);
		return parse(resultRules, reply.result);
	}

	manifest(): Promise<OperationManifest> {
		return this.request('/v1/operations', operationManifest);
	}

	startAuthentication(): Promise<SetupStatus> {
		return this.run('auth.start', {}, setupStatus);
	}

	setupStatus(): Promise<SetupStatus> {
		return this.run('setup.status', {}, setupStatus);
	}

	settings(): Promise<EngineSettings> {
		return this.run('settings.read', {}, engineSettings);
	}

	// The environment goes out as given; the engine is the judge of it.
	previewSettings(environment: Environment): Promise<EngineSettings> {
		return this.run('settings.preview', { environment }, engineSettings);
	}

	applySettings(environment: Environment): Promise<SettingsChangeResult> {
		return this.run('settings.apply', { environment }, settingsChangeResult);
	}
}
