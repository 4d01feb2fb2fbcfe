// One shared EngineClient per page, connected on first use.
import { invoke } from './bridge';
import { EngineClient, isConnectionGone } from './client';
import { engineConnection } from './records';

let slot: Promise<EngineClient> | undefined;
// The client the slot settled with, so that a failure can be matched with the connection it came from.
let held: EngineClient | undefined;

async function connect(): Promise<EngineClient> {
	const reply = await invoke<unknown>('engine_connect', {});
	const endpoint = engineConnection.parse(reply);
	if (endpoint.buildType !== 'production') {
		throw new Error(`Desktop cannot connect to a ${endpoint.buildType} Engine.`);
	}
	return new EngineClient(endpoint);
}

/**
 * The shared client. Callers that arrive while a connect is pending wait for
 * that one; a failed connect is forgotten and its failure passed on as it came
 * (a text from the shell stays a text).
 */
export function getEngineClient(): Promise<EngineClient> {
	if (slot === undefined) {
		const step = connect();
		slot = step;
		// Registered before any caller's handler, so a caller that retries on
		// failure already finds the slot empty.
		step.then(
			(client) => {
				if (slot === step) held = client;
			},
			() => {
				if (slot === step) slot = undefined;
			}
		);
	}
	return slot;
}

/** Forgets the shared client. A connect already running still answers its own callers. */
export function resetEngineClient(): void {
	slot = undefined;
	held = undefined;
}

/**
 * Forgets `client` when `failure` says its connection is gone, so the next call connects anew.
 * Only while it is still the shared one: a late failure of an older client leaves a newer one be.
 */
export function forgetEngineClient(client: unknown, failure: unknown): void {
	if (client !== undefined && client === held && isConnectionGone(failure)) resetEngineClient();
}
