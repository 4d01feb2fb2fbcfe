import { describe, expect, it } from 'vitest';
import type * as z from 'zod/mini';
import { email, jsonObject, operationName, text, url, utcDateTime, uuid } from './formats';

function accepts(rules: z.ZodMiniType, value: unknown): boolean {
	return rules.safeParse(value).success;
}

describe.each<[string, z.ZodMiniType, unknown[], unknown[]]>([
	[
		'URL',
		url,
		[
			'http://127.0.0.1:4317',
			'https://example.invalid/a?b#c',
			'mailto:someone@example.invalid',
			'x-custom:thing',
			'file:///tmp'
		],
		['', '   ', '/relative/path', 'example.invalid', 'http://', 'http://exa mple.invalid', 1, null]
	],
	[
		'UUID',
		uuid,
		[
			'123e4567-e89b-12d3-a456-426614174000',
			'123E4567-E89B-82D3-B456-426614174000',
			'123e4567-e89b-12d3-9456-426614174000',
			'00000000-0000-0000-0000-000000000000',
			'ffffffff-ffff-ffff-ffff-ffffffffffff'
		],
		[
			'123e4567-e89b-02d3-a456-426614174000',
			'123e4567-e89b-92d3-a456-426614174000',
			'123e4567-e89b-12d3-c456-426614174000',
			'123e4567-e89b-12d3-7456-426614174000',
			'FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF',
			'123e4567e89b12d3a456426614174000',
			'123e4567-e89b-12d3-a456-42661417400',
			'{123e4567-e89b-12d3-a456-426614174000}',
			'123e4567-e89b-12d3-a456-426614174000\n',
			'g23e4567-e89b-12d3-a456-426614174000'
		]
	],
	[
		'E-mail',
		email,
		[
			'ada@example.com',
			'a@b.co',
			"o'neil+tag_x-y.z@mail.example-host.org",
			'A.B@EXAMPLE.COM',
			'1@2a.bc',
			'-@x.io',
			'a@b-.io'
		],
		[
			'',
			'@example.com',
			'.ada@example.com',
			'ada.@example.com',
			"ada'@example.com",
			'ada..lovelace@example.com',
			'ada@example..com',
			'ada@example.c',
			'ada@example.c0m',
			'ada@-example.com',
			'ada@example',
			'ada@.example.com',
			'ada@example.com.',
			'ada lovelace@example.com',
			'ada@exa_mple.com',
			'adä@example.com',
			'ada@exämple.com',
			'ada@@example.com',
			'ada@example.com\n'
		]
	],
	[
		'UTC date-time',
		utcDateTime,
		[
			'2026-01-01T10:00Z',
			'2026-01-01T10:00:59Z',
			'2026-07-15T23:59:59.123Z',
			'2026-07-15T00:00:00.1234567Z',
			'2024-02-29T12:00Z',
			'2000-02-29T12:00Z',
			'2026-12-31T00:00Z',
			'2026-04-30T00:00Z'
		],
		[
			'2026-01-01T10:00:00+00:00',
			'2026-01-01T10:00:00',
			'2026-01-01T10:00:00z',
			'2026-01-01t10:00:00Z',
			'2026-01-01 10:00:00Z',
			'2025-02-29T12:00Z',
			'1900-02-29T12:00Z',
			'2026-04-31T00:00Z',
			'2026-13-01T00:00Z',
			'2026-00-10T00:00Z',
			'2026-01-00T00:00Z',
			'2026-01-32T00:00Z',
			'2026-01-01T24:00Z',
			'2026-01-01T10:60Z',
			'2026-01-01T10:00:60Z',
			'2026-01-01T10:00.5Z',
			'2026-01-01T10:00:00.Z',
			'2026-01-01T10Z',
			'26-01-01T10:00Z',
			'+02026-01-01T10:00Z',
			'2026-1-01T10:00Z',
			'2026-01-01',
			'2026-01-01T10:00:00.000Z\n'
		]
	],
	[
		'Operation name',
		operationName,
		['setup.status', 'auth.start', 'a.b.c', 'settings2.read1', 'x.y0z'],
		[
			'setup',
			'Setup.status',
			'setup.Status',
			'setup.',
			'.status',
			'setup..status',
			'2fa.start',
			'setup.9',
			'setup-status.read',
			'setup_x.read',
			'setup.status\n',
			''
		]
	],
	[
		'JSON object',
		jsonObject,
		[{}, { type: 'object', properties: { a: { type: 'string' } } }, JSON.parse('{"__proto__": {"x": 1}}')],
		[[], null, 'object', 1, true]
	]
])('%s format', (_name, rules, accepted, refused) => {
	it.each(accepted.map((value) => [value]))('accepts %j', (value) => {
		expect(accepts(rules, value)).toBe(true);
	});
	it.each(refused.map((value) => [value]))('refuses %j', (value) => {
		expect(accepts(rules, value)).toBe(false);
	});
});

describe('URL format', () => {
	it('carries the trimmed text, not the parser serialisation', () => {
		expect(url.parse('  http://127.0.0.1:4317 \n')).toBe('http://127.0.0.1:4317');
		expect(url.parse('HTTP://Example.INVALID/a/../b')).toBe('HTTP://Example.INVALID/a/../b');
		// The parser skips inner tabs and line breaks; the record still carries them.
		expect(url.parse(' https://exa\tmple.invalid/\npath ')).toBe('https://exa\tmple.invalid/\npath');
	});
});

describe('text lengths', () => {
	it.each([
		['a'.repeat(31), false],
		['a'.repeat(32), true],
		// Sixteen emoji are sixteen code points but thirty-two UTF-16 code units.
		['😀'.repeat(16), true],
		['😀'.repeat(15) + 'a', false]
	])('counts UTF-16 code units: %j has at least 32: %s', (value, valid) => {
		expect(accepts(text(32), value)).toBe(valid);
	});

	it('refuses the empty text where at least 1 is required, and non-strings', () => {
		expect(accepts(text(1), '')).toBe(false);
		expect(accepts(text(1), ' ')).toBe(true);
		expect(accepts(text(1), 1)).toBe(false);
	});
});

describe('JSON object format', () => {
	it('passes the object on as it came', () => {
		const schema = JSON.parse('{"__proto__": {"x": 1}, "type": "object"}');
		expect(jsonObject.parse(schema)).toBe(schema);
	});
});
