// Installs, in a test's private HOME, a stand-in browser as the desktop's default handler for
// http and https: it notes when and what it was handed, then approves the engine's sign-in form
// over HTTP with the given account. No real browser ever starts.
import { writeFileSync, chmodSync, readFileSync, existsSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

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

  const applications = join(context.home.env.XDG_DATA_HOME, "applications");
  const mimeTypes = ["x-scheme-handler/http", "x-scheme-handler/https"];
  writeFileSync(
    join(applications, "sign-in-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Sign-in browser",
      `Exec=${launcher} %u`,
      "NoDisplay=true",
      `MimeType=${mimeTypes.join(";")};`,
      "",
    ].join("\n"),
  );
  // The default location, which is where the desktop looks with XDG_CONFIG_HOME unset.
  const mimeapps = join(context.home.home, ".config", "mimeapps.list");
  const kept = readFileSync(mimeapps, "utf8")
    .split("\n")
    .filter((line) => !mimeTypes.some((type) => line.startsWith(`${type}=`)));
  const ours = mimeTypes.map((type) => `${type}=sign-in-browser.desktop`);
  const sections = kept.join("\n").replace("[Default Applications]\n", `[Default Applications]\n${ours.join("\n")}\n`);
  writeFileSync(mimeapps, sections.replace("[Added Associations]\n", `[Added Associations]\n${ours.join("\n")}\n`));
  execFileSync("update-desktop-database", [applications]);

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
