import { box, colour, holdRoute, style } from '../pages/fixtures';
import {
	alertText,
	applyButton,
	badge,
	bridgeCalls,
	choose,
	dialog,
	expect,
	headerLabel,
	openScreen,
	rows,
	screenshotPath,
	selector,
	test
} from './screen';

const environments = ['Production', 'QA', 'Preview', 'Localhost'];

test('loads the active environment: the header label, the badge, every section and apply disabled', async ({
	page,
	developmentEngine: engine
}) => {
	const release = await holdRoute(page, '**/v1/operations/settings.read');
	await openScreen(page, engine.connection);
	await expect(page).toHaveTitle('Development settings');
	const placeholder = page.getByRole('status', { name: 'Loading settings' });
	await expect(placeholder).toBeVisible();
	await expect(placeholder.locator(':scope > div')).toHaveCount(3);
	await expect(headerLabel(page)).toHaveText('');
	release();

	await expect(placeholder).toHaveCount(0);
	await expect(headerLabel(page)).toHaveText('Production');
	await expect(selector(page)).toHaveText('Production');
	await expect(badge(page)).toHaveText('Production');
	await expect(applyButton(page)).toBeDisabled();
	// No way here from the header of this screen itself.
	await expect(page.getByRole('link', { name: 'Development settings' })).toHaveCount(0);
	expect(await rows(page, 'Tindrel environment')).toEqual([
		['Environment', 'The Engine owns this selection and shares the active environment with Desktop and CLI.'],
		['Active environment', 'The environment Tindrel Engine is using now.']
	]);
	const engineRows = await rows(page, 'Engine settings');
	expect(engineRows.map(([label]) => label)).toEqual([
		'WEBSITE_URL',
		'AGENT_API_URL',
		'AGENT_RELEASE_URL',
		'AGENT_RELEASE_PUBLIC_KEY'
	]);
	expect(engineRows[0]?.[1]).toMatch(/^https:\/\//);
	expect(await rows(page, 'Desktop settings')).toEqual([
		['ACCOUNT_API_URL', expect.stringMatching(/^https:\/\/.+\/api\/account$/)],
		['Env', 'production']
	]);
	await expect(page.getByRole('alert').locator('[data-slot^=alert-]')).toHaveText([
		'Changing environments restarts Tindrel Engine',
		'A different environment can also require you to sign in with a different account.'
	]);
	await page.screenshot({ path: screenshotPath('production-active'), fullPage: true });
});

test('choosing previews the environment; the dialog names it; "Cancel" changes nothing', async ({
	page,
	developmentEngine: engine
}) => {
	await openScreen(page, engine.connection);
	await selector(page).click();
	const options = page.getByRole('option');
	await expect(options).toHaveText(environments);
	await expect(page.getByRole('option', { name: 'Production' })).toHaveAttribute('aria-selected', 'true');
	await expect(page.getByRole('option', { name: 'Production' }).locator('svg')).toHaveCount(1);
	await expect(page.getByRole('option', { name: 'QA' }).locator('svg')).toHaveCount(0);
	await page.screenshot({ path: screenshotPath('list-open') });
	await page.getByRole('option', { name: 'QA' }).click();

	await expect(selector(page)).toHaveText('QA');
	await expect.poll(async () => (await rows(page, 'Desktop settings'))[1]).toEqual(['Env', 'qa']);
	await expect.poll(async () => (await rows(page, 'Engine settings'))[0]?.[1]).toMatch(/^https:\/\/qa\./);
	await expect(badge(page)).toHaveText('Production');

	for (const [label, title] of [
		['QA', 'Apply QA?'],
		['Localhost', 'Apply Localhost?']
	]) {
		await choose(page, label!);
		await applyButton(page).click();
		await expect(dialog(page).getByRole('heading')).toHaveText(title!);
		await expect(dialog(page)).toContainText(
			'Tindrel Engine will restart and every Tindrel app on this machine will use the selected environment.'
		);
		await expect(dialog(page).getByRole('button')).toHaveText(['Cancel', 'Apply and restart']);
		await page.screenshot({ path: screenshotPath(`dialog-${label}`) });
		await dialog(page).getByRole('button', { name: 'Cancel' }).click();
		await expect(dialog(page)).toHaveCount(0);
	}
	await expect(selector(page)).toHaveText('Localhost');
	expect(await rows(page, 'Desktop settings')).toEqual([
		['ACCOUNT_API_URL', 'http://127.0.0.1:3000/api/account'],
		['Env', 'localhost']
	]);
	// Choosing the active environment again leaves nothing to apply.
	await choose(page, 'Production');
	await expect(applyButton(page)).toBeDisabled();
	expect(engine.starts).toBe(1);
});

test('apply restarts the engine in the chosen environment and the screen comes back with it, and again back', async ({
	page,
	developmentEngine: engine
}) => {
	await openScreen(page, engine.connection);
	for (const [label, name] of [
		['QA', 'qa'],
		['Production', 'production']
	] as const) {
		const starts = engine.starts;
		// Held until the applying look has been seen.
		const release = await holdRoute(page, '**/v1/operations/settings.apply', { times: 1 });
		await choose(page, label);
		await applyButton(page).click();
		await dialog(page).getByRole('button', { name: 'Apply and restart' }).click();
		await expect(dialog(page)).toHaveCount(0);
		await expect(applyButton(page)).toHaveText('Restarting Engine…');
		await expect(applyButton(page)).toBeDisabled();
		await expect(applyButton(page).locator('svg.animate-spin')).toHaveAttribute('aria-hidden', 'true');
		release();

		await expect(badge(page)).toHaveText(label);
		await expect(headerLabel(page)).toHaveText(label);
		await expect(applyButton(page)).toHaveText('Apply and restart Engine');
		await expect(applyButton(page)).toBeDisabled();
		await expect(page.getByRole('alert')).toHaveCount(1); // the warning only
		expect(engine.starts).toBe(starts + 1);
		expect(engine.savedEnvironment()).toBe(name);
	}
	// One connect at entry and one after each apply, each to a live engine.
	expect(await bridgeCalls(page, 'engine_connect')).toHaveLength(3);
});

test.describe('keyboard', () => {
	test('the selector: opens with Enter, moves with the arrows, chooses with Enter, closes with Escape', async ({
		page,
		developmentEngine: engine
	}) => {
		await openScreen(page, engine.connection);
		await selector(page).focus();
		await page.keyboard.press('Enter');
		const list = page.getByRole('listbox');
		await expect(list).toBeVisible();
		await expect(page.getByRole('option', { name: 'Production' })).toHaveAttribute('data-highlighted', '');
		await page.keyboard.press('ArrowDown');
		await expect(page.getByRole('option', { name: 'QA' })).toHaveAttribute('data-highlighted', '');
		await page.keyboard.press('Enter');
		await expect(list).toHaveCount(0);
		await expect(selector(page)).toHaveText('QA');
		await expect(selector(page)).toBeFocused();

		await page.keyboard.press('ArrowDown');
		await expect(list).toBeVisible();
		await page.keyboard.press('Escape');
		await expect(list).toHaveCount(0);
		await expect(selector(page)).toHaveText('QA');
	});

	test('the dialog: focus stays inside, Escape closes it and focus returns to the apply button', async ({
		page,
		developmentEngine: engine
	}) => {
		await openScreen(page, engine.connection);
		await choose(page, 'Preview');
		await applyButton(page).focus();
		await page.keyboard.press('Enter');
		await expect(dialog(page)).toBeVisible();
		const focusedLabel = () => page.evaluate(() => document.activeElement?.textContent?.trim());
		// The dialog takes the focus a moment after it shows.
		await expect.poll(() => page.evaluate(() => !!document.activeElement?.closest('[role=alertdialog]'))).toBe(true);
		const seen = new Set<string | undefined>();
		for (let i = 0; i < 4; i++) {
			await page.keyboard.press('Tab');
			seen.add(await focusedLabel());
		}
		expect([...seen].sort()).toEqual(['Apply and restart', 'Cancel']);
		await page.keyboard.press('Escape');
		await expect(dialog(page)).toHaveCount(0);
		await expect(applyButton(page)).toBeFocused();
		expect(engine.starts).toBe(1);
	});
});

test.describe('when something fails', () => {
	test('a failed preview keeps the last preview and shows the alert; the next one clears it', async ({
		page,
		developmentEngine: engine
	}) => {
		await openScreen(page, engine.connection);
		await expect(badge(page)).toHaveText('Production');
		await page.route('**/v1/operations/settings.preview', (route) => route.abort(), { times: 1 });
		await choose(page, 'QA');
		const failed = page.getByRole('alert').filter({ hasText: 'Could not load development settings' });
		await expect(failed.locator('[data-slot=alert-title]')).toHaveText('Could not load development settings');
		await expect(failed.locator('[data-slot=alert-description]')).toHaveText('Failed to fetch');
		await expect(selector(page)).toHaveText('QA');
		expect((await rows(page, 'Engine settings'))[0]?.[1]).toMatch(/^https:\/\/[^q]/);
		await page.screenshot({ path: screenshotPath('preview-failed'), fullPage: true });

		await choose(page, 'Preview');
		await expect(failed).toHaveCount(0);
	});

	test('a preview answered after a later choice is dropped', async ({ page, developmentEngine: engine }) => {
		await openScreen(page, engine.connection);
		await expect(badge(page)).toHaveText('Production');
		const release = await holdRoute(page, '**/v1/operations/settings.preview', { times: 1 });
		await choose(page, 'QA');
		await choose(page, 'Localhost');
		await expect.poll(async () => (await rows(page, 'Engine settings'))[0]?.[1]).toBe('http://127.0.0.1:3000');
		const previews = page.waitForResponse('**/v1/operations/settings.preview');
		release();
		await previews;
		await page.evaluate(() => new Promise(requestAnimationFrame));
		expect((await rows(page, 'Engine settings'))[0]?.[1]).toBe('http://127.0.0.1:3000');
		await expect(alertText(page)).toHaveText([
			'A different environment can also require you to sign in with a different account.'
		]);
	});
});

test("the setup screen's header leads here and back, with one refresh timer running after", async ({
	page,
	developmentEngine: engine
}) => {
	await page.clock.install();
	await openScreen(page, engine.connection, '/');
	await expect(headerLabel(page)).toHaveText('Production');
	// The header's further places, in the theme: the environment in small muted text, a ghost link.
	expect(
		await headerLabel(page).evaluate((label) => [getComputedStyle(label).fontSize, getComputedStyle(label).color])
	).toEqual(['10px', await colour(page, 'var(--muted-foreground)')]);
	const link = page.getByRole('link', { name: 'Development settings' });
	expect(
		await link.evaluate((element) => [getComputedStyle(element).height, getComputedStyle(element).backgroundColor])
	).toEqual(['24px', 'rgba(0, 0, 0, 0)']);
	await link.click();
	await expect(page.getByRole('heading', { level: 1 })).toHaveText('Development settings');
	await page.getByRole('link', { name: 'Back to Tindrel' }).click();
	await expect(page.getByRole('heading', { level: 1 })).toHaveText('Connect Tindrel Test');
	expect(new URL(page.url()).pathname).toBe('/');

	const statusReads: number[] = [];
	page.on('request', (request) => {
		if (request.url().endsWith('/setup.status')) statusReads.push(1);
	});
	await page.clock.runFor(2000);
	await expect.poll(() => statusReads.length).toBe(1);
	await page.clock.runFor(2000);
	await expect.poll(() => statusReads.length).toBe(2);
});

test.describe('looks', () => {
	test('sizes, spacing and colours of the page, the sections, the selector and its list', async ({
		page,
		developmentEngine: engine
	}) => {
		await page.setViewportSize({ width: 1200, height: 900 });
		await openScreen(page, engine.connection);
		await expect(badge(page)).toHaveText('Production');
		const token = (expression: string) => colour(page, expression);

		const main = page.getByRole('main');
		expect(await box(main)).toMatchObject({ x: 131, width: 938 });
		expect(await style(main, 'padding-top', 'padding-bottom', 'padding-left')).toEqual(['48px', '64px', '24px']);
		const back = page.getByRole('link', { name: 'Back to Tindrel' });
		expect(await style(back, 'margin-left', 'margin-bottom', 'height')).toEqual(['-8px', '12px', '28px']);
		expect((await box(back)).x).toBe(131 + 24 - 8);
		const heading = page.getByRole('heading', { level: 1 });
		expect(await style(heading, 'font-size', 'font-weight', 'letter-spacing')).toEqual(['24px', '600', '-0.6px']);
		const description = page.getByText('Change which Tindrel environment');
		expect(await style(description, 'font-size', 'max-width', 'color')).toEqual([
			'14px',
			'672px',
			await token('var(--muted-foreground)')
		]);
		expect((await box(description)).top - (await box(heading)).bottom).toBe(8);

		const sections = page.locator('main section');
		await expect(sections).toHaveCount(3);
		expect((await box(sections.nth(0))).top - (await box(description)).bottom).toBe(32);
		expect((await box(sections.nth(1))).top - (await box(sections.nth(0))).bottom).toBe(28);
		const title = sections.nth(0).getByRole('heading', { level: 2 });
		expect(await style(title, 'font-size', 'font-weight')).toEqual(['16px', '600']);
		const rowsBox = sections.nth(0).locator(':scope > div');
		expect(await style(rowsBox, 'border-top-width', 'border-top-left-radius')).toEqual(['1px', '7.2px']);
		const [first, last] = [
			rowsBox.locator('[data-slot=setting-row]').first(),
			rowsBox.locator('[data-slot=setting-row]').last()
		];
		expect((await box(first)).height).toBeGreaterThanOrEqual(64);
		expect(await style(first, 'padding-left', 'padding-top', 'border-bottom-width')).toEqual(['16px', '12px', '1px']);
		expect(await style(last, 'border-bottom-width')).toEqual(['0px']);

		expect(await box(selector(page))).toMatchObject({ width: 176, height: 28 });
		expect(await style(badge(page), 'background-color')).toEqual([await token('var(--secondary)')]);
		const warning = page.getByRole('alert');
		expect(await style(warning, 'background-color', 'color', 'border-top-color')).toEqual([
			await token('var(--warning-soft)'),
			await token('var(--warning-foreground)'),
			await token('var(--warning-border)')
		]);
		expect((await box(applyButton(page))).top - (await box(warning)).bottom).toBe(16);
		expect((await box(applyButton(page))).right).toBe((await box(warning)).right);

		await selector(page).click();
		const list = page.getByRole('listbox');
		await expect(list).toBeVisible();
		// Measured once it has zoomed in.
		await list.evaluate((element) => Promise.all(element.getAnimations().map((animation) => animation.finished)));
		const [face, popup] = [await box(selector(page)), await box(list)];
		// The popup sits on whole pixels, the face need not.
		expect(Math.abs(popup.top - face.bottom - 4)).toBeLessThan(1);
		expect(popup.width).toBeGreaterThanOrEqual(Math.max(128, face.width));
		const [radius, shadow, fill] = await style(list, 'border-top-left-radius', 'box-shadow', 'background-color');
		expect(parseFloat(radius!)).toBeGreaterThan(0);
		expect(shadow).not.toBe('none');
		expect(fill).toBe(await token('var(--popover)'));
	});

	test('a list too long for the window gains scroll buttons', async ({ page, developmentEngine: engine }) => {
		await page.setViewportSize({ width: 800, height: 180 });
		await openScreen(page, engine.connection);
		await expect(badge(page)).toHaveText('Production');
		// Too little room above and below for the four options.
		await selector(page).evaluate((face) => face.scrollIntoView({ block: 'center' }));
		await selector(page).click();
		await expect(page.getByRole('listbox')).toBeVisible();
		await page.screenshot({ path: screenshotPath('list-scrolls') });
		await expect(page.locator('[data-select-scroll-down-button]')).toBeVisible();
	});

	for (const { width, stacked } of [
		{ width: 1024, stacked: false },
		{ width: 360, stacked: true }
	]) {
		test(`the dialog in a window ${width} px wide: ${stacked ? 'stacked' : 'side by side'}`, async ({
			page,
			developmentEngine: engine
		}) => {
			await page.setViewportSize({ width, height: 700 });
			await openScreen(page, engine.connection);
			await choose(page, 'QA');
			await applyButton(page).click();
			const content = dialog(page);
			await expect(content).toBeVisible();
			await expect.poll(() => style(content, 'opacity')).toEqual(['1']);
			const frame = await box(content);
			expect(frame.width).toBe(Math.min(384, width - 32));
			expect(Math.round(frame.x + frame.width / 2)).toBe(width / 2);
			expect(await style(content, 'padding-top', 'row-gap', 'background-color')).toEqual([
				'16px',
				'16px',
				await colour(page, 'var(--popover)')
			]);
			expect(await style(content.getByRole('heading'), 'font-size', 'font-weight')).toEqual(['14px', '500']);
			const description = content.getByText('Tindrel Engine will restart');
			expect(await style(description, 'font-size', 'color')).toEqual([
				'12px',
				await colour(page, 'var(--muted-foreground)')
			]);
			expect((await box(description)).top - (await box(content.getByRole('heading'))).bottom).toBe(16);
			const overlay = page.locator('[data-alert-dialog-overlay]');
			expect(await style(overlay, 'background-color')).toEqual([
				await colour(page, 'color-mix(in oklab, black 80%, transparent)')
			]);
			const [cancel, apply] = [
				await box(content.getByRole('button', { name: 'Cancel' })),
				await box(content.getByRole('button', { name: 'Apply and restart' }))
			];
			if (stacked) {
				expect(apply.bottom + 8).toBe(cancel.top);
				expect(apply.width).toBe(cancel.width);
			} else {
				expect(apply.x - cancel.right).toBe(8);
				expect(apply.right).toBe(frame.right - 16);
			}
			await page.screenshot({ path: screenshotPath(`dialog-${width}`) });
		});
	}
});
