import os from 'node:os';
import path from 'node:path';

// The desktop shell looks for the discovery file by this same rule; the two must agree.
export function homeDirectory(env = process.env) {
  if (env.HOME) return env.HOME;
  try {
    const fromUserDatabase = os.userInfo().homedir;
    if (fromUserDatabase) return fromUserDatabase;
  } catch {
    // No passwd entry for this user id: fall through to "no home".
  }
  return null;
}

export function configurationDirectory(env = process.env, platform = process.platform) {
  if (platform !== 'darwin' && env.XDG_CONFIG_HOME) return env.XDG_CONFIG_HOME;
  const home = homeDirectory(env);
  if (home === null) return '.';
  return platform === 'darwin'
    ? path.join(home, 'Library', 'Application Support')
    : path.join(home, '.config');
}

export function discoveryDirectory(env = process.env, platform = process.platform) {
  return path.join(configurationDirectory(env, platform), 'Tindrel');
}

export function enginePaths(env = process.env, platform = process.platform) {
  const directory = discoveryDirectory(env, platform);
  return {
    directory,
    discovery: path.join(directory, 'engine.json'),
    lock: path.join(directory, 'engine.lock'),
    state: path.join(directory, 'state.json'),
  };
}
