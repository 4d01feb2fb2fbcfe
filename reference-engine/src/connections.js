// Caps the connections one client, and all clients together, may hold open. Every client of a
// loopback engine may well share one address, so a newcomer over a cap is not turned away while an
// idle connection can make room: it takes the place of the oldest connection without a request in
// progress (silent, sending its headers slowly, or kept alive between requests). Thousands of idle
// connections therefore cost a well-behaved client nothing; only busy ones count against it.

/** Installs the caps on an http.Server; returns a function that tells how many are open. */
export function limitConnections(server, { total, perClient }) {
  const clients = new Map(); // client address -> Set of its sockets, oldest first
  const addresses = new Map(); // socket -> its client address
  const inProgress = new Map(); // socket -> requests not yet answered (pipelining allows several)
  let open = 0;

  function forget(socket) {
    const address = addresses.get(socket);
    if (address === undefined) return;
    addresses.delete(socket);
    inProgress.delete(socket);
    const sockets = clients.get(address);
    sockets.delete(socket);
    if (sockets.size === 0) clients.delete(address);
    open -= 1;
  }

  function closeOldestIdle(sockets) {
    for (const socket of sockets) {
      if (inProgress.has(socket)) continue;
      forget(socket);
      socket.destroy();
      return true;
    }
    return false;
  }

  // At the overall cap the room is taken from whoever holds the most.
  function makeRoomOverall() {
    const crowded = [...clients].sort(([, a], [, b]) => b.size - a.size);
    return crowded.some(([, sockets]) => closeOldestIdle(sockets));
  }

  server.on('connection', (socket) => {
    const address = socket.remoteAddress ?? '';
    const sockets = clients.get(address) ?? new Set();
    if (sockets.size >= perClient && !closeOldestIdle(sockets)) return socket.destroy();
    if (open >= total && !makeRoomOverall()) return socket.destroy();
    clients.set(address, sockets);
    sockets.add(socket);
    addresses.set(socket, address);
    open += 1;
    socket.once('close', () => forget(socket));
  });

  server.on('request', (request, reply) => {
    const { socket } = request;
    if (!addresses.has(socket)) return;
    inProgress.set(socket, (inProgress.get(socket) ?? 0) + 1);
    // Kept alive after its last reply, the connection is idle again.
    reply.once('close', () => {
      const left = (inProgress.get(socket) ?? 1) - 1;
      if (left > 0) inProgress.set(socket, left);
      else inProgress.delete(socket);
    });
  });

  return () => open;
}
