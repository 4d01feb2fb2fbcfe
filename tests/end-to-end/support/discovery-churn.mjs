// Replaces the discovery file over and over while the app reads it, the way engines have been
// seen to write it: renamed into place whole, or truncated and written again in two halves.
//   node discovery-churn.mjs DISCOVERY_FILE
// The record stays the one in the file at start; it runs until it is stopped.
import { closeSync, openSync, readFileSync, renameSync, writeFileSync, writeSync, ftruncateSync } from "node:fs";

const [file] = process.argv.slice(2);
const text = readFileSync(file, "utf8");
const half = text.length >> 1;
const pause = () => new Promise((resolve) => setImmediate(resolve));
let rounds = 0;
for (;;) {
  if (rounds++ % 2) {
    writeFileSync(`${file}.churn`, text);
    renameSync(`${file}.churn`, file);
  } else {
    const fd = openSync(file, "r+");
    ftruncateSync(fd, 0);
    writeSync(fd, text.slice(0, half), 0);
    await pause();
    writeSync(fd, text.slice(half), half);
    closeSync(fd);
  }
  await pause();
}
