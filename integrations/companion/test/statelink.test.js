"use strict";
// The WebSocket link against stand-in servers on 127.0.0.1 that misbehave
// as the program never should but a network can: silence, a full house,
// garbage. The timings are shortened; the policy's own waits are tested in
// reconnectpolicy.test.js.

const assert = require("node:assert/strict");
const http = require("node:http");
const { test } = require("node:test");
const { WebSocketServer } = require("ws");
const { ReconnectPolicy } = require("../src/reconnectpolicy");
const { StateLink } = require("../src/statelink");

const key = "0123456789abcdef0123456789abcdef";
const quick = { pingMs: 50, silentMs: 200, handshakeMs: 500 };
const policy = () => new ReconnectPolicy({ firstMs: 20, maxMs: 40, jitter: 0 });

// An HTTP server on a free loopback port; `upgrade` handles WebSocket asks.
async function server(t, upgrade) {
  const httpServer = http.createServer((req, res) => res.writeHead(400).end());
  const upgraded = new Set(); // the server no longer tracks these itself
  httpServer.on("upgrade", (req, socket, head) => {
    upgraded.add(socket);
    upgrade(req, socket, head);
  });
  await new Promise((resolve) => httpServer.listen(0, "127.0.0.1", resolve));
  t.after(() => {
    upgraded.forEach((socket) => socket.destroy());
    return new Promise((resolve) => httpServer.close(resolve));
  });
  return httpServer.address().port;
}

function link(t, port) {
  const made = new StateLink(
    { host: "127.0.0.1", port, key },
    { policy: policy(), timings: quick },
  );
  t.after(() => made.stop());
  return made;
}

// Resolves the arguments of the first `event` for which `predicate` holds.
function when(emitter, event, predicate = () => true, timeoutMs = 3000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      emitter.off(event, listener);
      reject(new Error(`no ${event} within ${timeoutMs} ms`));
    }, timeoutMs);
    const listener = (...args) => {
      if (predicate(...args)) {
        clearTimeout(timer);
        emitter.off(event, listener);
        resolve(args);
      }
    };
    emitter.on(event, listener);
  });
}

const stateMessage = (seconds) => JSON.stringify({ type: "state", state: { seconds, text: "" } });

test(
  "the key goes in the header, and a state message arrives as state",
  { timeout: 5000 },
  async (t) => {
    const wss = new WebSocketServer({ noServer: true });
    let authorization = null;
    const port = await server(t, (req, socket, head) => {
      authorization = req.headers.authorization;
      wss.handleUpgrade(req, socket, head, (ws) => {
        ws.send("not json");
        ws.send(JSON.stringify({ type: "error", error: "x" }));
        ws.send(stateMessage(42));
      });
    });
    t.after(() => wss.close());
    const made = link(t, port);
    const arrived = when(made, "state");
    made.start();
    const [state] = await arrived;
    assert.equal(state.seconds, 42);
    assert.equal(authorization, `Bearer ${key}`);
    assert.equal(made.status, "ok");
  },
);

test(
  "a program that stops answering pings is dropped and tried again",
  { timeout: 5000 },
  async (t) => {
    const wss = new WebSocketServer({ noServer: true, autoPong: false });
    let connections = 0;
    const port = await server(t, (req, socket, head) => {
      connections += 1;
      wss.handleUpgrade(req, socket, head, (ws) => ws.send(stateMessage(connections)));
    });
    t.after(() => wss.close());
    const made = link(t, port);
    made.start();
    await when(made, "lost");
    assert.equal(made.status, "disconnected");
    await when(made, "state", (state) => state.seconds === 2);
  },
);

test("a full house is waited out without a bad config", { timeout: 5000 }, async (t) => {
  let asks = 0;
  const port = await server(t, (req, socket) => {
    asks += 1;
    socket.end(
      "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
    );
  });
  const made = link(t, port);
  const statuses = [];
  made.on("status", (status, message) => statuses.push([status, message]));
  made.start();
  await when(made, "attempt", () => asks >= 3);
  assert.ok(statuses.every(([status]) => status !== "bad_config"));
  assert.match(statuses.at(-1)[1], /too many clients/);
});

test(
  "an answer that is not a WebSocket and a nowhere port both retry",
  { timeout: 5000 },
  async (t) => {
    const port = await server(t, (req, socket) => socket.destroy());
    for (const target of [port, 1]) {
      const made = link(t, target);
      made.start();
      const [status, message] = await when(made, "status", (s) => s === "disconnected");
      assert.match(message, /not reachable/, `${status} on port ${target}`);
      await when(made, "attempt");
      made.stop();
    }
  },
);

test("stop() ends the attempts for good", { timeout: 5000 }, async (t) => {
  let asks = 0;
  const port = await server(t, (req, socket) => {
    asks += 1;
    socket.destroy();
  });
  const made = link(t, port);
  made.start();
  await when(made, "attempt", () => asks >= 2);
  made.stop();
  const before = asks;
  await new Promise((resolve) => setTimeout(resolve, 150)); // several retry intervals
  assert.equal(asks, before);
  assert.equal(made.retryTimer, null);
});
