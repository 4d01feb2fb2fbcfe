import { defineConfig } from '@playwright/test';
import baseConfig from '../../playwright.config';

// The Setup screen's page tests: the project's page-test setup (built interface, shell policy,
// Debian's Chromium), pointed at this folder.
export default defineConfig({
	...baseConfig,
	testDir: '.',
	testMatch: '*.spec.ts',
	outputDir: '../../test-results/setup-pages',
	globalSetup: '../pages/global-setup.ts'
});
