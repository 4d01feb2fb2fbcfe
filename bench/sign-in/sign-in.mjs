// Sign-in latency through the real automation app, its bundled engine and the desktop's URL
// handling, over ROUNDS sign-ins in one window:
//   click on "Sign in" -> the URL reaches the desktop's handler (its first time stamp)
//   approval sent by the browser -> "Connected" drawn in the window (bounded by the 2 s refresh)
// Page times come from the page's own clock (performance.timeOrigin + now), the others from
// CLOCK_REALTIME in their processes; all are milliseconds since the epoch.
import { setTimeout as delay } from "node:timers/promises";
import { installSignInBrowser } from "../../tests/end-to-end/support/sign-in-browser.mjs";
import { clickButton, isSignedOutLayout, waitForScreen } from "../../tests/end-to-end/support/setup-screen.mjs";
import { openSignedOutWindow } from "../../tests/end-to-end/support/sign-in-flow.mjs";
import { waitFor } from "../../tests/window/harness/wait.mjs";
import { benchmark, describe, distribution } from "../common/world.mjs";

const rounds = Number(process.env.ROUNDS || 10);
const refreshMs = 2000;
const account = { name: "Bench Account", email: "bench@tindrel-test.invalid" };

// Notes each trusted click and the first frame drawn with "Connected" since the last reset.
const installPageClock = `
  const now = () => performance.timeOrigin + performance.now();
  window.__bench = { clicks: [], connectedAt: null };
  document.addEventListener('click', (event) => { if (event.isTrusted) window.__bench.clicks.push(now()); }, true);
  const connected = () => [...document.querySelectorAll('section')].some((s) => s.textContent.trim().startsWith('Connected'));
  new MutationObserver(() => {
    if (window.__bench.connectedAt === null && connected()) {
      window.__bench.connectedAt = 'pending';
      requestAnimationFrame(() => (window.__bench.connectedAt = now()));
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
  return Date.now() - now();`;

// A round takes a few seconds; the limit is for a window that never answers.
benchmark(
  "sign-in benchmark",
  async (context) => {
    const browser = installSignInBrowser(context, account);
    const { session } = await openSignedOutWindow(context);
    const clockSkew = await session.execute(installPageClock);

    const toHandler = [];
    const toConnected = [];
    for (let round = 0; round < rounds; round++) {
      // Each round starts just after a refresh; spreading the clicks over one refresh period
      // samples every moment an approval can fall at, instead of the same one ten times.
      await delay((round * refreshMs) / rounds);
      await session.execute("window.__bench.connectedAt = null; window.__bench.clicks = [];");
      const handedBefore = browser.handed().length;
      await clickButton(session, "Sign in");
      const handed = await waitFor("the URL at the handler", () => browser.handed()[handedBefore], { timeout: 15000 });
      const approving = await waitFor("the browser's approval", () =>
        browser.steps().find((s) => s.step === "approving" && s.at >= handed.at),
      );
      const connectedAt = await waitFor(
        '"Connected" in the window',
        async () => {
          const at = await session.execute("return window.__bench.connectedAt");
          return typeof at === "number" && at;
        },
        { timeout: 15000, interval: 20 },
      );
      const [clickedAt] = await session.execute("return window.__bench.clicks");
      toHandler.push(handed.at - clickedAt);
      toConnected.push(connectedAt - approving.at);

      // Back to the start for the next round, the way a user signs out: the page the sign-in linked to.
      const approved = await waitFor("the signed-in page", () =>
        browser.steps().find((s) => s.step === "approved" && s.at >= approving.at),
      );
      const signedOut = await fetch(approved.signOut, {
        method: "POST",
        headers: { origin: new URL(approved.signOut).origin },
      });
      if (signedOut.status !== 200) throw new Error(`Signing out answered ${signedOut.status}`);
      await waitForScreen(session, "the signed-out layout", (s) => isSignedOutLayout(s) && !s.alert);
    }
    console.log(`sign-in, ${rounds} rounds in one window (page clock minus system clock: ${clockSkew.toFixed(1)} ms)`);
    console.log(`  click on "Sign in" -> URL at the desktop's handler: ${describe(distribution(toHandler))}`);
    console.log(`  approval in the browser -> "Connected" drawn:       ${describe(distribution(toConnected))} (refresh every ${refreshMs} ms; clicks spread over one period)`);
    console.log(`  per round, ms: ${toHandler.map((h, i) => `${h.toFixed(0)}/${toConnected[i].toFixed(0)}`).join(" ")}`);
  },
  { limit: 60000 + rounds * 20000 },
);
