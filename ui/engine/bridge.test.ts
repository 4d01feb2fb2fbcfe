import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { invoke, openUrl } from './bridge';

interface StandInCall {
	name: string;
	args: unknown;
	options: unknown;
}

interface StandInKnobs {
	connection?: unknown;
	failures?: unknown[];
	openUrl?: 'record' | 'refuse';
	calls: StandInCall[];
}

type TestWindow = Window & { __TINDREL_STAND_IN__?: StandInKnobs };
const page = window as TestWindow;

const standInSource = readFileSync(join(import.meta.dirname, '../tests/stand-in-bridge.js'), 'utf8');

function installStandIn(knobs: Omit<StandInKnobs, 'calls'> = {}): StandInKnobs {
	page.__TINDREL_STAND_IN__ = { ...knobs, calls: [] };
	new Function(standInSource)();
	return page.__TINDREL_STAND_IN__;
}

function rejection(promise: Promise<unknown>): Promise<unknown> {
	return promise.then(
		(value) => {
			throw new Error(`resolved with ${JSON.stringify(value)}`);
		},
		(failure: unknown) => failure
	);
}

afterEach(() => {
	delete page.__TINDREL_BRIDGE__;
	delete page.__TINDREL_STAND_IN__;
});

describe('bridge client', () => {
	it('rejects with an Error outside the shell, without throwing synchronously', async () => {
		const pending = invoke('engine_connect');
		const failure = await rejection(pending);
		expect(failure).toBeInstanceOf(Error);
		expect((failure as Error).message).toBe('Desktop shell bridge is not available.');
	});

	it('passes name, an empty argument object by default, and options; replies come back as sent', async () => {
		const calls: unknown[][] = [];
		page.__TINDREL_BRIDGE__ = {
			invoke: (...call: unknown[]) => {
				calls.push(call);
				return call[0] === 'fails' ? Promise.reject('plain refusal') : Promise.resolve({ ok: 1 });
			}
		};
		await expect(invoke('engine_connect')).resolves.toEqual({ ok: 1 });
		await invoke('other', { a: 1 }, { headers: {} });
		expect(calls).toEqual([
			['engine_connect', {}, undefined],
			['other', { a: 1 }, { headers: {} }]
		]);
		await expect(rejection(invoke('fails'))).resolves.toBe('plain refusal');
	});
});

describe('stand-in bridge', () => {
	beforeEach(() => {
		delete page.__TINDREL_STAND_IN__;
	});

	it('answers engine_connect with the scripted failures in order, then copies of the connection', async () => {
		const connection = { address: 'http://127.0.0.1:4317', buildType: 'production', token: 'x'.repeat(32) };
		const knobs = installStandIn({ connection, failures: ['Tindrel Engine did not start: no runtime', 7] });
		await expect(rejection(invoke('engine_connect'))).resolves.toBe('Tindrel Engine did not start: no runtime');
		await expect(rejection(invoke('engine_connect'))).resolves.toBe(7);
		const reply = await invoke('engine_connect');
		expect(reply).toEqual(connection);
		expect(reply).not.toBe(connection);
		expect(knobs.calls.map((call) => call.name)).toEqual(['engine_connect', 'engine_connect', 'engine_connect']);
	});

	it('times out engine_connect when no connection is scripted, and works without any knobs set', async () => {
		new Function(standInSource)();
		await expect(rejection(invoke('engine_connect'))).resolves.toBe('Tindrel Engine did not start within 5 seconds.');
		expect(page.__TINDREL_STAND_IN__?.calls).toEqual([{ name: 'engine_connect', args: {}, options: null }]);
	});

	it.each([
		['https://tindrel-test.invalid/login', 'record', true],
		['http://127.0.0.1:3000/', 'record', true],
		['mailto:help@tindrel-test.invalid', 'record', true],
		['tel:+15550100', 'record', true],
		['file:///etc/passwd', 'record', false],
		['javascript:alert(1)', 'record', false],
		['HTTPS://tindrel-test.invalid', 'record', false],
		['http:/tindrel-test.invalid', 'record', false],
		['https://tindrel-test.invalid/login', 'refuse', false]
	] as const)('opens %s with openUrl %s: allowed %s', async (url, mode, allowed) => {
		const knobs = installStandIn({ openUrl: mode });
		const outcome = openUrl(url);
		if (allowed) await expect(outcome).resolves.toBeUndefined();
		else await expect(rejection(outcome)).resolves.toBe(`Not allowed to open url ${url}`);
		expect(knobs.calls).toEqual([{ name: 'plugin:opener|open_url', args: { url }, options: null }]);
	});

	it.each(['engine_connect ', 'Engine_connect', 'plugin:opener|open_path', 'plugin:updater|check'])(
		'refuses the unknown command %j with the not-found text',
		async (name) => {
			installStandIn();
			await expect(rejection(invoke(name))).resolves.toBe(`Command ${name} not found`);
		}
	);

	it('records arguments as the shell would receive them, as JSON', async () => {
		const knobs = installStandIn();
		await rejection(invoke('unknown', { when: new Date(0), skip: undefined, fn: () => 1 }));
		expect(knobs.calls[0]?.args).toEqual({ when: '1970-01-01T00:00:00.000Z' });
	});
});
