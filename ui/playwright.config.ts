import { defineConfig } from '@playwright/test';
import { chromiumArgs, chromiumPath } from './tests/chromium.ts';

// The page tests (the frame's and each screen's) drive the built interface (npm run build first), served as the shell serves it.
export default defineConfig({
	testDir: 'tests',
	testMatch: ['pages/*.page.ts', 'setup/*.page.ts'],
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
