// What the Setup screen shows and when: the periodic refresh, the sign-in and the copy feedback.
import type { EngineClient } from '$engine/client';
import { activeBuildProfile, environmentLabel } from '$engine/profiles';
import type { SetupStatus } from '$engine/records';
import type { Clock } from '../clock';

export const refreshPeriodMs = 2000;
export const copiedForMs = 1500;
export const loginCommand = `${activeBuildProfile.cliName} login --output json`;

export interface SetupScreenSteps {
	clock: Clock;
	client: () => Promise<Pick<EngineClient, 'setupStatus' | 'settings' | 'startAuthentication'>>;
	openUrl: (url: string) => Promise<void>;
	writeClipboard: (text: string) => Promise<void>;
	setTitle: (title: string) => void;
	/** Told of every failed request, to let go of a client whose engine has gone. */
	forgetClient: (client: unknown, failure: unknown) => void;
}

// Bridge commands fail with plain values, which say nothing the user can act on.
function failureText(failure: unknown): string {
	return failure instanceof Error ? failure.message : 'Tindrel setup failed.';
}

export class SetupScreenState {
	status = $state<SetupStatus>();
	error = $state<string>();
	busy = $state(false);
	copied = $state(false);
	// Kept here rather than in the Tabs, which go away while the signed-in card shows.
	selectedTab = $state<'direct' | 'agent'>('direct');
	environmentLabel = $state<string>();
	readonly phase = $derived(this.status?.phase ?? 'signed-out');
	/** What a screen reader hears when it changes: the waiting, the copy, who is signed in. */
	readonly announcement = $derived.by(() => {
		if (this.copied) return 'Copied';
		if (this.phase === 'awaiting-browser') return 'Waiting for browser sign-in';
		const account = this.status?.account;
		if (this.phase === 'signed-in' && account) return `Signed in as ${account.name}, ${account.email}`;
		return '';
	});

	readonly #steps: SetupScreenSteps;
	// Work still running when the screen is left must not touch the screen that follows.
	#shown = true;

	constructor(steps: SetupScreenSteps) {
		this.#steps = steps;
	}

	/** Refreshes at once and then every period until the returned function is called. */
	show(): () => void {
		this.#shown = true;
		void this.refresh();
		const stop = this.#steps.clock.every(refreshPeriodMs, () => void this.refresh());
		return () => {
			this.#shown = false;
			stop();
		};
	}

	// Overlapping runs are fine: they share one connect step, and the last to finish decides.
	async refresh(): Promise<void> {
		let client;
		try {
			client = await this.#steps.client();
			const status = await client.setupStatus();
			if (!this.#shown) return;
			this.status = status;
			const settings = await client.settings();
			if (!this.#shown) return;
			this.environmentLabel = environmentLabel(settings.environment);
			this.#steps.setTitle(activeBuildProfile.productName);
			this.error = undefined;
		} catch (failure) {
			this.#steps.forgetClient(client, failure);
			if (this.#shown) this.error = failureText(failure);
		}
	}

	async signIn(): Promise<void> {
		this.busy = true;
		this.error = undefined;
		let client;
		try {
			client = await this.#steps.client();
			const started = await client.startAuthentication();
			this.status = started;
			const action = started.pendingActions[0];
			if (action) await this.#steps.openUrl(action.url);
		} catch (failure) {
			this.#steps.forgetClient(client, failure);
			this.error = failureText(failure);
		} finally {
			this.busy = false;
		}
	}

	returnToSignIn(): void {
		const action = this.status?.pendingActions[0];
		// The user can simply press again; a refused opener has nothing to tell them.
		if (action) this.#steps.openUrl(action.url).catch(() => {});
	}

	async copyCommand(): Promise<void> {
		try {
			await this.#steps.writeClipboard(loginCommand);
		} catch {
			return;
		}
		this.copied = true;
		// Earlier timers stay: the first one to end clears the feedback.
		this.#steps.clock.after(copiedForMs, () => (this.copied = false));
	}
}
