import { isEmailAddress } from './email.js';
import { isEnvironment } from './environments.js';
import { readJsonFile, writeFileAtomically } from './files.js';

// What survives a restart: the chosen environment and the signed-in account.

function validAccount(value) {
  if (!value || typeof value !== 'object') return null;
  const { id, name, email } = value;
  if (typeof id !== 'string' || !id || typeof name !== 'string' || !name || !isEmailAddress(email)) return null;
  return { id, name, email };
}

export function loadState(file) {
  const stored = readJsonFile(file) ?? {};
  return {
    environment: isEnvironment(stored.environment) ? stored.environment : 'production',
    account: validAccount(stored.account),
  };
}

export function saveState(file, state) {
  const record = { environment: state.environment, account: state.account };
  writeFileAtomically(file, `${JSON.stringify(record, null, 2)}\n`);
}
