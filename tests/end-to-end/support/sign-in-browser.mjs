// Installs, in a test's private HOME, a stand-in browser as the desktop's default handler for
// http and https: it notes when and what it was handed, then approves the engine's sign-in form
// over HTTP with the given account. No real browser ever starts.
import { writeFileSync, chmodSync, readFileSync, existsSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { registerUrlHandler } from "../../window/harness/home.mjs";

const runner = join(dirname(fileURLToPath(import.meta.url)), "sign-in-browser-run.mjs");
const quote = (text) => `'${String(text).replaceAll("'", `'\\''`)}'`;

function readLines(file) {
  return existsSync(file) ? readFileSync(file, "utf8").split("\n").filter(Boolean) : [];
}

export function installSignInBrowser(context, account) {
  const handed = join(context.directory, "browser-handed.txt");
  const log = join(context.directory, "browser-steps.jsonl");
  const launcher = join(context.directory, "sign-in-browser");
  // The time stamp comes first, before Node starts: it marks the moment the desktop handed over.
  writeFileSync(
    launcher,
    [
      "#!/bin/sh",
      `printf '%s %s\\n' "$(date +%s%N)" "$1" >> ${quote(handed)}`,
      `exec ${quote(process.execPath)} ${quote(runner)} ${quote(log)} "$1" ${quote(account.name)} ${quote(account.email)} >> ${quote(join(context.directory, "browser.log"))} 2>&1`,
      "",
    ].join("\n"),
  );
  chmodSync(launcher, 0o755);

  registerUrlHandler(context.home, {
    name: "sign-in-browser",
    title: "Sign-in browser",
    program: launcher,
    mimeTypes: ["x-scheme-handler/http", "x-scheme-handler/https"],
  });

  return {
    // [{ at (ms since the epoch), url }] in the order handed over.
    handed: () =>
      readLines(handed).map((line) => {
        const space = line.indexOf(" ");
        return { at: Number(line.slice(0, space)) / 1e6, url: line.slice(space + 1) };
      }),
    steps: () => readLines(log).map((line) => JSON.parse(line)),
  };
}
