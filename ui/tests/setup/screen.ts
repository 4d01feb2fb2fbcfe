// Fixtures of the Setup screen's page tests.
import type { Page } from '@playwright/test';
import { test as base, expect, pagesUrl } from '../pages/fixtures';
import { ReferenceEngine, ScriptedEngine, withReferenceEngine, type Connection, type Script } from './engines';

type StandIn = { connection?: Connection; failures?: unknown[]; delayMs?: number; openUrl?: 'record' | 'refuse' };
type Call = { name: string; args: Record<string, unknown>; options: unknown };

export const test = base.extend<{
	engine: ReferenceEngine;
	scripted: (script: Script) => Promise<ScriptedEngine>;
	onlyLoadFailures: void;
}>({
	// Failed engine requests are what several tests are about, and the browser logs each one;
	// anything else in the console (a policy violation, an uncaught error) still fails a test.
	allowConsoleErrors: true,
	onlyLoadFailures: [
		async ({ problems }, use) => {
			await use();
			expect(problems.filter((text) => !text.startsWith('Failed to load resource:'))).toEqual([]);
		},
		{ auto: true }
	],
	// eslint-disable-next-line no-empty-pattern
	engine: async ({}, use) => {
		await withReferenceEngine(undefined, use);
	},
	// eslint-disable-next-line no-empty-pattern
	scripted: async ({}, use) => {
		const started: ScriptedEngine[] = [];
		await use(async (script) => {
			const engine = new ScriptedEngine(script);
			started.push(engine);
			await engine.start();
			return engine;
		});
		for (const engine of started) await engine.dispose();
	}
});

export { expect };

const start = new Date('2030-01-01T09:00:00Z');

/**
 * Opens the screen with the page's clock stopped, so that the refresh timer and the copy timer
 * run only when a test moves the clock on (page.clock.runFor).
 */
export async function openScreen(page: Page, standIn: StandIn): Promise<void> {
	await page.clock.install({ time: start });
	// Later than install, whatever the time taken between the two calls.
	await page.clock.pauseAt(new Date(start.getTime() + 60_000));
	await page.addInitScript((knobs) => {
		Object.assign((window as unknown as { __TINDREL_STAND_IN__: object }).__TINDREL_STAND_IN__, knobs);
	}, standIn);
	await page.goto(pagesUrl('/'));
	await expect(page.getByRole('heading', { level: 1 })).toHaveText('Connect Tindrel Test');
}

/** What the page asked of the stand-in bridge so far. */
export function bridgeCalls(page: Page, name?: string): Promise<Call[]> {
	return page.evaluate((wanted) => {
		const calls = (window as unknown as { __TINDREL_STAND_IN__: { calls: Call[] } }).__TINDREL_STAND_IN__.calls;
		return calls.filter((call) => wanted === undefined || call.name === wanted);
	}, name);
}

/** The URLs the page handed to the system's browser. */
export async function openedUrls(page: Page): Promise<unknown[]> {
	return (await bridgeCalls(page, 'plugin:opener|open_url')).map((call) => call.args.url);
}

export function screenshotPath(name: string): string {
	return new URL(`../../test-results/setup-${name}.png`, import.meta.url).pathname;
}
