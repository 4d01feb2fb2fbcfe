// One start of a program, observed from outside: the window probe (window_pictures.c) notes
// exec and every change of the window's picture, and the engine, preloaded with
// engine-observer.mjs, notes when it answered the page's requests. From these:
//   mapped       the first picture of the window, whatever it shows
//   first paint  the first picture with text in it (an empty web view is one flat colour)
//   drawn        the first showing of the picture that stays: unchanged for a second after the
//                engine answered the page's settings.read, the last request of the first refresh
//   connected    that answer
//   ready        the later of drawn and connected: the settled layout with the engine connected
// all in ms from exec; and the memory of the program's process tree once it has settled.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { repositoryRoot } from "../../tests/window/harness/context.mjs";
import { startProcess, stopProcess } from "../../tests/window/harness/processes.mjs";
import { waitFor } from "../../tests/window/harness/wait.mjs";
import { logLines } from "./world.mjs";
import { childrenOf, memoryOf, processTree } from "./process-tree.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const pageOrigin = "tindrel-desktop://localhost";
// Quiet time after which a picture counts as the settled layout.
const settleMs = 1000;
// An empty web view is one flat colour; text brings anti-aliased shades.
const drawnColours = 16;

export function compileWindowPictures(context) {
  const probe = join(context.directory, "window_pictures");
  execFileSync("cc", ["-O2", "-I", repositoryRoot, "-o", probe, join(here, "window_pictures.c"), join(here, "window_look.c"), "-lX11"]);
  return probe;
}

// Environment for an engine (or an app that launches one) whose answers are to be noted in `log`.
export const observedEngineEnv = (log) => ({
  NODE_OPTIONS: `--import=${pathToFileURL(join(here, "engine-observer.mjs"))}`,
  TINDREL_BENCH_ENGINE_LOG: log,
});

const engineEvents = (log) => logLines(log).map((line) => JSON.parse(line));

const pageSettingsRead = (log, since) =>
  engineEvents(log).find(
    (e) => e.event === "answered" && e.at >= since && e.path === "/v1/operations/settings.read" && e.origin === pageOrigin && e.status === 200,
  );

export const engineStartedAt = (log, since) => engineEvents(log).find((e) => e.event === "started" && e.at >= since)?.at;

export function pictures(log) {
  const lines = logLines(log).map((line) => line.split(" "));
  const exec = Number(lines.find(([kind]) => kind === "exec")?.[1]);
  const shown = lines
    .filter(([kind]) => kind === "picture")
    .map(([, at, checksum, colours]) => ({ at: Number(at), checksum, colours: Number(colours) }));
  return { exec, shown };
}

// Processes that carry `entry` ("NAME=value") in their environment: a round's helpers that left
// its process group.
export function processesWithEnvironment(entry) {
  return readdirSync("/proc").filter((name) => {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) return false;
    try {
      return readFileSync(`/proc/${name}/environ`, "latin1").split("\0").includes(entry);
    } catch {
      return false;
    }
  }).map(Number);
}

// Starts `command` under the probe in `env` and waits for the settled layout. Returns the times
// and the memory of the program's tree; `stop` ends the program and every process of the round
// (those whose environment holds `roundEntry`).
export async function observeStart(context, name, { probe, command, args = [], env, engineLog, roundEntry }) {
  const watcher = startProcess(context, name, probe, ["Tindrel Test", "--", command, ...args], { env });
  const stop = async () => {
    await stopProcess(watcher);
    for (const pid of processesWithEnvironment(roundEntry)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
  };
  try {
    const exec = await waitFor(`${name}: exec`, () => pictures(watcher.logPath).exec, { timeout: 5000 });
    const answered = await waitFor(`${name}: the engine to answer the page's settings.read`, () => pageSettingsRead(engineLog, exec), {
      timeout: 30000,
    });
    const settled = await waitFor(
      `${name}: the picture to settle`,
      () => {
        const last = pictures(watcher.logPath).shown.at(-1);
        return last && last.colours >= drawnColours && Date.now() - Math.max(last.at, answered.at) > settleMs && last;
      },
      { timeout: 15000 },
    );
    const program = childrenOf(watcher.pid)[0];
    const memory = memoryOf(program ? processTree(program) : []);
    const firstPaint = pictures(watcher.logPath).shown.find((p) => p.colours >= drawnColours);
    return {
      times: {
        mapped: pictures(watcher.logPath).shown[0].at - exec,
        firstPaint: firstPaint.at - exec,
        drawn: settled.at - exec,
        connected: answered.at - exec,
        ready: Math.max(settled.at, answered.at) - exec,
      },
      exec,
      memory,
      program,
      stop,
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
