import { twMerge } from 'tailwind-merge';

export type ClassValue = string | false | null | undefined;

/** Joins class lists so that a later rule for the same property replaces an earlier one. */
export function cn(...classes: ClassValue[]): string {
	return twMerge(classes.filter(Boolean).join(' '));
}
