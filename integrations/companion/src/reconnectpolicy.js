"use strict";
// How long to wait before the next connection attempt, by why the last one
// ended. A program that is gone is tried again soon and then less often; a
// wrong key is not tried again for a long time, so one keypad with an old
// key never runs into the program's lock-out for wrong keys.

const kDefaults = {
  firstMs: 500,
  maxMs: 10000,
  factor: 2,
  // A wrong key only gets right when someone changes it; a new
  // configuration starts over at once, this only catches a key put back.
  wrongKeyMs: 60000,
  // The program answers 429 for 10 s after too many wrong keys from here.
  lockedOutMs: 11000,
  // Up to this share of a delay is added at random, so keypads that lost
  // the program together do not all come back in the same millisecond.
  jitter: 0.2,
};

// Why an attempt or a connection ended.
const Reason = Object.freeze({
  network: "network", // refused, timed out, closed, dropped
  wrongKey: "wrongKey", // 401 or 403
  lockedOut: "lockedOut", // 429
  busy: "busy", // 503: too many clients
});

class ReconnectPolicy {
  constructor(options = {}) {
    this.options = { ...kDefaults, ...options };
    this.random = options.random ?? Math.random;
    this.failures = 0;
  }

  // A connection carried state: the next loss starts from the first delay.
  succeeded() {
    this.failures = 0;
  }

  // The delay before the next attempt, in ms, counting this failure.
  nextDelay(reason) {
    const o = this.options;
    if (reason === Reason.wrongKey) {
      return o.wrongKeyMs;
    }
    const base = Math.min(o.maxMs, o.firstMs * Math.pow(o.factor, this.failures));
    this.failures = Math.min(this.failures + 1, 64);
    const delay = Math.min(o.maxMs, Math.round(base * (1 + o.jitter * this.random())));
    return reason === Reason.lockedOut ? Math.max(delay, o.lockedOutMs) : delay;
  }
}

// The reason an HTTP status of a refused WebSocket handshake stands for.
function reasonOfStatus(status) {
  if (status === 401 || status === 403) {
    return Reason.wrongKey;
  }
  if (status === 429) {
    return Reason.lockedOut;
  }
  return status === 503 ? Reason.busy : Reason.network;
}

module.exports = { ReconnectPolicy, Reason, reasonOfStatus, kDefaults };
