import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

// Pinned from the last commit so two builds of one commit are byte-identical:
// the version name ends up in version.json, the boot script and file names.
function versionName() {
	const epoch = process.env.SOURCE_DATE_EPOCH;
	// The config is loaded more than once per build (the prerender step too); all must agree.
	if (epoch === undefined || epoch === '') return (process.env.TINDREL_BUILD_TIME ??= Date.now().toString());
	if (!/^\d+$/.test(epoch)) throw new Error(`SOURCE_DATE_EPOCH is not a count of seconds: ${epoch}`);
	return (BigInt(epoch) * 1000n).toString();
}

// A development interface is built beside the production one, never over it.
const development = process.env.TINDREL_BUILD_TYPE === 'development';
const pages = development ? 'build-development' : 'build';

/** @type {import('@sveltejs/kit').Config} */
const config = {
	preprocess: vitePreprocess(),
	// Nothing reads the version the runtime would publish on window.__svelte.
	compilerOptions: { discloseVersion: false },
	kit: {
		adapter: adapter({ pages, assets: pages, fallback: undefined, strict: true }),
		outDir: development ? '.svelte-kit/development' : '.svelte-kit',
		files: {
			src: '.',
			assets: 'frame/static',
			appTemplate: 'frame/app.html',
			errorTemplate: 'frame/error.html',
			routes: 'frame/routes',
			hooks: {
				client: 'frame/hooks.client',
				server: 'frame/hooks.server',
				universal: 'frame/hooks'
			},
			lib: 'controls',
			params: 'frame/params',
			serviceWorker: 'frame/service-worker'
		},
		alias: {
			$engine: 'engine',
			$controls: 'controls',
			$theme: 'theme',
			$screens: 'screens',
			$frame: 'frame'
		},
		// The nested page would resolve "./_app" under /settings/ otherwise.
		paths: { base: '', relative: false },
		version: { name: versionName(), pollInterval: 0 },
		output: { bundleStrategy: 'split' },
		typescript: {
			config(tsconfig) {
				const include = new Set(tsconfig.include);
				for (const dir of ['engine', 'frame', 'theme', 'controls', 'screens', 'tests', 'dev']) {
					for (const ext of ['js', 'ts', 'svelte']) include.add(`../${dir}/**/*.${ext}`);
				}
				include.add('../vite.config.ts');
				include.add('../playwright.config.ts');
				tsconfig.include = [...include];
				tsconfig.exclude = [
					...(tsconfig.exclude ?? []),
					'../build/**',
					'../build-development/**',
					'../node_modules/**'
				];
			}
		}
	}
};

export default config;
