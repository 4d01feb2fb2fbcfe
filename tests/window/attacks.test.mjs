// What a page (or a script injected into it) could do to stop or crash the app through the
// menu and image facilities: each attack is refused while the app keeps answering.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { windowTest, origin } from "./harness/context.mjs";
import { openAutomationSession } from "./harness/app.mjs";
import { processesWithHome } from "./harness/processes.mjs";

const page = `${origin}/window-tests/facilities.html`;

async function openPage(context, options) {
  const { session } = await openAutomationSession(context, options);
  await session.navigate(page);
  await session.waitForPage(page);
  const call = (name, args = {}) =>
    session.executeAsync(`const [name, args, done] = arguments; window.facilities.call(name, args).then(done);`, [name, args]);
  return { session, call };
}

// The app's process, found by the test's own HOME.
function appProcess(context) {
  const [pid] = processesWithHome(context.home.home).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, "utf8").trim() === "tindrel-desktop";
    } catch {
      return false;
    }
  });
  assert.ok(pid, "the app is running");
  return pid;
}

// Kilobytes, from /proc/{pid}/status.
function memoryOf(pid, field) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((entry) => entry.startsWith(`${field}:`));
  return Number(line.split(/\s+/)[1]);
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// A PNG of `width` × `height` RGBA pixels whose data holds only the first `rows` rows of zeros.
export function png(width, height, rows = height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const data = deflateSync(Buffer.alloc((width * 4 + 1) * rows), { level: 9 });
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", data), chunk("IEND", Buffer.alloc(0))]);
}

export const slowSvg =
  '<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024"><filter id="f"><feTurbulence baseFrequency="0.01" numOctaves="10000"/></filter><rect width="100%" height="100%" filter="url(#f)"/></svg>';

// Each submenu holding the one made before, `depth` times over, in one script of the page.
export const chainScript = `const [depth, done] = arguments;
(async () => {
  const call = window.facilities.call;
  let top = (await call("plugin:menu|new", { kind: "MenuItem", text: "bottom", id: "bottom" })).resolved.rid;
  let made = 0;
  let refusal;
  for (let i = 0; i < depth; i++) {
    const outcome = await call("plugin:menu|new", { kind: "Submenu", text: "level", items: [top] });
    if ("resolved" in outcome) {
      top = outcome.resolved.rid;
      made++;
    } else {
      refusal = outcome.rejected;
    }
  }
  done({ top, made, refusal });
})();`;

windowTest("a chain of submenus deeper than the bar shows is refused, and searching, nesting and freeing it leave the app running on a 1 MiB stack", async (context) => {
  const { session, call } = await openPage(context, { stackKiB: 1024 });
  const pid = appProcess(context);
  const chain = await session.executeAsync(chainScript, [12000]);
  assert.equal(chain.made, 16);
  assert.equal(chain.refusal, "Menus nest at most 16 levels deep.");
  assert.equal((await call("plugin:menu|get", { rid: chain.top, id: "bottom" })).resolved.id, "bottom");
  assert.deepEqual(await call("plugin:menu|get", { rid: chain.top, id: "nowhere" }), { resolved: null });
  const other = (await call("plugin:menu|new", { kind: "Submenu", text: "other" })).resolved.rid;
  assert.deepEqual(await call("plugin:menu|append", { rid: other, items: [chain.top] }), { rejected: "Menus nest at most 16 levels deep." });
  // A reload frees every menu of the page.
  await session.navigate(page);
  await session.waitForPage(page);
  assert.ok("resolved" in (await call("plugin:app|version")));
  assert.equal(appProcess(context), pid);
});

windowTest("an SVG that takes minutes to draw is refused by its bytes, and the main loop answers meanwhile", async (context) => {
  const { session, call } = await openPage(context);
  const bytes = [...Buffer.from(slowSvg)];
  const outcome = await session.executeAsync(
    `const [bytes, done] = arguments;
    const call = window.facilities.call;
    const image = call("plugin:image|from_bytes", { bytes });
    Promise.all([call("plugin:app|version"), image]).then(done);`,
    [bytes],
  );
  assert.ok("resolved" in outcome[0]);
  assert.deepEqual(outcome[1], { rejected: "The bytes are no PNG, JPEG, GIF, ICO, WebP or BMP image." });
});

windowTest("a PNG whose header claims 40000 × 40000 pixels is refused before its pixels exist, and images past the budget are refused", async (context) => {
  const { call } = await openPage(context);
  const pid = appProcess(context);
  const bomb = png(40000, 40000, 1);
  assert.ok(bomb.length < 2000);
  const before = memoryOf(pid, "VmRSS");
  assert.deepEqual(await call("plugin:image|from_bytes", { bytes: [...bomb] }), { rejected: "The image is larger than 1048576 pixels." });
  // The old decoder reached 4.7 GB here; a refusal from the header allocates nothing.
  assert.ok(memoryOf(pid, "VmHWM") < before + 256 * 1024, `peak ${memoryOf(pid, "VmHWM")} kB from ${before} kB`);

  // 4 MiB each: sixteen fill the budget, the seventeenth is refused until one is closed.
  const icon = [...png(1024, 1024)];
  const rids = [];
  for (let i = 0; i < 16; i++) rids.push((await call("plugin:image|from_bytes", { bytes: icon })).resolved);
  const refusal = "The page's images would take more than 64 MiB; close some with plugin:resources|close first.";
  assert.deepEqual(await call("plugin:image|from_bytes", { bytes: icon }), { rejected: refusal });
  await call("plugin:resources|close", { rid: rids[0] });
  assert.ok("resolved" in (await call("plugin:image|from_bytes", { bytes: icon })));
});
