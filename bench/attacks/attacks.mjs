// Each attack of a page on the menu and image facilities in an app of its own: how long the app's
// main loop is held meanwhile (the longest wait of a small WebDriver script, which passes the app's
// main loop and the page's thread, asked again and again until the attack settles; and the
// processor time of the app's main thread) and the memory it costs (the app's peak and resident
// size from /proc, against the resident size before).
//   TINDREL_AUTOMATION_APP  the app (default build/automation/Tindrel Test.app)
//   HOLD_CAP_S              the longest a held loop is waited for (default 120)
import { readFileSync } from "node:fs";
import { windowTest, origin } from "../../tests/window/harness/context.mjs";
import { openAutomationSession } from "../../tests/window/harness/app.mjs";
import { appProcess, png, slowSvg, chainScript } from "../../tests/window/harness/attacks.mjs";

const cap = Number(process.env.HOLD_CAP_S ?? 120) * 1000;
const page = `${origin}/window-tests/facilities.html`;

function memory(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, "m"))[1]) / 1024;
    return { rss: field("VmRSS"), peak: field("VmHWM") };
  } catch {
    return undefined;
  }
}

// Seconds of processor time the app's main thread has used (its thread id is the process id).
function mainThreadSeconds(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/task/${pid}/stat`, "utf8").split(") ")[1].split(" ");
    return (Number(fields[11]) + Number(fields[12])) / 100;
  } catch {
    return NaN;
  }
}

// The attack's body starts in the page with `call` and `input` at hand and runs on its own; from
// here a small script asks the page again and again whether it has settled. Each ask passes the
// app's main loop (and the page's thread), so the longest one is how long the loop was held.
const startScript = (body) => `const [input] = arguments;
const call = window.facilities.call;
window.attackOutcome = undefined;
(async () => { ${body} })().then(
  (value) => { window.attackOutcome = { value }; },
  (error) => { window.attackOutcome = { value: String(error) }; });
return true;`;

const pause = (ms) => new Promise((resolve) => setTimeout(() => resolve("late"), Math.max(0, ms)));

// `start` is the script that started the attack: its own answer may be held too.
async function probe(session, start) {
  const started = performance.now();
  const first = await Promise.race([start.catch((error) => String(error)), pause(cap)]);
  let held = performance.now() - started;
  if (first === "late") return { held, settled: false, took: held };
  while (performance.now() - started < cap) {
    const sent = performance.now();
    const asked = session.execute("return window.attackOutcome ?? null").catch((error) => ({ error: String(error) }));
    const answer = await Promise.race([asked, pause(cap - (sent - started))]);
    held = Math.max(held, performance.now() - sent);
    if (answer === "late") break;
    if (answer?.value !== undefined) return { held, settled: true, outcome: answer.value, took: performance.now() - started };
    await pause(10);
  }
  return { held, settled: false, took: performance.now() - started };
}

function attack(name, body, input = () => null) {
  windowTest(
    name,
    async (context) => {
      const { session } = await openAutomationSession(context);
      await session.navigate(page);
      await session.waitForPage(page);
      const pid = appProcess(context);
      const before = memory(pid);
      const busyBefore = mainThreadSeconds(pid);
      const result = await probe(session, session.execute(startScript(body), [input()]));
      const after = memory(pid);
      const busy = mainThreadSeconds(pid) - busyBefore;
      // A loop still held would hold the session's end too.
      if (!result.settled) process.kill(pid, "SIGKILL");
      const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
      const loop = result.settled ? seconds(result.held) : `more than ${seconds(cap)} (not settled)`;
      const mb = (value) => `${value.toFixed(0)} MB`;
      const cost = after
        ? `peak ${mb(after.peak)}, resident ${mb(after.rss)} after (from ${mb(before.rss)})`
        : "the app is gone";
      console.log(`${name}: main loop held ${loop} (its thread busy ${busy.toFixed(2)} s); took ${seconds(result.took)}; ${cost}; answered ${JSON.stringify(result.outcome)}`);
    },
    { limit: cap + 120000 },
  );
}

attack(
  "100,000 menu items made 1,000 at a time and kept in submenus",
  `for (let round = 0; round < 100; round++) {
     const made = await Promise.all(Array.from({ length: 1000 }, () => call("plugin:menu|new", { kind: "MenuItem", text: "x" })));
     const items = made.map((outcome) => outcome.resolved.rid);
     await call("plugin:menu|new", { kind: "Submenu", text: "s", items });
     await Promise.all(items.map((rid) => call("plugin:resources|close", { rid })));
   }
   return "made";`,
);

attack(
  "a chain of 10,000 submenus, then plugin:menu|get on its top",
  `const chain = await new Promise((resolve) => { ${chainScript.replace("const [depth, done] = arguments;", "const depth = 10000, done = resolve;")} });
   const found = await call("plugin:menu|get", { rid: chain.top, id: "bottom" });
   return { made: chain.made, found: "resolved" in found };`,
);

attack("a 203-byte SVG of feTurbulence numOctaves=10000", `return call("plugin:image|from_bytes", { bytes: input });`, () => [...Buffer.from(slowSvg)]);

attack(
  "a PNG whose header says 40000 x 40000",
  `return call("plugin:image|from_bytes", { bytes: input });`,
  () => [...png(40000, 40000, 1)],
);

attack(
  "500 plugin:image|from_bytes of a 1024 x 1024 PNG",
  `let kept = 0;
   for (let i = 0; i < 500; i++) if ("resolved" in (await call("plugin:image|from_bytes", { bytes: input }))) kept++;
   return { kept };`,
  () => [...png(1024, 1024)],
);

attack(
  "plugin:image|rgba of a 1024 x 1024 image",
  `const rid = (await call("plugin:image|from_bytes", { bytes: input })).resolved;
   const pixels = await call("plugin:image|rgba", { rid });
   return pixels.resolved.length;`,
  () => [...png(1024, 1024)],
);

attack(
  "1,000 menu items sharing one 1024 x 1024 icon, set as the menu bar, then one item changed",
  `const icon = (await call("plugin:image|from_bytes", { bytes: input })).resolved;
   const items = [];
   for (let i = 0; i < 1000; i++) items.push((await call("plugin:menu|new", { kind: "MenuItem", text: "i" + i, icon })).resolved.rid);
   const submenu = (await call("plugin:menu|new", { kind: "Submenu", text: "Icons", items })).resolved.rid;
   const bar = (await call("plugin:menu|new", { kind: "Menu", items: [submenu] })).resolved.rid;
   const shown = await call("plugin:menu|set_as_app_menu", { rid: bar });
   const changed = await call("plugin:menu|set_text", { rid: items[0], text: "changed" });
   return { shown: "resolved" in shown, changed: "resolved" in changed };`,
  () => [...png(1024, 1024)],
);
