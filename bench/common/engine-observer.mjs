// Preloaded into an engine (NODE_OPTIONS=--import=...) to note, in TINDREL_BENCH_ENGINE_LOG, when
// it started and when it finished answering each request: one JSON line each, times in ms since
// the epoch. It watches; it changes nothing the engine sends.
import http from "node:http";
import { appendFileSync } from "node:fs";

const log = process.env.TINDREL_BENCH_ENGINE_LOG;
if (log) {
  const now = () => performance.timeOrigin + performance.now();
  const note = (entry) => appendFileSync(log, `${JSON.stringify({ pid: process.pid, at: now(), ...entry })}\n`);
  note({ event: "started", at: performance.timeOrigin });
  const emit = http.Server.prototype.emit;
  http.Server.prototype.emit = function (event, request, response) {
    if (event === "request") {
      response.once("finish", () =>
        note({ event: "answered", method: request.method, path: request.url, status: response.statusCode, origin: request.headers.origin ?? null }),
      );
    }
    return emit.apply(this, arguments);
  };
}
