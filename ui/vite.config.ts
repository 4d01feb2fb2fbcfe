import { sveltekit } from '@sveltejs/kit/vite';
import tailwindcss from '@tailwindcss/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { defineConfig } from 'vitest/config';

const buildTypes = ['development', 'production'] as const;

// A typo here must not quietly build a production interface.
function buildType(): (typeof buildTypes)[number] {
	const value = process.env.TINDREL_BUILD_TYPE || 'production';
	const known = buildTypes.find((type) => type === value);
	if (!known) throw new Error(`TINDREL_BUILD_TYPE must be one of ${buildTypes.join(', ')}, not "${value}"`);
	return known;
}

export default defineConfig({
	plugins: [tailwindcss(), sveltekit(), svelteTesting()],
	define: {
		__TINDREL_BUILD_TYPE__: JSON.stringify(buildType())
	},
	build: {
		reportCompressedSize: false
	},
	test: {
		environment: 'jsdom',
		include: ['{engine,frame,theme,controls,screens}/**/*.test.{js,ts}'],
		setupFiles: ['./tests/units/setup.ts'],
		restoreMocks: true
	}
});
