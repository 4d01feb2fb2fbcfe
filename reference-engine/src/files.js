import fs from 'node:fs';
import path from 'node:path';
import { processIsAlive } from './lock.js';

export function ensurePrivateDirectory(directory) {
  fs.mkdirSync(directory, { recursive: true, mode: 0o700 });
}

const STALE_TEMPORARY_AFTER_MS = 60_000;

const temporaryPrefix = (target) => `.${path.basename(target)}.`;

// Readers never see a half-written file: write a sibling, flush it, then rename over the target.
export function writeFileAtomically(target, text) {
  const directory = path.dirname(target);
  const temporary = path.join(directory, `${temporaryPrefix(target)}${process.pid}.${Date.now()}.tmp`);
  let fd = fs.openSync(temporary, 'wx', 0o600);
  try {
    fs.fchmodSync(fd, 0o600);
    fs.writeSync(fd, text);
    fs.fsyncSync(fd);
    fs.closeSync(fd);
    fd = null;
    fs.renameSync(temporary, target);
  } catch (error) {
    if (fd !== null) fs.closeSync(fd);
    fs.rmSync(temporary, { force: true });
    throw error;
  }
  syncDirectory(directory);
}

function syncDirectory(directory) {
  let fd;
  try {
    fd = fs.openSync(directory, 'r');
    fs.fsyncSync(fd);
  } catch {
    // Some file systems refuse to sync a directory; the rename itself has happened.
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
}

export function readJsonFile(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return undefined;
  }
}

/**
 * Removes the siblings that writeFileAtomically left behind when its process was killed mid-write:
 * those whose writer is gone, or that are older than any write takes. Returns the names removed.
 */
export function removeStaleTemporaries(target) {
  const directory = path.dirname(target);
  const prefix = temporaryPrefix(target);
  const removed = [];
  let names;
  try {
    names = fs.readdirSync(directory);
  } catch {
    return removed;
  }
  for (const name of names) {
    if (!name.startsWith(prefix) || !name.endsWith('.tmp')) continue;
    const file = path.join(directory, name);
    const pid = Number.parseInt(name.slice(prefix.length), 10);
    // Our own pid in a leftover is one from before a reboot.
    const writerGone = !Number.isInteger(pid) || pid <= 0 || pid === process.pid || !processIsAlive(pid);
    try {
      const stats = fs.lstatSync(file);
      if (!stats.isFile()) continue;
      if (!writerGone && Date.now() - stats.mtimeMs < STALE_TEMPORARY_AFTER_MS) continue;
      fs.rmSync(file, { force: true });
      removed.push(name);
    } catch {
      // Gone already, or not ours to remove: either way it no longer matters here.
    }
  }
  return removed;
}
