import assert from 'node:assert/strict';
import os from 'node:os';
import test from 'node:test';
import { configurationDirectory, homeDirectory } from '../src/paths.js';

test('an unset or empty HOME falls back to the user database, as the desktop shell does', () => {
  const fromUserDatabase = os.userInfo().homedir;
  assert.equal(homeDirectory({ HOME: '' }), fromUserDatabase);
  assert.equal(homeDirectory({}), fromUserDatabase);
  assert.equal(homeDirectory({ HOME: '/home/ada' }), '/home/ada');
});

test('the configuration directory of each platform', () => {
  const cases = [
    [{ HOME: '/h', XDG_CONFIG_HOME: '/x' }, 'linux', '/x'],
    [{ HOME: '/h', XDG_CONFIG_HOME: '' }, 'linux', '/h/.config'],
    [{ HOME: '/h', XDG_CONFIG_HOME: '/x' }, 'darwin', '/h/Library/Application Support'],
  ];
  for (const [env, platform, expected] of cases) assert.equal(configurationDirectory(env, platform), expected);
});
