// What a program costs the machine, read from /proc: its process tree (the program and every
// process below it, the web view's helpers and their sandbox included), the memory of a set of
// processes and the CPU time they have used. An engine the app started is a separate program
// that outlives it: it runs node, and is left out of the tree and counted on its own.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { basename } from "node:path";

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());

// The fields of /proc/PID/stat after the command name, which may itself hold spaces.
function statFields(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
}

const runsNode = (pid) => {
  try {
    return basename(readlinkSync(`/proc/${pid}/exe`)) === "node";
  } catch {
    return false;
  }
};

// `root` and everything below it, less any node process and what it started.
export function processTree(root) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const parent = Number(statFields(name)[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // Gone while we looked.
    }
  }
  const tree = [];
  for (const queue = [root]; queue.length; ) {
    const pid = queue.shift();
    if (runsNode(pid)) continue;
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

// The children of `pid` (a probe's program, say); empty once it has none.
export function childrenOf(pid) {
  return readdirSync("/proc").filter((name) => {
    try {
      return /^\d+$/.test(name) && Number(statFields(name)[1]) === pid;
    } catch {
      return false;
    }
  }).map(Number);
}

// Sum of Rss, Pss and Pss_Anon over the processes, in kB. Pss_Anon is the figure to compare:
// the file-backed part of PSS moves with whatever else maps the same libraries.
export function memoryOf(pids) {
  const total = { rss: 0, pss: 0, pssAnon: 0 };
  for (const pid of pids) {
    let rollup;
    try {
      rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    } catch {
      continue;
    }
    for (const [key, field] of [["rss", "Rss"], ["pss", "Pss"], ["pssAnon", "Pss_Anon"]]) {
      const match = new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(rollup);
      if (match) total[key] += Number(match[1]);
    }
  }
  return total;
}

// CPU seconds used by the processes, user and system, with their children that have ended.
export function cpuSecondsOf(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = statFields(pid);
      // utime, stime, cutime, cstime: fields 14 to 17 of the stat line.
      ticks += [11, 12, 13, 14].reduce((sum, i) => sum + Number(fields[i]), 0);
    } catch {
      // Gone: its time went to its parent's cutime when it was reaped.
    }
  }
  return ticks / ticksPerSecond;
}

export const megabytes = (kb) => (kb / 1024).toFixed(1);
