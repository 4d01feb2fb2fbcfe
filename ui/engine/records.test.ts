import { describe, expect, it } from 'vitest';
import type * as z from 'zod/mini';
import {
	engineConnection,
	engineSettings,
	errorReply,
	operationManifest,
	operationReply,
	settingsChangeResult,
	setupStatus
} from './records';

const connection = { address: 'http://127.0.0.1:4317', buildType: 'production', token: 't'.repeat(32) };

const action = {
	id: '6f1c2b9e-3d4a-4e5f-8a6b-7c8d9e0f1a2b',
	type: 'authentication',
	status: 'pending',
	explanation: 'Finish signing in in your browser.',
	url: 'https://tindrel-test.invalid/login?code=abc',
	expiresAt: '2026-03-01T12:30:00.250Z'
};

const status = {
	phase: 'awaiting-browser',
	account: { id: 'acct_1', name: 'Ada Lovelace', email: 'ada@example.com' },
	pendingActions: [action]
};

const shared = {
	WEBSITE_URL: 'https://tindrel-test.invalid',
	AGENT_API_URL: 'https://api.tindrel-test.invalid/agent',
	AGENT_RELEASE_URL: 'https://releases.tindrel-test.invalid/agent',
	AGENT_RELEASE_PUBLIC_KEY: 'RWQkNdkaRK7r6Tsf'
};

const settings = {
	buildType: 'production',
	environment: 'qa',
	availableEnvironments: ['production', 'qa', 'preview', 'localhost'],
	shared
};

const descriptor = {
	name: 'setup.status',
	title: 'Setup status',
	description: 'Reports where the sign-in stands.',
	inputSchema: { type: 'object' },
	outputSchema: {},
	effects: ['local-read', 'network'],
	requiresApproval: false,
	destructive: false,
	idempotent: true
};

const manifest = { protocolVersion: 1, operations: [descriptor] };

function passes(rules: z.ZodMiniType, value: unknown): boolean {
	return rules.safeParse(value).success;
}

describe.each<[string, z.ZodMiniType, unknown, [string, unknown, boolean][]]>([
	[
		'EngineConnection',
		engineConnection,
		connection,
		[
			['token of 31 characters', { ...connection, token: 't'.repeat(31) }, false],
			['development build type', { ...connection, buildType: 'development' }, true],
			['build type neither', { ...connection, buildType: 'staging' }, false],
			['extra member', { ...connection, processId: 42 }, false],
			['missing token', { address: connection.address, buildType: 'production' }, false],
			['address without a scheme', { ...connection, address: '127.0.0.1:4317' }, false],
			['address with surrounding space', { ...connection, address: ' http://127.0.0.1:4317\n' }, true],
			['address with a path', { ...connection, address: 'http://127.0.0.1:4317/base/' }, true],
			['not an object', JSON.stringify(connection), false]
		]
	],
	[
		'Setup status',
		setupStatus,
		status,
		[
			['extra top-level member', { ...status, error: 'x' }, false],
			['no account member', { phase: 'signed-out', pendingActions: [] }, false],
			['null account, no actions', { phase: 'signed-out', account: null, pendingActions: [] }, true],
			['unknown phase', { ...status, phase: 'signed_in' }, false],
			['account with an extra member', { ...status, account: { ...status.account, plan: 'pro' } }, false],
			['account with an empty name', { ...status, account: { ...status.account, name: '' } }, false],
			['account with a bad e-mail', { ...status, account: { ...status.account, email: 'ada@example' } }, false],
			[
				'expiresAt without fraction',
				{ ...status, pendingActions: [{ ...action, expiresAt: '2026-03-01T12:30Z' }] },
				true
			],
			[
				'expiresAt with an offset',
				{ ...status, pendingActions: [{ ...action, expiresAt: '2026-03-01T12:30:00+00:00' }] },
				false
			],
			[
				'expiresAt on 29 February 2026',
				{ ...status, pendingActions: [{ ...action, expiresAt: '2026-02-29T12:30:00Z' }] },
				false
			],
			['action of another type', { ...status, pendingActions: [{ ...action, type: 'approval' }] }, false],
			['action of another status', { ...status, pendingActions: [{ ...action, status: 'done' }] }, false],
			['action with a bad id', { ...status, pendingActions: [{ ...action, id: 'action-1' }] }, false],
			['action with a relative url', { ...status, pendingActions: [{ ...action, url: '/login' }] }, false],
			['action with an extra member', { ...status, pendingActions: [{ ...action, done: false }] }, false],
			['second action invalid', { ...status, pendingActions: [action, { ...action, explanation: '' }] }, false],
			['pendingActions not an array', { ...status, pendingActions: action }, false]
		]
	],
	[
		'Engine settings',
		engineSettings,
		settings,
		[
			['extra top-level member', { ...settings, restartRequired: true }, false],
			['unknown environment', { ...settings, environment: 'staging' }, false],
			['unknown available environment', { ...settings, availableEnvironments: ['production', 'Qa'] }, false],
			['no available environments', { ...settings, availableEnvironments: [] }, true],
			['extra shared key', { ...settings, shared: { ...shared, EXTRA_URL: 'https://x.invalid' } }, false],
			['missing shared key', { ...settings, shared: { ...shared, AGENT_RELEASE_PUBLIC_KEY: undefined } }, false],
			['empty public key', { ...settings, shared: { ...shared, AGENT_RELEASE_PUBLIC_KEY: '' } }, false]
		]
	],
	[
		'Settings change result',
		settingsChangeResult,
		{ settings, restartRequired: true },
		[
			['extra top-level member', { settings, restartRequired: true, environment: 'qa' }, false],
			['restartRequired false', { settings, restartRequired: false }, false],
			['restartRequired as text', { settings, restartRequired: 'true' }, false],
			['invalid inner settings', { settings: { ...settings, buildType: 'dev' }, restartRequired: true }, false]
		]
	],
	[
		'Operation manifest',
		operationManifest,
		manifest,
		[
			['extra top-level member', { ...manifest, releaseVersion: '1.0.0' }, false],
			['descriptor with an extra member', { ...manifest, operations: [{ ...descriptor, hidden: false }] }, false],
			['protocolVersion 2', { ...manifest, protocolVersion: 2 }, false],
			['protocolVersion as text', { ...manifest, protocolVersion: '1' }, false],
			['no operations', { ...manifest, operations: [] }, true],
			['single-segment name', { ...manifest, operations: [{ ...descriptor, name: 'status' }] }, false],
			['upper-case name', { ...manifest, operations: [{ ...descriptor, name: 'setup.Status' }] }, false],
			['unknown effect', { ...manifest, operations: [{ ...descriptor, effects: ['disk'] }] }, false],
			['schema that is an array', { ...manifest, operations: [{ ...descriptor, inputSchema: [] }] }, false],
			['schema that is null', { ...manifest, operations: [{ ...descriptor, outputSchema: null }] }, false],
			['empty title', { ...manifest, operations: [{ ...descriptor, title: '' }] }, false],
			['flag as text', { ...manifest, operations: [{ ...descriptor, destructive: 'no' }] }, false]
		]
	],
	[
		'Operation reply',
		operationReply,
		{ operation: 'setup.status', result: null },
		[
			['error beside operation and result', { operation: 'setup.status', result: {}, error: 'x' }, false],
			['no result member', { operation: 'setup.status' }, false],
			['result of any JSON type', { operation: 'setup.status', result: [1, 'a'] }, true],
			['invalid operation name', { operation: 'Setup.status', result: {} }, false]
		]
	],
	[
		'Error reply',
		errorReply,
		{ error: 'Token rejected.' },
		[
			['empty error', { error: '' }, false],
			['second member', { error: 'Token rejected.', code: 401 }, false],
			['error not a text', { error: { message: 'x' } }, false]
		]
	]
])('%s', (_name, rules, valid, variants) => {
	it('accepts the well-formed record', () => {
		expect(rules.parse(valid)).toEqual(valid);
	});

	it.each(variants)('%s: accepted %s', (_case, value, valid) => {
		expect(passes(rules, value)).toBe(valid);
	});
});

function messageOf(rules: z.ZodMiniType, value: unknown): string {
	const result = rules.safeParse(value);
	if (result.success) throw new Error('the value passed');
	return result.error.message;
}

describe('validation errors', () => {
	it('are Errors whose message lists every problem as indented JSON', () => {
		const failure = (() => {
			try {
				engineConnection.parse({ address: 'nowhere', buildType: 'production', token: 'short', extra: 1 });
			} catch (error) {
				return error;
			}
		})();
		expect(failure).toBeInstanceOf(Error);
		const message = (failure as Error).message;
		const problems = JSON.parse(message) as { code: string; path: (string | number)[]; message: string }[];
		expect(message).toBe(JSON.stringify(problems, null, 2));
		expect(problems.map(({ code, path }) => [code, path])).toEqual([
			['invalid_format', ['address']],
			['too_small', ['token']],
			['unrecognized_keys', []]
		]);
		for (const problem of problems) expect(problem.message).toEqual(expect.any(String));
		// The token is a secret: a problem with it names the member, not the value.
		expect(message).not.toContain('short');
	});

	// What an alert about a bad engine reply says: the member's path and the reason.
	it.each<[string, z.ZodMiniType, unknown, [(string | number)[], string][]]>([
		['an unexpected member', setupStatus, { ...status, error: 'x', more: 1 }, [[[], 'Unexpected member error,more']]],
		['a missing member', setupStatus, { phase: 'signed-out', pendingActions: [] }, [[['account'], 'Missing member']]],
		['a wrong type', engineSettings, { ...settings, shared: 'none' }, [[['shared'], 'Expected object']]],
		[
			'a wrong type in an array',
			setupStatus,
			{ ...status, pendingActions: [action, 7] },
			[[['pendingActions', 1], 'Expected object']]
		],
		['null where it is not allowed', errorReply, { error: null }, [[['error'], 'Expected string']]],
		[
			'a value off the list',
			engineConnection,
			{ ...connection, buildType: 'staging' },
			[[['buildType'], 'Expected development,production']]
		],
		[
			'another literal',
			settingsChangeResult,
			{ settings, restartRequired: false },
			[[['restartRequired'], 'Expected true']]
		],
		[
			'a text too short',
			engineConnection,
			{ ...connection, token: 'short' },
			[[['token'], 'Too small: expected string to have >=32 characters']]
		],
		[
			'a value of the wrong format',
			setupStatus,
			{ ...status, pendingActions: [{ ...action, expiresAt: '2026-02-29T00:00Z' }] },
			[[['pendingActions', 0, 'expiresAt'], 'Invalid datetime']]
		],
		[
			'a schema that is no object',
			operationManifest,
			{ ...manifest, operations: [{ ...descriptor, inputSchema: [] }] },
			[[['operations', 0, 'inputSchema'], 'Invalid input: expected a JSON object']]
		]
	])('name %s and why', (_case, rules, value, expected) => {
		const problems = JSON.parse(messageOf(rules, value)) as { path: (string | number)[]; message: string }[];
		expect(problems.map(({ path, message }) => [path, message])).toEqual(expected);
	});

	it('point into arrays by index', () => {
		const result = setupStatus.safeParse({ ...status, pendingActions: [action, { ...action, url: 'nope' }] });
		expect(result.error?.issues.map((issue) => issue.path)).toEqual([['pendingActions', 1, 'url']]);
	});
});
