"use strict";
// A TCP relay on 127.0.0.1 in front of the program that counts the
// connections made through it: how often a client tried.

const net = require("node:net");

class CountingProxy {
  constructor(targetPort) {
    this.targetPort = targetPort;
    this.connections = 0;
    this.sockets = new Set();
    this.server = net.createServer((client) => this.relay(client));
  }

  listen() {
    return new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(0, "127.0.0.1", () => {
        this.port = this.server.address().port;
        resolve(this);
      });
    });
  }

  relay(client) {
    this.connections += 1;
    const upstream = net.connect(this.targetPort, "127.0.0.1");
    for (const socket of [client, upstream]) {
      this.sockets.add(socket);
      socket.on("close", () => this.sockets.delete(socket));
      socket.on("error", () => {
        client.destroy();
        upstream.destroy();
      });
    }
    client.pipe(upstream).pipe(client);
  }

  close() {
    for (const socket of this.sockets) {
      socket.destroy();
    }
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

module.exports = { CountingProxy };
