import { createTailwindMerge } from 'tailwind-merge';
import { mergeConfig } from './merge-config';

export type ClassValue = string | false | null | undefined;

const merge = createTailwindMerge(mergeConfig);

/** Joins class lists so that a later rule for the same property replaces an earlier one. */
export function cn(...classes: ClassValue[]): string {
	return merge(classes.filter(Boolean).join(' '));
}
