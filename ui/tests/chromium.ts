import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// Debian's Chromium for every browser test: Playwright cannot download its own here.
export const chromiumPath = '/usr/bin/chromium';

// Nothing may leave the machine: every host name but the loopback address fails to resolve.
export const chromiumArgs = ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'];

// Chromium keeps a profile, crash reports and dconf settings under HOME. Every test run that starts
// it (both test configs load this module; a plain build loads it too and is left alone) gets a home
// of its own, made by the run's first process (its workers inherit it through the environment) and
// removed when that process ends.
const testRun = process.env.VITEST !== undefined || /playwright/.test(process.argv[1] ?? '');

function usePrivateHome(): void {
	let home = process.env.TINDREL_TEST_RUN_HOME;
	if (!home) {
		const created = mkdtempSync(join(tmpdir(), 'tindrel-test-home-'));
		process.on('exit', () => rmSync(created, { recursive: true, force: true }));
		home = process.env.TINDREL_TEST_RUN_HOME = created;
	}
	Object.assign(process.env, {
		HOME: home,
		XDG_CONFIG_HOME: join(home, '.config'),
		XDG_CACHE_HOME: join(home, '.cache'),
		XDG_DATA_HOME: join(home, '.local/share')
	});
}
if (testRun) usePrivateHome();
