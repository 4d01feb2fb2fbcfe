// The lean merge table against tailwind-merge's full one, over every class the interface's
// sources use: any pair the two merge differently is a family missing from merge-config.ts.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { twMerge } from 'tailwind-merge';
import { describe, expect, it } from 'vitest';
import { cn } from './cn';

const uiRoot = join(import.meta.dirname, '..');

function sourceFiles(dir: string): string[] {
	return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
		const path = join(dir, entry.name);
		if (entry.isDirectory()) return sourceFiles(path);
		return /\.(svelte|ts)$/.test(entry.name) && !/(\.test\.ts|merge-config\.ts)$/.test(entry.name) ? [path] : [];
	});
}

// Every word of every quoted text that the full table treats as a class of some family.
function classesInSources(): string[] {
	const words = new Set<string>();
	for (const file of ['controls', 'screens', 'frame'].flatMap((dir) => sourceFiles(join(uiRoot, dir)))) {
		const text = readFileSync(file, 'utf8');
		for (const match of text.matchAll(/(["'`])((?:(?!\1)[^\n])*)\1/g)) {
			for (const word of (match[2] ?? '').split(/\s+/)) if (word) words.add(word);
		}
	}
	return [...words].filter((word) => twMerge(`${word} ${word}`) === word).sort();
}

// Families a screen is likely to reach for next, so the table is ready before they are used.
const likelyClasses =
	'inline-block hidden absolute sr-only inset-0 top-0 z-50 w-8 max-h-60 min-w-[8rem] max-w-[20rem] w-(--anchor-width) ' +
	'overflow-y-auto rounded-t-lg rounded-tl-none border-x border-2 border-dashed border-l-primary shadow-sm shadow-md ' +
	'opacity-0 duration-200 ease-out delay-75 animate-pulse leading-none leading-5 cursor-pointer ring-offset-2 ring-inset ' +
	'text-center text-[13px] font-mono font-[550] italic uppercase tabular-nums break-all space-y-2 scale-95 rotate-45 ' +
	'grid-cols-[1fr_auto] col-span-2 row-start-1 self-start items-start justify-end content-center flex-wrap flex-col ' +
	'grow basis-1/2 translate-x-1/2 -translate-y-1/2 -mt-1 outline-hidden outline-2 outline-offset-2 bg-[#fff] ' +
	'select-text pointer-events-auto object-cover h-[var(--x)] text-ellipsis whitespace-pre-wrap p-0 m-0 mx-2 me-1 ps-2';

describe('class merge table', () => {
	const classes = [...new Set([...classesInSources(), ...likelyClasses.split(' ')])];

	it('finds the classes of the controls in the sources', () => {
		expect(classes).toEqual(
			expect.arrayContaining(['inline-flex', 'text-xs/relaxed', 'has-[>svg]:grid-cols-[auto_1fr]'])
		);
	});

	it('merges every pair of the classes in use as the full table does', () => {
		const differences: string[] = [];
		for (const first of classes) {
			for (const second of classes) {
				const expected = twMerge(`${first} ${second}`);
				const merged = cn(first, second);
				if (merged !== expected) differences.push(`"${first} ${second}": ${merged} instead of ${expected}`);
			}
		}
		expect(differences).toEqual([]);
	});

	it.each([
		['w-fit', 'w-full'],
		['px-2', 'pl-4'],
		['pl-4', 'px-2'],
		['size-5', 'w-8'],
		['text-xs/relaxed', 'leading-none'],
		['rounded-md', 'rounded-t-none'],
		['border-border', 'border-t-destructive'],
		['translate-y-px', 'translate-none'],
		['hover:bg-primary/80', 'hover:bg-muted'],
		['[&_svg]:size-3', '[&_svg]:size-4'],
		['max-w-xl', 'max-w-[20rem]']
	])('agrees with the full table on %s then %s', (first, second) => {
		expect(cn(first, second)).toBe(twMerge(`${first} ${second}`));
	});
});
