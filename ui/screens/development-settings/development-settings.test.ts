import { afterEach, describe, expect, it, vi } from 'vitest';
import { forgetEngineClient, getEngineClient } from '$engine/connection';
import type { Environment } from '$engine/profiles';
import type { EngineSettings } from '$engine/records';
import { engineWorld, failures, leaveEngineWorld } from '../../tests/units/engine-gone';
import { held, manualClock, settle } from '../../tests/units/manual-clock';
import { DevelopmentSettings, leaveForSetup, memberLabel, restartWaitMs } from './development-settings.svelte';

const all = ['production', 'qa', 'preview', 'localhost'] as const;

function settingsFor(environment: Environment): EngineSettings {
	const site = `https://${environment}.tindrel.example`;
	return {
		buildType: 'production',
		environment,
		availableEnvironments: [...all],
		shared: {
			WEBSITE_URL: site,
			AGENT_API_URL: `${site}/api/agent`,
			AGENT_RELEASE_URL: `${site}/agent/releases`,
			AGENT_RELEASE_PUBLIC_KEY: `key-${environment}`
		}
	};
}

/** An engine whose active environment changes only through apply; any answer may be held back by a test. */
function world(active: Environment = 'production') {
	const time = manualClock();
	const engine = {
		active,
		settings: vi.fn(async () => settingsFor(engine.active)),
		previewSettings: vi.fn(async (environment: Environment) => settingsFor(environment)),
		applySettings: vi.fn(async (environment: Environment) => {
			engine.active = environment;
			return { settings: settingsFor(environment), restartRequired: true as const };
		})
	};
	const resetClient = vi.fn();
	const client = vi.fn(async () => engine);
	const screen = new DevelopmentSettings({ clock: time.clock, client, resetClient, forgetClient: vi.fn() });
	return { time, engine, client, resetClient, screen };
}

async function entered(active: Environment = 'production') {
	const parts = world(active);
	await parts.screen.enter();
	return parts;
}

describe('entering', () => {
	it('loads the active settings and their preview and selects the active environment', async () => {
		const { screen, engine } = world('qa');
		expect(screen.view).toBe('loading');
		expect(screen.selected).toBe('localhost');
		await screen.enter();
		expect(engine.previewSettings).toHaveBeenCalledWith('qa');
		expect(screen).toMatchObject({ view: 'main', selected: 'qa', activeLabel: 'QA', canApply: false });
		expect(screen.engineRows.map((row) => row.label)).toEqual([
			'WEBSITE_URL',
			'AGENT_API_URL',
			'AGENT_RELEASE_URL',
			'AGENT_RELEASE_PUBLIC_KEY'
		]);
		expect(screen.desktopRows).toEqual([
			{ label: 'ACCOUNT_API_URL', value: expect.stringMatching(/^https:\/\/.+\/api\/account$/) },
			{ label: 'Env', value: 'qa' }
		]);
	});

	it.each([
		{ failure: new Error('Tindrel Engine request failed.'), shown: 'Tindrel Engine request failed.' },
		{ failure: 'Tindrel Engine did not start within 5 seconds.', shown: 'Could not change development settings.' }
	])('a failed load shows no view but the error $shown', async ({ failure, shown }) => {
		const { screen, engine } = world();
		engine.settings.mockRejectedValueOnce(failure);
		await screen.enter();
		expect(screen).toMatchObject({ view: 'none', error: shown });
	});
});

describe('choosing an environment', () => {
	it('selects at once, then shows its preview; the desktop rows follow the selection', async () => {
		const { screen, engine } = await entered();
		const answer = held<EngineSettings>();
		engine.previewSettings.mockReturnValueOnce(answer.promise);
		const choosing = screen.select('localhost');
		expect(screen.selected).toBe('localhost');
		expect(screen.desktopRows).toEqual([
			{ label: 'ACCOUNT_API_URL', value: 'http://127.0.0.1:3000/api/account' },
			{ label: 'Env', value: 'localhost' }
		]);
		expect(screen.preview?.environment).toBe('production');
		expect(screen.canApply).toBe(true);
		answer.resolve(settingsFor('localhost'));
		await choosing;
		expect(screen.preview?.environment).toBe('localhost');
	});

	it('an empty choice changes nothing', async () => {
		const { screen, engine } = await entered();
		await screen.select('');
		expect(screen.selected).toBe('production');
		expect(engine.previewSettings).toHaveBeenCalledTimes(1);
	});

	it('drops a preview or a failure that arrives after a later choice', async () => {
		const { screen, engine } = await entered();
		const [qa, preview, localhost] = [held<EngineSettings>(), held<EngineSettings>(), held<EngineSettings>()];
		engine.previewSettings
			.mockReturnValueOnce(qa.promise)
			.mockReturnValueOnce(preview.promise)
			.mockReturnValueOnce(localhost.promise);
		const choices = [screen.select('qa'), screen.select('preview'), screen.select('localhost')];
		localhost.resolve(settingsFor('localhost'));
		await settle();
		qa.resolve(settingsFor('qa'));
		preview.reject(new Error('Preview is down.'));
		await Promise.all(choices);
		expect(screen.selected).toBe('localhost');
		expect(screen.preview?.environment).toBe('localhost');
		expect(screen.error).toBeUndefined();
	});

	it('a failed preview keeps the old preview with the error; a later one clears it', async () => {
		const { screen, engine } = await entered();
		engine.previewSettings.mockRejectedValueOnce(new Error('Tindrel Engine has no environment "qa".'));
		await screen.select('qa');
		expect(screen).toMatchObject({ selected: 'qa', view: 'main', error: 'Tindrel Engine has no environment "qa".' });
		expect(screen.preview?.environment).toBe('production');
		await screen.select('preview');
		expect(screen.error).toBeUndefined();
		expect(screen.preview?.environment).toBe('preview');
	});
});

describe('applying', () => {
	it('asks for confirmation only for another environment', async () => {
		const { screen, engine } = await entered();
		screen.confirm();
		expect(screen.confirming).toBe(false);
		await screen.apply();
		expect(engine.applySettings).not.toHaveBeenCalled();
		await screen.select('qa');
		screen.confirm();
		expect(screen.confirming).toBe(true);
	});

	it('applies, forgets the client, waits 300 ms, reloads, selects what is now active and clears the error', async () => {
		const { screen, engine, resetClient, time } = await entered();
		await screen.select('qa');
		// A successful apply clears an earlier error.
		engine.previewSettings.mockRejectedValueOnce(new Error('Preview is down.'));
		await screen.select('qa');
		expect(screen.error).toBe('Preview is down.');
		screen.confirm();
		const applying = screen.apply();
		expect(screen).toMatchObject({ confirming: false, applying: true, canApply: false });
		expect(screen.announcement).toBe('Tindrel Engine is restarting');
		await settle();
		expect(engine.applySettings).toHaveBeenCalledWith('qa');
		expect(resetClient).toHaveBeenCalledTimes(1);
		time.advance(restartWaitMs - 1);
		await settle();
		expect(engine.settings).toHaveBeenCalledTimes(1);
		time.advance(1);
		await applying;
		expect(engine.settings).toHaveBeenCalledTimes(2);
		expect(screen).toMatchObject({ applying: false, selected: 'qa', activeLabel: 'QA', error: undefined });
		expect(screen.announcement).toBe('Tindrel Engine is back, using QA');
		expect(screen.preview?.environment).toBe('qa');
	});

	it('applies the environment the dialog named, not one chosen while the client is on its way', async () => {
		const { screen, engine, client, time } = await entered();
		await screen.select('qa');
		screen.confirm();
		const connecting = held<typeof engine>();
		client.mockReturnValueOnce(connecting.promise);
		const applying = screen.apply();
		await screen.select('preview');
		connecting.resolve(engine);
		await settle();
		time.advance(restartWaitMs);
		await applying;
		expect(engine.applySettings).toHaveBeenCalledWith('qa');
		expect(engine.applySettings).toHaveBeenCalledTimes(1);
	});

	it.each([
		{ step: 'the apply', fail: (engine: ReturnType<typeof world>['engine']) => engine.applySettings },
		{ step: 'the reload after it', fail: (engine: ReturnType<typeof world>['engine']) => engine.settings }
	])('a failure of $step forgets the client all the same and shows the error', async ({ fail }) => {
		const { screen, engine, resetClient, time } = await entered();
		await screen.select('qa');
		fail(engine).mockRejectedValueOnce(new Error('Tindrel Engine is restarting.'));
		const applying = screen.apply();
		await settle();
		time.advance(restartWaitMs);
		await applying;
		expect(resetClient).toHaveBeenCalled();
		expect(screen).toMatchObject({ applying: false, error: 'Tindrel Engine is restarting.', announcement: '' });
	});
});

describe('an engine that has gone', () => {
	afterEach(leaveEngineWorld);

	it.each(failures)('after $failure, connects anew only when that says so ($gone)', async ({ reply, gone }) => {
		const engine = engineWorld({ 'settings.read': settingsFor('qa'), 'settings.preview': settingsFor('qa') });
		const screen = new DevelopmentSettings({
			clock: manualClock().clock,
			client: getEngineClient,
			resetClient: vi.fn(),
			forgetClient: forgetEngineClient
		});
		engine.failWith = reply;
		await screen.enter();
		expect(screen.error).toBeDefined();
		engine.failWith = undefined;
		await screen.select('qa');
		// The answer after a failed preview.
		engine.failWith = reply;
		await screen.select('qa');
		engine.failWith = undefined;
		await screen.select('qa');
		expect(screen.error).toBeUndefined();
		expect(engine.connects).toBe(gone ? 3 : 1);
	});
});

describe('a screen that has been left', () => {
	it('takes no preview, and after an apply neither waits for the engine nor reloads', async () => {
		const { screen, engine, resetClient, time } = await entered();
		const answer = held<EngineSettings>();
		engine.previewSettings.mockReturnValueOnce(answer.promise);
		const choosing = screen.select('qa');
		screen.leave();
		answer.resolve(settingsFor('qa'));
		await choosing;
		expect(screen.preview?.environment).toBe('production');

		const applying = screen.apply();
		await settle();
		time.advance(restartWaitMs);
		await applying;
		// The engine restarts whatever the screen does, so the client is forgotten all the same.
		expect(resetClient).toHaveBeenCalledTimes(1);
		expect(engine.settings).toHaveBeenCalledTimes(1);
		expect(screen.applying).toBe(true);
	});

	it('ignores a first load that ends after it', async () => {
		const { screen, engine } = world();
		const answer = held<EngineSettings>();
		engine.settings.mockReturnValueOnce(answer.promise);
		const entering = screen.enter();
		screen.leave();
		answer.reject(new Error('gone'));
		await entering;
		expect(screen).toMatchObject({ view: 'loading', error: undefined });
	});
});

it.each([
	['env', 'Env'],
	['ACCOUNT_API_URL', 'ACCOUNT_API_URL'],
	['agentReleaseUrl', 'Agent Release Url'],
	['', '']
])('the member name %j is labelled %j', (name, label) => {
	expect(memberLabel(name)).toBe(label);
});

it('a production build leaves for "/" in place of its own history entry', () => {
	const location = { replace: vi.fn() };
	leaveForSetup(location);
	expect(location.replace).toHaveBeenCalledWith('/');
});
