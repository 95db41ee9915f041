"use strict";
// Every action against the real program: the button's options, then the
// state GET /api/state reads. The rows run in order on one program, each
// from where the row before left it.

const assert = require("node:assert/strict");
const { after, before, describe, test } = require("node:test");
const { TessarinConnection } = require("../src/tessarinconnection");
const { FakeHost } = require("./support/fakehost");
const { Tessarin, unavailable, waitFor } = require("./support/tessarin");

const messages = ["Five minutes left", "Break"];
const show = {
  title: "Day 1",
  cues: [
    { title: "Welcome", duration: 600 },
    { title: "Keynote", duration: 2700 },
    { title: "Coffee", duration: 900 },
  ],
};

// "HH:MM:SS" an hour from now, in this computer's time zone as the program's.
function anHourFromNow() {
  const t = new Date(Date.now() + 3600 * 1000);
  return [t.getHours(), t.getMinutes(), t.getSeconds()]
    .map((n) => String(n).padStart(2, "0"))
    .join(":");
}

// Companion's variables as parseVariablesInString replaces them; the time
// of day is taken when the action runs.
const variables = {
  "$(custom:len)": () => "1:00:00",
  "$(custom:who)": () => "Ana",
  "$(custom:doors)": anHourFromNow,
};
const parse = async (text) =>
  text.replace(/\$\([a-z]+:[a-z]+\)/g, (name) => (variables[name] ? variables[name]() : ""));

const kNoUndo = "this program has no POST /api/cue/undo yet (answered 404)";

// [row name, action, options, expected: a check of the state, or the
//  refusal's status; skipOn404: why a 404 skips the row]
const rows = [
  [
    "set a duration as mm:ss",
    "set_duration",
    { duration: "2:30" },
    { duration: 150, seconds: 150, running: false },
  ],
  [
    "set a duration from a variable",
    "set_duration",
    { duration: "$(custom:len)" },
    { duration: 3600, seconds: 3600 },
  ],
  ["set a duration in seconds", "set_duration", { duration: "45" }, { duration: 45, seconds: 45 }],
  // The show's first cue has not started: START is Go on it, with its time.
  ["start", "start", {}, { running: true, duration: 600 }],
  ["pause", "pause", {}, { running: false }],
  ["start / pause starts", "toggle", {}, { running: true }],
  ["start / pause pauses", "toggle", {}, { running: false }],
  ["reset", "reset", {}, { running: false, seconds: 600 }],
  [
    "add a minute",
    "add_time",
    { direction: "add", amount: "1:00" },
    { duration: 660, seconds: 660 },
  ],
  [
    "take away 30 s",
    "add_time",
    { direction: "subtract", amount: "30" },
    { duration: 630, seconds: 630 },
  ],
  ["the second preset", "preset", { preset: 2 }, { duration: 600, seconds: 600 }],
  ["count up", "count_direction", { direction: "up" }, { countUp: true }],
  ["count down", "count_direction", { direction: "down" }, { countUp: false }],
  ["count up before counting to a time", "count_direction", { direction: "up" }, { countUp: true }],
  [
    "count to a time of day from a variable",
    "count_to_time",
    { time: "$(custom:doors)" },
    (s) => s.countUp === false && s.running === false && Math.abs(s.seconds - 3600) <= 2,
  ],
  [
    "push a message with a variable",
    "message",
    { text: "Wrap up, $(custom:who)", flash: false },
    { message: "Wrap up, Ana" },
  ],
  [
    "push the second ready-made message",
    "ready_message",
    { message: 2, flash: false },
    { message: "Break" },
  ],
  [
    "push the first ready-made message, flashing",
    "ready_message",
    { message: 1, flash: true },
    (s) => s.message === "Five minutes left" && s.look.messageFlash !== 0,
  ],
  [
    "flash the message",
    "message_flash",
    {},
    (s) => s.message === "Five minutes left" && s.look.messageFlash !== 0,
  ],
  ["clear the message", "message_clear", {}, { message: "" }],
  ["blackout on", "blackout", { mode: "on" }, { blackout: true }],
  ["blackout off", "blackout", { mode: "off" }, { blackout: false }],
  ["blackout toggled on", "blackout", { mode: "toggle" }, { blackout: true }],
  ["blackout toggled off", "blackout", { mode: "toggle" }, { blackout: false }],
  ["view: clock", "view", { mode: "clock" }, { view: "clock" }],
  ["view: timer", "view", { mode: "timer" }, { view: "timer" }],
  ["view: both", "view", { mode: "both" }, { view: "both" }],
  ["hide the output window", "output", { mode: "hide" }, { outputVisible: false }],
  ["show the output window", "output", { mode: "show" }, { outputVisible: true }],
  ["go to the third cue", "cue_go", { cue: 3 }, (s) => s.cue.index === 2 && s.duration === 900],
  ["previous cue", "cue_previous", {}, (s) => s.cue.index === 1 && s.duration === 2700],
  ["next cue", "cue_next", {}, (s) => s.cue.index === 2],
  ["next at the last cue is refused", "cue_next", {}, 409],
  ["undo the last cue change", "cue_undo", {}, (s) => s.cue.index === 1, kNoUndo],
  ["a preset past the last is refused", "preset", { preset: 9 }, 400],
  ["an empty message is refused", "message", { text: "  ", flash: false }, 400],
];

// Whether `state` is what a row expects: an object's fields or a test.
function matches(state, expected) {
  if (typeof expected === "function") {
    return expected(state);
  }
  return Object.entries(expected).every(([field, value]) => state[field] === value);
}

describe("actions against the program", { skip: unavailable() ?? false, timeout: 120000 }, () => {
  const program = new Tessarin({ messages, show });
  const host = new FakeHost();
  const connection = new TessarinConnection(host);

  before(async () => {
    await program.start();
    connection.configure(program.config(), { key: program.key });
  });

  after(async () => {
    connection.destroy();
    await program.dispose();
  });

  for (const [name, actionId, options, expected, skipOn404] of rows) {
    test(name, async (t) => {
      const before = await program.state();
      const result = await connection.runAction(actionId, options, parse);
      if (result.status === 404 && skipOn404) {
        t.skip(skipOn404);
        return;
      }
      if (typeof expected === "number") {
        assert.deepEqual([result.ok, result.status], [false, expected], result.error);
        const now = await program.state();
        assert.deepEqual(
          [now.cue, now.message, now.duration],
          [before.cue, before.message, before.duration],
        );
        return;
      }
      assert.equal(result.ok, true, `${actionId} was refused: ${result.error}`);
      const state = await waitFor(
        `the state after ${name}`,
        async () => {
          const s = await program.state();
          return matches(s, expected) ? s : undefined;
        },
        { timeoutMs: 2000 },
      ).catch(async (error) => {
        error.message += `; the state is ${JSON.stringify(await program.state())}`;
        throw error;
      });
      assert.ok(matches(state, expected));
    });
  }

  test("a wrong key is refused and shows as bad config", async () => {
    const wrongHost = new FakeHost();
    const wrong = new TessarinConnection(wrongHost);
    wrong.configure(program.config(), { key: "f".repeat(32) });
    try {
      const result = await wrong.runAction("start", {});
      assert.deepEqual([result.ok, result.status], [false, 401]);
      assert.equal(wrongHost.status, "bad_config");
      assert.equal((await program.state()).running, false);
    } finally {
      wrong.destroy();
    }
  });
});
