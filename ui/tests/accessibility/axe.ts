// axe-core run inside the page. The page's policy refuses inline scripts, so the source goes in
// through the driver's own evaluation, which leaves the policy as it is.
import type { Page } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

export type Violation = { rule: string; impact: string; nodes: string[] };

export async function axeViolations(page: Page): Promise<Violation[]> {
	if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
	return page.evaluate(async () => {
		const axe = (window as unknown as { axe: typeof import('axe-core') }).axe;
		const { violations } = await axe.run(document, { resultTypes: ['violations'] });
		return violations.map((found) => ({
			rule: found.id,
			impact: String(found.impact),
			nodes: found.nodes.map((node) => `${node.target.join(' ')}: ${node.failureSummary ?? ''}`)
		}));
	});
}
