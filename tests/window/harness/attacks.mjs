// What the attack tests and the attacks benchmark share: the app's process and memory, and the
// inputs of the attacks.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { processesWithHome } from "./processes.mjs";

// The app's process, found by the test's own HOME.
export function appProcess(context) {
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
export function memoryOf(pid, field) {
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

