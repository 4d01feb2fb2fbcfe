// The setup screen's fixtures for a test that runs in both build types: `url` names a page of the
// build this project serves, and `screenEngine` is a reference engine that admits that build's origin.
import { developmentPagesUrl, pagesUrl } from '../pages/fixtures';
import { ReferenceEngine, withReferenceEngine } from '../setup/engines';
import { test as setupTest } from '../setup/screen';

export const test = setupTest.extend<{ screenEngine: ReferenceEngine; url: (path: string) => string }>({
	// eslint-disable-next-line no-empty-pattern
	url: async ({}, use, info) => use(info.project.name === 'development' ? developmentPagesUrl : pagesUrl),
	screenEngine: async ({ url }, use) => {
		await withReferenceEngine(new URL(url('/')).origin, use);
	}
});
