// @vitest-environment node
// The page tests are only as good as this server's likeness to the shell's serving rules.
import { describe, expect, it } from 'vitest';
import { inlineScript, policyFor, resolveKey, scriptDigest } from './serve-build.js';

const files = new Map(
	['/index.html', '/settings/development.html', '/_app/version.json', '/_app/immutable/entry/start.a.js'].map((key) => [
		key,
		Buffer.from(key)
	])
);

describe('path resolution', () => {
	it.each([
		['/', '/index.html'],
		['/index.html', '/index.html'],
		['/settings/development', '/settings/development.html'],
		['/settings/development/', '/settings/development.html'],
		['/settings%2Fdevelopment', '/settings/development.html'],
		['/_app/version.json', '/_app/version.json'],
		['/settings', '/index.html'],
		['/no/such/file/at/any/depth.js', '/index.html'],
		['/%E2%28', '/index.html']
	])('%s is answered with %s', (path, key) => {
		expect(resolveKey(files, path)).toBe(key);
	});
});

describe('page policy', () => {
	const page = '<body><script type="module" src="/x.js"></script><div><script>\n\tboot();\n</script></div>';
	const table = {
		files,
		globalDigests: [scriptDigest('one'), scriptDigest('two')],
		pageDigests: new Map([['/index.html', scriptDigest(inlineScript(page) ?? '')]])
	};

	it('takes the first script without a source as the boot script', () => {
		expect(inlineScript(page)).toBe('\n\tboot();\n');
	});

	it('adds a script directive with self, every file digest and the page digest; the rest unchanged', () => {
		expect(policyFor(table, '/index.html')).toBe(
			"default-src 'self'; connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:*; " +
				"img-src 'self' asset: http://asset.localhost; style-src 'self' 'unsafe-inline'; " +
				`script-src 'self' ${scriptDigest('one')} ${scriptDigest('two')} ${scriptDigest('\n\tboot();\n')}`
		);
		expect(scriptDigest('')).toBe("'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
	});
});
