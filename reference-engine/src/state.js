import { isEmailAddress } from './email.js';
import { isEnvironment } from './environments.js';
import { readJsonFile, writeFileAtomically } from './files.js';

// What survives a restart: the chosen environment, the signed-in account and the id of its sign-out
// page, so that the link shown after signing in still works after the engine restarted.

function validAccount(value) {
  if (!value || typeof value !== 'object') return null;
  const { id, name, email } = value;
  if (typeof id !== 'string' || !id || typeof name !== 'string' || !name || !isEmailAddress(email)) return null;
  return { id, name, email };
}

export function loadState(file) {
  const stored = readJsonFile(file) ?? {};
  const account = validAccount(stored.account);
  const signOutId = account && typeof stored.signOutId === 'string' && stored.signOutId ? stored.signOutId : null;
  return {
    environment: isEnvironment(stored.environment) ? stored.environment : 'production',
    account,
    signOutId,
  };
}

export function saveState(file, state) {
  const record = { environment: state.environment, account: state.account, signOutId: state.signOutId ?? null };
  writeFileAtomically(file, `${JSON.stringify(record, null, 2)}\n`);
}
