// Keyboard focus on every control of both screens, at 200 % zoom: the indicator (border and ring)
// differs from the unfocused picture by at least 3:1 all around the control, and focus never falls
// to the page when the focused control goes away. Each focused picture is kept as a reference.
import type { Locator, Page } from '@playwright/test';
import { box } from '../pages/fixtures';
import { expect } from '../setup/screen';
import { test } from './both-builds';

// A 1024 px window at 200 %.
test.use({ deviceScaleFactor: 2, viewport: { width: 512, height: 720 } });

const isFocused = (locator: Locator) => locator.evaluate((element) => element === document.activeElement);

/** Presses Tab until `locator` has the focus, as a keyboard user gets there. */
async function tabTo(page: Page, locator: Locator) {
	for (let presses = 0; presses < 12; presses += 1) {
		if (await isFocused(locator)) return;
		await page.keyboard.press('Tab');
	}
	throw new Error(`Tab never reached ${locator}`);
}

/**
 * Compares the focused control with the same control unfocused, pixel by pixel, and returns how
 * much of a 1 px band around it changed by at least 3:1 (1 is the whole band), and the median
 * contrast of the changed pixels.
 */
async function indicator(
	page: Page,
	control: Locator,
	name: string,
	unfocus = () => control.evaluate((element) => (element as HTMLElement).blur())
) {
	await page.mouse.move(0, 0);
	// Transitions (150 ms) ended.
	await page.waitForTimeout(250);
	const rect = await box(control);
	const clip = { x: rect.x - 8, y: rect.y - 8, width: rect.width + 16, height: rect.height + 16 };
	const focused = await page.screenshot({ clip });
	expect(focused).toMatchSnapshot(`${name}.png`);
	await unfocus();
	await page.waitForTimeout(250);
	const plain = await page.screenshot({ clip });
	const scratch = await page.context().newPage();
	try {
		return await scratch.evaluate(
			async ({ images, perimeter }) => {
				const pixels = await Promise.all(
					images.map(async (base64) => {
						const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
						const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
						const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
						const context = canvas.getContext('2d')!;
						context.drawImage(bitmap, 0, 0);
						return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
					})
				);
				const [a, b] = pixels as [Uint8ClampedArray, Uint8ClampedArray];
				const channel = (v: number) => ((v /= 255) <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
				const luminance = (p: Uint8ClampedArray, i: number) =>
					0.2126 * channel(p[i]!) + 0.7152 * channel(p[i + 1]!) + 0.0722 * channel(p[i + 2]!);
				const ratios: number[] = [];
				for (let i = 0; i < a.length; i += 4) {
					const [x, y] = [luminance(a, i), luminance(b, i)];
					if (x !== y) ratios.push((Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05));
				}
				ratios.sort((m, n) => m - n);
				// Device pixels of a band 1 CSS px wide around the control, at a scale of 2.
				const band = perimeter * 2 * 2;
				return {
					coverage: ratios.filter((ratio) => ratio >= 3).length / band,
					median: Number((ratios[Math.floor(ratios.length / 2)] ?? 1).toFixed(2))
				};
			},
			{ images: [focused.toString('base64'), plain.toString('base64')], perimeter: 2 * (rect.width + rect.height) }
		);
	} finally {
		await scratch.close();
	}
}

async function expectVisibleFocus(page: Page, control: Locator, name: string) {
	await tabTo(page, control);
	const seen = await indicator(page, control, name);
	await control.focus();
	expect(seen.coverage, `${name}: the band around it that changed by 3:1 (${JSON.stringify(seen)})`).toBeGreaterThan(
		0.9
	);
	expect(seen.median, name).toBeGreaterThanOrEqual(3);
}

async function standIn(page: Page, knobs: Record<string, unknown>) {
	await page.addInitScript((values) => {
		Object.assign((window as unknown as { __TINDREL_STAND_IN__: object }).__TINDREL_STAND_IN__, values);
	}, knobs);
}

test('the Setup screen: every control shows its focus, and "Sign in" hands it to "Return to sign in"', async ({
	page,
	screenEngine,
	url
}, info) => {
	await standIn(page, { connection: screenEngine.connection });
	await page.goto(url('/'));
	const signIn = page.getByRole('button', { name: 'Sign in', exact: true });
	await expect(signIn).toBeEnabled();
	if (info.project.name === 'development') {
		await expectVisibleFocus(page, page.getByRole('link', { name: 'Development settings' }), 'setup-settings-link');
	}
	const direct = page.getByRole('tab', { name: 'In the app' });
	await expectVisibleFocus(page, direct, 'setup-tab-direct');
	await expectVisibleFocus(page, page.getByRole('tabpanel', { name: 'In the app' }), 'setup-panel-direct');
	await expectVisibleFocus(page, signIn, 'setup-sign-in');

	await page.keyboard.press('Enter');
	const again = page.getByRole('button', { name: 'Return to sign in' });
	await expect(again).toBeFocused();
	await expect(page.getByRole('status')).toHaveText('Waiting for browser sign-in');
	await expectVisibleFocus(page, again, 'setup-return-to-sign-in');

	await direct.focus();
	await page.keyboard.press('ArrowRight');
	const agent = page.getByRole('tab', { name: 'With the CLI or an agent' });
	await expect(agent).toBeFocused();
	await expectVisibleFocus(page, agent, 'setup-tab-agent');
	await expectVisibleFocus(page, page.getByRole('button', { name: 'Copy' }), 'setup-copy');
});

test('the Development settings screen: every control shows its focus, and after "Apply and restart" the selector has it', async ({
	page,
	screenEngine,
	url
}, info) => {
	test.skip(info.project.name !== 'development', 'the production build shows no settings');
	await standIn(page, { connection: screenEngine.connection, probe: true });
	await page.goto(url('/settings/development'));
	const selector = page.getByRole('combobox', { name: 'Tindrel environment' });
	await expect(selector).toHaveText('Production');
	await expectVisibleFocus(page, page.getByRole('link', { name: 'Back to Tindrel' }), 'settings-back');
	await expectVisibleFocus(page, selector, 'settings-selector');

	await page.keyboard.press('Enter');
	const qa = page.getByRole('option', { name: 'QA' });
	await page.keyboard.press('ArrowDown');
	await expect(qa).toHaveAttribute('data-highlighted', '');
	// The list keeps the focus; the highlight is what moves.
	const option = await indicator(page, qa, 'settings-option-highlighted', () => page.keyboard.press('ArrowDown'));
	expect(option.coverage, JSON.stringify(option)).toBeGreaterThan(0.9);
	await page.keyboard.press('ArrowUp');
	await expect(qa).toHaveAttribute('data-highlighted', '');
	await page.keyboard.press('Enter');
	await expect(selector).toHaveText('QA');

	const apply = page.getByRole('button', { name: 'Apply and restart Engine' });
	await expectVisibleFocus(page, apply, 'settings-apply');
	await page.keyboard.press('Enter');
	const dialog = page.getByRole('alertdialog');
	const cancel = dialog.getByRole('button', { name: 'Cancel' });
	await expectVisibleFocus(page, cancel, 'settings-dialog-cancel');
	await page.keyboard.press('Enter');
	await expect(apply).toBeFocused();

	await page.keyboard.press('Enter');
	const confirm = dialog.getByRole('button', { name: 'Apply and restart' });
	await expectVisibleFocus(page, confirm, 'settings-dialog-apply');
	await page.keyboard.press('Enter');
	await expect(dialog).toHaveCount(0);
	await expect(selector).toBeFocused();
	await expect(page.getByRole('status').filter({ hasText: /./ })).toHaveText('Tindrel Engine is restarting');
	await expect(page.getByRole('status').filter({ hasText: /./ })).toHaveText('Tindrel Engine is back, using QA', {
		timeout: 10000
	});
	await expect(selector).toBeFocused();
});
