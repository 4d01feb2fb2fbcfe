import { afterEach, describe, expect, it, vi } from 'vitest';
import { forgetEngineClient, getEngineClient } from '$engine/connection';
import type { EngineSettings, SetupStatus } from '$engine/records';
import { engineWorld, failures, leaveEngineWorld } from '../../tests/units/engine-gone';
import { held, manualClock, settle } from '../../tests/units/manual-clock';
import { productionSettings } from '../../tests/setup/sample-records';
import { copiedForMs, loginCommand, refreshPeriodMs, SetupScreenState } from './setup-screen.svelte';

const signedOut: SetupStatus = { phase: 'signed-out', account: null, pendingActions: [] };
const action = (n: number) => ({
	id: `0b1c2d3e-4f50-4a6b-8c7d-8e9f0a1b2c3${n}`,
	type: 'authentication' as const,
	status: 'pending' as const,
	explanation: 'Approve it.',
	url: `https://sign-in.example/action-${n}`,
	expiresAt: '2030-01-01T10:00:00.000Z'
});
const awaiting: SetupStatus = { phase: 'awaiting-browser', account: null, pendingActions: [action(1), action(2)] };

function world() {
	const time = manualClock();
	const engine = {
		setupStatus: vi.fn(async () => signedOut),
		settings: vi.fn(async () => ({ ...productionSettings, environment: 'qa' }) as EngineSettings),
		startAuthentication: vi.fn(async () => awaiting)
	};
	const steps = {
		clock: time.clock,
		client: vi.fn(async () => engine),
		openUrl: vi.fn(async () => {}),
		writeClipboard: vi.fn(async () => {}),
		setTitle: vi.fn(),
		forgetClient: vi.fn()
	};
	return { time, engine, steps, screen: new SetupScreenState(steps) };
}

describe('refresh', () => {
	it('runs at once and every period until the screen is left', async () => {
		const { screen, steps, time } = world();
		const leave = screen.show();
		await settle();
		expect(steps.client).toHaveBeenCalledTimes(1);
		expect(screen.environmentLabel).toBe('QA');
		expect(steps.setTitle).toHaveBeenCalledWith('Tindrel Test');
		time.advance(refreshPeriodMs - 1);
		expect(steps.client).toHaveBeenCalledTimes(1);
		time.advance(1);
		time.advance(refreshPeriodMs);
		expect(steps.client).toHaveBeenCalledTimes(3);
		leave();
		expect(time.pending).toBe(0);
	});

	it.each([
		{ failure: 'Tindrel Engine did not start within 5 seconds.', shown: 'Tindrel setup failed.' },
		{ failure: new Error('Tindrel Engine request failed.'), shown: 'Tindrel Engine request failed.' }
	])('a failed connect shows $shown; the next success clears it', async ({ failure, shown }) => {
		const { screen, steps } = world();
		steps.client.mockRejectedValueOnce(failure);
		await screen.refresh();
		expect(screen.error).toBe(shown);
		await screen.refresh();
		expect(screen.error).toBeUndefined();
	});

	it('keeps a status read before settings.read failed, with the error, and leaves the title', async () => {
		const { screen, engine, steps } = world();
		engine.setupStatus.mockResolvedValueOnce(awaiting);
		engine.settings.mockRejectedValueOnce(new Error('Settings are not readable.'));
		await screen.refresh();
		expect(screen).toMatchObject({ phase: 'awaiting-browser', error: 'Settings are not readable.' });
		expect(steps.setTitle).not.toHaveBeenCalled();
	});

	it('that ends after the screen was left changes nothing there', async () => {
		const { screen, engine, steps } = world();
		const answer = held<SetupStatus>();
		engine.setupStatus.mockReturnValueOnce(answer.promise);
		screen.show()();
		answer.resolve(awaiting);
		await settle();
		expect(screen.status).toBeUndefined();
		expect(steps.setTitle).not.toHaveBeenCalled();
	});
});

describe('sign-in', () => {
	it('is busy until the first action has been opened, and opens only the first', async () => {
		const { screen, steps } = world();
		const opened = held<void>();
		steps.openUrl.mockReturnValueOnce(opened.promise);
		const signingIn = screen.signIn();
		expect(screen.busy).toBe(true);
		await settle();
		expect(steps.openUrl).toHaveBeenCalledWith(action(1).url);
		expect(screen.busy).toBe(true);
		opened.resolve();
		await signingIn;
		expect(screen).toMatchObject({ busy: false, phase: 'awaiting-browser', error: undefined });
		screen.returnToSignIn();
		expect(steps.openUrl).toHaveBeenLastCalledWith(action(1).url);
	});

	it('a refused opener shows "Tindrel setup failed." and keeps the started status', async () => {
		const { screen, steps } = world();
		steps.openUrl.mockRejectedValueOnce('Not allowed to open url https://sign-in.example/action-1');
		await screen.signIn();
		expect(screen).toMatchObject({ busy: false, phase: 'awaiting-browser', error: 'Tindrel setup failed.' });
	});

	it('"Return to sign in" shows nothing when the opener refuses, and opens nothing without an action', async () => {
		const { screen, steps } = world();
		screen.returnToSignIn();
		expect(steps.openUrl).not.toHaveBeenCalled();
		screen.status = awaiting;
		steps.openUrl.mockRejectedValueOnce('refused');
		screen.returnToSignIn();
		await settle();
		expect(screen.error).toBeUndefined();
	});
});

describe('copy', () => {
	it('writes the login command and says "Copied" until 1500 ms after the first of two copies', async () => {
		const { screen, steps, time } = world();
		await screen.copyCommand();
		expect(steps.writeClipboard).toHaveBeenCalledWith('tindrel login --output json');
		expect(loginCommand).toBe('tindrel login --output json');
		time.advance(1000);
		await screen.copyCommand();
		time.advance(copiedForMs - 1000 - 1);
		expect(screen.copied).toBe(true);
		time.advance(1);
		expect(screen.copied).toBe(false);
	});

	it('a refused clipboard leaves "Copy"', async () => {
		const { screen, steps, time } = world();
		steps.writeClipboard.mockRejectedValueOnce(new DOMException('denied', 'NotAllowedError'));
		await screen.copyCommand();
		expect(screen.copied).toBe(false);
		expect(time.pending).toBe(0);
	});
});

it('announces the waiting, the copy and who is signed in, and nothing while signed out', async () => {
	const { screen, engine, time } = world();
	await screen.refresh();
	expect(screen.announcement).toBe('');
	await screen.signIn();
	expect(screen.announcement).toBe('Waiting for browser sign-in');
	await screen.copyCommand();
	expect(screen.announcement).toBe('Copied');
	time.advance(copiedForMs);
	engine.setupStatus.mockResolvedValueOnce({
		phase: 'signed-in',
		account: { id: action(1).id, name: 'Ada Lovelace', email: 'ada@example.com' },
		pendingActions: []
	} as SetupStatus);
	await screen.refresh();
	expect(screen.announcement).toBe('Signed in as Ada Lovelace, ada@example.com');
});

describe('an engine that has gone', () => {
	afterEach(leaveEngineWorld);

	it.each(failures)('after $failure, connects anew only when that says so ($gone)', async ({ reply, gone }) => {
		const engine = engineWorld({ 'setup.status': signedOut, 'settings.read': productionSettings });
		const { steps } = world();
		const screen = new SetupScreenState({ ...steps, client: getEngineClient, forgetClient: forgetEngineClient });
		await screen.refresh();
		engine.failWith = reply;
		await screen.refresh();
		expect(screen.error).toBeDefined();
		engine.failWith = undefined;
		await screen.refresh();
		expect(screen.error).toBeUndefined();
		expect(engine.connects).toBe(gone ? 2 : 1);
	});

	it('after a failed sign-in', async () => {
		const engine = engineWorld({ 'setup.status': signedOut, 'settings.read': productionSettings });
		const { steps } = world();
		const screen = new SetupScreenState({ ...steps, client: getEngineClient, forgetClient: forgetEngineClient });
		engine.failWith = failures[0]?.reply;
		await screen.signIn();
		engine.failWith = undefined;
		await screen.refresh();
		expect(engine.connects).toBe(2);
	});
});
