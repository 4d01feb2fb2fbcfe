// Every record of the engine protocol, closed: an unlisted member, a missing
// member or a wrong type is a failure. A failed parse throws a ZodError, an
// Error whose message is the list of problems as indented JSON.
import * as z from 'zod/mini';
import {
	buildType,
	email,
	environment,
	jsonObject,
	operationEffect,
	operationName,
	text,
	url,
	utcDateTime,
	uuid
} from './formats';

// zod/mini has no locale and says only "Invalid input" where a schema gives no
// message. These reasons cost less than zod's English locale; each problem's
// path names the member, and an unexpected member is named in its reason.
const reasons = (issue: z.core.$ZodRawIssue): Record<string, string> => ({
	unrecognized_keys: 'Unexpected member ' + issue.keys,
	invalid_type: issue.input === undefined ? 'Missing member' : 'Expected ' + issue.expected,
	invalid_value: 'Expected ' + issue.values
});

// The page's policy has no 'unsafe-eval'. The setting is global to zod: object
// schemas made after it, here or anywhere else in the page, are interpreted
// instead of compiled with new Function. zod/mini keeps the bundle small.
z.config({ jitless: true, customError: (issue) => reasons(issue)[issue.code] });

export const engineConnection = z.strictObject({
	address: url,
	buildType,
	token: text(32)
});
export type EngineConnection = z.output<typeof engineConnection>;

export const operationDescriptor = z.strictObject({
	name: operationName,
	title: text(1),
	description: text(1),
	inputSchema: jsonObject,
	outputSchema: jsonObject,
	effects: z.array(operationEffect),
	requiresApproval: z.boolean(),
	destructive: z.boolean(),
	idempotent: z.boolean()
});
export type OperationDescriptor = z.output<typeof operationDescriptor>;

export const operationManifest = z.strictObject({
	protocolVersion: z.literal(1),
	operations: z.array(operationDescriptor)
});
export type OperationManifest = z.output<typeof operationManifest>;

export const operationRequest = z.strictObject({
	input: z.unknown()
});
export type OperationRequest = z.output<typeof operationRequest>;

// `result` is checked afterwards by the called operation's own rules.
export const operationReply = z.strictObject({
	operation: operationName,
	result: z.unknown()
});
export type OperationReply = z.output<typeof operationReply>;

export const errorReply = z.strictObject({
	error: text(1)
});
export type ErrorReply = z.output<typeof errorReply>;

export const account = z.strictObject({
	id: text(1),
	name: text(1),
	email
});
export type Account = z.output<typeof account>;

export const pendingAction = z.strictObject({
	id: uuid,
	type: z.literal('authentication'),
	status: z.literal('pending'),
	explanation: text(1),
	url,
	expiresAt: utcDateTime
});
export type PendingAction = z.output<typeof pendingAction>;

export const setupStatus = z.strictObject({
	phase: z.enum(['signed-out', 'awaiting-browser', 'signed-in']),
	account: z.nullable(account),
	pendingActions: z.array(pendingAction)
});
export type SetupStatus = z.output<typeof setupStatus>;

export const environmentSelection = z.strictObject({
	environment
});
export type EnvironmentSelection = z.output<typeof environmentSelection>;

export const sharedServiceSettings = z.strictObject({
	WEBSITE_URL: url,
	AGENT_API_URL: url,
	AGENT_RELEASE_URL: url,
	AGENT_RELEASE_PUBLIC_KEY: text(1)
});
export type SharedServiceSettings = z.output<typeof sharedServiceSettings>;

export const engineSettings = z.strictObject({
	buildType,
	environment,
	availableEnvironments: z.array(environment),
	shared: sharedServiceSettings
});
export type EngineSettings = z.output<typeof engineSettings>;

export const settingsChangeResult = z.strictObject({
	settings: engineSettings,
	restartRequired: z.literal(true)
});
export type SettingsChangeResult = z.output<typeof settingsChangeResult>;
