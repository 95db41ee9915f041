"use strict";
// The yes/no feedbacks, each a test on the facts of the latest state (see
// statemodel.js), with the style a button takes while it holds.

const { combineRgb } = require("@companion-module/base");

const colour = {
  black: combineRgb(0, 0, 0),
  white: combineRgb(255, 255, 255),
  green: combineRgb(0, 153, 51),
  amber: combineRgb(230, 150, 0),
  orange: combineRgb(255, 120, 0),
  red: combineRgb(204, 0, 0),
  darkRed: combineRgb(110, 0, 0),
  grey: combineRgb(80, 80, 80),
  yellow: combineRgb(255, 221, 0),
  blue: combineRgb(0, 90, 200),
};

const style = (bgcolor, color = colour.white) => ({ bgcolor, color });

const threshold = {
  type: "number",
  id: "threshold",
  label: "More than this many seconds",
  default: 0,
  min: 0,
  max: 86400,
  step: 1,
};

const FEEDBACKS = [
  ["running", "Timer: running", style(colour.green), (f) => f.running],
  ["paused", "Timer: paused", style(colour.amber, colour.black), (f) => f.paused],
  ["stopped", "Timer: stopped (at its duration or run down)", style(colour.grey), (f) => f.stopped],
  ["warning", "Time: warning phase", style(colour.orange, colour.black), (f) => f.warning],
  ["critical", "Time: critical phase (zero and below)", style(colour.red), (f) => f.critical],
  [
    "overtime",
    "Time: overtime (counting down past zero)",
    style(colour.darkRed),
    (f) => f.overtime,
  ],
  ["count_up", "Time: counting up", style(colour.blue), (f) => f.countUp],
  ["blackout", "Stage: blackout", style(colour.red), (f) => f.blackout],
  [
    "message",
    "Stage: a message is on the stage",
    style(colour.yellow, colour.black),
    (f) => f.message,
  ],
  ["output_hidden", "Stage: output window hidden", style(colour.grey), (f) => f.outputHidden],
  [
    "view",
    "Stage: view is",
    style(colour.blue),
    (f, o) => f.view === (o.mode ?? "both"),
    [
      {
        type: "dropdown",
        id: "mode",
        label: "View",
        choices: [
          { id: "timer", label: "Timer" },
          { id: "clock", label: "Clock" },
          { id: "both", label: "Both" },
        ],
        default: "both",
      },
    ],
  ],
  [
    "ahead",
    "Running order: ahead of the plan",
    style(colour.green),
    (f, o) => f.offset !== null && -f.offset > Number(o.threshold ?? 0),
    [threshold],
  ],
  [
    "behind",
    "Running order: behind the plan",
    style(colour.red),
    (f, o) => f.offset !== null && f.offset > Number(o.threshold ?? 0),
    [threshold],
  ],
  ["connected", "Connection: Tessarin connected", style(colour.green), (f) => f.connected],
].map(([id, name, defaultStyle, test, options = []]) => ({
  id,
  name,
  defaultStyle,
  test,
  options,
}));

const byId = new Map(FEEDBACKS.map((feedback) => [feedback.id, feedback]));

function feedbackValue(feedbackId, facts, options = {}) {
  const feedback = byId.get(feedbackId);
  return feedback ? !!feedback.test(facts, options) : false;
}

// The feedbacks whose value may differ between two sets of facts. Those with
// options are checked whenever what they look at moved at all.
function changedFeedbacks(previous, next) {
  const seen = {
    ahead: "offset",
    behind: "offset",
    view: "view",
  };
  return FEEDBACKS.filter(({ id, test }) => {
    if (seen[id]) {
      return previous[seen[id]] !== next[seen[id]];
    }
    return test(previous, {}) !== test(next, {});
  }).map(({ id }) => id);
}

module.exports = { FEEDBACKS, feedbackValue, changedFeedbacks, colour };
