import { test as base, expect, type Locator, type Page } from '@playwright/test';
import { fileURLToPath } from 'node:url';

const standInBridge = fileURLToPath(new URL('../stand-in-bridge.js', import.meta.url));

export const connection = {
	address: 'http://127.0.0.1:47110',
	buildType: 'production',
	token: 'page-test-token-0123456789abcdef0123456789abcdef'
};

type Options = {
	/** What the stand-in bridge is set to before the page loads. */
	standIn: Record<string, unknown>;
	/** Tests that provoke failures on purpose see console errors; all others must not. */
	allowConsoleErrors: boolean;
};

export const test = base.extend<Options & { problems: string[] }>({
	// No engine by default: the frame's tests need none, and the page then reaches no network.
	standIn: [{}, { option: true }],
	allowConsoleErrors: [false, { option: true }],
	// Playwright reads a fixture's dependencies from its first parameter's pattern, empty here.
	// eslint-disable-next-line no-empty-pattern
	problems: async ({}, use) => {
		await use([]);
	},
	page: async ({ page, standIn, allowConsoleErrors, problems }, use) => {
		await page.addInitScript((knobs) => {
			Object.assign(window, { __TINDREL_STAND_IN__: { ...knobs, calls: [] } });
		}, standIn);
		await page.addInitScript({ path: standInBridge });
		await page.addInitScript(() => {
			document.addEventListener('securitypolicyviolation', (event) => {
				console.error(`policy violation: ${event.violatedDirective} ${event.blockedURI}`);
			});
		});
		page.on('console', (message) => {
			if (message.type() === 'error') problems.push(message.text());
		});
		page.on('pageerror', (error) => problems.push(error.message));
		await use(page);
		if (!allowConsoleErrors) expect(problems, 'console errors and policy violations').toEqual([]);
	}
});

export { expect };

export function pagesUrl(path: string, variable = 'TINDREL_PAGES_URL'): string {
	const base = process.env[variable];
	if (!base) throw new Error(`${variable} is not set: run through playwright.config.ts`);
	return base + path;
}

/** The same path on the server of the development build. */
export function developmentPagesUrl(path: string): string {
	return pagesUrl(path, 'TINDREL_DEVELOPMENT_PAGES_URL');
}

export async function computed(page: Page, selector: string, property: string): Promise<string> {
	return page
		.locator(selector)
		.first()
		.evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);
}

/** How this browser writes a colour expression, to compare tokens with the theme's literal values. */
export async function colour(page: Page, expression: string): Promise<string> {
	return page.evaluate((value) => {
		const probe = document.createElement('div');
		probe.style.color = value;
		document.body.append(probe);
		const result = getComputedStyle(probe).color;
		probe.remove();
		return result;
	}, expression);
}

export const box = (locator: Locator) => locator.evaluate((element) => element.getBoundingClientRect().toJSON());

export const style = (locator: Locator, ...names: string[]) =>
	locator.evaluate((element, wanted) => {
		const computed = getComputedStyle(element);
		return wanted.map((name) => computed.getPropertyValue(name));
	}, names);

/** Holds the requests `url` matches until the returned function is called: the look in between can be seen. */
export async function holdRoute(page: Page, url: string, options?: { times?: number }): Promise<() => void> {
	let release = () => {};
	const held = new Promise<void>((resolve) => (release = resolve));
	await page.route(
		url,
		async (route) => {
			await held;
			await route.continue();
		},
		options
	);
	return release;
}
