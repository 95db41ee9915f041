"use strict";
// Ready-made buttons, grouped as an operator looks for them. A button whose
// text names a variable shows it live, under this connection's own label.

const { FEEDBACKS, colour } = require("./feedbacks");

const defaultStyles = new Map(FEEDBACKS.map((f) => [f.id, f.defaultStyle]));

// A feedback on a preset, in the style it has by default.
function lit(feedback) {
  const { feedbackId, options = {} } =
    typeof feedback === "string" ? { feedbackId: feedback } : feedback;
  return { feedbackId, options, style: { ...defaultStyles.get(feedbackId) } };
}

const kSize = { small: "14", medium: "18", large: "24", auto: "auto" };

function button(category, name, text, actions, feedbacks = [], look = {}) {
  return {
    type: "button",
    category,
    name,
    style: {
      text,
      size: look.size ?? kSize.medium,
      color: look.color ?? colour.white,
      bgcolor: look.bgcolor ?? colour.black,
    },
    steps: [{ down: actions.map(([actionId, options = {}]) => ({ actionId, options })), up: [] }],
    feedbacks: feedbacks.map(lit),
  };
}

// The feedbacks a button showing the time lights up with, the last wins.
const kTimeFeedbacks = ["paused", "running", "warning", "critical", "overtime"];

function presetsFor(label) {
  const v = (id) => `$(${label}:${id})`;
  const list = [
    // Transport
    button(
      "Transport",
      "Start / Pause with the time",
      v("remaining"),
      [["toggle"]],
      kTimeFeedbacks,
      {
        size: kSize.large,
      },
    ),
    button("Transport", "Start", "START", [["start"]], ["running"]),
    button("Transport", "Pause", "PAUSE", [["pause"]], ["paused"]),
    button("Transport", "Reset", "RESET", [["reset"]], ["stopped"]),
    button("Transport", "Time left (display)", v("remaining"), [], kTimeFeedbacks, {
      size: kSize.large,
    }),
    button("Transport", "Wall clock (display)", v("clock"), [], [], { size: kSize.small }),
    // Time
    button("Time", "+1 min", "+1 MIN", [["add_time", { direction: "add", amount: "1:00" }]]),
    button("Time", "-1 min", "-1 MIN", [["add_time", { direction: "subtract", amount: "1:00" }]]),
    button("Time", "Set 5 minutes", "SET\\n5:00", [["set_duration", { duration: "5:00" }]]),
    button("Time", "Set 10 minutes", "SET\\n10:00", [["set_duration", { duration: "10:00" }]]),
    ...[1, 2, 3, 4].map((n) =>
      button("Time", `Preset ${n}`, `PRESET\\n${n}`, [["preset", { preset: n }]]),
    ),
    button("Time", "Count down", "COUNT\\nDOWN", [["count_direction", { direction: "down" }]]),
    button(
      "Time",
      "Count up",
      "COUNT\\nUP",
      [["count_direction", { direction: "up" }]],
      ["count_up"],
    ),
    button("Time", "Count to 19:30", "UNTIL\\n19:30", [["count_to_time", { time: "19:30" }]]),
    // Messages
    button(
      "Messages",
      "Push a message",
      "WRAP\\nUP",
      [["message", { text: "Wrap up, please", flash: false }]],
      ["message"],
    ),
    ...[1, 2, 3].map((n) =>
      button("Messages", `Ready-made message ${n}`, `MESSAGE\\n${n}`, [
        ["ready_message", { message: n, flash: false }],
      ]),
    ),
    button("Messages", "Flash the message", "FLASH", [["message_flash"]], ["message"]),
    button("Messages", "Clear the message", "CLEAR\\nMESSAGE", [["message_clear"]], ["message"]),
    button("Messages", "Message on stage (display)", v("message"), [], ["message"], {
      size: kSize.auto,
    }),
    // Stage
    button("Stage", "Blackout", "BLACK\\nOUT", [["blackout", { mode: "toggle" }]], ["blackout"]),
    ...["timer", "clock", "both"].map((mode) =>
      button(
        "Stage",
        `View: ${mode}`,
        mode.toUpperCase(),
        [["view", { mode }]],
        [{ feedbackId: "view", options: { mode } }],
      ),
    ),
    button("Stage", "Show the output window", "SHOW\\nOUTPUT", [["output", { mode: "show" }]]),
    button(
      "Stage",
      "Hide the output window",
      "HIDE\\nOUTPUT",
      [["output", { mode: "hide" }]],
      ["output_hidden"],
    ),
    // Running order
    button("Running order", "Previous cue", "PREV\\nCUE", [["cue_previous"]]),
    button("Running order", "Next cue", `NEXT\\n${v("next_cue_title")}`, [["cue_next"]], [], {
      size: kSize.small,
    }),
    button("Running order", "Undo the last cue change", "UNDO\\nCUE", [["cue_undo"]]),
    button(
      "Running order",
      "Current cue (display)",
      `${v("cue_number")}\\n${v("cue_title")}`,
      [],
      [],
      {
        size: kSize.small,
      },
    ),
    button(
      "Running order",
      "Ahead / behind (display)",
      `${v("offset")}\\n${v("offset_word")}`,
      [],
      ["ahead", "behind"],
    ),
    button("Running order", "Go to cue 1", "CUE\\n1", [["cue_go", { cue: 1 }]]),
  ];
  const slug = (text) => text.toLowerCase().replace(/[^a-z0-9]+/g, "_");
  return Object.fromEntries(
    list.map((preset) => [slug(`${preset.category} ${preset.name}`), preset]),
  );
}

module.exports = { presetsFor };
