// The command bridge as the page sees it: refusals arrive as plain-text rejections, exactly.
import assert from "node:assert/strict";
import { windowTest } from "./harness/context.mjs";
import { openPlainPage, plainPage } from "./harness/app.mjs";
import { waitFor } from "./harness/wait.mjs";

const invoke = `
  const [name, args, done] = arguments;
  window.__TINDREL_BRIDGE__.invoke(name, args).then(
    (value) => done({ resolved: value === undefined ? null : value }),
    (reason) => done({ rejected: reason, type: typeof reason }),
  );`;

const refusals = [
  ["plugin:updater|check", {}, "Command plugin:updater|check not allowed by ACL"],
  ["plugin:window|set_title", { title: "x" }, "Command plugin:window|set_title not allowed by ACL"],
  ["Engine_connect", {}, "Command Engine_connect not found"],
  ["engine_connect ", {}, "Command engine_connect  not found"],
  ["plugin:opener|open_url", { url: "file:///etc/passwd" }, "Not allowed to open url file:///etc/passwd"],
  ["plugin:opener|open_url", { url: "javascript:alert(1)" }, "Not allowed to open url javascript:alert(1)"],
  ["plugin:tray|new", {}, "plugin tray not found"],
];

windowTest("refused commands reject with their exact text, and an allowed open_url reaches the handler", async (context) => {
  const { session } = await openPlainPage(context);
  assert.equal(await session.execute("return typeof window.__TINDREL_BRIDGE__?.invoke"), "function");

  for (const [name, args, text] of refusals) {
    const outcome = await session.executeAsync(invoke, [name, args]);
    assert.deepEqual(outcome, { rejected: text, type: "string" }, `${name} ${JSON.stringify(args)}`);
  }

  const url = "https://127.0.0.1:9/from-bridge?q=a%20b";
  const outcome = await session.executeAsync(invoke, ["plugin:opener|open_url", { url }]);
  assert.ok("resolved" in outcome, `open_url was refused: ${JSON.stringify(outcome)}`);
  await waitFor(`the handler to receive ${url}`, () => context.home.openedUrls().includes(url));
  assert.equal(await session.url(), plainPage);
});

windowTest("a page script that replaces the channel's postMessage, JSON.stringify or toJSON never receives the bridge's key", async (context) => {
  const { session } = await openPlainPage(context);

  // Everything a hostile script could put between invoke and the shell, each noting what it is given.
  await session.execute(`
    window.seen = [];
    const note = (where, value) => { try { window.seen.push(where + " " + String(JSON.stringify(value))); } catch { window.seen.push(where); } };
    const handler = window.webkit.messageHandlers.tindrelBridge;
    const realPost = handler.postMessage;
    handler.postMessage = function (message) { note("own postMessage", message); return realPost.call(this, message); };
    const proto = Object.getPrototypeOf(handler);
    const protoPost = proto.postMessage;
    proto.postMessage = function (message) { note("prototype postMessage", message); return protoPost.call(this, message); };
    const realStringify = JSON.stringify;
    JSON.stringify = function (value, ...rest) { window.seen.push("stringify " + Object.keys(Object(value)).join(",")); return realStringify.call(this, value, ...rest); };
    Object.defineProperty(Object.prototype, "toJSON", {
      configurable: true,
      value: function () { window.seen.push("toJSON " + Object.keys(this).join(",")); return this; },
    });
  `);
  const outcome = await session.executeAsync(invoke, ["plugin:app|version", {}]);
  const seen = await session.execute(`
    delete Object.prototype.toJSON;
    return window.seen;
  `);
  assert.match(String(outcome.resolved), /^\d+\.\d+\.\d+/, `the call failed: ${JSON.stringify(outcome)}`);
  assert.ok(
    seen.every((entry) => !/key/.test(entry)),
    `a replaced function saw the key: ${JSON.stringify(seen)}`,
  );
  assert.ok(!seen.some((entry) => entry.includes("postMessage")), `a replaced postMessage was called: ${JSON.stringify(seen)}`);
});
