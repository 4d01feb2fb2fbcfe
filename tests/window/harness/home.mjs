// A private HOME per test, with XDG folders inside it and a recording handler as the default for
// the URL kinds the app hands to the desktop, so that no real browser or mail client ever starts.
import { mkdirSync, writeFileSync, chmodSync, readFileSync, existsSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";

// The own scheme is registered too, so that a link wrongly handed over would be seen.
const schemes = ["http", "https", "mailto", "tel", "tindrel-desktop"];

export function makeHome(directory) {
  const home = join(directory, "home");
  const dirs = {
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_STATE_HOME: join(home, ".local/state"),
    XDG_RUNTIME_DIR: join(directory, "runtime"),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  chmodSync(dirs.XDG_RUNTIME_DIR, 0o700);

  const recordFile = join(directory, "opened-urls.txt");
  // What the handler's environment says of WebKit: the app's own settings there stay its own.
  const webkitFile = join(directory, "handler-webkit-environment.txt");
  const recorder = join(directory, "url-recorder");
  writeFileSync(
    recorder,
    `#!/bin/sh\nenv | grep '^WEBKIT_' | sort > '${webkitFile}'\nprintf '%s\\n' "$1" >> '${recordFile}'\n`,
  );
  chmodSync(recorder, 0o755);

  const made = {
    home,
    recordFile,
    env: { HOME: home, ...dirs },
    handlerWebkitEnvironment() {
      return existsSync(webkitFile) ? readFileSync(webkitFile, "utf8").split("\n").filter(Boolean) : [];
    },
    openedUrls() {
      return existsSync(recordFile) ? readFileSync(recordFile, "utf8").split("\n").filter(Boolean) : [];
    },
  };
  registerUrlHandler(made, {
    name: "recorder",
    title: "URL recorder",
    program: recorder,
    mimeTypes: schemes.map((s) => `x-scheme-handler/${s}`),
  });
  return made;
}

// Makes `program` the desktop's default handler of `mimeTypes` in a home of makeHome's, through
// the desktop entry `name`.desktop, in place of any handler of theirs before.
export function registerUrlHandler(home, { name, title, program, mimeTypes }) {
  const applications = join(home.env.XDG_DATA_HOME, "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, `${name}.desktop`),
    [
      "[Desktop Entry]",
      "Type=Application",
      `Name=${title}`,
      `Exec=${program} %u`,
      "NoDisplay=true",
      `MimeType=${mimeTypes.join(";")};`,
      "",
    ].join("\n"),
  );
  const mimeapps = join(home.env.XDG_CONFIG_HOME, "mimeapps.list");
  const kept = existsSync(mimeapps)
    ? readFileSync(mimeapps, "utf8")
        .split("\n")
        .filter((line) => !mimeTypes.some((type) => line.startsWith(`${type}=`)))
        .join("\n")
    : "[Default Applications]\n\n[Added Associations]\n";
  const ours = mimeTypes.map((type) => `${type}=${name}.desktop`).join("\n");
  writeFileSync(
    mimeapps,
    kept
      .replace("[Default Applications]\n", `[Default Applications]\n${ours}\n`)
      .replace("[Added Associations]\n", `[Added Associations]\n${ours}\n`),
  );
  execFileSync("update-desktop-database", [applications]);
}
