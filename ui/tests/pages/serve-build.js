// Serves ui/build the way the shell serves its embedded files: same path resolution, same
// fallbacks, and the same policy on pages (the configured policy plus a script directive
// admitting the page's own origin, every script file by digest and the page's boot script).
//
//   node tests/pages/serve-build.js [--port N] [--root DIR]
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

// The shell's configured policy, word for word; it has no script directive of its own.
export const configuredPolicy =
	"default-src 'self'; connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:*; " +
	"img-src 'self' asset: http://asset.localhost; style-src 'self' 'unsafe-inline'";

const defaultRoot = fileURLToPath(new URL('../../build', import.meta.url));

/** @type {Record<string, string>} */
const contentTypes = {
	'.html': 'text/html; charset=utf-8',
	'.js': 'text/javascript; charset=utf-8',
	'.css': 'text/css; charset=utf-8',
	'.json': 'application/json',
	'.woff2': 'font/woff2',
	'.png': 'image/png',
	'.svg': 'image/svg+xml'
};

/** @param {Uint8Array | string} bytes */
export function scriptDigest(bytes) {
	return `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;
}

/**
 * The text of the page's one inline script: a script element without a src attribute.
 * @param {string} html
 */
export function inlineScript(html) {
	for (const match of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi)) {
		if (!/(^|\s)src\s*=/i.test(match[1] ?? '')) return match[2] ?? '';
	}
	return undefined;
}

/** Reads the build into a table keyed like the shell's: "/" and the path below the root. */
export function readTable(root = defaultRoot) {
	/** @type {Map<string, Buffer>} */
	const files = new Map();
	/** @param {string} dir */
	const walk = (dir) => {
		for (const entry of readdirSync(dir, { withFileTypes: true })) {
			const path = join(dir, entry.name);
			if (entry.isDirectory()) walk(path);
			else files.set('/' + relative(root, path).split(sep).join('/'), readFileSync(path));
		}
	};
	walk(root);
	if (!files.has('/index.html')) throw new Error(`${root} has no index.html: build the interface first`);
	const globalDigests = [...files].filter(([key]) => key.endsWith('.js')).map(([, bytes]) => scriptDigest(bytes));
	/** @type {Map<string, string>} */
	const pageDigests = new Map();
	for (const [key, bytes] of files) {
		if (!key.endsWith('.html')) continue;
		const script = inlineScript(bytes.toString('utf8'));
		if (script !== undefined) pageDigests.set(key, scriptDigest(script));
	}
	return { files, globalDigests, pageDigests };
}

/**
 * Resolves a request path to a key of the table, with the shell's fallbacks.
 * @param {Map<string, unknown>} files
 * @param {string} requestPath
 */
export function resolveKey(files, requestPath) {
	let path = requestPath.endsWith('/') ? requestPath.slice(0, -1) : requestPath;
	path = decodeLenient(path);
	const name = path === '' ? 'index.html' : path.startsWith('/') ? path.slice(1) : path;
	for (const candidate of [name, `${name}.html`, `${name}/index.html`, 'index.html']) {
		const key = candidate.startsWith('/') ? candidate : `/${candidate}`;
		if (files.has(key)) return key;
	}
	return undefined;
}

/**
 * Percent-decoding as UTF-8 where an invalid sequence becomes a replacement character.
 * @param {string} text
 */
function decodeLenient(text) {
	/** @type {number[]} */
	const bytes = [];
	for (let i = 0; i < text.length; i++) {
		const hex = text.slice(i + 1, i + 3);
		if (text[i] === '%' && /^[0-9a-fA-F]{2}$/.test(hex)) {
			bytes.push(parseInt(hex, 16));
			i += 2;
		} else {
			bytes.push(...Buffer.from(text[i] ?? '', 'utf8'));
		}
	}
	return new TextDecoder('utf-8', { fatal: false }).decode(Uint8Array.from(bytes));
}

/**
 * The policy sent with a page: the configured directives, script-src extended by the digests.
 * @param {{ globalDigests: string[], pageDigests: Map<string, string> }} table
 * @param {string} key
 */
export function policyFor(table, key) {
	const page = table.pageDigests.get(key);
	const digests = [...table.globalDigests, ...(page === undefined ? [] : [page])];
	const directives = configuredPolicy.split(';').map((part) => part.trim().split(/\s+/));
	if (digests.length > 0) {
		let script = directives.find(([name]) => name === 'script-src');
		if (!script) directives.push((script = ['script-src']));
		if (!script.includes("'self'")) script.push("'self'");
		script.push(...digests);
	}
	return directives.map((words) => words.join(' ')).join('; ');
}

export function startServer({ port = 0, root = defaultRoot } = {}) {
	const table = readTable(root);
	const server = createServer((request, response) => {
		// Only the path counts, as in the shell; the query is not part of the asset key.
		const url = new URL(request.url ?? '/', 'http://127.0.0.1');
		const key = resolveKey(table.files, url.pathname);
		if (key === undefined) {
			response.writeHead(404).end();
			return;
		}
		const extension = key.slice(key.lastIndexOf('.'));
		/** @type {Record<string, string>} */
		const headers = { 'Content-Type': contentTypes[extension] ?? 'application/octet-stream' };
		if (key.endsWith('.html')) headers['Content-Security-Policy'] = policyFor(table, key);
		response.writeHead(200, headers).end(table.files.get(key));
	});
	return new Promise((resolve, reject) => {
		server.once('error', reject);
		server.listen(port, '127.0.0.1', () => {
			const address = server.address();
			const actualPort = typeof address === 'object' && address ? address.port : port;
			resolve({ server, table, url: `http://127.0.0.1:${actualPort}` });
		});
	});
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
	/** @param {string} name */
	const option = (name) => {
		const at = process.argv.indexOf(name);
		return at > 0 ? process.argv[at + 1] : undefined;
	};
	const { url } = await startServer({ port: Number(option('--port') ?? 0), root: option('--root') ?? defaultRoot });
	console.log(`Serving the interface build at ${url}`);
}
