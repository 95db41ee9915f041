"use strict";
// A state message read as variables and as the facts feedbacks light on.

const assert = require("node:assert/strict");
const { test } = require("node:test");
const { FEEDBACKS, changedFeedbacks, feedbackValue } = require("../src/feedbacks");
const { VARIABLES, changedValues, factsOf, variablesOf } = require("../src/statemodel");

// A state as the program sends it, with `changes` laid over it.
function stateWith(changes = {}) {
  return {
    seconds: 300,
    text: "05:00",
    running: false,
    countUp: false,
    overtime: true,
    phase: "normal",
    duration: 300,
    message: "",
    view: "both",
    outputVisible: true,
    clock: "14:30:12",
    blackout: false,
    presets: [300, 600],
    cue: null,
    show: null,
    ...changes,
  };
}

const show = (offset) => ({
  cue: {
    index: 2,
    count: 14,
    title: "Keynote",
    next: "Panel",
    plannedStart: "10:20:00",
    endsAt: null,
  },
  show: { title: "Day 1", offset, plannedEnd: "17:30:00", expectedEnd: "17:31:20", revision: 7 },
});

test("the run state of a timer", async (t) => {
  const rows = [
    ["set and not started", {}, "stopped"],
    ["running", { running: true, seconds: 200 }, "running"],
    ["paused part-way", { seconds: 200 }, "paused"],
    ["paused in overtime", { seconds: -20 }, "paused"],
    ["run down to zero without overtime", { seconds: 0, overtime: false }, "stopped"],
    ["paused at zero with overtime on", { seconds: 0 }, "paused"],
    ["counting up, not started", { countUp: true, seconds: 0, duration: 0 }, "stopped"],
    ["counting up, paused", { countUp: true, seconds: 42, duration: 0 }, "paused"],
  ];
  for (const [name, changes, word] of rows) {
    await t.test(name, () => {
      const values = variablesOf(stateWith(changes));
      assert.equal(values.state, word);
      const facts = factsOf(stateWith(changes));
      assert.deepEqual(
        [facts.running, facts.paused, facts.stopped],
        [word === "running", word === "paused", word === "stopped"],
      );
    });
  }
});

test("the time left in all its forms", async (t) => {
  const rows = [
    // changes, remaining, hh:mm:ss, mm:ss, h, m, s, sign, overtime
    [{}, "05:00", "00:05:00", "05:00", "0", "05", "00", "", false],
    [{ seconds: 3725, text: "62:05" }, "62:05", "01:02:05", "62:05", "1", "02", "05", "", false],
    [
      { seconds: -75, text: "-01:15", running: true },
      "-01:15",
      "-00:01:15",
      "-01:15",
      "0",
      "01",
      "15",
      "-",
      true,
    ],
    [
      { seconds: -5, countUp: true, text: "-00:05" },
      "-00:05",
      "-00:00:05",
      "-00:05",
      "0",
      "00",
      "05",
      "-",
      false,
    ],
  ];
  for (const [changes, remaining, long, short, h, m, s, sign, overtime] of rows) {
    await t.test(`${changes.seconds ?? 300} s${changes.countUp ? " counting up" : ""}`, () => {
      const v = variablesOf(stateWith(changes));
      assert.deepEqual(
        [
          v.remaining,
          v.remaining_hhmmss,
          v.remaining_mmss,
          v.remaining_h,
          v.remaining_m,
          v.remaining_s,
        ],
        [remaining, long, short, h, m, s],
      );
      assert.equal(v.remaining_sign, sign);
      assert.equal(v.overtime, overtime);
      assert.equal(v.remaining_seconds, changes.seconds ?? 300);
    });
  }
});

test("the stage's words", () => {
  const v = variablesOf(
    stateWith({
      countUp: true,
      view: "clock",
      blackout: true,
      outputVisible: false,
      message: "Wrap up",
      phase: "warning",
    }),
    "Main stage",
  );
  assert.deepEqual(
    [
      v.direction,
      v.view,
      v.blackout,
      v.output,
      v.message,
      v.phase,
      v.clock,
      v.duration,
      v.label,
      v.connected,
    ],
    ["up", "clock", "on", "hidden", "Wrap up", "warning", "14:30:12", "05:00", "Main stage", true],
  );
});

test("the running order: cues and the offset", async (t) => {
  const rows = [
    ["behind", 80, "+01:20", "behind"],
    ["ahead", -45, "-00:45", "ahead"],
    ["on time", 0, "+00:00", "on time"],
    ["no planned start", null, "", ""],
  ];
  for (const [name, offset, text, word] of rows) {
    await t.test(name, () => {
      const v = variablesOf(stateWith(show(offset)));
      assert.deepEqual([v.offset, v.offset_word, v.offset_seconds], [text, word, offset ?? ""]);
      assert.deepEqual(
        [v.show_title, v.cue_title, v.cue_number, v.cue_count, v.next_cue_title, v.next_cue_number],
        ["Day 1", "Keynote", 3, 14, "Panel", 4],
      );
    });
  }
  await t.test("at the last cue", () => {
    const s = stateWith(show(0));
    s.cue = { ...s.cue, index: 13, next: null };
    const v = variablesOf(s);
    assert.deepEqual([v.cue_number, v.next_cue_title, v.next_cue_number], [14, "", ""]);
  });
  await t.test("without a running order", () => {
    const v = variablesOf(stateWith());
    assert.deepEqual([v.cue_title, v.cue_number, v.offset, v.offset_word], ["", "", "", ""]);
  });
});

test("without a connection nothing looks live", () => {
  const v = variablesOf(null, "Main stage");
  assert.deepEqual(
    [v.remaining, v.remaining_hhmmss, v.state, v.connected, v.label],
    ["--:--", "--:--:--", "", false, "Main stage"],
  );
  const facts = factsOf(null);
  for (const { id } of FEEDBACKS) {
    assert.equal(feedbackValue(id, facts, { threshold: 0, mode: "both" }), false, id);
  }
});

test("every variable has a value and every value a definition", () => {
  const defined = VARIABLES.map((v) => v.variableId).sort();
  assert.deepEqual(Object.keys(variablesOf(stateWith(show(10)))).sort(), defined);
  assert.deepEqual(Object.keys(variablesOf(null)).sort(), defined);
});

test("feedbacks on a state", async (t) => {
  const rows = [
    // feedback, options, changes, expected
    ["running", {}, { running: true }, true],
    ["paused", {}, { seconds: 12 }, true],
    ["stopped", {}, {}, true],
    ["warning", {}, { phase: "warning" }, true],
    ["critical", {}, { phase: "critical", seconds: 0 }, true],
    ["critical", {}, { phase: "warning" }, false],
    ["overtime", {}, { seconds: -1, phase: "critical" }, true],
    ["overtime", {}, { seconds: 0, phase: "critical" }, false],
    ["count_up", {}, { countUp: true }, true],
    ["blackout", {}, { blackout: true }, true],
    ["message", {}, { message: "Wrap up" }, true],
    ["message", {}, {}, false],
    ["output_hidden", {}, { outputVisible: false }, true],
    ["view", { mode: "clock" }, { view: "clock" }, true],
    ["view", { mode: "timer" }, { view: "clock" }, false],
    ["ahead", { threshold: 0 }, show(-45), true],
    ["ahead", { threshold: 60 }, show(-45), false],
    ["ahead", { threshold: 0 }, show(0), false],
    ["behind", { threshold: 60 }, show(80), true],
    ["behind", { threshold: 80 }, show(80), false],
    ["behind", { threshold: 0 }, show(null), false],
    ["connected", {}, {}, true],
  ];
  for (const [id, options, changes, expected] of rows) {
    await t.test(
      `${id} ${JSON.stringify(options)} on ${JSON.stringify(changes).slice(0, 60)}`,
      () => {
        assert.equal(feedbackValue(id, factsOf(stateWith(changes)), options), expected);
      },
    );
  }
});

test("only what changed is sent on", async (t) => {
  await t.test("variables", () => {
    const before = variablesOf(stateWith());
    const after = variablesOf(stateWith({ seconds: 299, text: "04:59", running: true }));
    assert.deepEqual(Object.keys(changedValues(before, after)).sort(), [
      "remaining",
      "remaining_hhmmss",
      "remaining_m",
      "remaining_mmss",
      "remaining_s",
      "remaining_seconds",
      "state",
    ]);
    assert.deepEqual(changedValues(after, after), {});
  });
  await t.test("feedbacks", () => {
    const start = changedFeedbacks(
      factsOf(stateWith()),
      factsOf(stateWith({ running: true, seconds: 299 })),
    );
    assert.deepEqual(start.sort(), ["running", "stopped"]);
    const offset = changedFeedbacks(factsOf(stateWith(show(10))), factsOf(stateWith(show(11))));
    assert.deepEqual(offset.sort(), ["ahead", "behind"]);
    const lost = changedFeedbacks(factsOf(stateWith({ view: "clock" })), factsOf(null));
    assert.deepEqual(lost.sort(), ["connected", "stopped", "view"]);
  });
});
