// What large bridge messages cost the app: COUNT (default 4) strings of ATTACK_MB (default 256) MiB
// posted to the bridge's channel at once, first by a page of another origin that a plain link led
// to, then by a script in our own page (where an injected script would run). For each: the app's
// memory before, its peak (VmHWM) and after, and what the page got back. Automation build.
import { readFileSync, readlinkSync } from "node:fs";
import { windowTest, origin, automationExecutable } from "../../tests/window/harness/context.mjs";
import { openAutomationSession } from "../../tests/window/harness/app.mjs";
import { processesWithHome } from "../../tests/window/harness/processes.mjs";
import { startLoopbackServer } from "../../tests/window/harness/servers.mjs";

const MiB = 1024 * 1024;
const size = Number(process.env.ATTACK_MB || 256) * MiB;
const count = Number(process.env.COUNT || 4);

function appProcess(context) {
  const executable = automationExecutable();
  return processesWithHome(context.home.home).find((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === executable;
    } catch {
      return false;
    }
  });
}

function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"))[1]) * 1024;
  return { rss: field("VmRSS"), peak: field("VmHWM") };
}

const post = `
  const [size, count, done] = arguments;
  const channel = window.webkit?.messageHandlers?.tindrelBridge;
  if (!channel) return done("no channel to post to");
  const message = "x".repeat(size);
  const started = performance.now();
  Promise.allSettled(Array.from({ length: count }, () => channel.postMessage(message))).then((results) =>
    done(results.map((r) => JSON.stringify(r.value ?? String(r.reason))).filter((v, i, all) => all.indexOf(v) === i).join(", ") +
      " in " + Math.round(performance.now() - started) + " ms"));`;

async function attack(session, pid, who) {
  const before = memoryOf(pid);
  const answer = await session.executeAsync(post, [size, count]);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const after = memoryOf(pid);
  const mb = (bytes) => (bytes / MiB).toFixed(0);
  console.log(`${who}, ${count} x ${size / MiB} MiB: app ${mb(before.rss)} MB before, peak ${mb(Math.max(before.peak, after.peak))} MB, ${mb(after.rss)} MB a second after`);
  console.log(`  the page got: ${answer}`);
}

windowTest(
  "attack: large bridge messages",
  async (context) => {
    const server = await startLoopbackServer(context, { "/foreign": { type: "text/html", body: "<!doctype html><title>Foreign</title>" } });
    const { session } = await openAutomationSession(context);
    const own = `${origin}/window-tests/plain.html`;
    await session.navigate(own);
    await session.waitForPage(own);
    const pid = appProcess(context);
    const foreign = `http://127.0.0.1:${server.port}/foreign`;
    await session.execute("location.href = arguments[0];", [foreign]);
    await session.waitForPage(foreign);
    await attack(session, pid, "a foreign page");
    await session.navigate(own);
    await session.waitForPage(own);
    await attack(session, pid, "a script in our own page");
  },
  { limit: 240000 },
);
