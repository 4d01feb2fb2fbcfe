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

  const applications = join(dirs.XDG_DATA_HOME, "applications");
  mkdirSync(applications, { recursive: true });
  const mimeTypes = schemes.map((s) => `x-scheme-handler/${s}`);
  writeFileSync(
    join(applications, "recorder.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=URL recorder",
      `Exec=${recorder} %u`,
      "NoDisplay=true",
      `MimeType=${mimeTypes.join(";")};`,
      "",
    ].join("\n"),
  );
  const defaults = mimeTypes.map((t) => `${t}=recorder.desktop`).join("\n");
  writeFileSync(
    join(dirs.XDG_CONFIG_HOME, "mimeapps.list"),
    `[Default Applications]\n${defaults}\n\n[Added Associations]\n${defaults}\n`,
  );
  execFileSync("update-desktop-database", [applications]);

  return {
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
}
