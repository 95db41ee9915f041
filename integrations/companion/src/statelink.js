"use strict";
// The one WebSocket to the program's /ws: every state message it pushes,
// and the connection's status. It reconnects by itself as ReconnectPolicy
// says until stop().

const { EventEmitter } = require("node:events");
const WebSocket = require("ws");
const { ReconnectPolicy, Reason, reasonOfStatus } = require("./reconnectpolicy");
const { hostForUrl } = require("./target");

const kTimings = {
  handshakeMs: 5000,
  // The program answers pings by itself; one without a pong for this long
  // is a program or network that hangs, not just a quiet show.
  pingMs: 5000,
  silentMs: 12000,
};
// A state message stays under a few KiB; the program refuses 64 KiB frames.
const kMaxMessageBytes = 256 * 1024;

const Status = Object.freeze({
  connecting: "connecting",
  ok: "ok",
  disconnected: "disconnected",
  badConfig: "bad_config",
});

class StateLink extends EventEmitter {
  // target: { host, port, key }; options: { policy, timings }
  constructor(target, options = {}) {
    super();
    this.target = target;
    this.policy = options.policy ?? new ReconnectPolicy();
    this.timings = { ...kTimings, ...options.timings };
    this.socket = null;
    this.retryTimer = null;
    this.pingTimer = null;
    this.lastHeard = 0;
    this.stopped = true;
    this.isOpen = false;
  }

  start() {
    if (!this.stopped) {
      return;
    }
    this.stopped = false;
    this.report(Status.connecting, "Connecting to Tessarin");
    this.connect();
  }

  stop() {
    this.stopped = true;
    clearTimeout(this.retryTimer);
    this.retryTimer = null;
    this.dropSocket();
  }

  connect() {
    this.retryTimer = null;
    const { host, port, key } = this.target;
    const url = `ws://${hostForUrl(host)}:${port}/ws`;
    this.emit("attempt");
    let socket;
    try {
      socket = new WebSocket(url, {
        headers: { Authorization: `Bearer ${key}` },
        handshakeTimeout: this.timings.handshakeMs,
        maxPayload: kMaxMessageBytes,
        perMessageDeflate: false,
        followRedirects: false,
      });
    } catch {
      this.retry(Reason.network, 0); // an address the URL cannot hold
      return;
    }
    this.socket = socket;
    let refusedStatus = 0;

    // A refused handshake (a wrong key, too many clients) has a status.
    socket.on("unexpected-response", (request, response) => {
      refusedStatus = response.statusCode;
      response.resume();
      socket.terminate(); // "close" follows
    });
    socket.on("open", () => this.opened(socket));
    socket.on("message", (data, isBinary) => this.received(socket, data, isBinary));
    socket.on("pong", () => {
      this.lastHeard = Date.now();
    });
    socket.on("error", () => {}); // "close" follows and says what to do
    socket.on("close", () => this.closed(socket, reasonOfStatus(refusedStatus), refusedStatus));
  }

  opened(socket) {
    if (socket !== this.socket) {
      return;
    }
    this.isOpen = true;
    this.lastHeard = Date.now();
    this.pingTimer = setInterval(() => this.checkAlive(socket), this.timings.pingMs);
  }

  checkAlive(socket) {
    if (Date.now() - this.lastHeard > this.timings.silentMs) {
      socket.terminate(); // "close" follows
      return;
    }
    socket.ping();
  }

  received(socket, data, isBinary) {
    if (socket !== this.socket || isBinary) {
      return;
    }
    this.lastHeard = Date.now();
    let message;
    try {
      message = JSON.parse(data.toString("utf8"));
    } catch {
      return;
    }
    if (
      !message ||
      message.type !== "state" ||
      !message.state ||
      typeof message.state !== "object"
    ) {
      return;
    }
    if (this.status !== Status.ok) {
      this.policy.succeeded();
      this.report(Status.ok, null);
    }
    this.emit("state", message.state);
  }

  closed(socket, reason, httpStatus) {
    if (socket !== this.socket) {
      return;
    }
    const wasOpen = this.isOpen;
    this.dropSocket();
    if (wasOpen) {
      this.emit("lost");
    }
    if (!this.stopped) {
      this.retry(reason, httpStatus);
    }
  }

  retry(reason, httpStatus) {
    const delay = this.policy.nextDelay(reason);
    this.retryTimer = setTimeout(() => this.connect(), delay);
    this.report(...statusAfter(reason, httpStatus, delay));
  }

  dropSocket() {
    clearInterval(this.pingTimer);
    this.pingTimer = null;
    this.isOpen = false;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.removeAllListeners("message");
      socket.on("error", () => {});
      socket.terminate();
    }
  }

  report(status, message) {
    if (status === this.status && message === this.statusMessage) {
      return;
    }
    this.status = status;
    this.statusMessage = message;
    this.emit("status", status, message);
  }
}

function seconds(ms) {
  return `${Math.round(ms / 100) / 10} s`;
}

// The status and its words after an attempt or a connection ended.
function statusAfter(reason, httpStatus, delay) {
  switch (reason) {
    case Reason.wrongKey:
      return [Status.badConfig, `Wrong control key (Tessarin answered ${httpStatus})`];
    case Reason.lockedOut:
      return [
        Status.disconnected,
        `Too many wrong keys from here; trying again in ${seconds(delay)}`,
      ];
    case Reason.busy:
      return [
        Status.disconnected,
        `Tessarin has too many clients; trying again in ${seconds(delay)}`,
      ];
    default:
      return [Status.disconnected, `Tessarin not reachable; trying again in ${seconds(delay)}`];
  }
}

module.exports = { StateLink, Status, kTimings };
