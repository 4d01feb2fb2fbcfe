import type { Locator, Page } from '@playwright/test';
import { pendingAction, result, type ScriptedEngine, type ScriptedReply } from './engines';
import { box, colour as computedColour, holdRoute, style } from '../pages/fixtures';
import { bridgeCalls, expect, openScreen, openedUrls, screenshotPath, test } from './screen';
import { productionSettings as settings } from './sample-records';

const signIn = (page: Page) => page.getByRole('button', { name: 'Sign in', exact: true });
const returnToSignIn = (page: Page) => page.getByRole('button', { name: 'Return to sign in' });
const alertTitle = (page: Page) => page.getByRole('alert').locator('[data-slot=alert-title]');
const alertText = (page: Page) => page.getByRole('alert').locator('[data-slot=alert-description]');
const directTab = (page: Page) => page.getByRole('tab', { name: 'In the app' });
const agentTab = (page: Page) => page.getByRole('tab', { name: 'With the CLI or an agent' });
// The panel's own text; the status region below says the same for a screen reader.
const waitingText = (page: Page) =>
	page.getByRole('tabpanel').getByText('Waiting for browser sign-in', { exact: true });
const signedInCard = (page: Page) => page.locator('section', { hasText: 'Tindrel is ready on this machine.' });

/** Counts the operations the page sends, by name. */
function countOperations(page: Page): (name: string) => number {
	const sent: string[] = [];
	page.on('request', (request) => {
		const match = /\/v1\/operations\/([a-z.]+)$/.exec(request.url());
		if (request.method() === 'POST' && match?.[1]) sent.push(match[1]);
	});
	return (name) => sent.filter((sentName) => sentName === name).length;
}

async function expectSignedOutLayout(page: Page) {
	await expect(directTab(page)).toHaveAttribute('aria-selected', 'true');
	await expect(page.getByText('This takes less than a minute.')).toBeVisible();
	await expect(signIn(page)).toBeEnabled();
	await expect(returnToSignIn(page)).toHaveCount(0);
	await expect(signedInCard(page)).toHaveCount(0);
}

async function expectCutOnOneLine(text: Locator) {
	const box = await text.evaluate((element) => ({
		scroll: element.scrollWidth,
		client: element.clientWidth,
		height: element.getBoundingClientRect().height,
		lineHeight: parseFloat(getComputedStyle(element).lineHeight),
		overflow: getComputedStyle(element).textOverflow
	}));
	expect(box.overflow).toBe('ellipsis');
	expect(box.scroll).toBeGreaterThan(box.client);
	expect(box.height).toBe(box.lineHeight);
}

const signedOut = { phase: 'signed-out', account: null, pendingActions: [] };
const failing = (message: string) => (): ScriptedReply => ({ status: 500, body: { error: message } });

test.describe('with the reference engine', () => {
	test('signed out, waiting for the browser, signed in, and the chosen tab kept across', async ({ page, engine }) => {
		await openScreen(page, { connection: engine.connection });
		await expectSignedOutLayout(page);
		await page.screenshot({ path: screenshotPath('signed-out') });

		await agentTab(page).click();
		await expect(page.getByRole('tabpanel')).toContainText('tindrel login --output json');
		await expect(page.getByText('Tindrel Engine is waiting for browser sign-in.')).toHaveCount(0);
		await directTab(page).click();

		// Held until the busy look has been seen.
		const release = await holdRoute(page, '**/v1/operations/auth.start');
		await signIn(page).click();
		const busy = page.getByRole('button', { name: 'Opening browser…' });
		await expect(busy).toBeDisabled();
		await expect(busy.locator('svg.animate-spin')).toHaveCount(1);
		await page.screenshot({ path: screenshotPath('opening-browser') });
		release();

		await expect(waitingText(page)).toBeVisible();
		await expect(returnToSignIn(page)).toBeEnabled();
		const opens = await bridgeCalls(page, 'plugin:opener|open_url');
		expect(opens).toHaveLength(1);
		// Only the URL: no program named, so the system's default handler opens it.
		expect(opens[0]?.args).toEqual({ url: expect.stringMatching(`^${engine.connection.address}/sign-in/`) });
		await page.screenshot({ path: screenshotPath('awaiting-browser') });

		await returnToSignIn(page).click();
		await expect.poll(() => openedUrls(page)).toEqual([opens[0]?.args.url, opens[0]?.args.url]);

		await agentTab(page).click();
		await expect(page.getByText('Tindrel Engine is waiting for browser sign-in.')).toBeVisible();
		await page.screenshot({ path: screenshotPath('awaiting-browser-cli') });

		await engine.approveSignIn(String(opens[0]?.args.url), { name: 'Ada Lovelace', email: 'ada@example.com' });
		await page.clock.runFor(2000);
		await expect(signedInCard(page)).toBeVisible();
		await expect(page.getByText('Connected', { exact: true })).toBeVisible();
		await expect(page.getByTestId('account')).toHaveText(/^\s*Ada Lovelace\s*ada@example\.com\s*$/);
		await expect(page.getByRole('tablist')).toHaveCount(0);
		await page.screenshot({ path: screenshotPath('signed-in') });

		await engine.signOut();
		await page.clock.runFor(2000);
		await expect(agentTab(page)).toHaveAttribute('aria-selected', 'true');
		await expect(page.getByText('tindrel login --output json')).toBeVisible();
		await expect(page.getByText('Tindrel Engine is waiting for browser sign-in.')).toHaveCount(0);
		await expect(page.getByRole('alert')).toHaveCount(0);
	});

	test('refreshes at once and every 2000 ms, the overlapping ones waiting for one slow connect', async ({
		page,
		engine
	}) => {
		const sent = countOperations(page);
		await openScreen(page, { connection: engine.connection, delayMs: 3000 });
		await page.clock.runFor(2000);
		expect(sent('setup.status')).toBe(0);
		await page.clock.runFor(1000);
		// Both refreshes went on once the one connect step answered.
		await expect.poll(() => sent('settings.read')).toBe(2);
		await page.clock.runFor(1000);
		await expect.poll(() => sent('setup.status')).toBe(3);
		await page.clock.runFor(1999);
		expect(sent('setup.status')).toBe(3);
		await page.clock.runFor(1);
		await expect.poll(() => sent('setup.status')).toBe(4);
		expect(await bridgeCalls(page, 'engine_connect')).toHaveLength(1);
	});

	test.describe('when something fails', () => {
		test('an engine down at open: signed-out layout, then the alert, then recovery by itself', async ({
			page,
			engine
		}) => {
			await openScreen(page, {
				connection: engine.connection,
				failures: ['Tindrel Engine did not start within 5 seconds.'],
				delayMs: 100
			});
			await expectSignedOutLayout(page);
			await expect(page.getByRole('alert')).toHaveCount(0);

			await page.clock.runFor(100);
			await expect(alertTitle(page)).toHaveText('Could not connect to Tindrel');
			// The shell's own text is a plain value, not an error of the page.
			await expect(alertText(page)).toHaveText('Tindrel setup failed.');
			await expect(page.getByRole('alert').locator('svg')).toHaveAttribute('aria-hidden', 'true');
			await expectSignedOutLayout(page);
			await page.screenshot({ path: screenshotPath('engine-down') });

			await page.clock.runFor(2100);
			await expect(page.getByRole('alert')).toHaveCount(0);
			expect(await bridgeCalls(page, 'engine_connect')).toHaveLength(2);
		});

		test('an engine lost after connecting: the network error under the last status until it answers again', async ({
			page,
			engine
		}) => {
			await engine.signInDirectly({ name: 'Ada Lovelace', email: 'ada@example.com' });
			await openScreen(page, { connection: engine.connection });
			await expect(signedInCard(page)).toBeVisible();

			await engine.stop();
			const networkError = await page.evaluate(
				(address) =>
					fetch(address, { method: 'POST' }).then(
						() => 'answered',
						(error: Error) => error.message
					),
				`${engine.connection.address}/v1/operations/setup.status`
			);
			await page.clock.runFor(2000);
			await expect(alertText(page)).toHaveText(networkError);
			await expect(signedInCard(page)).toBeVisible();
			await page.screenshot({ path: screenshotPath('engine-lost') });
			await page.clock.runFor(2000);
			await expect(alertText(page)).toHaveText(networkError);

			await engine.start();
			await page.clock.runFor(2000);
			await expect(page.getByRole('alert')).toHaveCount(0);
			await expect(page.getByTestId('account')).toContainText('Ada Lovelace');
			// Each network failure let go of the client: the two refreshes after the first failure asked anew.
			expect(await bridgeCalls(page, 'engine_connect')).toHaveLength(3);
		});

		test('a sign-in page the opener refuses: "Tindrel setup failed." and the waiting layout to try again', async ({
			page,
			engine
		}) => {
			await openScreen(page, { connection: engine.connection, openUrl: 'refuse' });
			await signIn(page).click();
			await expect(alertText(page)).toHaveText('Tindrel setup failed.');
			await expect(returnToSignIn(page)).toBeEnabled();
			await expect(waitingText(page)).toBeVisible();
		});
	});

	test('a refused "Return to sign in" shows nothing', async ({ page, engine }) => {
		await openScreen(page, { connection: engine.connection });
		await signIn(page).click();
		await expect(returnToSignIn(page)).toBeVisible();
		await page.evaluate(() => {
			Object.assign((window as unknown as { __TINDREL_STAND_IN__: object }).__TINDREL_STAND_IN__, {
				openUrl: 'refuse'
			});
		});
		await returnToSignIn(page).click();
		await expect.poll(async () => (await openedUrls(page)).length).toBe(2);
		await expect(page.getByRole('alert')).toHaveCount(0);
	});
});

test.describe('with a scripted engine', () => {
	test('a status read before settings.read failed is shown together with the alert', async ({ page, scripted }) => {
		const engine = await scripted({
			'setup.status': result('setup.status', {
				phase: 'signed-in',
				account: { id: 'a1', name: 'Ada Lovelace', email: 'ada@example.com' },
				pendingActions: []
			}),
			'settings.read': failing('Settings are not readable.')
		});
		await openScreen(page, { connection: engine.connection });
		await expect(alertText(page)).toHaveText('Settings are not readable.');
		await expect(signedInCard(page)).toBeVisible();
		await expect(page.getByTestId('account')).toContainText('Ada Lovelace');
	});

	test('a reply that breaks its record: the alert names the member and the reason', async ({ page, scripted }) => {
		const engine = await scripted({
			'setup.status': result('setup.status', { ...signedOut, plan: 'pro' }),
			'settings.read': result('settings.read', settings)
		});
		await openScreen(page, { connection: engine.connection });
		await expect(alertText(page)).toContainText('Unexpected member');
		const problems = JSON.parse((await alertText(page).textContent()) ?? '') as { path: unknown[]; message: string }[];
		expect(problems.map(({ path, message }) => [path, message])).toEqual([[[], 'Unexpected member plan']]);
	});

	test.describe('"Sign in"', () => {
		const two = [pendingAction(1), pendingAction(2)];
		for (const { name, reply, opened, layout, alert } of [
			{
				name: 'no pending action: opens nothing, the layout follows the phase',
				reply: result('auth.start', signedOut),
				opened: [],
				layout: 'This takes less than a minute.',
				alert: null
			},
			{
				name: 'two pending actions: opens the first only',
				reply: result('auth.start', { phase: 'awaiting-browser', account: null, pendingActions: two }),
				opened: [pendingAction(1).url],
				layout: 'Waiting for browser sign-in',
				alert: null
			},
			{
				name: "the engine's error: its text in the alert, the button usable again",
				reply: failing('Sign-in is not available.'),
				opened: [],
				layout: 'This takes less than a minute.',
				alert: 'Sign-in is not available.'
			}
		]) {
			test(name, async ({ page, scripted }) => {
				const engine = await scripted({
					'setup.status': result('setup.status', signedOut),
					'settings.read': result('settings.read', settings),
					'auth.start': reply
				});
				await openScreen(page, { connection: engine.connection });
				await expect(signIn(page)).toBeEnabled();
				await signIn(page).click();
				await expect(page.getByRole('tabpanel').getByText(layout, { exact: true })).toBeVisible();
				if (alert === null) await expect(page.getByRole('alert')).toHaveCount(0);
				else await expect(alertText(page)).toHaveText(alert);
				if (layout === 'This takes less than a minute.') await expect(signIn(page)).toBeEnabled();
				expect(await openedUrls(page)).toEqual(opened);
			});
		}

		test('"Return to sign in" opens the first action again; no action shows its explanation', async ({
			page,
			scripted
		}) => {
			const engine = await scripted({
				'setup.status': result('setup.status', { phase: 'awaiting-browser', account: null, pendingActions: two }),
				'settings.read': result('settings.read', settings)
			});
			await openScreen(page, { connection: engine.connection });
			await returnToSignIn(page).click();
			await expect.poll(() => openedUrls(page)).toEqual([pendingAction(1).url]);
			await expect(page.locator('body')).not.toContainText('Explanation of action');
			await expect(page.locator('body')).not.toContainText('2030');
		});
	});

	test.describe('the signed-in card', () => {
		for (const { name, account, texts } of [
			{ name: 'a null account leaves the second row empty', account: null, texts: ['', ''] },
			{
				name: 'shows the name and the e-mail address',
				account: { id: 'a1', name: 'Grace Hopper', email: 'grace@example.com' },
				texts: ['Grace Hopper', 'grace@example.com']
			}
		]) {
			test(name, async ({ page, scripted }) => {
				const engine = await scripted({
					'setup.status': result('setup.status', { phase: 'signed-in', account, pendingActions: [] }),
					'settings.read': result('settings.read', settings)
				});
				await openScreen(page, { connection: engine.connection });
				await expect(signedInCard(page)).toBeVisible();
				await expect(page.getByTestId('account').locator('div')).toHaveText(texts);
			});
		}

		test('cuts a long name and e-mail address with an ellipsis, each on one line', async ({ page, scripted }) => {
			const long = 'Ada Augusta King Countess of Lovelace '.repeat(4).trim();
			const engine = await scripted({
				'setup.status': result('setup.status', {
					phase: 'signed-in',
					account: { id: 'a1', name: long, email: `${'ada.lovelace.'.repeat(8)}x@example.com` },
					pendingActions: []
				}),
				'settings.read': result('settings.read', settings)
			});
			await openScreen(page, { connection: engine.connection });
			await expect(signedInCard(page)).toBeVisible();
			const [name, email] = await page.getByTestId('account').locator('div').all();
			await expectCutOnOneLine(name!);
			await expectCutOnOneLine(email!);
			await page.screenshot({ path: screenshotPath('signed-in-long-names') });
		});
	});

	test.describe('with a signed-out engine', () => {
		let engine: ScriptedEngine;

		test.beforeEach(async ({ page, scripted }) => {
			engine = await scripted({
				'setup.status': result('setup.status', signedOut),
				'settings.read': result('settings.read', settings)
			});
			await openScreen(page, { connection: engine.connection });
		});

		test.describe('copying the login command', () => {
			test.use({ permissions: ['clipboard-read', 'clipboard-write'] });

			test('"Copied" for 1500 ms after the first of two copies', async ({ page }) => {
				await agentTab(page).click();
				const button = page.getByRole('tabpanel').getByRole('button');
				await button.click();
				await expect(button).toHaveText('Copied');
				expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('tindrel login --output json');
				await page.clock.runFor(1000);
				await button.click();
				await page.clock.runFor(499);
				await expect(button).toHaveText('Copied');
				await page.clock.runFor(1);
				await expect(button).toHaveText('Copy');
			});

			test('a failed clipboard write leaves "Copy"', async ({ page }) => {
				await page.evaluate(() => {
					navigator.clipboard.writeText = () => Promise.reject(new DOMException('denied', 'NotAllowedError'));
				});
				await agentTab(page).click();
				const button = page.getByRole('tabpanel').getByRole('button');
				await button.click();
				await page.clock.runFor(100);
				await expect(button).toHaveText('Copy');
			});
		});

		test('keyboard: arrows wrap, Home and End, focus selects; one tab in the tab order', async ({ page }) => {
			await directTab(page).focus();
			for (const [key, focused] of [
				['ArrowRight', 'agent'],
				['ArrowRight', 'direct'],
				['ArrowLeft', 'agent'],
				['Home', 'direct'],
				['End', 'agent'],
				['ArrowDown', 'agent']
			] as const) {
				await page.keyboard.press(key);
				const [selected, other] =
					focused === 'agent' ? [agentTab(page), directTab(page)] : [directTab(page), agentTab(page)];
				await expect(selected, key).toBeFocused();
				await expect(selected).toHaveAttribute('aria-selected', 'true');
				await expect(selected).toHaveAttribute('tabindex', '0');
				await expect(other).toHaveAttribute('aria-selected', 'false');
				await expect(other).toHaveAttribute('tabindex', '-1');
				const panel = page.getByRole('tabpanel');
				await expect(panel).toHaveCount(1);
				await expect(panel).toHaveAttribute('id', (await selected.getAttribute('aria-controls'))!);
				await expect(panel).toHaveAttribute('aria-labelledby', (await selected.getAttribute('id'))!);
			}
			await page.keyboard.press('Tab');
			await expect(page.getByRole('tabpanel')).toBeFocused();
		});

		test('the login command is cut with an ellipsis in a narrow window', async ({ page }) => {
			await page.setViewportSize({ width: 320, height: 600 });
			await agentTab(page).click();
			await expectCutOnOneLine(page.getByText('tindrel login --output json'));
		});
	});
});

test('sizes, spacing and colours as drawn, for the tabs and the signed-in card', async ({ page, scripted }) => {
	let status: unknown = signedOut;
	const engine = await scripted({
		'setup.status': () => ({ status: 200, body: { operation: 'setup.status', result: status } }),
		'settings.read': failing('Settings are not readable.')
	});
	await page.setViewportSize({ width: 1024, height: 768 });
	await openScreen(page, { connection: engine.connection });
	await expect(page.getByRole('alert')).toBeVisible();

	const tokenColour = (expression: string) => computedColour(page, expression);

	const main = page.getByRole('main');
	expect(await box(main)).toMatchObject({ x: 128, width: 768 });
	expect(await style(main, 'padding-top', 'padding-left')).toEqual(['48px', '24px']);
	const heading = page.getByRole('heading', { level: 1 });
	expect(await style(heading, 'font-size', 'line-height', 'font-weight', 'letter-spacing')).toEqual([
		'24px',
		'32px',
		'600',
		'-0.6px'
	]);
	const lead = page.getByText('Sign in once to use Tindrel');
	expect(await style(lead, 'font-size', 'line-height', 'max-width', 'color')).toEqual([
		'14px',
		'20px',
		'672px',
		await tokenColour('var(--muted-foreground)')
	]);
	expect((await box(lead)).top - (await box(heading)).bottom).toBe(8);

	const list = page.getByRole('tablist');
	const listBox = await box(list);
	expect(listBox.top - (await box(lead)).bottom).toBe(32);
	expect(listBox).toMatchObject({ height: 32, width: 720 });
	expect(await style(list, 'padding-top', 'background-color')).toEqual(['3px', await tokenColour('var(--muted)')]);
	const [direct, agent] = [await box(directTab(page)), await box(agentTab(page))];
	expect(direct.width).toBe(agent.width);
	expect(direct.height).toBe(32 - 6 - 1);
	expect(await style(agentTab(page), 'font-size', 'font-weight', 'white-space', 'color')).toEqual([
		'12px',
		'500',
		'nowrap',
		await tokenColour('color-mix(in oklab, var(--foreground) 60%, transparent)')
	]);
	expect(await style(directTab(page), 'background-color', 'color')).toEqual([
		await tokenColour('var(--background)'),
		await tokenColour('var(--foreground)')
	]);

	expect(await style(agentTab(page), 'transition-duration', 'transition-timing-function')).toEqual([
		'0.15s',
		'cubic-bezier(0.4, 0, 0.2, 1)'
	]);
	// Keyboard focus: ring-coloured border and outline (the ring itself is a shadow).
	await directTab(page).focus();
	await page.keyboard.press('ArrowRight');
	await page.keyboard.press('ArrowLeft');
	const ring = await tokenColour('var(--ring)');
	// Polled: the change animates.
	await expect
		.poll(() => style(directTab(page), 'border-top-color', 'outline-width', 'outline-color'))
		.toEqual([ring, '1px', ring]);
	expect((await style(directTab(page), 'box-shadow'))[0]).toContain('3px');

	const card = page.getByRole('tabpanel').locator('section');
	expect((await box(card)).top - listBox.bottom).toBe(24);
	expect(await style(card, 'border-top-width', 'border-top-left-radius', 'overflow')).toEqual([
		'1px',
		'7.2px',
		'hidden'
	]);
	const rows = card.locator(':scope > div');
	expect((await box(rows.nth(0))).height).toBeGreaterThanOrEqual(64);
	expect((await box(rows.nth(1))).height).toBeGreaterThanOrEqual(56);
	expect(await style(rows.nth(1), 'padding-top', 'padding-left', 'column-gap', 'border-top-width')).toEqual([
		'12px',
		'16px',
		'12px',
		'1px'
	]);
	const tile = rows.nth(0).locator(':scope > div').first();
	expect(await box(tile)).toMatchObject({ width: 32, height: 32 });
	expect(await box(tile.locator('svg'))).toMatchObject({ width: 16, height: 16 });
	expect((await box(page.getByRole('alert'))).top - (await box(card)).bottom).toBe(16);

	await agentTab(page).click();
	const commandRow = page.getByRole('tabpanel').locator('section > div').nth(1);
	expect(await style(commandRow, 'background-color')).toEqual([
		await tokenColour('color-mix(in oklab, var(--secondary) 40%, transparent)')
	]);
	expect(await style(page.getByText('tindrel login --output json'), 'font-size', 'font-family')).toEqual([
		'12px',
		expect.stringContaining('monospace')
	]);

	status = { phase: 'signed-in', account: { id: 'a1', name: 'Ada', email: 'ada@example.com' }, pendingActions: [] };
	await page.clock.runFor(2000);
	await expect(signedInCard(page)).toBeVisible();
	const signedInRows = signedInCard(page).locator(':scope > div');
	for (const row of await signedInRows.all()) expect((await box(row)).height).toBeGreaterThanOrEqual(64);
	const checkTile = signedInRows.nth(0).locator(':scope > div').first();
	const [fill, colour, radius] = await style(checkTile, 'background-color', 'color', 'border-top-left-radius');
	expect([fill, colour]).toEqual([await tokenColour('var(--success-soft)'), await tokenColour('var(--success)')]);
	// Round: the corner radius reaches at least half the tile.
	expect(parseFloat(radius!)).toBeGreaterThanOrEqual(16);
	expect((await box(signedInCard(page))).top - (await box(lead)).bottom).toBe(32);
	// Every picture on the screen is decoration for assistive technology.
	expect(await page.locator('svg:not([aria-hidden="true"])').count()).toBe(0);
});
