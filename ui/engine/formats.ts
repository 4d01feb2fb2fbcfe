// The value formats of the engine protocol, each written out by hand so that it
// follows its own rule: zod's built-ins differ (its url drops inner tabs and line
// breaks, its datetime requires seconds, its min counts code points).
import * as z from 'zod/mini';
import { buildTypes, environments } from './profiles';

/** A JSON string of at least `minimum` UTF-16 code units (zod's min counts code points). */
export function text(minimum = 0) {
	return z.string().check((ctx) => {
		if (ctx.value.length >= minimum) return;
		ctx.issues.push({
			code: 'too_small',
			origin: 'string',
			minimum,
			inclusive: true,
			input: ctx.value,
			message: `Too small: expected string to have >=${minimum} characters`
		});
	});
}

function format(name: string, accepts: (value: string) => boolean) {
	return z.string().check((ctx) => {
		if (accepts(ctx.value)) return;
		ctx.issues.push({
			code: 'invalid_format',
			format: name,
			input: ctx.value,
			message: `Invalid ${name}`
		});
	});
}

export function isAbsoluteUrl(value: string): boolean {
	try {
		new URL(value);
		return true;
	} catch {
		return false;
	}
}

/** Any scheme; the record carries the trimmed text, not the parser's serialisation. */
export const url = z.pipe(
	format('url', (value) => isAbsoluteUrl(value.trim())),
	z.transform((value: string) => value.trim())
);

const uuidPattern = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}$/;
const nilUuid = '00000000-0000-0000-0000-000000000000';
const maxUuid = 'ffffffff-ffff-ffff-ffff-ffffffffffff';

export const uuid = format('uuid', (value) => value === nilUuid || value === maxUuid || uuidPattern.test(value));

// No leading dot in the local part, no two dots anywhere, a last label of two letters or more.
const emailPattern = /^(?!\.)(?!.*\.\.)[A-Za-z0-9_'+\-.]*[A-Za-z0-9_+-]@(?:[A-Za-z0-9][A-Za-z0-9-]*\.)+[A-Za-z]{2,}$/;

export const email = format('email', (value) => emailPattern.test(value));

const dateTimePattern = /^(\d{4})-(\d{2})-(\d{2})T(?:[01]\d|2[0-3]):[0-5]\d(?::[0-5]\d(?:\.\d+)?)?Z$/;

function daysInMonth(year: number, month: number): number {
	if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
	return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

export function isUtcDateTime(value: string): boolean {
	const match = dateTimePattern.exec(value);
	if (!match) return false;
	const year = Number(match[1]);
	const month = Number(match[2]);
	const day = Number(match[3]);
	return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

export const utcDateTime = format('datetime', isUtcDateTime);

const operationNamePattern = /^[a-z][a-z0-9]*(?:\.[a-z][a-z0-9]*)+$/;

export const operationName = format('operation name', (value) => operationNamePattern.test(value));

export const buildType = z.enum(buildTypes);
export const environment = z.enum(environments);
export const operationEffect = z.enum(['local-read', 'local-write', 'process', 'network']);

/** Any JSON object, passed on as it came; arrays and null are not objects here. */
export const jsonObject = z.custom<Record<string, unknown>>(
	(value) => typeof value === 'object' && value !== null && !Array.isArray(value),
	{ message: 'Invalid input: expected a JSON object' }
);
