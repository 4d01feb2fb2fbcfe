import { sveltekit } from '@sveltejs/kit/vite';
import tailwindcss from '@tailwindcss/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { playwright } from '@vitest/browser-playwright';
import { writeFileSync } from 'node:fs';
import { sep } from 'node:path';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { engineLink } from './dev/engine-link.ts';
import { chromiumArgs, chromiumPath } from './tests/chromium.ts';
import { pressAndHold, release } from './tests/units/pointer-commands.ts';

const buildTypes = ['development', 'production'] as const;

// A typo here must not quietly build a production interface.
function buildType(): (typeof buildTypes)[number] {
	const value = process.env.TINDREL_BUILD_TYPE || 'production';
	const known = buildTypes.find((type) => type === value);
	if (!known) throw new Error(`TINDREL_BUILD_TYPE must be one of ${buildTypes.join(', ')}, not "${value}"`);
	return known;
}

// A module named *.development.* is code only a development build runs: any other build gets an
// empty module in its place, so that neither its code nor what it imports (styles included) is stored.
function developmentOnlyModules(type: (typeof buildTypes)[number]): Plugin | false {
	if (type === 'development') return false;
	const empty = '\0tindrel-development-only';
	return {
		name: 'tindrel-development-only',
		apply: 'build',
		enforce: 'pre',
		resolveId(source) {
			if (/\.development(\.[a-z]+)?$/.test(source)) return empty;
		},
		load(id) {
			if (id === empty) return 'export default undefined;';
		}
	};
}

// For bench/ui-size: which module contributes how many bytes to which browser chunk.
function moduleSizeReport(): Plugin | false {
	const target = process.env.TINDREL_MODULE_SIZES;
	if (!target) return false;
	return {
		name: 'tindrel-module-sizes',
		apply: 'build',
		generateBundle(options, bundle) {
			if (!options.dir?.includes(`${sep}client`)) return;
			const chunks: Record<string, Record<string, number>> = {};
			for (const output of Object.values(bundle)) {
				if (output.type !== 'chunk') continue;
				chunks[output.fileName] = Object.fromEntries(
					Object.entries(output.modules).map(([id, module]) => [id, module.renderedLength])
				);
			}
			writeFileSync(target, JSON.stringify({ root: import.meta.dirname, chunks }, null, '\t'));
		}
	};
}

export default defineConfig({
	plugins: [
		developmentOnlyModules(buildType()),
		tailwindcss(),
		sveltekit(),
		svelteTesting(),
		moduleSizeReport(),
		engineLink()
	],
	define: {
		__TINDREL_BUILD_TYPE__: JSON.stringify(buildType())
	},
	build: {
		reportCompressedSize: false,
		rolldownOptions: {
			// runed (under bits-ui) leaves out the "sideEffects": false its modules qualify for (they only
			// define functions and classes), so whole unused utilities stayed in the page.
			treeshake: { moduleSideEffects: [{ test: /[\\/]node_modules[\\/]runed[\\/]/, sideEffects: false }] }
		}
	},
	// The shell's development address, http://127.0.0.1:1420/.
	server: {
		host: '127.0.0.1',
		port: 1420,
		strictPort: true
	},
	test: {
		restoreMocks: true,
		attachmentsDir: 'test-results/attachments',
		projects: [
			{
				// Behaviour: jsdom by default, `// @vitest-environment node` for tests that need real sockets.
				extends: true,
				test: {
					name: 'units',
					environment: 'jsdom',
					include: ['{engine,frame,theme,controls,screens,dev}/**/*.test.{js,ts}', 'tests/pages/*.test.js'],
					exclude: ['**/*.browser.test.{js,ts}'],
					setupFiles: ['./tests/units/setup.ts']
				}
			},
			{
				// Looks: real layout and the real stylesheet in Debian's Chromium.
				extends: true,
				// Svelte's client build, not the server one that Vitest picks outside jsdom.
				resolve: { conditions: ['browser'] },
				test: {
					name: 'looks',
					include: ['{frame,theme,controls,screens}/**/*.browser.test.{js,ts}'],
					setupFiles: ['./tests/units/setup.ts'],
					browser: {
						enabled: true,
						headless: true,
						provider: playwright({
							launchOptions: { executablePath: chromiumPath, args: chromiumArgs }
						}),
						instances: [{ browser: 'chromium' }],
						api: { host: '127.0.0.1' },
						screenshotDirectory: 'test-results/looks',
						commands: { pressAndHold, release }
					}
				}
			}
		]
	}
});
