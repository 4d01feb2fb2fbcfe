// The checkers the other tests rely on must themselves refuse what the desktop's client refuses.
import assert from 'node:assert/strict';
import test from 'node:test';
import * as records from '../test-support/records.js';

const valid = (checker, value) => records[checker]([], value).length === 0;

test('format checkers accept and refuse the edge cases of each format', () => {
  const cases = [
    ['uuid', '123e4567-e89b-42d3-a456-426614174000', true],
    ['uuid', '123E4567-E89B-42D3-A456-426614174000', true],
    ['uuid', '00000000-0000-0000-0000-000000000000', true],
    ['uuid', 'ffffffff-ffff-ffff-ffff-ffffffffffff', true],
    ['uuid', '123e4567-e89b-92d3-a456-426614174000', false],
    ['uuid', '123e4567-e89b-42d3-c456-426614174000', false],
    ['utcDateTime', '2026-01-02T03:04Z', true],
    ['utcDateTime', '2026-01-02T03:04:05.678Z', true],
    ['utcDateTime', '2024-02-29T00:00:00Z', true],
    ['utcDateTime', '2026-02-29T00:00:00Z', false],
    ['utcDateTime', '2026-01-02T03:04:05+00:00', false],
    ['utcDateTime', '2026-01-02T24:00:00Z', false],
    ['utcDateTime', '2026-01-02T03:04:05', false],
    ['email', 'ada@example.com', true],
    ['email', 'ada@example', false],
    ['operationName', 'setup.status', true],
    ['operationName', 'setup', false],
    ['operationName', 'Setup.status', false],
  ];
  for (const [checker, value, expected] of cases) {
    assert.equal(valid(checker, value), expected, `${checker}(${JSON.stringify(value)})`);
  }
});

test('records are closed and every member is required', () => {
  const status = { phase: 'signed-out', account: null, pendingActions: [] };
  assert.ok(valid('SetupStatus', status));
  assert.ok(!valid('SetupStatus', { ...status, extra: 1 }));
  const { account, ...withoutAccount } = status;
  assert.ok(!valid('SetupStatus', withoutAccount));
  assert.ok(!valid('SettingsChangeResult', { settings: {}, restartRequired: false }));
});
