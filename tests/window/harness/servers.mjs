// A loopback HTTP server that any origin may read from, listening on 127.0.0.1 and ::1 at the
// same port so that only the page's policy can tell the names apart.
import { createServer } from "node:http";
import { createServer as createNetServer } from "node:net";

export async function startLoopbackServer(context, pages = {}) {
  const requests = [];
  const handler = (request, response) => {
    requests.push({ path: request.url, host: request.headers.host, origin: request.headers.origin });
    const page = pages[request.url.split("?")[0]];
    response.writeHead(page ? 200 : 404, {
      "Access-Control-Allow-Origin": "*",
      "Content-Type": page?.type ?? "text/plain",
    });
    response.end(page?.body ?? (page ? "" : "not found"));
  };
  const v4 = createServer(handler);
  await new Promise((resolve) => v4.listen(0, "127.0.0.1", resolve));
  const { port } = v4.address();
  const v6 = createServer(handler);
  await new Promise((resolve, reject) => {
    v6.once("error", reject);
    v6.listen(port, "::1", resolve);
  });
  const close = (server) => new Promise((resolve) => server.close(resolve).closeAllConnections());
  context.cleanups.push(() => Promise.all([close(v4), close(v6)]));
  return { port, requests };
}

// A loopback listener that takes every connection and never answers: a probe of it runs into its
// own time limit.
export async function startSilentListener(context) {
  const sockets = new Set();
  const server = createNetServer((socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  let connections = 0;
  server.on("connection", () => connections++);
  context.cleanups.push(async () => {
    for (const socket of sockets) socket.destroy();
    await new Promise((resolve) => server.close(resolve));
  });
  return { port: server.address().port, connections: () => connections };
}
