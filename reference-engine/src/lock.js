import fs from 'node:fs';

// Held only while an engine starts up: from before it looks at the discovery file until it has
// written its own. A running engine is found through the discovery file and its probe, so a lock
// left behind by a crash or a reboot never keeps an engine from starting for long.

const LOCK_STALE_AFTER_MS = 30_000;
const TAKEOVER_STALE_AFTER_MS = 10_000;

export function processIsAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

function createLock(file) {
  try {
    const fd = fs.openSync(file, 'wx', 0o600);
    fs.writeSync(fd, `${process.pid}\n`);
    fs.closeSync(fd);
    return true;
  } catch (error) {
    if (error.code === 'EEXIST') return false;
    throw error;
  }
}

function lockHolder(file) {
  try {
    const text = fs.readFileSync(file, 'utf8');
    const ageMs = Date.now() - fs.statSync(file).mtimeMs;
    return { text, pid: Number.parseInt(text, 10), ageMs };
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw error;
  }
}

function isStale(holder, staleAfterMs) {
  if (!Number.isInteger(holder.pid) || holder.pid <= 0) return true;
  // Our own pid in a lock we did not create is a leftover from before a reboot.
  if (holder.pid === process.pid || !processIsAlive(holder.pid)) return true;
  return holder.ageMs > staleAfterMs;
}

/** Returns a release function when this process won the lock, or null when another engine holds it. */
export function acquireStartupLock(file, { extraHoldMs = 0 } = {}) {
  const staleAfterMs = LOCK_STALE_AFTER_MS + extraHoldMs;
  const release = () => {
    const holder = lockHolder(file);
    if (holder && holder.pid === process.pid) fs.rmSync(file, { force: true });
  };
  if (createLock(file)) return release;

  const holder = lockHolder(file);
  if (holder === null) return createLock(file) ? release : null;
  if (!isStale(holder, staleAfterMs)) return null;

  // Two engines may find the same stale lock; a second, short-lived file decides which one
  // removes it, so that neither deletes the lock the other has just created.
  const takeover = `${file}.takeover`;
  if (!createLock(takeover)) {
    const other = lockHolder(takeover);
    if (other && other.ageMs > TAKEOVER_STALE_AFTER_MS) fs.rmSync(takeover, { force: true });
    return null;
  }
  try {
    const again = lockHolder(file);
    if (again && again.text === holder.text) fs.rmSync(file, { force: true });
    return createLock(file) ? release : null;
  } finally {
    fs.rmSync(takeover, { force: true });
  }
}
