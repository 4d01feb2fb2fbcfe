// A stand-in update server: HTTPS on 127.0.0.1 with certificates made for the test, answering
// each path as a routes file says (read anew on every request, so a test changes the answers
// without a restart), and noting every request it got.
//   node update-server.mjs CONFIG.json     prints {"ports":{name:port}} once it listens
// CONFIG: { "listeners": [{ "name", "cert", "key", "port"? }], "routes": FILE, "requests": FILE }
// A route: { "status", "body"? | "bodyFile"?, "headers"?, "cutAfter"? (bytes sent before the
// connection is destroyed), "stallAfter"? (bytes sent before the answer stops, never ending),
// "chunked"? (no Content-Length: the body streams in chunks), "endless"? (the body sent again
// and again without a Content-Length until the client hangs up) }.
// Paths without a route answer 404.
import { createServer } from "node:https";
import { readFileSync, appendFileSync, existsSync } from "node:fs";
import { fileURLToPath } from "node:url";

function routeFor(routesFile, path) {
  const routes = existsSync(routesFile) ? JSON.parse(readFileSync(routesFile, "utf8")) : {};
  return routes[path] ?? { status: 404, body: "no route" };
}

function answer(route, response) {
  const body = route.bodyFile ? readFileSync(route.bodyFile) : Buffer.from(route.body ?? "");
  const sized = !route.chunked && !route.endless;
  const headers = { ...(sized ? { "content-length": String(body.length) } : {}), ...(route.headers ?? {}) };
  if (route.status === 204) {
    response.writeHead(204, route.headers ?? {});
    response.end();
    return;
  }
  response.writeHead(route.status, headers);
  if (route.stallAfter !== undefined) {
    // A download that is still going when the app quits.
    response.write(body.subarray(0, route.stallAfter));
    return;
  }
  if (route.endless) {
    // What a server that never stops sending looks like to the client.
    const piece = body.length > 0 ? body : Buffer.alloc(65536, "x");
    const more = () => {
      while (!response.destroyed && response.write(piece));
    };
    response.on("drain", more);
    response.on("error", () => {});
    response.socket.on("error", () => {});
    more();
    return;
  }
  if (route.chunked) {
    for (let at = 0; at < body.length; at += 65536) response.write(body.subarray(at, at + 65536));
    response.end();
    return;
  }
  if (route.cutAfter !== undefined) {
    // Half an archive, then the connection breaks: what a dropped download looks like.
    response.write(body.subarray(0, route.cutAfter), () => response.socket.destroy());
    return;
  }
  response.end(body);
}

export async function startUpdateServer(config) {
  const ports = {};
  const servers = [];
  for (const listener of config.listeners) {
    const server = createServer({ cert: readFileSync(listener.cert), key: readFileSync(listener.key) }, (request, response) => {
      const path = request.url;
      appendFileSync(config.requests, JSON.stringify({ listener: listener.name, path, headers: request.headers }) + "\n");
      answer(routeFor(config.routes, path), response);
    });
    try {
      await new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(listener.port ?? 0, "127.0.0.1", resolve);
      });
    } catch (error) {
      for (const started of servers) started.close();
      throw error;
    }
    ports[listener.name] = server.address().port;
    servers.push(server);
  }
  return {
    ports,
    close: () => Promise.all(servers.map((s) => new Promise((resolve) => s.close(resolve) && s.closeAllConnections()))),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const config = JSON.parse(readFileSync(process.argv[2], "utf8"));
  const server = await startUpdateServer(config);
  process.stdout.write(JSON.stringify({ ports: server.ports }) + "\n");
  process.stdin.resume();
  // The test's end of the pipe closing is the sign to go.
  process.stdin.on("end", () => process.exit(0));
}
