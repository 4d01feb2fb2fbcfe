import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, pagesUrl, test } from '../pages/fixtures';

test('shows at most its frame and placeholder, then the Setup screen at "/" in place of its history entry', async ({
	page
}) => {
	// What the development settings page showed as it was left, kept for the page that follows.
	await page.addInitScript(() => {
		addEventListener('pagehide', () => {
			if (location.pathname !== '/settings/development') return;
			const main = document.querySelector('main');
			const seen = {
				title: document.title,
				header: document.querySelector('header[data-slot=app-header]')?.textContent?.trim(),
				back: main?.querySelector('a')?.getAttribute('href'),
				texts: [...(main?.querySelectorAll('a, h1, p') ?? [])].map((element) => element.textContent?.trim()),
				placeholder: main?.querySelector('[role=status]')?.getAttribute('aria-label'),
				more: main?.querySelectorAll('section, [role=alert], [role=combobox], h2').length
			};
			sessionStorage.setItem('left', JSON.stringify(seen));
		});
	});
	await page.goto(pagesUrl('/'));
	await expect(page.getByRole('heading', { level: 1 })).toHaveText('Connect Tindrel Test');
	const entries = await page.evaluate(() => history.length);

	await page.goto(pagesUrl('/settings/development'));
	await expect(page).toHaveURL(pagesUrl('/'));
	await expect(page.getByRole('heading', { level: 1 })).toHaveText('Connect Tindrel Test');
	expect(JSON.parse((await page.evaluate(() => sessionStorage.getItem('left'))) ?? 'null')).toEqual({
		title: 'Development settings',
		header: 'Tindrel Test',
		back: '/',
		texts: [
			'Back to Tindrel',
			'Development settings',
			expect.stringMatching(
				/^Change which Tindrel environment .* These controls are not included in production\s+builds\.$/
			)
		],
		placeholder: 'Loading settings',
		more: 0
	});

	// The start page took the place of the development settings entry: back goes to the first "/".
	expect(await page.evaluate(() => history.length)).toBe(entries + 1);
	await page.goBack();
	await expect(page).toHaveURL(pagesUrl('/'));
	await expect(page.getByRole('heading', { level: 1 })).toHaveText('Connect Tindrel Test');
});

test('the production build stores none of what only the development build draws', () => {
	const files = (root: string) =>
		readdirSync(root, { recursive: true, encoding: 'utf8' })
			.filter((name) => /\.(js|css|html)$/.test(name))
			.map((name) => readFileSync(join(root, name), 'utf8'))
			.join('\n');
	const production = files(fileURLToPath(new URL('../../build', import.meta.url)));
	const development = files(fileURLToPath(new URL('../../build-development', import.meta.url)));
	// The main view's texts, the list's own rules and the dialog's.
	for (const mark of [
		'Apply and restart Engine',
		'Changing environments restarts',
		'data-select-viewport',
		'popup-in'
	]) {
		expect(development, mark).toContain(mark);
		expect(production, mark).not.toContain(mark);
	}
});
