import { colour, computed, expect, pagesUrl, test } from './fixtures';

test.describe('theme', () => {
	test('light tokens, Inter, and the light colour scheme, even when the system prefers dark', async ({ page }) => {
		await page.emulateMedia({ colorScheme: 'dark' });
		await page.goto(pagesUrl('/'));
		await expect(page.locator('header[data-slot="app-header"]')).toBeVisible();

		expect(await computed(page, 'body', 'background-color')).toBe(await colour(page, 'oklch(100% 0 0)'));
		expect(await computed(page, 'body', 'color')).toBe(await colour(page, 'oklch(14.1% 0.005 285.823)'));
		expect(await computed(page, 'html', 'color-scheme')).toBe('light');
		expect(await computed(page, 'html', 'font-family')).toBe('"Inter Variable", sans-serif');
		expect(await computed(page, 'html', 'line-height')).toBe('24px');
		expect(await page.evaluate(() => document.querySelector('.dark'))).toBeNull();
	});

	test('the dark set applies under the dark marker only', async ({ page }) => {
		await page.goto(pagesUrl('/'));
		await page.evaluate(() => {
			const marked = Object.assign(document.createElement('div'), { className: 'dark' });
			const inside = Object.assign(document.createElement('p'), { id: 'inside' });
			inside.style.backgroundColor = 'var(--background)';
			marked.append(inside);
			document.body.append(marked);
		});
		expect(await computed(page, '#inside', 'background-color')).toBe(await colour(page, 'oklch(14.1% 0.005 285.823)'));
		expect(await computed(page, '.dark', 'color-scheme')).toBe('dark');
		expect(await computed(page, 'body', 'background-color')).toBe(await colour(page, 'oklch(100% 0 0)'));
	});

	test('a Latin-only page loads the Latin font file and no other', async ({ page }) => {
		const fonts: string[] = [];
		page.on('request', (request) => {
			if (request.url().endsWith('.woff2')) fonts.push(request.url().replace(/^.*\//, ''));
		});
		await page.goto(pagesUrl('/'));
		await expect(page.locator('header[data-slot="app-header"]')).toBeVisible();
		await page.evaluate(() => document.fonts.ready);
		expect(await page.evaluate(() => document.fonts.check('600 16px "Inter Variable"', 'Tindrel'))).toBe(true);
		expect(fonts).toEqual([expect.stringMatching(/^inter-latin-wght-normal\.[\w-]+\.woff2$/)]);
	});

	test('Cyrillic text brings in the Cyrillic file, and only then', async ({ page }) => {
		await page.goto(pagesUrl('/'));
		await expect(page.locator('header[data-slot="app-header"]')).toBeVisible();
		const cyrillic = page.waitForRequest(/inter-cyrillic-wght-normal\.[\w-]+\.woff2$/);
		await page.evaluate(() => {
			document.body.append(Object.assign(document.createElement('p'), { textContent: 'Привет' }));
		});
		await cyrillic;
	});
});
