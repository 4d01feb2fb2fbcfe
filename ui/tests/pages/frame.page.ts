import type { Page } from '@playwright/test';
import { expect, pagesUrl, test } from './fixtures';

// The frame's own parts only: what a screen shows inside it is the screens' tests' business.
const appHeader = (page: Page) => page.locator('header[data-slot="app-header"]');

test('the start page boots under the policy: header, logo, title, description', async ({ page }) => {
	const versionChecks: string[] = [];
	page.on('request', (request) => {
		if (request.url().endsWith('/_app/version.json')) versionChecks.push(request.url());
	});
	const response = await page.goto(pagesUrl('/'));
	expect(response?.headers()['content-security-policy']).toContain("script-src 'self' 'sha256-");

	await expect(page.locator('html')).toHaveAttribute('dir', 'ltr');
	await expect(page.getByRole('tablist')).toHaveCSS('direction', 'ltr');
	const header = appHeader(page);
	await expect(header).toContainText('Tindrel Test');
	await expect(page).toHaveTitle('Tindrel Test');
	await expect(page.locator('meta[name="description"]')).toHaveAttribute(
		'content',
		'Build and run robust tests against the code on your developer machine.'
	);
	const logo = header.locator('img');
	await expect(logo).toHaveAttribute('alt', '');
	await expect.poll(() => logo.evaluate((image: HTMLImageElement) => image.naturalWidth)).toBe(32);
	// The screen has asked the shell for an engine.
	await expect
		.poll(() =>
			page.evaluate(() =>
				(window as { __TINDREL_STAND_IN__?: { calls: { name: string }[] } }).__TINDREL_STAND_IN__?.calls.map(
					(call) => call.name
				)
			)
		)
		.toContain('engine_connect');
	// No polling for new versions.
	expect(versionChecks).toEqual([]);

	await page.screenshot({ path: 'test-results/start-page.png' });
});

test('the development settings page in a production build goes on to the start page', async ({ page }) => {
	// Its own shell page is served, with the same absolute file paths (read apart from the page,
	// which leaves it at once with a full load of "/", discarding what it was served).
	expect(await (await page.request.get(pagesUrl('/settings/development'))).text()).toContain(
		'"/_app/immutable/nodes/3.'
	);
	await page.goto(pagesUrl('/settings/development'));
	await expect(page).toHaveURL(pagesUrl('/'));
	await expect(appHeader(page)).toBeVisible();
});

test.describe('an unmatched path', () => {
	test.use({ allowConsoleErrors: true });

	test('shows 404 above "Not Found" and no App header; the error hook logs it', async ({ page, problems }) => {
		await page.goto(pagesUrl('/settings'));
		await expect(page.getByRole('heading', { level: 1 })).toHaveText('404');
		await expect(page.locator('h1 + p')).toHaveText('Not Found');
		await expect(appHeader(page)).toHaveCount(0);
		await expect(page).toHaveTitle('Tindrel Test');
		expect(problems).toEqual([expect.stringContaining('Not found: /settings')]);
	});
});

test.describe('a screen whose code does not load', () => {
	test.use({ allowConsoleErrors: true });

	async function followLinkInPage(page: Page, href: string) {
		await page.evaluate((target) => {
			const link = Object.assign(document.createElement('a'), { href: target, textContent: 'go' });
			link.id = 'in-page-link';
			document.body.append(link);
		}, href);
		await page.locator('#in-page-link').click();
	}

	test('with the same version running: error page 500 "Internal Error", the error in the console', async ({
		page,
		problems
	}) => {
		await page.goto(pagesUrl('/'));
		await expect(appHeader(page)).toBeVisible();
		await page.route('**/_app/immutable/nodes/3.*', (route) => route.abort());
		const versionCheck = page.waitForRequest('**/_app/version.json');

		await followLinkInPage(page, '/settings/development');

		const check = await versionCheck;
		expect(check.headers()['cache-control']).toBe('no-cache');
		await expect(page.getByRole('heading', { level: 1 })).toHaveText('500');
		await expect(page.locator('h1 + p')).toHaveText('Internal Error');
		await expect(appHeader(page)).toHaveCount(0);
		expect(problems.join('\n')).toMatch(/nodes\/3\./);
	});

	test('with a newer version on disk: the page reloads at the target address', async ({ page }) => {
		await page.goto(pagesUrl('/'));
		await expect(appHeader(page)).toBeVisible();
		// Hovering preloads the screen too, so its code stays unreachable until the
		// version check has answered, however many times it is asked for before that.
		let versionAnswered = false;
		await page.route('**/_app/immutable/nodes/3.*', (route) => (versionAnswered ? route.continue() : route.abort()));
		await page.route(
			'**/_app/version.json',
			(route) => {
				versionAnswered = true;
				return route.fulfill({ contentType: 'application/json', body: '{"version":"1"}' });
			},
			{ times: 1 }
		);
		const reload = page.waitForRequest(
			(request) => request.isNavigationRequest() && request.url() === pagesUrl('/settings/development')
		);

		await followLinkInPage(page, '/settings/development');

		await reload;
		// The fresh page is the production settings page, which goes on to the start page.
		await expect(page).toHaveURL(pagesUrl('/'));
		await expect(appHeader(page)).toBeVisible();
	});
});

test.describe('the policy is in force', () => {
	test.use({ allowConsoleErrors: true });

	test('an inline script without an admitted digest does not run', async ({ page, problems }) => {
		await page.goto(pagesUrl('/'));
		await page.evaluate(() => {
			const script = document.createElement('script');
			script.textContent = 'window.__ranInline = true;';
			document.body.append(script);
		});
		await expect.poll(() => problems.some((text) => text.includes('policy violation: script-src'))).toBe(true);
		expect(await page.evaluate(() => 'ranInline' in window || '__ranInline' in window)).toBe(false);
	});
});
