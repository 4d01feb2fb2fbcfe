// Every state of both screens, in the build of this project, at a narrow and a wide window: axe-core
// finds nothing at any impact.
import type { Page } from '@playwright/test';
import { expect } from '../setup/screen';
import { test } from './both-builds';
import { axeViolations } from './axe';

const widths = [360, 1024];
const account = { name: 'Ada Lovelace', email: 'ada@example.com' };

/** Checks the page as it is now at each width; transitions are let end first. */
async function expectNoViolations(page: Page, state: string) {
	for (const width of widths) {
		await page.setViewportSize({ width, height: 800 });
		await page.waitForTimeout(200);
		// Soft: one run lists every state that fails.
		expect.soft(await axeViolations(page), `${state} at ${width}px`).toEqual([]);
		// Reflow: nothing needs scrolling sideways, also at 400 % of a 1440 px window.
		const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
		expect.soft(overflow, `${state} at ${width}px: wider than the window by`).toBeLessThanOrEqual(0);
	}
}

async function standIn(page: Page, knobs: Record<string, unknown>) {
	await page.addInitScript((values) => {
		Object.assign((window as unknown as { __TINDREL_STAND_IN__: object }).__TINDREL_STAND_IN__, values);
	}, knobs);
}

function holdRoute(page: Page, pattern: string) {
	let release = () => {};
	const held = new Promise<void>((resolve) => (release = resolve));
	void page.route(pattern, async (route) => {
		await held;
		await route.continue().catch(() => {});
	});
	return () => release();
}

test.describe('the Setup screen', () => {
	test.use({ permissions: ['clipboard-read', 'clipboard-write'] });

	test('signed out, both tabs, copied, opening the browser, waiting for it, signed in', async ({
		page,
		screenEngine,
		url
	}) => {
		await standIn(page, { connection: screenEngine.connection });
		await page.goto(url('/'));
		const signIn = page.getByRole('button', { name: 'Sign in', exact: true });
		await expect(signIn).toBeEnabled();
		await expect(page.locator('header[data-slot=app-header]')).toBeVisible();
		await expectNoViolations(page, 'signed out');
		await signIn.hover();
		await expectNoViolations(page, 'signed out, Sign in under the pointer');

		await page.getByRole('tab', { name: 'With the CLI or an agent' }).click();
		await expectNoViolations(page, 'the CLI tab');
		await page.getByRole('button', { name: 'Copy' }).click();
		await expect(page.getByRole('button', { name: 'Copied' })).toBeVisible();
		await expectNoViolations(page, 'copied');
		await page.getByRole('tab', { name: 'In the app' }).click();

		const release = holdRoute(page, '**/v1/operations/auth.start');
		await signIn.click();
		await expect(page.getByRole('button', { name: 'Opening browser…' })).toBeDisabled();
		await expectNoViolations(page, 'opening the browser');
		release();
		await expect(page.getByRole('button', { name: 'Return to sign in' })).toBeVisible();
		await expectNoViolations(page, 'waiting for the browser');
		await page.getByRole('tab', { name: 'With the CLI or an agent' }).click();
		await expect(page.getByText('Tindrel Engine is waiting for browser sign-in.')).toBeVisible();
		await expectNoViolations(page, 'waiting for the browser, the CLI tab');

		await screenEngine.signInDirectly(account);
		await expect(page.getByText('Tindrel is ready on this machine.')).toBeVisible({ timeout: 5000 });
		await expectNoViolations(page, 'signed in');
	});

	test('the engine unreachable, and an engine that answers with an error', async ({ page, screenEngine, url }) => {
		await standIn(page, {});
		await page.goto(url('/'));
		await expect(page.getByRole('alert')).toContainText('Tindrel setup failed.');
		await expectNoViolations(page, 'no engine');

		await page.route('**/v1/operations/setup.status', (route) =>
			route.fulfill({
				status: 500,
				headers: { 'access-control-allow-origin': '*' },
				json: { error: 'Tindrel Engine could not read its state.' }
			})
		);
		await page.evaluate((connection) => {
			Object.assign((window as unknown as { __TINDREL_STAND_IN__: object }).__TINDREL_STAND_IN__, { connection });
		}, screenEngine.connection);
		await expect(page.getByRole('alert')).toContainText('Tindrel Engine could not read its state.', { timeout: 5000 });
		await expectNoViolations(page, 'an Error reply');
	});
});

test.describe('the Development settings screen', () => {
	test('loading, the main view, the list, the dialog, applying and a failed preview', async ({
		page,
		screenEngine,
		url
	}, info) => {
		await standIn(page, { connection: screenEngine.connection, probe: true });
		if (info.project.name !== 'development') {
			// This build leaves at once: what it shows is checked with the way to "/" refused.
			await page.route(url('/'), (route) => route.abort('aborted'));
			await page.goto(url('/settings/development'), { waitUntil: 'commit' });
			await expect(page.getByRole('status', { name: 'Loading settings' })).toBeVisible();
			await expectNoViolations(page, 'on its way to "/"');
			return;
		}
		const loaded = holdRoute(page, '**/v1/operations/settings.read');
		await page.goto(url('/settings/development'));
		await expect(page.getByRole('status', { name: 'Loading settings' })).toBeVisible();
		await expectNoViolations(page, 'loading');
		loaded();
		const selector = page.getByRole('combobox', { name: 'Tindrel environment' });
		await expect(selector).toHaveText('Production');
		await expectNoViolations(page, 'the main view');

		await selector.click();
		await expect(page.getByRole('option')).toHaveCount(4);
		await expectNoViolations(page, 'the list open');
		await page.getByRole('option', { name: 'QA' }).click();
		await expect(selector).toHaveText('QA');
		await expectNoViolations(page, 'another environment chosen');

		await page.getByRole('button', { name: 'Apply and restart Engine' }).click();
		await expect(page.getByRole('alertdialog')).toBeVisible();
		await expectNoViolations(page, 'the dialog');
		const applied = holdRoute(page, '**/v1/operations/settings.apply');
		await page.getByRole('alertdialog').getByRole('button', { name: 'Apply and restart' }).click();
		await expect(page.getByRole('button', { name: 'Restarting Engine…' })).toBeDisabled();
		await expectNoViolations(page, 'applying');
		applied();
		await expect(page.getByRole('button', { name: 'Apply and restart Engine' })).toBeVisible({ timeout: 10000 });

		await page.route('**/v1/operations/settings.preview', (route) =>
			route.fulfill({
				status: 500,
				headers: { 'access-control-allow-origin': '*' },
				json: { error: 'Tindrel Engine has no environment "preview".' }
			})
		);
		await selector.click();
		await page.getByRole('option', { name: 'Preview' }).click();
		await expect(page.getByRole('alert').filter({ hasText: 'Could not load development settings' })).toBeVisible();
		await expectNoViolations(page, 'a failed preview');
	});

	test('no engine: the error alone', async ({ page, url }, info) => {
		test.skip(info.project.name !== 'development', 'the production build shows no settings');
		await standIn(page, {});
		await page.goto(url('/settings/development'));
		await expect(page.getByRole('alert')).toContainText('Could not change development settings.');
		await expectNoViolations(page, 'no engine');
	});
});
