import crypto from 'node:crypto';
import { environments, isEnvironment } from './environments.js';
import { isEmailAddress } from './email.js';
import { saveState } from './state.js';

const SIGN_IN_LIFETIME_MS = 10 * 60 * 1000;

export class OperationError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// A name-based UUID, so that signing in again with the same address yields the same account id.
function accountIdFor(email) {
  const hash = crypto.createHash('sha256').update(`tindrel-reference-account:${email.toLowerCase()}`).digest();
  hash[6] = (hash[6] & 0x0f) | 0x80;
  hash[8] = (hash[8] & 0x3f) | 0x80;
  const hex = hash.subarray(0, 16).toString('hex');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/**
 * The engine's behaviour behind the HTTP surface: setup status, sign-in actions and settings.
 * `address` gives the engine's own base address once it listens.
 */
export function createEngine({ address, buildType, statePath, state, sharedSettings, now = () => Date.now() }) {
  let signIn = null; // the one open sign-in: { action, expiresAtMs }

  function openSignIn() {
    if (signIn && signIn.expiresAtMs <= now()) signIn = null;
    return signIn;
  }

  function setupStatus() {
    const open = openSignIn();
    const phase = open ? 'awaiting-browser' : state.account ? 'signed-in' : 'signed-out';
    return {
      phase,
      account: state.account ? { ...state.account } : null,
      pendingActions: open ? [{ ...open.action }] : [],
    };
  }

  function settingsFor(environment) {
    return {
      buildType,
      environment,
      availableEnvironments: [...environments],
      shared: { ...sharedSettings[environment] },
    };
  }

  // Members not named in `changes` are kept as they are.
  function persist(changes) {
    const next = { ...state, ...changes };
    try {
      saveState(statePath, next);
    } catch (error) {
      throw new OperationError(500, `Tindrel Engine could not save its state: ${error.message}`);
    }
    Object.assign(state, next);
  }

  function startSignIn() {
    const id = crypto.randomUUID();
    const expiresAtMs = now() + SIGN_IN_LIFETIME_MS;
    // A new sign-in replaces an open one; the older page then reports that its sign-in has ended.
    signIn = {
      expiresAtMs,
      action: {
        id,
        type: 'authentication',
        status: 'pending',
        explanation: 'Open this page in your browser and approve the sign-in to Tindrel.',
        url: `${address()}/sign-in/${id}`,
        expiresAt: new Date(expiresAtMs).toISOString(),
      },
    };
    return setupStatus();
  }

  function expectNoInput(name, input) {
    const extra = Object.keys(input);
    if (extra.length) throw new OperationError(400, `Tindrel Engine does not take "${extra[0]}" for ${name}.`);
  }

  function selectedEnvironment(name, input) {
    const extra = Object.keys(input).filter((key) => key !== 'environment');
    if (extra.length) throw new OperationError(400, `Tindrel Engine does not take "${extra[0]}" for ${name}.`);
    if (!isEnvironment(input.environment)) {
      throw new OperationError(400, `Tindrel Engine has no environment ${JSON.stringify(input.environment ?? null)}.`);
    }
    return input.environment;
  }

  const operations = {
    'auth.start': (input) => {
      expectNoInput('auth.start', input);
      return { result: startSignIn() };
    },
    'setup.status': (input) => {
      expectNoInput('setup.status', input);
      return { result: setupStatus() };
    },
    'settings.read': (input) => {
      expectNoInput('settings.read', input);
      return { result: settingsFor(state.environment) };
    },
    'settings.preview': (input) => ({ result: settingsFor(selectedEnvironment('settings.preview', input)) }),
    'settings.apply': (input) => {
      const environment = selectedEnvironment('settings.apply', input);
      persist({ environment, account: state.account });
      return { result: { settings: settingsFor(environment), restartRequired: true }, restart: true };
    },
  };

  return {
    operationNames: Object.keys(operations),

    /** Runs one operation; returns { result, restart? } or throws OperationError. */
    run(name, input) {
      const operation = Object.hasOwn(operations, name) ? operations[name] : null;
      if (!operation) throw new OperationError(404, `Tindrel Engine has no operation ${name}.`);
      if (input === null || typeof input !== 'object' || Array.isArray(input)) {
        throw new OperationError(400, `The input of ${name} must be a JSON object.`);
      }
      return operation(input);
    },

    setupStatus,

    /** The open sign-in with this id, or null when it is unknown or has expired. */
    pendingSignIn(id) {
      const open = openSignIn();
      return open && open.action.id === id ? { ...open.action } : null;
    },

    /** Validates the browser form; returns { account } or { problem } with the text to show. */
    approveSignIn(id, { name, email }) {
      if (!this.pendingSignIn(id)) return { gone: true };
      const trimmedName = (name ?? '').trim();
      const trimmedEmail = (email ?? '').trim();
      if (!trimmedName) return { problem: 'Enter your name.' };
      if (!isEmailAddress(trimmedEmail)) return { problem: 'Enter a valid e-mail address.' };
      const account = { id: accountIdFor(trimmedEmail), name: trimmedName, email: trimmedEmail };
      // The page shown next links to signing out with an id of its own, which a new sign-in replaces.
      const signOutId = crypto.randomUUID();
      persist({ account, signOutId });
      signIn = null;
      return { account: { ...account }, signOutId };
    },

    /** The signed-in account when `id` is its current sign-out id, or null. */
    signOutAccount(id) {
      return state.account && state.signOutId && id === state.signOutId ? { ...state.account } : null;
    },

    /** Signs out with the id of the page shown after the sign-in; returns {} or { gone: true }. */
    signOut(id) {
      if (!this.signOutAccount(id)) return { gone: true };
      persist({ account: null, signOutId: null });
      return {};
    },
  };
}
