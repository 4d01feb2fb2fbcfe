// Wayland desktops of the test's own. sway's headless back end, which (unlike weston's) has a
// seat, so keys typed with wtype reach the focused window, and grim takes pictures. sway refuses
// to run as root, so it runs as nobody; its runtime folder must be one nobody can reach, and the
// app (root here) is given the socket's absolute path.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { chmodSync, chownSync, existsSync, mkdtempSync, readdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { startProcess } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

const run = promisify(execFile);
const nobody = 65534;

export async function startSway(context) {
  const runtime = mkdtempSync("/tmp/tindrel-sway-");
  context.cleanups.push(async () => rmSync(runtime, { recursive: true, force: true }));
  chownSync(runtime, nobody, nobody);
  chmodSync(runtime, 0o700);
  const config = join(runtime, "config");
  // No bar, no wallpaper: nothing but the app's window on the output.
  writeFileSync(config, "output * resolution 1024x768 bg #202020 solid_color\n");
  chownSync(config, nobody, nobody);
  startProcess(context, "sway", "setpriv", [
    `--reuid=${nobody}`, `--regid=${nobody}`, "--clear-groups",
    "env", "-i", `XDG_RUNTIME_DIR=${runtime}`, `HOME=${runtime}`,
    "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
    "sway", "--config", config,
  ]);
  const socket = await waitFor("sway's sockets", () => {
    const names = readdirSync(runtime);
    const display = names.find((name) => /^wayland-\d+$/.test(name));
    const ipc = names.find((name) => name.startsWith("sway-ipc."));
    return display && ipc && { display: join(runtime, display), ipc: join(runtime, ipc) };
  }, { timeout: 10000 });
  const env = { ...context.env, WAYLAND_DISPLAY: socket.display, SWAYSOCK: socket.ipc };
  delete env.DISPLAY;
  delete env.GDK_BACKEND;
  return new Sway(env);
}

class Sway {
  constructor(env) {
    this.env = env;
  }
  // The windows (views) sway shows: {name, app_id, focused, rect}.
  async windows() {
    const { stdout } = await run("swaymsg", ["-t", "get_tree", "--raw"], { env: this.env });
    const found = [];
    const walk = (node) => {
      if (node.app_id !== undefined && node.app_id !== null) found.push(node);
      for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) walk(child);
    };
    walk(JSON.parse(stdout));
    return found;
  }
  window(name, options) {
    return waitFor(`a Wayland window named ${JSON.stringify(name)}`, async () => (await this.windows()).find((w) => w.name === name), options);
  }
  // wtype's arguments: "-k Tab", "-M ctrl -k q -m ctrl". Each wtype brings a keyboard of its own
  // whose first key is lost while the app takes its keymap: a Shift goes first.
  type(...args) {
    return run("wtype", ["-k", "Shift_L", "-s", "150", ...args], { env: this.env });
  }
  async picture(file, rect) {
    const geometry = rect && `${rect.x},${rect.y} ${rect.width}x${rect.height}`;
    await run("grim", [...(geometry ? ["-g", geometry] : []), file], { env: this.env });
    return file;
  }
}

// weston's headless back end, software-drawn: a second compositor, with no seat (no input at
// all) but with pictures through weston-screenshooter when started with --debug.
export async function startWeston(context) {
  // Short: a socket's path has room for 107 bytes.
  const runtime = mkdtempSync(join(tmpdir(), "weston-"));
  context.cleanups.push(async () => rmSync(runtime, { recursive: true, force: true }));
  const name = "tindrel-weston";
  startProcess(
    context,
    "weston",
    "weston",
    ["--backend=headless-backend.so", "--use-pixman", `--socket=${name}`, "--width=1024", "--height=768", "--debug"],
    { env: { ...context.env, XDG_RUNTIME_DIR: runtime } },
  );
  const display = join(runtime, name);
  await waitFor("weston's socket", () => existsSync(display), { timeout: 10000 });
  const env = { ...context.env, WAYLAND_DISPLAY: display };
  delete env.DISPLAY;
  delete env.GDK_BACKEND;
  return {
    env,
    // The whole output, as weston-screenshooter writes it into its working folder.
    async picture(file) {
      const folder = mkdtempSync(join(context.directory, "shot-"));
      await run("weston-screenshooter", [], { env: { ...env, XDG_RUNTIME_DIR: runtime }, cwd: folder });
      const [shot] = readdirSync(folder).filter((f) => f.endsWith(".png"));
      renameSync(join(folder, shot), file);
      rmSync(folder, { recursive: true });
      return file;
    },
  };
}
