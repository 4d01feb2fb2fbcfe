// Strict checkers for the records the desktop's client accepts: closed objects, required members,
// exact literals and value formats. Each checker returns a list of problems; empty means valid.

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

const check = (ok, reason) => (path, value) => (ok(value) ? [] : [{ path, reason, value }]);

export const text = (min = 0) =>
  check((v) => typeof v === 'string' && v.length >= min, `text of at least ${min} characters`);
export const boolean = check((v) => typeof v === 'boolean', 'boolean');
export const literal = (expected) => check((v) => v === expected, `exactly ${JSON.stringify(expected)}`);
export const oneOf = (...values) => check((v) => values.includes(v), `one of ${values.join(', ')}`);
export const jsonObject = check(isObject, 'JSON object');

export const nullable = (inner) => (path, value) => (value === null ? [] : inner(path, value));

export const arrayOf = (inner) => (path, value) =>
  Array.isArray(value) ? value.flatMap((item, index) => inner([...path, index], item)) : [{ path, reason: 'array', value }];

export const record = (shape) => (path, value) => {
  if (!isObject(value)) return [{ path, reason: 'object', value }];
  const problems = [];
  for (const key of Object.keys(value)) {
    if (!Object.hasOwn(shape, key)) problems.push({ path: [...path, key], reason: 'unexpected member' });
  }
  for (const [key, inner] of Object.entries(shape)) {
    if (!Object.hasOwn(value, key)) problems.push({ path: [...path, key], reason: 'missing member' });
    else problems.push(...inner([...path, key], value[key]));
  }
  return problems;
};

// Value formats, written out the way the client states them.

export function isUrl(value) {
  if (typeof value !== 'string') return false;
  try {
    new URL(value.trim());
    return true;
  } catch {
    return false;
  }
}

export function isUuid(value) {
  if (typeof value !== 'string') return false;
  if (value === '00000000-0000-0000-0000-000000000000' || value === 'ffffffff-ffff-ffff-ffff-ffffffffffff') return true;
  return /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i.test(value);
}

export function isEmail(value) {
  if (typeof value !== 'string' || value.includes('..')) return false;
  const parts = value.split('@');
  if (parts.length !== 2) return false;
  const [local, domain] = parts;
  if (!/^[A-Za-z0-9_'+.-]+$/.test(local) || local.startsWith('.') || !/[A-Za-z0-9_+-]$/.test(local)) return false;
  const labels = domain.split('.');
  if (labels.length < 2) return false;
  const last = labels.pop();
  return /^[A-Za-z]{2,}$/.test(last) && labels.every((label) => /^[A-Za-z0-9][A-Za-z0-9-]*$/.test(label));
}

export function isUtcDateTime(value) {
  if (typeof value !== 'string') return false;
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?Z$/.exec(value);
  if (!match) return false;
  const [year, month, day, hour, minute, second = '0'] = match.slice(1).map((part) => Number(part ?? 0));
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const days = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  return month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1] && hour <= 23 && minute <= 59 && second <= 59;
}

export const isOperationName = (value) => typeof value === 'string' && /^[a-z][a-z0-9]*(\.[a-z][a-z0-9]*)+$/.test(value);

export const url = check(isUrl, 'URL');
export const uuid = check(isUuid, 'UUID');
export const email = check(isEmail, 'e-mail address');
export const utcDateTime = check(isUtcDateTime, 'UTC date-time');
export const operationName = check(isOperationName, 'operation name');

export const buildType = oneOf('development', 'production');
export const environment = oneOf('production', 'qa', 'preview', 'localhost');
const operationEffect = oneOf('local-read', 'local-write', 'process', 'network');

export const EngineConnection = record({ address: url, buildType, token: text(32) });

export const OperationDescriptor = record({
  name: operationName,
  title: text(1),
  description: text(1),
  inputSchema: jsonObject,
  outputSchema: jsonObject,
  effects: arrayOf(operationEffect),
  requiresApproval: boolean,
  destructive: boolean,
  idempotent: boolean,
});

export const OperationManifest = record({ protocolVersion: literal(1), operations: arrayOf(OperationDescriptor) });

export const OperationReply = (name) => record({ operation: literal(name), result: () => [] });

export const ErrorReply = record({ error: text(1) });

export const Account = record({ id: text(1), name: text(1), email });

export const PendingAction = record({
  id: uuid,
  type: literal('authentication'),
  status: literal('pending'),
  explanation: text(1),
  url,
  expiresAt: utcDateTime,
});

export const SetupStatus = record({
  phase: oneOf('signed-out', 'awaiting-browser', 'signed-in'),
  account: nullable(Account),
  pendingActions: arrayOf(PendingAction),
});

export const SharedServiceSettings = record({
  WEBSITE_URL: url,
  AGENT_API_URL: url,
  AGENT_RELEASE_URL: url,
  AGENT_RELEASE_PUBLIC_KEY: text(1),
});

export const EngineSettings = record({
  buildType,
  environment,
  availableEnvironments: arrayOf(environment),
  shared: SharedServiceSettings,
});

export const SettingsChangeResult = record({ settings: EngineSettings, restartRequired: literal(true) });

/** Throws with the list of problems when value does not match the checker. */
export function assertValid(checker, value, label = 'value') {
  const problems = checker([], value);
  if (problems.length) {
    throw new Error(`${label} does not match its record:\n${JSON.stringify({ problems, value }, null, 2)}`);
  }
  return value;
}
