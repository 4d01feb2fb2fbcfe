import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EngineClient } from './client';
import { forgetEngineClient, getEngineClient, resetEngineClient } from './connection';

const connection = { address: 'http://127.0.0.1:4317', buildType: 'production', token: 'k'.repeat(32) };

interface PendingConnect {
	resolve(value: unknown): void;
	reject(failure: unknown): void;
}

// A bridge whose engine_connect replies only when the test says so.
function scriptBridge(): PendingConnect[] {
	const pending: PendingConnect[] = [];
	window.__TINDREL_BRIDGE__ = {
		invoke(name: string) {
			if (name !== 'engine_connect') return Promise.reject(`Command ${name} not found`);
			return new Promise((resolve, reject) => pending.push({ resolve, reject }));
		}
	};
	return pending;
}

function settle<T>(promise: Promise<T>): Promise<{ value?: T; failure?: unknown }> {
	return promise.then(
		(value) => ({ value }),
		(failure: unknown) => ({ failure })
	);
}

let connects: PendingConnect[];

beforeEach(() => {
	resetEngineClient();
	connects = scriptBridge();
});

afterEach(() => {
	delete window.__TINDREL_BRIDGE__;
});

describe('getEngineClient', () => {
	it('shares one connect among callers and keeps the client it made', async () => {
		const first = getEngineClient();
		const second = getEngineClient();
		expect(connects).toHaveLength(1);
		connects[0]?.resolve({ ...connection, address: '  http://127.0.0.1:4317/  ' });
		const client = await first;
		expect(await second).toBe(client);
		expect(await getEngineClient()).toBe(client);
		expect(connects).toHaveLength(1);
		expect(client).toBeInstanceOf(EngineClient);
		expect(client.endpoint).toEqual({ ...connection, address: 'http://127.0.0.1:4317/' });
		expect(Object.isFrozen(client.endpoint)).toBe(true);
	});

	it('passes a failure text from the shell on unchanged and connects anew on the next call', async () => {
		const waiting = [settle(getEngineClient()), settle(getEngineClient())];
		connects[0]?.reject('Tindrel Engine did not start within 5 seconds.');
		for (const outcome of await Promise.all(waiting)) {
			expect(outcome.failure).toBe('Tindrel Engine did not start within 5 seconds.');
		}
		const retry = getEngineClient();
		expect(connects).toHaveLength(2);
		connects[1]?.resolve(connection);
		await expect(retry).resolves.toBeInstanceOf(EngineClient);
	});

	it('has forgotten the failed connect by the time a waiting caller hears of it', async () => {
		const retried = getEngineClient().catch(() => getEngineClient());
		connects[0]?.reject('no engine');
		await vi.waitFor(() => expect(connects).toHaveLength(2));
		connects[1]?.resolve(connection);
		await expect(retried).resolves.toBeInstanceOf(EngineClient);
	});

	it.each([
		['a token of 31 characters', { ...connection, token: 'k'.repeat(31) }, /too_small/],
		['an extra member', { ...connection, pid: 1 }, /unrecognized_keys/],
		['a build type neither', { ...connection, buildType: 'beta' }, /invalid_value/],
		['a text instead of a record', 'http://127.0.0.1:4317', /invalid_type/],
		[
			'a development engine',
			{ ...connection, buildType: 'development' },
			/^Desktop cannot connect to a development Engine\.$/
		]
	])('refuses %s with an Error, then connects anew', async (_case, reply, message) => {
		const attempt = settle(getEngineClient());
		connects[0]?.resolve(reply);
		const { failure } = await attempt;
		expect(failure).toBeInstanceOf(Error);
		expect((failure as Error).message).toMatch(message);
		void getEngineClient();
		expect(connects).toHaveLength(2);
	});

	it('lets a connect interrupted by a reset answer its own callers only', async () => {
		const before = getEngineClient();
		resetEngineClient();
		const after = getEngineClient();
		expect(connects).toHaveLength(2);

		connects[1]?.resolve({ ...connection, token: 'n'.repeat(32) });
		const newer = await after;
		connects[0]?.resolve({ ...connection, token: 'o'.repeat(32) });
		const older = await before;

		expect(older.endpoint.token).toBe('o'.repeat(32));
		expect(newer.endpoint.token).toBe('n'.repeat(32));
		expect(await getEngineClient()).toBe(newer);
		expect(connects).toHaveLength(2);
	});

	it('does not let an interrupted connect that fails empty the new slot', async () => {
		const before = settle(getEngineClient());
		resetEngineClient();
		const after = getEngineClient();
		connects[0]?.reject('old failure');
		expect((await before).failure).toBe('old failure');
		connects[1]?.resolve(connection);
		const client = await after;
		expect(await getEngineClient()).toBe(client);
		expect(connects).toHaveLength(2);
	});

	it('reports a page outside the shell as an Error', async () => {
		delete window.__TINDREL_BRIDGE__;
		const { failure } = await settle(getEngineClient());
		expect(failure).toBeInstanceOf(Error);
		expect((failure as Error).message).toBe('Desktop shell bridge is not available.');
	});
});

describe('forgetEngineClient', () => {
	afterEach(() => vi.unstubAllGlobals());

	async function goneFailure(client: EngineClient): Promise<unknown> {
		vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Failed to fetch')));
		return settle(client.setupStatus()).then((outcome) => outcome.failure);
	}

	it('forgets the held client after a failure that says its engine has gone, and not otherwise', async () => {
		const connected = getEngineClient();
		connects[0]?.resolve(connection);
		const client = await connected;
		forgetEngineClient(client, new Error('Tindrel Engine is busy.'));
		expect(await getEngineClient()).toBe(client);
		forgetEngineClient(client, await goneFailure(client));
		void getEngineClient();
		expect(connects).toHaveLength(2);
	});

	it('leaves a newer client alone when an older one fails late', async () => {
		const first = getEngineClient();
		connects[0]?.resolve(connection);
		const older = await first;
		const failure = await goneFailure(older);
		forgetEngineClient(older, failure);
		const second = getEngineClient();
		// While the newer connect is pending, and once it has settled.
		forgetEngineClient(older, failure);
		connects[1]?.resolve({ ...connection, token: 'n'.repeat(32) });
		const newer = await second;
		forgetEngineClient(older, failure);
		expect(await getEngineClient()).toBe(newer);
		expect(connects).toHaveLength(2);
	});
});
