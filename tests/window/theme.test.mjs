// plugin:window|theme answers with what GTK draws: GTK_THEME and its variant over the settings,
// the prefer-dark setting, and a configured dark theme that is not installed (GTK falls back
// to its light default).
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { windowTest, origin } from "./harness/context.mjs";
import { openAutomationSession } from "./harness/app.mjs";

const invoke = `
  const [name, done] = arguments;
  window.__TINDREL_BRIDGE__.invoke(name).then((value) => done({ value }), (reason) => done({ reason }));`;

const cases = [
  { name: "GTK_THEME=Adwaita:dark", env: { GTK_THEME: "Adwaita:dark" }, theme: "dark" },
  { name: "GTK_THEME=Adwaita over a prefer-dark setting", env: { GTK_THEME: "Adwaita" }, settings: { "gtk-application-prefer-dark-theme": "true" }, theme: "light" },
  { name: "the prefer-dark setting", settings: { "gtk-application-prefer-dark-theme": "true" }, theme: "dark" },
  { name: "a dark theme configured but not installed", settings: { "gtk-theme-name": "Adwaita-dark" }, theme: "light" },
];

for (const { name, env = {}, settings, theme } of cases) {
  windowTest(`theme is ${theme} under ${name}`, async (context) => {
    Object.assign(context.env, env);
    if (settings) {
      const folder = join(context.home.env.XDG_CONFIG_HOME, "gtk-3.0");
      mkdirSync(folder, { recursive: true });
      const lines = Object.entries(settings).map(([key, value]) => `${key}=${value}`);
      writeFileSync(join(folder, "settings.ini"), `[Settings]\n${lines.join("\n")}\n`);
    }
    const { session } = await openAutomationSession(context);
    const page = `${origin}/window-tests/plain.html`;
    await session.navigate(page);
    await session.waitForPage(page);
    assert.deepEqual(await session.executeAsync(invoke, ["plugin:window|theme"]), { value: theme });
  });
}
