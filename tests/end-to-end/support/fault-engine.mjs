// Engines that misbehave, for the engine link under faults. Run as a program:
//   node fault-engine.mjs MODE DISCOVERY_FILE
// hang: accepts connections and never answers; refuse: answers every request with 401;
// answer: answers GET /v1/operations with the bearer token with 200.
// It writes its discovery file (production, a fresh token) once it listens, prints "ready", and
// ends after ten minutes at most.
import { createServer } from "node:http";
import { mkdirSync, renameSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { randomBytes } from "node:crypto";

const [mode, discoveryFile] = process.argv.slice(2);
const token = randomBytes(24).toString("hex");
const held = new Set();
const server = createServer((request, response) => {
  if (mode === "hang") {
    held.add(response);
    return;
  }
  const admitted = mode === "answer" && request.headers.authorization === `Bearer ${token}`;
  response.writeHead(admitted ? 200 : 401, { "content-type": "application/json" });
  response.end(JSON.stringify(admitted ? { operations: [] } : { error: { code: "unauthorized" } }));
});
server.listen(0, "127.0.0.1", () => {
  const record = { address: `http://127.0.0.1:${server.address().port}`, buildType: "production", token, processId: process.pid };
  mkdirSync(dirname(discoveryFile), { recursive: true });
  writeFileSync(`${discoveryFile}.${process.pid}`, JSON.stringify(record));
  renameSync(`${discoveryFile}.${process.pid}`, discoveryFile);
  console.log("ready", JSON.stringify(record));
});
setTimeout(() => process.exit(0), 600000).unref();
process.on("SIGTERM", () => process.exit(0));
