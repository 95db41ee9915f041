"use strict";
// The connection's settings and the requests buttons make, before any
// network: what is refused on the keypad never reaches the program.

const assert = require("node:assert/strict");
const { test } = require("node:test");
const { ACTIONS, InputError, requestOf } = require("../src/actions");
const { hostForUrl, targetOf } = require("../src/target");

const key = "0123456789abcdef0123456789abcdef";

test("settings that make a connection", async (t) => {
  const rows = [
    [
      "this computer",
      { host: "127.0.0.1", port: 4870 },
      { key },
      { host: "127.0.0.1", port: 4870, key },
    ],
    [
      "a name",
      { host: "stage-pc.local", port: 5000 },
      { key },
      { host: "stage-pc.local", port: 5000, key },
    ],
    ["IPv6", { host: "::1", port: 4870 }, { key }, { host: "::1", port: 4870, key }],
    [
      "a key pasted in capitals with spaces",
      { host: " 10.0.0.5 ", port: 4870 },
      { key: ` ${key.toUpperCase()} ` },
      { host: "10.0.0.5", port: 4870, key },
    ],
  ];
  for (const [name, config, secrets, target] of rows) {
    await t.test(name, () => assert.deepEqual(targetOf(config, secrets), { target }));
  }
});

test("settings that are refused", async (t) => {
  const rows = [
    ["no address", { host: "", port: 4870 }, { key }, /address/],
    ["an address with a path", { host: "10.0.0.5/api", port: 4870 }, { key }, /address/],
    ["port 0", { host: "127.0.0.1", port: 0 }, { key }, /port/],
    ["port 70000", { host: "127.0.0.1", port: 70000 }, { key }, /port/],
    ["no key", { host: "127.0.0.1", port: 4870 }, {}, /key/],
    ["a short key", { host: "127.0.0.1", port: 4870 }, { key: "0123" }, /key/],
    ["no secrets at all", { host: "127.0.0.1", port: 4870 }, undefined, /key/],
  ];
  for (const [name, config, secrets, error] of rows) {
    await t.test(name, () => assert.match(targetOf(config, secrets).error, error));
  }
});

test("IPv6 addresses go into URLs in brackets", () => {
  assert.equal(hostForUrl("::1"), "[::1]");
  assert.equal(hostForUrl("127.0.0.1"), "127.0.0.1");
});

// Companion's variables, as parseVariablesInString replaces them.
const parse = async (text) => text.replace(/\$\(custom:len\)/g, "1:30");

test("buttons' options become one request each", async (t) => {
  const rows = [
    ["start", {}, { path: "start" }],
    ["set_duration", { duration: "$(custom:len)" }, { path: "set", params: { seconds: 90 } }],
    [
      "add_time",
      { direction: "subtract", amount: "1:00" },
      { path: "add", params: { seconds: -60 } },
    ],
    ["add_time", { direction: "add", amount: "-30" }, { path: "add", params: { seconds: -30 } }],
    ["preset", { preset: 3 }, { path: "preset", params: { index: 2 } }],
    ["count_to_time", { time: "7:30" }, { path: "set", params: { until: "07:30" } }],
    [
      "message",
      { text: "Wrap up", flash: true },
      { path: "message", params: { text: "Wrap up", flash: true } },
    ],
    ["ready_message", { message: 1, flash: false }, { path: "message", params: { index: 0 } }],
    ["blackout", { mode: "on" }, { path: "blackout", params: { on: 1 } }],
    ["blackout", { mode: "off" }, { path: "blackout", params: { on: 0 } }],
    ["blackout", { mode: "toggle" }, { path: "blackout", params: { on: "toggle" } }],
    ["output", { mode: "hide" }, { path: "output/hide" }],
    ["cue_go", { cue: 1 }, { path: "cue/go", params: { index: 0 } }],
    ["cue_undo", {}, { path: "cue/undo" }],
  ];
  for (const [id, options, request] of rows) {
    await t.test(`${id} ${JSON.stringify(options)}`, async () => {
      assert.deepEqual(await requestOf(id, options, parse), request);
    });
  }
});

test("options that send nothing", async (t) => {
  const rows = [
    ["set_duration", { duration: "5:75" }],
    ["set_duration", { duration: "soon" }],
    ["add_time", { direction: "add", amount: "" }],
    ["preset", { preset: 0 }],
    ["preset", { preset: 1.5 }],
    ["ready_message", { message: -1 }],
    ["count_to_time", { time: "25:00" }],
    ["cue_go", { cue: "first" }],
    ["no_such_action", {}],
  ];
  for (const [id, options] of rows) {
    await t.test(`${id} ${JSON.stringify(options)}`, async () => {
      await assert.rejects(requestOf(id, options, parse), InputError);
    });
  }
});

test("every action has a unique id, a name and a request", () => {
  const ids = ACTIONS.map((a) => a.id);
  assert.equal(new Set(ids).size, ids.length);
  for (const action of ACTIONS) {
    assert.equal(typeof action.name, "string");
    assert.equal(typeof action.request, "function");
  }
});
