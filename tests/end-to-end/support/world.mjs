// A world for one end-to-end test on top of the window-test harness: the harness's private HOME,
// X server and teardown, with XDG_CONFIG_HOME unset so that the app, the engine and the desktop's
// URL handling all fall back to HOME/.config, as on a user's machine.
import { windowTest } from "../../window/harness/context.mjs";
import { isRunning, readDiscovery } from "./engine.mjs";

export function endToEndTest(name, body, options) {
  return windowTest(
    name,
    async (context) => {
      delete context.env.XDG_CONFIG_HOME;
      // The engine leaves the app's process tree; stop it by the pid it wrote down.
      context.cleanups.unshift(async () => {
        const pid = readDiscovery(context)?.processId;
        if (pid && isRunning(pid)) process.kill(pid, "SIGKILL");
      });
      await body(context);
    },
    { limit: 90000, ...options },
  );
}
