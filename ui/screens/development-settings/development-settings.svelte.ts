// What the Development settings screen shows and when: the reload step, the preview of a chosen
// environment and the apply that restarts the engine.
import type { EngineClient } from '$engine/client';
import { desktopSettingsFor, environmentLabel, type Environment } from '$engine/profiles';
import type { EngineSettings } from '$engine/records';
import type { Clock } from '../clock';

/** How long the engine gets to go down after an apply before the screen asks it again. */
export const restartWaitMs = 300;

/** The production build's reload step: a full load of the Setup screen in place of this history entry. */
export function leaveForSetup(location: Pick<Location, 'replace'>): void {
	location.replace('/');
}

export interface DevelopmentSettingsSteps {
	clock: Clock;
	client: () => Promise<Pick<EngineClient, 'settings' | 'previewSettings' | 'applySettings'>>;
	/** Forgets the shared client: the engine restarts after an apply, also one that failed. */
	resetClient: () => void;
	/** Told of every failed request, to let go of a client whose engine has gone. */
	forgetClient: (client: unknown, failure: unknown) => void;
}

function failureText(failure: unknown): string {
	return failure instanceof Error ? failure.message : 'Could not change development settings.';
}

/** `ACCOUNT_API_URL` stays as it is, `env` becomes "Env", `agentApiUrl` "Agent Api Url". */
export function memberLabel(name: string): string {
	const spaced = name.replace(/([a-z])([A-Z])/g, '$1 $2');
	return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export type SettingRow = { label: string; value: string };

export class DevelopmentSettings {
	current = $state<EngineSettings>();
	preview = $state<EngineSettings>();
	selected = $state<Environment>('localhost');
	applying = $state(false);
	confirming = $state(false);
	error = $state<string>();
	/** What a screen reader hears: the engine going down for an apply, and coming back. */
	announcement = $state('');

	readonly view = $derived<'main' | 'none' | 'loading'>(
		this.current && this.preview ? 'main' : this.error !== undefined ? 'none' : 'loading'
	);
	readonly activeLabel = $derived(this.current && environmentLabel(this.current.environment));
	readonly canApply = $derived(
		!this.applying && this.current !== undefined && this.selected !== this.current.environment
	);
	readonly engineRows = $derived<SettingRow[]>(
		Object.entries(this.preview?.shared ?? {}).map(([name, value]) => ({ label: memberLabel(name), value }))
	);
	readonly desktopRows = $derived<SettingRow[]>(
		Object.entries(desktopSettingsFor(this.selected))
			.filter(([, value]) => typeof value !== 'function')
			.map(([name, value]) => ({ label: memberLabel(name), value: String(value) }))
	);

	readonly #steps: DevelopmentSettingsSteps;
	#shown = true;
	// Bumped by every choice and reload: an answer for an older one is dropped when it arrives.
	#choice = 0;

	constructor(steps: DevelopmentSettingsSteps) {
		this.#steps = steps;
	}

	// A failed request may say the engine has gone; the client is let go of before the failure goes on.
	async #asking<T>(client: unknown, request: () => Promise<T>): Promise<T> {
		try {
			return await request();
		} catch (failure) {
			this.#steps.forgetClient(client, failure);
			throw failure;
		}
	}

	/** Nothing that is still running changes the screen once it has been left. */
	leave(): void {
		this.#shown = false;
	}

	/** Loads the active settings and their preview, and selects the active environment. */
	async reload(): Promise<void> {
		const choice = ++this.#choice;
		const client = await this.#steps.client();
		const [current, preview] = await this.#asking(client, async () => {
			const current = await client.settings();
			return [current, await client.previewSettings(current.environment)] as const;
		});
		if (!this.#shown) return;
		this.current = current;
		if (choice !== this.#choice) return;
		this.preview = preview;
		this.selected = current.environment;
	}

	/** The first reload, when the screen is shown. */
	async enter(): Promise<void> {
		try {
			await this.reload();
		} catch (failure) {
			if (this.#shown) this.error = failureText(failure);
		}
	}

	async select(choice: Environment | ''): Promise<void> {
		if (!choice) return;
		this.selected = choice;
		const mine = ++this.#choice;
		try {
			const client = await this.#steps.client();
			const preview = await this.#asking(client, () => client.previewSettings(choice));
			if (!this.#shown || mine !== this.#choice) return;
			this.preview = preview;
			this.error = undefined;
		} catch (failure) {
			if (this.#shown && mine === this.#choice) this.error = failureText(failure);
		}
	}

	/** Opens the confirmation, which only a change of environment needs. */
	confirm(): void {
		if (this.canApply) this.confirming = true;
	}

	async apply(): Promise<void> {
		if (!this.current || this.selected === this.current.environment) return;
		// The environment the dialog named, whatever is chosen while the client is on its way.
		const environment = this.selected;
		this.confirming = false;
		this.applying = true;
		this.announcement = 'Tindrel Engine is restarting';
		try {
			const client = await this.#steps.client();
			await client.applySettings(environment);
			this.#steps.resetClient();
			await new Promise<void>((resolve) => this.#steps.clock.after(restartWaitMs, resolve));
			if (!this.#shown) return;
			await this.reload();
			if (!this.#shown) return;
			this.error = undefined;
			this.announcement = `Tindrel Engine is back, using ${this.activeLabel}`;
		} catch (failure) {
			this.#steps.resetClient();
			if (!this.#shown) return;
			this.error = failureText(failure);
			this.announcement = '';
		} finally {
			if (this.#shown) this.applying = false;
		}
	}
}
