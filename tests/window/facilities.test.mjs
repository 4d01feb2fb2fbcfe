// The shell's facilities through the real bridge in the real window, each answer held against
// what the X server, the files and the desktop's handlers say for themselves.
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { promisify } from "node:util";
import { mkdirSync, readFileSync, writeFileSync, appendFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { windowTest, origin, automationExecutable } from "./harness/context.mjs";
import { openAutomationSession } from "./harness/app.mjs";
import { findWindow } from "./harness/display.mjs";
import { startLoopbackServer } from "./harness/servers.mjs";
import { startProcess } from "./harness/processes.mjs";
import { waitFor } from "./harness/wait.mjs";

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));

// Keys pressed one after another with the window focused.
const pressKeys = (env, id, ...keys) => run("xdotool", ["windowfocus", "--sync", id, "key", ...keys], { env });
const page = `${origin}/window-tests/facilities.html`;

const callScript = `const [name, args, done] = arguments; window.facilities.call(name, args).then(done);`;

async function openFacilitiesPage(context) {
  const { session } = await openAutomationSession(context);
  await session.navigate(page);
  await session.waitForPage(page);
  const call = (name, args = {}) => session.executeAsync(callScript, [name, args]);
  const value = async (name, args) => {
    const outcome = await call(name, args);
    assert.ok("resolved" in outcome, `${name} ${JSON.stringify(args)} was refused: ${JSON.stringify(outcome)}`);
    return outcome.resolved;
  };
  const refusal = async (name, args) => {
    const outcome = await call(name, args);
    assert.ok("rejected" in outcome, `${name} ${JSON.stringify(args)} answered ${JSON.stringify(outcome)}`);
    return outcome.rejected;
  };
  const received = () => session.execute("return window.facilities.received");
  const window = await findWindow(context.env, "Tindrel Test");
  return { session, call, value, refusal, received, window };
}

// "Absolute upper-left X:  12" and the like, as numbers by their names.
async function xwininfo(env, id) {
  const { stdout } = await run("xwininfo", ["-id", id], { env });
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(stdout)[1]);
  return { x: number("Absolute upper-left X"), y: number("Absolute upper-left Y"), width: number("Width"), height: number("Height") };
}

windowTest("window, monitor, cursor and web view queries agree with the X server", async (context) => {
  const { value, refusal, session, window } = await openFacilitiesPage(context);
  const x = await xwininfo(context.env, window);

  assert.deepEqual(await value("plugin:window|get_all_windows"), ["main"]);
  assert.equal(await value("plugin:window|title"), "Tindrel Test");
  assert.deepEqual(await value("plugin:window|inner_position"), { x: x.x, y: x.y });
  assert.deepEqual(await value("plugin:window|inner_size"), { width: x.width, height: x.height });
  // No window manager draws a frame under Xvfb: the outside is the inside.
  assert.deepEqual(await value("plugin:window|outer_size"), { width: x.width, height: x.height });
  assert.equal(await value("plugin:window|scale_factor"), 1);
  assert.equal(await value("plugin:window|theme"), "light");
  const flags = {
    is_visible: true, is_enabled: true, is_decorated: true, is_resizable: true, is_closable: true,
    is_maximizable: true, is_minimizable: true, is_fullscreen: false, is_minimized: false,
    is_maximized: false, is_always_on_top: false, is_content_protected: false,
    is_visible_on_all_workspaces: false,
  };
  for (const [name, expected] of Object.entries(flags)) {
    assert.equal(await value(`plugin:window|${name}`), expected, name);
  }
  const { stdout: focus } = await run("xdotool", ["getwindowfocus"], { env: context.env });
  assert.equal(await value("plugin:window|is_focused"), Number(focus) === Number(window));

  const { stdout: screen } = await run("xdpyinfo", [], { env: context.env });
  const [width, height] = /dimensions:\s+(\d+)x(\d+) pixels/.exec(screen).slice(1).map(Number);
  const monitor = {
    name: "screen",
    position: { x: 0, y: 0 },
    size: { width, height },
    workArea: { position: { x: 0, y: 0 }, size: { width, height } },
    scaleFactor: 1,
  };
  assert.deepEqual(await value("plugin:window|available_monitors"), [monitor]);
  assert.deepEqual(await value("plugin:window|primary_monitor"), monitor);
  assert.deepEqual(await value("plugin:window|current_monitor"), monitor);
  assert.deepEqual(await value("plugin:window|monitor_from_point", { x: width - 1, y: 0 }), monitor);
  assert.equal(await value("plugin:window|monitor_from_point", { x: width, y: 0 }), null);

  await run("xdotool", ["mousemove", "321", "234"], { env: context.env });
  const { stdout: pointer } = await run("xdotool", ["getmouselocation", "--shell"], { env: context.env });
  const [px, py] = /X=(\d+)\nY=(\d+)/.exec(pointer).slice(1).map(Number);
  assert.deepEqual(await value("plugin:window|cursor_position"), { x: px, y: py });

  // The view fills the window below the menu bar, and the page sees the same size.
  assert.deepEqual(await value("plugin:webview|get_all_webviews"), [{ label: "main", windowLabel: "main" }]);
  const viewSize = await value("plugin:webview|webview_size");
  const viewPosition = await value("plugin:webview|webview_position");
  assert.equal(viewSize.width, x.width);
  assert.equal(viewPosition.x, x.x);
  assert.equal(viewPosition.y + viewSize.height, x.y + x.height);
  assert.ok(viewPosition.y > x.y, "the menu bar takes no room above the view");
  assert.deepEqual(await session.execute("return [innerWidth, innerHeight]"), [viewSize.width, viewSize.height]);

  // The test variant has developer extras: the inspector docks in the window and goes again.
  assert.equal(await value("plugin:webview|toggle_devtools"), null);
  await waitFor("the inspector to take room", async () => (await session.execute("return innerHeight")) < viewSize.height);
  assert.equal(await value("plugin:webview|toggle_devtools"), null);
  await waitFor("the inspector to go", async () => (await session.execute("return innerHeight")) === viewSize.height);

  assert.equal(await refusal("plugin:window|title", { label: "other" }), "There is no window labelled other.");
  assert.equal(
    await refusal("plugin:window|monitor_from_point", { x: "1" }),
    "Invalid argument x of plugin:window|monitor_from_point: expected a whole number from -16777216 to 16777216.",
  );
  assert.equal(await refusal("plugin:window|set_size", { width: 1 }), "Command plugin:window|set_size not allowed by ACL");
  assert.equal(await value("plugin:window|toggle_maximize"), null);
});

windowTest("events reach the page's listeners until removed, and no page after a reload", async (context) => {
  const { session, value, refusal, received } = await openFacilitiesPage(context);
  const listen = (event, tag) => session.executeAsync("const [e, t, done] = arguments; window.facilities.listen(e, t).then(done);", [event, tag]);

  // A payload that would break out of a script if it were pasted in unquoted.
  const tricky = { text: "\"); throw 1; (\"", lines: "a\u2028b\u2029c\n</script>", slash: "\\" };
  const kept = await listen("ping", "kept");
  const dropped = await listen("ping", "dropped");
  await listen("other", "other");
  await value("plugin:event|emit", { event: "ping", payload: { n: 1 } });
  await value("plugin:event|unlisten", { event: "ping", eventId: dropped });
  await value("plugin:event|emit_to", { target: "main", event: "ping", payload: { n: 2 } });
  await value("plugin:event|emit_to", { target: { label: "elsewhere" }, event: "ping", payload: { n: 3 } });
  await value("plugin:event|emit", { event: "other", payload: tricky });
  // Deliveries keep their order, so once the last is in, every earlier one is.
  await waitFor("the last event", async () => (await received()).some((r) => r.tag === "other"));
  assert.deepEqual(await received(), [
    { tag: "kept", payload: { event: "ping", id: kept, payload: { n: 1 } } },
    { tag: "dropped", payload: { event: "ping", id: dropped, payload: { n: 1 } } },
    { tag: "kept", payload: { event: "ping", id: kept, payload: { n: 2 } } },
    { tag: "other", payload: { event: "other", id: 3, payload: tricky } },
  ]);

  // Listeners of the page before reach nothing of the reloaded page, whatever callback it makes.
  await session.execute("location.reload()");
  await waitFor("the reloaded page", async () => (await session.execute("return window.facilities.received.length")) === 0);
  await session.execute("window.__TINDREL_BRIDGE__.callback(() => window.facilities.received.push({ tag: 'stale' }))");
  await listen("fresh", "fresh");
  await value("plugin:event|emit", { event: "ping", payload: null });
  await value("plugin:event|emit", { event: "fresh", payload: 1 });
  await waitFor("the fresh event", async () => (await received()).length > 0);
  assert.deepEqual(await received(), [{ tag: "fresh", payload: { event: "fresh", id: 4, payload: 1 } }]);

  assert.equal(
    await refusal("plugin:event|listen", { event: "no spaces", handler: 1 }),
    "Invalid argument event of plugin:event|listen: expected a name of 1 to 256 letters, digits, -, /, : or _.",
  );
  assert.equal(await refusal("plugin:event|emit", {}), "Missing argument event of plugin:event|emit.");
});

windowTest("the application tells its listener when the window loses and regains the focus", async (context) => {
  const { session, value, received, window } = await openFacilitiesPage(context);
  const handler = await session.execute("return window.facilities.recorder('app')");
  const id = await value("plugin:app|register_listener", { event: "focus-changed", handler });
  // Another application's window to take the focus.
  const other = startProcess(context, "other-window", "xmessage", ["-name", "other", "-title", "Other", "other"], { env: context.env });
  const otherWindow = await findWindow(context.env, "Other");
  assert.equal(other.exit, undefined);
  await run("xdotool", ["windowfocus", otherWindow], { env: context.env });
  await waitFor("the window to lose the focus", async () => (await value("plugin:window|is_focused")) === false);
  await run("xdotool", ["windowfocus", "--sync", window], { env: context.env });
  await waitFor("the focus back", async () => (await received()).length === 2);
  assert.deepEqual(await received(), [
    { tag: "app", payload: { label: "main", focused: false } },
    { tag: "app", payload: { label: "main", focused: true } },
  ]);
  assert.equal(await value("plugin:app|remove_listener", { event: "focus-changed", id }), null);
  await run("xdotool", ["windowfocus", otherWindow], { env: context.env });
  await waitFor("the window to lose the focus again", async () => (await value("plugin:window|is_focused")) === false);
  // Calls and deliveries keep their order: a delivery would be in before this answer.
  await value("plugin:app|version");
  assert.equal((await received()).length, 2);
});

windowTest("a foreign page is refused every command: it has no bridge, not even its channel", async (context) => {
  const server = await startLoopbackServer(context, { "/": { type: "text/html", body: "<title>Foreign</title>" } });
  const { session } = await openFacilitiesPage(context);
  const foreign = `http://127.0.0.1:${server.port}/`;
  await session.navigate(foreign);
  await session.waitForPage(foreign);
  assert.equal(await session.execute("return typeof window.webkit?.messageHandlers?.tindrelBridge"), "undefined");
  assert.equal(await session.execute("return typeof window.__TINDREL_BRIDGE__"), "undefined");
});

// Items are chosen by keyboard and pointer as a user would; each choice reaches the page.
windowTest("menus the page builds show as the menu bar and as a popup, and a chosen item reaches the page", async (context) => {
  const { session, value, refusal, received, window } = await openFacilitiesPage(context);
  const menus = await session.executeAsync(`
    const done = arguments[0];
    const f = window.facilities;
    const make = async (args) => (await f.call("plugin:menu|new", args)).resolved;
    (async () => {
      const pixels = Array.from({ length: 16 * 16 }, () => [200, 40, 40, 255]).flat();
      const icon = (await f.call("plugin:image|new", { rgba: pixels, width: 16, height: 16 })).resolved;
      const alpha = await make({ kind: "MenuItem", id: "alpha", text: "Alpha", accelerator: "CmdOrCtrl+Shift+Y", icon, handler: f.recorder("menu") });
      const beta = await make({ kind: "Check", id: "beta", text: "Beta", handler: f.recorder("menu") });
      const line = await make({ kind: "Separator" });
      const gamma = await make({ kind: "MenuItem", id: "gamma", text: "Gamma", enabled: false });
      const sub = await make({ kind: "Submenu", text: "Facilities", items: [alpha.rid, beta.rid, line.rid, gamma.rid] });
      const bar = await make({ kind: "Menu", items: [sub.rid] });
      const popup = await make({ kind: "Menu" });
      const delta = await make({ kind: "MenuItem", id: "delta", text: "Delta", handler: f.recorder("popup") });
      await f.call("plugin:menu|append", { rid: popup.rid, items: [delta.rid] });
      done({ alpha, beta, gamma, sub, bar, popup, delta });
    })();`);
  assert.deepEqual(menus.alpha, { rid: menus.alpha.rid, id: "alpha", kind: "MenuItem" });
  assert.equal(await value("plugin:menu|set_as_app_menu", { rid: menus.bar.rid }), null);
  const items = await value("plugin:menu|items", { rid: menus.sub.rid });
  assert.deepEqual(items.map((item) => [item.id, item.kind]), [["alpha", "MenuItem"], ["beta", "Check"], [items[2].id, "Separator"], ["gamma", "MenuItem"]]);
  assert.deepEqual(await value("plugin:menu|get", { rid: menus.bar.rid, id: "gamma" }), menus.gamma);
  assert.equal(await value("plugin:menu|is_enabled", { rid: menus.gamma.rid }), false);

  // F10 opens the menu bar's first menu; the first item is Alpha, the next Beta. The open menu
  // on the screen shows Alpha's icon, whose colour nothing else on the screen has.
  await pressKeys(context.env, window, "F10", "Down");
  const screen = join(context.directory, "open-menu.png");
  await waitFor("Alpha's icon on the screen", async () => {
    await run("import", ["-window", "root", screen], { env: context.env });
    const { stdout } = await run("convert", [screen, "-fill", "black", "+opaque", "rgb(200,40,40)", "-fill", "white", "-opaque", "rgb(200,40,40)", "-format", "%[fx:mean*w*h]", "info:"]);
    return Number(stdout) >= 16 * 16 * 0.8;
  });
  await pressKeys(context.env, window, "Return");
  await waitFor("Alpha chosen from the menu bar", async () => (await received()).length === 1);
  await pressKeys(context.env, window, "ctrl+shift+y");
  await waitFor("Alpha chosen by its accelerator", async () => (await received()).length === 2);
  await pressKeys(context.env, window, "F10", "Down", "Down", "Return");
  await waitFor("Beta chosen", async () => (await received()).length === 3);
  assert.deepEqual(await received(), [
    { tag: "menu", payload: "alpha" },
    { tag: "menu", payload: "alpha" },
    { tag: "menu", payload: "beta" },
  ]);
  assert.equal(await value("plugin:menu|is_checked", { rid: menus.beta.rid }), true);

  // The popup opens at a point of the view; a click just inside it lands on its one item.
  const view = await value("plugin:webview|webview_position");
  const before = (await run("xwininfo", ["-root", "-children"], { env: context.env })).stdout;
  assert.equal(await value("plugin:menu|popup", { rid: menus.popup.rid, at: { x: 40, y: 50 } }), null);
  await waitFor("the popup to show", async () => (await run("xwininfo", ["-root", "-children"], { env: context.env })).stdout !== before);
  await run("xdotool", ["mousemove", String(view.x + 60), String(view.y + 60), "click", "1"], { env: context.env });
  await waitFor("Delta chosen from the popup", async () => (await received()).length === 4);
  assert.deepEqual((await received())[3], { tag: "popup", payload: "delta" });

  assert.equal(await value("plugin:menu|set_text", { rid: menus.alpha.rid, text: "Alpha two" }), null);
  assert.equal(await value("plugin:menu|text", { rid: menus.alpha.rid }), "Alpha two");
  assert.deepEqual(await value("plugin:menu|remove_at", { rid: menus.sub.rid, position: 3 }), menus.gamma);
  assert.equal(await refusal("plugin:menu|remove_at", { rid: menus.sub.rid, position: 3 }),
    "Invalid argument position of plugin:menu|remove_at: expected a whole number from 0 to 2.");
  assert.equal(await refusal("plugin:menu|append", { rid: menus.sub.rid, items: [menus.sub.rid] }), "A submenu cannot hold itself.");
  assert.equal(await refusal("plugin:menu|new", { kind: "MenuItem", text: "x", accelerator: "Hyper+Q" }),
    "The accelerator Hyper+Q is invalid: unknown modifier hyper.");
  assert.equal(await value("plugin:resources|close", { rid: menus.delta.rid }), null);
  assert.equal(await refusal("plugin:menu|text", { rid: menus.delta.rid }), `Resource ${menus.delta.rid} does not exist or was closed.`);
  // Standard error carries the app's own lines only: no toolkit warning about the popup.
  const log = readFileSync(join(context.directory, "app.log"), "utf8");
  assert.doesNotMatch(log, /Gtk-|GLib-|CRITICAL|WARNING/, log);
});

windowTest("images from files, bytes and pixels give the pixels the files hold", async (context) => {
  const pixels = [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 0];
  const raw = join(context.directory, "pixels.rgba");
  writeFileSync(raw, Buffer.from(pixels));
  const png = join(context.directory, "pixels.png");
  const jpeg = join(context.directory, "photo.jpg");
  await run("convert", ["-size", "2x2", "-depth", "8", `rgba:${raw}`, `png32:${png}`]);
  await run("convert", ["-size", "40x30", "gradient:red-blue", jpeg]);
  const huge = join(context.directory, "huge.png");
  await run("convert", ["-size", "1025x1024", "xc:white", huge]);
  const [jpegWidth, jpegHeight] = (await run("identify", ["-format", "%w %h", jpeg])).stdout.split(" ").map(Number);
  const { value, refusal } = await openFacilitiesPage(context);

  const fromPath = await value("plugin:image|from_path", { path: png });
  assert.deepEqual(await value("plugin:image|size", { rid: fromPath }), { width: 2, height: 2 });
  assert.deepEqual(await value("plugin:image|rgba", { rid: fromPath }), pixels);
  const fromBytes = await value("plugin:image|from_bytes", { bytes: [...readFileSync(png)] });
  assert.deepEqual(await value("plugin:image|rgba", { rid: fromBytes }), pixels);
  const photo = await value("plugin:image|from_path", { path: jpeg });
  assert.deepEqual(await value("plugin:image|size", { rid: photo }), { width: jpegWidth, height: jpegHeight });
  const made = await value("plugin:image|new", { rgba: pixels, width: 1, height: 4 });
  assert.deepEqual(await value("plugin:image|size", { rid: made }), { width: 1, height: 4 });
  assert.deepEqual(await value("plugin:image|rgba", { rid: made }), pixels);

  assert.equal(await refusal("plugin:image|from_bytes", { bytes: [137, 80, 78, 71, 1, 2, 3] }), "The bytes are no PNG, JPEG, GIF, ICO, WebP or BMP image.");
  assert.match(await refusal("plugin:image|from_path", { path: join(context.directory, "none.png") }), /^Could not read .*none\.png: /);
  assert.equal(await refusal("plugin:image|from_path", { path: huge }), "The image is larger than 1048576 pixels.");
  assert.equal(await refusal("plugin:image|new", { rgba: pixels, width: 2, height: 3 }),
    "Invalid argument rgba of plugin:image|new: expected width × height × 4 = 24 bytes.");
  assert.equal(await value("plugin:resources|close", { rid: made }), null);
  assert.equal(await refusal("plugin:image|rgba", { rid: made }), `Resource ${made} does not exist or was closed.`);
  assert.equal(await refusal("plugin:resources|close", { rid: made }), `Resource ${made} does not exist or was closed.`);
});

windowTest("directories resolve to the desktop's own, and a revealed file opens its folder when no file manager answers", async (context) => {
  const { home, env } = context.home;
  writeFileSync(join(env.XDG_CONFIG_HOME, "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Fetched"\n');
  // Folders go to the recorder too, as the fallback hands the folder to the desktop.
  const applications = join(env.XDG_DATA_HOME, "applications");
  const recorder = readFileSync(join(applications, "recorder.desktop"), "utf8").replace(/^MimeType=.*$/m, "MimeType=inode/directory;");
  writeFileSync(join(applications, "folders.desktop"), recorder);
  appendFileSync(join(env.XDG_CONFIG_HOME, "mimeapps.list"), "\n[Default Applications]\ninode/directory=folders.desktop\n");
  execFileSync("update-desktop-database", [applications]);
  const folder = join(context.directory, "reveal me");
  mkdirSync(folder);
  const file = join(folder, "item.txt");
  writeFileSync(file, "x");

  const { value, refusal } = await openFacilitiesPage(context);
  const identifier = await value("plugin:app|identifier");
  const directories = {
    home,
    download: join(home, "Fetched"),
    config: env.XDG_CONFIG_HOME,
    appData: join(env.XDG_DATA_HOME, identifier),
    appCache: join(env.XDG_CACHE_HOME, identifier),
    resource: join(dirname(dirname(automationExecutable())), "Resources"),
  };
  for (const [directory, expected] of Object.entries(directories)) {
    assert.equal(await value("plugin:path|resolve_directory", { directory }), expected, directory);
  }
  assert.equal(await value("plugin:path|resolve_directory", { directory: "appConfig", path: "a/../b.json" }), join(env.XDG_CONFIG_HOME, identifier, "b.json"));
  assert.match(await refusal("plugin:path|resolve_directory", { directory: "attic" }), /^Unknown directory attic; known are .*appCache.*\.$/);
  assert.equal(await value("plugin:path|join", { paths: ["/a/", "b", "../c"] }), "/a/c");

  assert.equal(await value("plugin:opener|reveal_item_in_dir", { path: file }), null);
  // GIO hands a local folder over by its path.
  await waitFor("the folder handed to the desktop", () => context.home.openedUrls().includes(folder));
  assert.equal(await refusal("plugin:opener|reveal_item_in_dir", { path: join(folder, "gone.txt") }), `The path ${join(folder, "gone.txt")} does not exist.`);
  assert.equal(await refusal("plugin:opener|reveal_item_in_dir", { path: "relative.txt" }),
    "Invalid argument path of plugin:opener|reveal_item_in_dir: expected an absolute path.");
});

windowTest("a revealed file is shown selected by the desktop's file manager over the session bus", async (context) => {
  const fileManager = join(context.directory, "file-manager");
  await run("sh", ["-c", `cc -o '${fileManager}' '${join(here, "harness/file_manager.c")}' $(pkg-config --cflags --libs gio-2.0)`]);
  const shown = join(context.directory, "shown-items.txt");
  // The session bus starts the file manager when the app first calls it.
  const services = join(context.home.env.XDG_DATA_HOME, "dbus-1/services");
  mkdirSync(services, { recursive: true });
  writeFileSync(
    join(services, "org.freedesktop.FileManager1.service"),
    `[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=${fileManager} ${shown}\n`,
  );
  const file = join(context.directory, "shown file.txt");
  writeFileSync(file, "x");
  const { value } = await openFacilitiesPage(context);
  assert.equal(await value("plugin:opener|reveal_item_in_dir", { path: file }), null);
  assert.deepEqual(readFileSync(shown, "utf8").split("\n").filter(Boolean), [`file://${encodeURI(file)}`]);
  assert.deepEqual(context.home.openedUrls(), [], "the folder was opened as well");
});
