"use strict";
// The WebSocket against the real program: how fast a change reaches the
// variables and feedbacks, the way back after the program restarts, and a
// wrong key that is not tried again and again.

const assert = require("node:assert/strict");
const { performance } = require("node:perf_hooks");
const { describe, test } = require("node:test");
const { TessarinConnection } = require("../src/tessarinconnection");
const { CountingProxy } = require("./support/countingproxy");
const { FakeHost } = require("./support/fakehost");
const { Tessarin, sleep, unavailable } = require("./support/tessarin");

// A started program and a connection to it, both ended after the test.
async function connected(t, configOverrides = {}, secrets = null) {
  const program = await new Tessarin().start();
  const host = new FakeHost();
  const connection = new TessarinConnection(host);
  t.after(async () => {
    connection.destroy();
    await program.dispose();
  });
  connection.configure(program.config(configOverrides), secrets ?? { key: program.key });
  return { program, host, connection };
}

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
}

// Changes that each move a variable and a feedback: [action, params,
// variable, its value afterwards, feedback].
const changes = [
  ["message", { text: "Change" }, "message", "Change", "message"],
  ["blackout", { on: 1 }, "blackout", "on", "blackout"],
  ["message/clear", null, "message", "", "message"],
  ["blackout", { on: 0 }, "blackout", "off", "blackout"],
];

describe(
  "the WebSocket against the program",
  { skip: unavailable() ?? false, timeout: 120000 },
  () => {
    test("variables and feedbacks follow a change within 100 ms (p95 over 50 changes)", async (t) => {
      const { program, host } = await connected(t);
      await host.until("the first state", () => host.values.connected === true, 10000);
      const latencies = [];
      for (let i = 0; i < 50; ++i) {
        const [action, params, variable, value, feedback] = changes[i % changes.length];
        const checksBefore = host.checked.length;
        const start = performance.now();
        const seen = host.until(
          `change ${i} (${action})`,
          () => {
            const checked = host.checked.slice(checksBefore).some((c) => c.ids.includes(feedback));
            return host.values[variable] === value && checked;
          },
          2000,
        );
        const answer = await program.post(action, params);
        assert.equal(answer.status, 200, JSON.stringify(answer.body));
        latencies.push((await seen) - start);
      }
      const p95 = percentile(latencies, 0.95);
      t.diagnostic(
        `state change to variables and feedbacks over ${latencies.length} changes: ` +
          `median ${percentile(latencies, 0.5).toFixed(1)} ms, p95 ${p95.toFixed(1)} ms, ` +
          `max ${Math.max(...latencies).toFixed(1)} ms`,
      );
      assert.ok(p95 <= 100, `p95 ${p95.toFixed(1)} ms is over 100 ms`);
    });

    test("the connection comes back after the program restarts", async (t) => {
      const { program, host } = await connected(t);
      await host.until("ok", () => host.status === "ok" && host.values.connected === true, 10000);
      await program.post("set", { seconds: 125 });
      await host.until("the time set", () => host.values.remaining === "02:05", 2000);

      await program.stop();
      await host.until(
        "the loss to show",
        () =>
          host.status === "disconnected" &&
          host.values.connected === false &&
          host.values.remaining === "--:--",
        5000,
      );
      assert.equal(host.values.state, "");

      await program.restart();
      // The back-off is capped at 10 s; the program was gone for about one.
      await host.until(
        "the connection again",
        () => host.status === "ok" && host.values.connected === true,
        15000,
      );
      await program.post("message", { text: "Back again" });
      await host.until(
        "a change after the restart",
        () => host.values.message === "Back again",
        2000,
      );
    });

    test("a wrong key shows as bad config and is not tried again and again", async (t) => {
      const program = await new Tessarin().start();
      const proxy = await new CountingProxy(program.port).listen();
      const host = new FakeHost();
      const connection = new TessarinConnection(host);
      t.after(async () => {
        connection.destroy();
        await proxy.close();
        await program.dispose();
      });
      connection.configure(program.config({ port: proxy.port }), { key: "0".repeat(32) });
      await host.until("bad config", () => host.status === "bad_config", 5000);
      assert.match(host.statuses.at(-1).message, /key/);
      // The attempts a connection makes are counted over a few real seconds.
      await sleep(3000);
      assert.equal(proxy.connections, 1, "attempts with a wrong key");
      assert.equal(host.status, "bad_config");
      // This computer is not locked out, and the right key connects at once.
      assert.equal((await program.get("/api/state")).status, 200);
      connection.configure(program.config({ port: proxy.port }), { key: program.key });
      await host.until("ok with the right key", () => host.status === "ok", 5000);
      assert.equal(proxy.connections, 2);
    });

    test("a malformed key is bad config without any attempt", async (t) => {
      const { host, connection } = await connected(t, {}, { key: "not a key" });
      assert.equal(host.status, "bad_config");
      assert.equal(connection.link, null);
      assert.equal((await connection.runAction("start", {})).ok, false);
    });
  },
);
