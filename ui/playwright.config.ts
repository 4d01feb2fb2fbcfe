import { defineConfig } from '@playwright/test';
import { chromiumArgs, chromiumPath } from './tests/chromium.ts';

// The page tests (the frame's and each screen's) drive the built interface, served as the shell serves it:
// the production build (npm run build) and, for what only it shows, the development one (npm run build:development).
export default defineConfig({
	testDir: 'tests',
	projects: [
		{
			name: 'production',
			testMatch: [
				'pages/*.page.ts',
				'setup/*.page.ts',
				'development-settings/production.page.ts',
				'accessibility/*.page.ts'
			]
		},
		{ name: 'development', testMatch: ['development-settings/development.page.ts', 'accessibility/*.page.ts'] }
	],
	outputDir: 'test-results/pages',
	globalSetup: './tests/pages/global-setup.ts',
	fullyParallel: true,
	forbidOnly: !!process.env.CI,
	reporter: [['list']],
	use: {
		browserName: 'chromium',
		headless: true,
		viewport: { width: 800, height: 600 },
		launchOptions: { executablePath: chromiumPath, args: chromiumArgs }
	}
});
