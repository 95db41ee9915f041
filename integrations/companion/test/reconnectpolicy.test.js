"use strict";
// The waits between connection attempts.

const assert = require("node:assert/strict");
const { test } = require("node:test");
const { ReconnectPolicy, Reason, reasonOfStatus } = require("../src/reconnectpolicy");

const steady = () => new ReconnectPolicy({ jitter: 0 });

test("a program that is gone is tried again soon, then less often, capped at 10 s", () => {
  const policy = steady();
  const delays = Array.from({ length: 8 }, () => policy.nextDelay(Reason.network));
  assert.deepEqual(delays, [500, 1000, 2000, 4000, 8000, 10000, 10000, 10000]);
});

test("a connection that carried state starts the waits over", () => {
  const policy = steady();
  policy.nextDelay(Reason.network);
  policy.nextDelay(Reason.network);
  policy.succeeded();
  assert.equal(policy.nextDelay(Reason.network), 500);
});

test("a wrong key waits a minute every time, never less", () => {
  const policy = steady();
  for (let i = 0; i < 5; ++i) {
    assert.equal(policy.nextDelay(Reason.wrongKey), 60000);
  }
});

test("the lock-out for wrong keys is waited out", () => {
  assert.ok(steady().nextDelay(Reason.lockedOut) >= 10000);
});

test("a busy program backs off like a gone one", () => {
  const policy = steady();
  assert.deepEqual([policy.nextDelay(Reason.busy), policy.nextDelay(Reason.busy)], [500, 1000]);
});

test("jitter adds at most its share and never passes the cap", () => {
  const high = new ReconnectPolicy({ random: () => 0.999 });
  const delays = Array.from({ length: 10 }, () => high.nextDelay(Reason.network));
  assert.ok(delays[0] > 500 && delays[0] <= 600);
  assert.ok(delays.every((d) => d <= 10000));
});

test("many failures in a row do not overflow the wait", () => {
  const policy = steady();
  for (let i = 0; i < 10000; ++i) {
    policy.nextDelay(Reason.network);
  }
  assert.equal(policy.nextDelay(Reason.network), 10000);
});

test("refused handshakes by status", async (t) => {
  const rows = [
    [401, Reason.wrongKey],
    [403, Reason.wrongKey],
    [429, Reason.lockedOut],
    [503, Reason.busy],
    [404, Reason.network],
    [0, Reason.network],
  ];
  for (const [status, reason] of rows) {
    await t.test(String(status), () => assert.equal(reasonOfStatus(status), reason));
  }
});
