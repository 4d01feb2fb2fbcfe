// WebKitWebDriver on a free port, and a thin session over its W3C HTTP interface.
import { createServer } from "node:net";
import { writeFileSync } from "node:fs";
import { startProcess } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

const elementKey = "element-6066-11e4-a52e-4f735466cecf";

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path} answered ${status}: ${value?.error ?? ""} ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.error = value?.error;
  }
}

async function call(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let value;
  try {
    value = JSON.parse(text).value;
  } catch {
    value = text;
  }
  if (!response.ok) throw new WebDriverError(method, path, response.status, value);
  return value;
}

// The driver runs under a session bus of its own; the app it starts inherits it.
export async function startWebDriver(context) {
  const port = await freePort();
  const driver = startProcess(context, "webdriver", "dbus-run-session", [
    "--",
    "WebKitWebDriver",
    `--port=${port}`,
    "--host=127.0.0.1",
  ]);
  const base = `http://127.0.0.1:${port}`;
  await waitFor("WebKitWebDriver to answer", async () => {
    if (driver.exit) throw new Error(`WebKitWebDriver ended: ${JSON.stringify(driver.exit)}`);
    return (await call(base, "GET", "/status"))?.ready !== undefined;
  });
  return { base, process: driver };
}

export async function newSession(driver, binary, { args = ["--automation"] } = {}) {
  const value = await call(driver.base, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } },
  });
  return new Session(driver.base, value.sessionId);
}

// An XPath for the `element`s whose text, white space folded, is `label`.
export const byText = (element, label) => `//${element}[normalize-space(.)=${JSON.stringify(label)}]`;

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }
  call(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }
  navigate(url) {
    return this.call("POST", "/url", { url });
  }
  url() {
    return this.call("GET", "/url");
  }
  title() {
    return this.call("GET", "/title");
  }
  async find(selector) {
    const element = await this.call("POST", "/element", { using: "css selector", value: selector });
    return element[elementKey];
  }
  click(elementId) {
    return this.call("POST", `/element/${elementId}/click`, {});
  }
  // Clicks the element `xpath` finds, once there is one: a screen may still be drawing it.
  async clickXPath(xpath, options) {
    const found = await waitFor(
      `an element ${xpath}`,
      () => this.call("POST", "/element", { using: "xpath", value: xpath }).catch(() => null),
      options,
    );
    await this.click(found[elementKey]);
  }
  // A real click with keyboard modifiers held (WebDriver key values such as "\uE009"): the keys
  // go down, the pointer moves, presses and lets go while they are held, then they come up.
  async clickWith(elementId, modifiers) {
    const pauses = [{ type: "pause" }, { type: "pause" }, { type: "pause" }];
    await this.call("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "keyboard",
          actions: [
            ...modifiers.map((value) => ({ type: "keyDown", value })),
            ...pauses,
            ...modifiers.map((value) => ({ type: "keyUp", value })),
          ],
        },
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            ...modifiers.map(() => ({ type: "pause" })),
            { type: "pointerMove", origin: { [elementKey]: elementId }, x: 0, y: 0 },
            { type: "pointerDown", button: 0 },
            { type: "pointerUp", button: 0 },
          ],
        },
      ],
    });
    await this.call("DELETE", "/actions");
  }
  execute(script, args = []) {
    return this.call("POST", "/execute/sync", { script, args });
  }
  // The script gets its arguments and, last, the callback that ends it.
  executeAsync(script, args = []) {
    return this.call("POST", "/execute/async", { script, args });
  }
  async screenshot(file) {
    const png = await this.call("GET", "/screenshot");
    writeFileSync(file, Buffer.from(png, "base64"));
    return file;
  }
  windowRect() {
    return this.call("GET", "/window/rect");
  }
  closeWindow() {
    return this.call("DELETE", "/window");
  }
  async end() {
    await this.call("DELETE", "").catch(() => {});
  }
  // Resolves once the document at `url` has finished loading.
  async waitForPage(url, options) {
    await waitFor(
      `the page ${url}`,
      async () => (await this.url()) === url && (await this.execute("return document.readyState")) === "complete",
      options,
    );
  }
}

