// Debian's Chromium for every browser test: Playwright cannot download its own here.
export const chromiumPath = '/usr/bin/chromium';

// Nothing may leave the machine: every host name but the loopback address fails to resolve.
export const chromiumArgs = ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'];
