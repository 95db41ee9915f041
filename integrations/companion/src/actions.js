"use strict";
// The actions a button can run, each as the one request to the program's
// HTTP API it stands for. `request(options, parse)` turns a button's options
// into { path, params }, parsing variables in text options with `parse`
// (Companion's parseVariablesInString); bad input throws an InputError and
// sends nothing.

const { parseDuration, parseTimeOfDay } = require("./timetext");

class InputError extends Error {}

function checked(result) {
  if (result.error) {
    throw new InputError(result.error);
  }
  return result;
}

// A number option counted from 1 on the button, from 0 in the API.
function indexFrom(value, what) {
  const n = Number(value);
  if (!Number.isInteger(n) || n < 1) {
    throw new InputError(`${what} is a whole number from 1`);
  }
  return n - 1;
}

async function text(options, id, parse) {
  return parse(String(options[id] ?? ""));
}

const plain = (path) => async () => ({ path });

const fields = {
  number: (id, label, tooltip) => ({
    type: "number",
    id,
    label,
    tooltip,
    default: 1,
    min: 1,
    max: 1000,
    step: 1,
  }),
  text: (id, label, fallback, tooltip) => ({
    type: "textinput",
    id,
    label,
    default: fallback,
    tooltip,
    useVariables: true,
  }),
  choice: (id, label, choices, fallback) => ({
    type: "dropdown",
    id,
    label,
    choices: choices.map(([choiceId, choiceLabel]) => ({ id: choiceId, label: choiceLabel })),
    default: fallback,
  }),
  flash: () => ({
    type: "checkbox",
    id: "flash",
    label: "Flash it (inverts three times, then stays)",
    default: false,
  }),
};

const kDurationTip = "Seconds (90), mm:ss (5:00) or h:mm:ss (1:30:00); variables allowed";

const ACTIONS = [
  { id: "start", name: "Transport: Start", options: [], request: plain("start") },
  { id: "pause", name: "Transport: Pause", options: [], request: plain("pause") },
  { id: "toggle", name: "Transport: Start / Pause", options: [], request: plain("toggle") },
  { id: "reset", name: "Transport: Reset", options: [], request: plain("reset") },
  {
    id: "set_duration",
    name: "Time: Set duration",
    options: [fields.text("duration", "Duration", "5:00", kDurationTip)],
    request: async (o, parse) => {
      const { seconds } = checked(parseDuration(await text(o, "duration", parse)));
      return { path: "set", params: { seconds } };
    },
  },
  {
    id: "add_time",
    name: "Time: Add or take away",
    options: [
      fields.choice(
        "direction",
        "Direction",
        [
          ["add", "Add"],
          ["subtract", "Take away"],
        ],
        "add",
      ),
      fields.text("amount", "Amount", "1:00", kDurationTip),
    ],
    request: async (o, parse) => {
      const { seconds } = checked(parseDuration(await text(o, "amount", parse), { signed: true }));
      return { path: "add", params: { seconds: o.direction === "subtract" ? -seconds : seconds } };
    },
  },
  {
    id: "preset",
    name: "Time: Preset",
    options: [
      fields.number(
        "preset",
        "Preset (1 is the first)",
        "As the control window's strip orders them",
      ),
    ],
    request: async (o) => ({
      path: "preset",
      params: { index: indexFrom(o.preset, "The preset") },
    }),
  },
  {
    id: "count_direction",
    name: "Time: Count down or up",
    options: [
      fields.choice(
        "direction",
        "Direction",
        [
          ["down", "Count down"],
          ["up", "Count up"],
        ],
        "down",
      ),
    ],
    request: async (o) => ({
      path: "count",
      params: { direction: o.direction === "up" ? "up" : "down" },
    }),
  },
  {
    id: "count_to_time",
    name: "Time: Count to a time of day",
    options: [
      fields.text("time", "Time of day", "19:30", "24-hour HH:MM or HH:MM:SS; variables allowed"),
    ],
    request: async (o, parse) => {
      const { time } = checked(parseTimeOfDay(await text(o, "time", parse)));
      return { path: "set", params: { until: time } };
    },
  },
  {
    id: "message",
    name: "Messages: Push a message",
    options: [
      fields.text("text", "Message", "Wrap up, please", "Up to 500 characters; variables allowed"),
      fields.flash(),
    ],
    request: async (o, parse) => {
      const params = { text: await text(o, "text", parse) };
      if (o.flash) {
        params.flash = true;
      }
      return { path: "message", params };
    },
  },
  {
    id: "ready_message",
    name: "Messages: Push a ready-made message",
    options: [
      fields.number(
        "message",
        "Message (1 is the first)",
        "As listed in Tessarin's Settings → Messages",
      ),
      fields.flash(),
    ],
    request: async (o) => {
      const params = { index: indexFrom(o.message, "The message") };
      if (o.flash) {
        params.flash = true;
      }
      return { path: "message", params };
    },
  },
  {
    id: "message_flash",
    name: "Messages: Flash the message",
    options: [],
    request: plain("message/flash"),
  },
  {
    id: "message_clear",
    name: "Messages: Clear the message",
    options: [],
    request: plain("message/clear"),
  },
  {
    id: "blackout",
    name: "Stage: Blackout",
    options: [
      fields.choice(
        "mode",
        "Blackout",
        [
          ["toggle", "Toggle"],
          ["on", "On (black stage)"],
          ["off", "Off"],
        ],
        "toggle",
      ),
    ],
    request: async (o) => {
      const on = { on: 1, off: 0 }[o.mode] ?? "toggle";
      return { path: "blackout", params: { on } };
    },
  },
  {
    id: "view",
    name: "Stage: View",
    options: [
      fields.choice(
        "mode",
        "The stage shows",
        [
          ["timer", "Timer"],
          ["clock", "Clock"],
          ["both", "Both"],
        ],
        "both",
      ),
    ],
    request: async (o) => ({
      path: "view",
      params: { mode: ["timer", "clock"].includes(o.mode) ? o.mode : "both" },
    }),
  },
  {
    id: "output",
    name: "Stage: Show or hide the output window",
    options: [
      fields.choice(
        "mode",
        "Output window",
        [
          ["show", "Show"],
          ["hide", "Hide"],
        ],
        "show",
      ),
    ],
    request: async (o) => ({ path: o.mode === "hide" ? "output/hide" : "output/show" }),
  },
  { id: "cue_next", name: "Running order: Next cue", options: [], request: plain("cue/next") },
  {
    id: "cue_previous",
    name: "Running order: Previous cue",
    options: [],
    request: plain("cue/previous"),
  },
  {
    id: "cue_go",
    name: "Running order: Go to cue",
    options: [
      fields.number("cue", "Cue (1 is the first)", "As numbered in the Running Order window"),
    ],
    request: async (o) => ({ path: "cue/go", params: { index: indexFrom(o.cue, "The cue") } }),
  },
  {
    id: "cue_undo",
    name: "Running order: Undo the last cue change",
    options: [],
    request: plain("cue/undo"),
  },
];

const byId = new Map(ACTIONS.map((action) => [action.id, action]));

// The request an action with these options makes; throws InputError.
async function requestOf(actionId, options, parse) {
  const action = byId.get(actionId);
  if (!action) {
    throw new InputError(`no such action: ${actionId}`);
  }
  return action.request(options ?? {}, parse ?? (async (s) => s));
}

module.exports = { ACTIONS, InputError, requestOf };
