import { expect, it } from 'vitest';
import { tabAfterKey } from './tabs';

it.each([
	['ArrowRight', 0, false, 1],
	['ArrowRight', 1, false, 0],
	['ArrowLeft', 0, false, 1],
	['ArrowRight', 0, true, 1],
	['ArrowLeft', 1, true, 0],
	['Home', 1, false, 0],
	['End', 0, false, 1],
	['ArrowDown', 0, false, undefined],
	['Enter', 0, false, undefined]
])('%s on tab %i of two (right to left: %s) goes to %s', (key, at, rightToLeft, next) => {
	expect(tabAfterKey(key, at, 2, rightToLeft)).toBe(next);
});

it('wraps over three tabs in both directions', () => {
	expect([0, 1, 2].map((at) => tabAfterKey('ArrowLeft', at, 3, false))).toEqual([2, 0, 1]);
	expect([0, 1, 2].map((at) => tabAfterKey('ArrowRight', at, 3, true))).toEqual([2, 0, 1]);
});
