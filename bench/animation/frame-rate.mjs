// Frame rate of the interface's animations as drawn in the real window, seen from outside: a
// probe (window_frames.c) looks at the window's pixels as fast as the X server answers and notes
// every change, while the automation app (driven through WebDriver, with the bundled engine)
// plays each animation:
//   tab indicator  a tab chosen: its colours move over 150 ms; frames from the first change to
//                  the last, ROUNDS times, alternating tabs
//   spinner        the loader turning while the screen waits for the browser sign-in, 2 s
//   drop-down      the environment list of the development settings opening (100 ms fade and zoom)
//   dialog         the confirmation dialog opening and closing (100 ms fade and zoom over a
//                  blurred backdrop); these two only in the development interface
// A change is a new picture; frames per second are changes over the time they span.
//   TINDREL_AUTOMATION_APP  the bundle (default build/automation/)
//   TINDREL_DEVELOPMENT_AUTOMATION_APP  the bundle with the development interface (default
//                           build/automation-development/, `make development-automation`)
//   ROUNDS                  changes of tab, openings of the drop-down and the dialog (default 6)
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { setTimeout as delay } from "node:timers/promises";
import { openAutomationSession } from "../../tests/window/harness/app.mjs";
import { developmentAutomationExecutable, repositoryRoot } from "../../tests/window/harness/context.mjs";
import { startProcess } from "../../tests/window/harness/processes.mjs";
import { waitFor } from "../../tests/window/harness/wait.mjs";
import { byText } from "../../tests/window/harness/webdriver.mjs";
import { waitForDiscovery } from "../../tests/end-to-end/support/engine.mjs";
import { clickButton, openStartPage, waitForScreen } from "../../tests/end-to-end/support/setup-screen.mjs";
import { openSignedOutWindow } from "../../tests/end-to-end/support/sign-in-flow.mjs";
import { benchmark, distribution, logLines } from "../common/world.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS || 6);
const target = 50;

function compileProbe(context) {
  const probe = join(context.directory, "window_frames");
  execFileSync("cc", ["-O2", "-I", repositoryRoot, "-o", probe, join(here, "window_frames.c"), join(repositoryRoot, "bench/common/window_look.c"), "-lX11"]);
  return probe;
}

// Looks at the window for `ms` while `play` runs; the picture changes and the looks per second.
async function watch(context, probe, name, ms, play) {
  const looking = startProcess(context, name, probe, ["Tindrel Test", String(ms)]);
  await delay(100);
  await play();
  const status = await looking.exited;
  if (status.code !== 0) throw new Error(`${name}: the probe ended with ${JSON.stringify(status)}`);
  const lines = logLines(looking.logPath).map((line) => line.split(" "));
  const changes = lines.filter(([kind]) => kind === "change").map(([, at]) => Number(at));
  const [, looks, seconds] = lines.find(([kind]) => kind === "looked");
  return { changes, lookRate: Number(looks) / Number(seconds) };
}

const framesPerSecond = (changes) => (changes.length < 2 ? 0 : ((changes.length - 1) * 1000) / (changes.at(-1) - changes[0]));
const verdict = (fps) => `target >= ${target}: ${fps >= target ? "within target" : "UNDER TARGET"}`;

const clickTab = (session, label) => session.clickXPath(`//*[@role='tab' and normalize-space(.)=${JSON.stringify(label)}]`);

// Plays `open` and `close` ROUNDS times each, watching both; frames per second of each.
async function openAndClose(context, probe, name, session, open, close) {
  const rates = { open: [], close: [] };
  let lookRate = Infinity;
  for (let round = 0; round < rounds; round++) {
    for (const [kind, play] of [["open", open], ["close", close]]) {
      const seen = await watch(context, probe, `${name}-${kind}-${round}`, 700, play);
      rates[kind].push(framesPerSecond(seen.changes));
      lookRate = Math.min(lookRate, seen.lookRate);
    }
  }
  return { open: distribution(rates.open), close: distribution(rates.close), lookRate };
}

const described = (d) => `median ${d.median.toFixed(1)} fps (min ${d.min.toFixed(1)}, max ${d.max.toFixed(1)})`;

benchmark(
  "animation frame-rate benchmark",
  async (context) => {
    const probe = compileProbe(context);
    const { session } = await openSignedOutWindow(context);
    // The pointer rests away from the tabs, so that only the choice animates.
    const tabs = ["With the CLI or an agent", "In the app"];
    const tabRates = [];
    const tabFrames = [];
    let lookRate = Infinity;
    for (let round = 0; round < rounds; round++) {
      const seen = await watch(context, probe, `tab-${round}`, 900, () => clickTab(session, tabs[round % 2]));
      tabRates.push(framesPerSecond(seen.changes));
      tabFrames.push(seen.changes.length);
      lookRate = Math.min(lookRate, seen.lookRate);
    }

    await clickButton(session, "Sign in");
    await waitForScreen(session, "the waiting line with its spinner", (s) => s.waitingForBrowser);
    await delay(300);
    const spinning = await watch(context, probe, "spinner", 2000, async () => {});
    lookRate = Math.min(lookRate, spinning.lookRate);
    const spinnerRate = framesPerSecond(spinning.changes);

    const tabs_ = distribution(tabRates);
    console.log(`animation frame rate, seen from outside (the probe looked at least ${lookRate.toFixed(0)} times a second):`);
    console.log(
      `  tab indicator, ${rounds} changes of tab: median ${tabs_.median.toFixed(1)} fps (min ${tabs_.min.toFixed(1)}, max ${tabs_.max.toFixed(1)}; ` +
        `frames per change ${tabFrames.join(" ")}) (${verdict(tabs_.median)})`,
    );
    console.log(`  spinner, waiting for the browser sign-in: ${spinnerRate.toFixed(1)} fps over ${spinning.changes.length} frames (${verdict(spinnerRate)})`);
  },
  { limit: 120000 },
);

benchmark(
  "dialog frame-rate benchmark",
  async (context) => {
    const executable = developmentAutomationExecutable();
    if (!existsSync(executable)) {
      console.log(`drop-down and dialog: not measured, no development automation app at ${executable} (make development-automation)`);
      return;
    }
    const probe = compileProbe(context);
    const { session } = await openAutomationSession(context, { executable });
    await openStartPage(session);
    await waitForDiscovery(context);
    await session.clickXPath(byText("a", "Development settings"));
    await waitFor("the development settings", async () => (await session.execute("return location.pathname")) === "/settings/development");
    await session.clickXPath("//*[@role='combobox']");
    await session.clickXPath("//*[@role='option'][normalize-space(.)='QA']");
    await waitFor("QA selected", () => session.execute("return document.querySelector('[role=combobox]')?.innerText.trim() === 'QA'"));
    // The pointer away from the list before it opens again, so that only the list animates.
    const escape = () => session.call("POST", "/actions", { actions: [{ type: "key", id: "keys", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }] });
    const dropDown = await openAndClose(context, probe, "drop-down", session, () => session.clickXPath("//*[@role='combobox']"), escape);
    const dialog = await openAndClose(
      context,
      probe,
      "dialog",
      session,
      () => session.clickXPath(byText("button", "Apply and restart Engine")),
      () => session.clickXPath(byText("button", "Cancel")),
    );
    console.log(`drop-down and dialog of the development settings, seen from outside (the probe looked at least ${Math.min(dropDown.lookRate, dialog.lookRate).toFixed(0)} times a second):`);
    console.log(`  drop-down, ${rounds} openings: ${described(dropDown.open)} (${verdict(dropDown.open.median)}); closings: ${described(dropDown.close)} (${verdict(dropDown.close.median)})`);
    console.log(`  dialog, ${rounds} openings: ${described(dialog.open)} (${verdict(dialog.open.median)}); closings: ${described(dialog.close)} (${verdict(dialog.close.median)})`);
  },
  { limit: 180000 },
);
