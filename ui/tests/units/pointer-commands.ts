// Browser commands for the looks tests: a real mouse press that stays down, which the
// in-page event helpers cannot make (`:active` needs the browser's own pointer).
import type { BrowserCommand } from 'vitest/node';

export const pressAndHold: BrowserCommand<[selector: string]> = async (context, selector) => {
	if (context.provider.name !== 'playwright') throw new Error('pressAndHold needs the Playwright provider');
	const box = await context.iframe.locator(selector).boundingBox();
	if (!box) throw new Error(`Nothing to press at ${selector}`);
	await context.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
	await context.page.mouse.down();
};

export const release: BrowserCommand<[]> = async (context) => {
	if (context.provider.name !== 'playwright') throw new Error('release needs the Playwright provider');
	await context.page.mouse.up();
};
