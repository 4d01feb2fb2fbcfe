// Fixtures of the Development settings screen's page tests.
import type { Page } from '@playwright/test';
import { developmentPagesUrl, expect } from '../pages/fixtures';
import { ReferenceEngine, withReferenceEngine, type Connection } from '../setup/engines';
import { bridgeCalls, test as setupTest } from '../setup/screen';

export const test = setupTest.extend<{ developmentEngine: ReferenceEngine }>({
	// The reference engine, admitting the development build's server.
	// eslint-disable-next-line no-empty-pattern
	developmentEngine: async ({}, use) => {
		await withReferenceEngine(new URL(developmentPagesUrl('/')).origin, use);
	}
});

export { bridgeCalls, expect };

export const selector = (page: Page) => page.getByRole('combobox', { name: 'Tindrel environment' });
export const applyButton = (page: Page) =>
	page.getByRole('button', { name: /^(Apply and restart Engine|Restarting Engine…)$/ });
export const dialog = (page: Page) => page.getByRole('alertdialog');
export const alertText = (page: Page) => page.getByRole('alert').locator('[data-slot=alert-description]');
export const badge = (page: Page) => page.locator('[data-slot=badge]');
export const headerLabel = (page: Page) => page.locator('header[data-slot=app-header] > div > span').nth(1);

/** The rows of the section titled `title`, as label and description. */
export async function rows(page: Page, title: string): Promise<string[][]> {
	const section = page.locator('section', { has: page.getByRole('heading', { level: 2, name: title }) });
	await expect(section).toBeVisible();
	return section
		.locator('[data-slot=setting-row]')
		.evaluateAll((found) =>
			found.map((row) => [...row.querySelectorAll(':scope > div > div')].map((part) => part.textContent?.trim() ?? ''))
		);
}

/**
 * Opens the screen of the development build; the stand-in bridge probes the engine before it
 * answers, as the shell does, so a reconnect waits for a restarting engine.
 */
export async function openScreen(page: Page, connection: Connection, path = '/settings/development'): Promise<void> {
	await page.addInitScript(
		(knobs) => {
			Object.assign((window as unknown as { __TINDREL_STAND_IN__: object }).__TINDREL_STAND_IN__, knobs);
		},
		{ connection, probe: true }
	);
	await page.goto(developmentPagesUrl(path));
}

/** Chooses an environment with the mouse. */
export async function choose(page: Page, label: string): Promise<void> {
	await selector(page).click();
	await page.getByRole('option', { name: label }).click();
	await expect(selector(page)).toHaveText(label);
}

export function screenshotPath(name: string): string {
	return new URL(`../../test-results/development-settings-${name}.png`, import.meta.url).pathname;
}
