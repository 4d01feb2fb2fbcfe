// The real connection memo and client under a screen, with the engine's answers in a test's hands:
// for the failures that must (or must not) make the next request connect anew.
import { vi } from 'vitest';
import { resetEngineClient } from '$engine/connection';

export const connection = { address: 'http://127.0.0.1:4317', buildType: 'production', token: 'k'.repeat(32) };

const json = (status: number, body: unknown) =>
	new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });

/** How a request fails, and whether that says the held connection is gone. */
export const failures = [
	{ failure: 'a network failure', gone: true, reply: () => Promise.reject(new TypeError('Failed to fetch')) },
	{ failure: 'a 401', gone: true, reply: async () => json(401, { error: 'Tindrel Engine needs a valid token.' }) },
	{ failure: 'an Error reply', gone: false, reply: async () => json(500, { error: 'Tindrel Engine is busy.' }) },
	{
		failure: 'a reply that does not validate',
		gone: false,
		reply: async (operation: string) => json(200, { operation, result: { unexpected: true } })
	}
];

/**
 * A bridge whose every engine_connect succeeds, and an engine answering each operation from
 * `results` until `failWith` is set. Counts the connects.
 */
export function engineWorld(results: Record<string, unknown>) {
	resetEngineClient();
	const world = {
		connects: 0,
		failWith: undefined as ((operation: string) => Promise<Response>) | undefined
	};
	window.__TINDREL_BRIDGE__ = {
		invoke: async (name: string) => {
			if (name !== 'engine_connect') throw `Command ${name} not found`;
			world.connects += 1;
			return connection;
		}
	};
	vi.stubGlobal('fetch', async (url: URL) => {
		const operation = url.pathname.replace('/v1/operations/', '');
		if (world.failWith) return world.failWith(operation);
		return json(200, { operation, result: results[operation] });
	});
	return world;
}

export function leaveEngineWorld() {
	vi.unstubAllGlobals();
	delete window.__TINDREL_BRIDGE__;
	resetEngineClient();
}
