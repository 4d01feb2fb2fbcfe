// node measure.mjs STORED_SIZES MODULE_SIZES_JSON [--no-target]
// STORED_SIZES: what stored_sizes printed for the build, each file's size as the embed step stores it.
import { readFileSync } from 'node:fs';
import { relative, sep } from 'node:path';

const [storedSizesPath, moduleSizesPath] = process.argv.slice(2);
if (!storedSizesPath || !moduleSizesPath) {
	console.error('usage: node measure.mjs STORED_SIZES MODULE_SIZES_JSON [--no-target]');
	process.exit(2);
}

// What the current interface is measured against: the two screens as first shipped.
const reference = { code: 119_179, fonts: 218_522 };
const codeExtensions = ['.html', '.js', '.css', '.json'];

function kindOf(key) {
	if (key.endsWith('.woff2')) return 'fonts';
	if (codeExtensions.some((extension) => key.endsWith(extension))) return 'code';
	return 'other';
}

// A line: stored size, uncompressed size, key (the key last, as it may hold spaces).
const files = readFileSync(storedSizesPath, 'utf8')
	.split('\n')
	.filter(Boolean)
	.map((line) => {
		const [, stored, raw, key] = /^(\d+) (\d+) (.+)$/.exec(line) ?? [];
		if (!key) throw new Error(`measure.mjs: no sizes in the line ${JSON.stringify(line)}`);
		return { key, kind: kindOf(key), raw: Number(raw), stored: Number(stored) };
	})
	.sort((a, b) => a.key.localeCompare(b.key));

// Who a module belongs to: a package, one of the interface's own folders, or the generated glue.
function ownerOf(id, root) {
	const packagePath = id.split('/node_modules/').pop();
	if (packagePath !== id && packagePath) {
		const parts = packagePath.split('/');
		const name = parts[0]?.startsWith('@') ? `${parts[0]}/${parts[1]}` : (parts[0] ?? packagePath);
		return { svelte: 'svelte runtime', '@sveltejs/kit': 'kit runtime and router' }[name] ?? name;
	}
	if (id.startsWith('\0')) return 'bundler helpers';
	const own = relative(root, id).split(sep);
	if (own[0] === '.svelte-kit') return 'kit generated (routes, root)';
	if (own[0] === '..') return 'ui/engine (deployment values)';
	return `ui/${own[0]}`;
}

const { root, chunks } = JSON.parse(readFileSync(moduleSizesPath, 'utf8'));
/** @type {Map<string, number>} */
const owners = new Map();
for (const file of files) {
	if (!file.key.endsWith('.js')) continue;
	const modules = chunks[file.key];
	if (!modules) {
		owners.set('unattributed', (owners.get('unattributed') ?? 0) + file.stored);
		continue;
	}
	// A chunk's stored bytes are shared out by each module's part of the chunk's text.
	const total = Object.values(modules).reduce((sum, length) => sum + length, 0);
	for (const [id, length] of Object.entries(modules)) {
		const share = total === 0 ? file.stored / Object.keys(modules).length : (file.stored * length) / total;
		const owner = ownerOf(id, root);
		owners.set(owner, (owners.get(owner) ?? 0) + share);
	}
}
for (const file of files) {
	const owner = file.key.endsWith('.css')
		? 'stylesheet (tailwind, theme, fonts rules)'
		: file.key.endsWith('.html') || file.key.endsWith('.json')
			? 'shell pages and version record'
			: undefined;
	if (owner) owners.set(owner, (owners.get(owner) ?? 0) + file.stored);
}

const number = (value) => Math.round(value).toLocaleString('en-US');
const pad = (text, width) => String(text).padStart(width);
const sum = (kind) => files.filter((file) => file.kind === kind).reduce((total, file) => total + file.stored, 0);
const rawSum = (kind) => files.filter((file) => file.kind === kind).reduce((total, file) => total + file.raw, 0);

console.log('file                                                                 uncompressed     stored');
for (const file of files) console.log(`${file.key.padEnd(66)} ${pad(number(file.raw), 14)} ${pad(number(file.stored), 10)}`);
console.log('');
for (const kind of ['code', 'fonts', 'other']) {
	console.log(`${kind.padEnd(8)} ${pad(number(rawSum(kind)), 10)} uncompressed ${pad(number(sum(kind)), 10)} stored`);
}
const code = sum('code');
const fonts = sum('fonts');
console.log(`total    ${pad(number(files.reduce((t, f) => t + f.raw, 0)), 10)} uncompressed ${pad(number(code + fonts + sum('other')), 10)} stored`);
console.log('');
console.log('code by owner (stored bytes; a chunk shared out by module length)');
for (const [owner, bytes] of [...owners].sort((a, b) => b[1] - a[1])) {
	console.log(`  ${owner.padEnd(44)} ${pad(number(bytes), 8)}  ${pad(((100 * bytes) / code).toFixed(1), 5)} %`);
}
console.log('');
// The targets are the production app's; a development build is measured for its owners only.
if (!process.argv.includes('--no-target')) {
	console.log(`code  ${number(code)} stored; target at most ${number(reference.code / 2)} (half of ${number(reference.code)})`);
	console.log(`fonts ${number(fonts)} stored; target at most ${number(reference.fonts)}`);
}
