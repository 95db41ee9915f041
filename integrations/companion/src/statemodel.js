"use strict";
// What a state message of the program means on a keypad: the variables'
// values and the yes/no facts the feedbacks light up on. Without a state
// (not connected) every time reads as dashes and every fact as no, so a
// button never shows a frozen time as if it were live.

const { hhmmss, mmss, signedMmss, splitSeconds, twoDigits } = require("./timetext");

const VARIABLES = [
  ["remaining", "Time left as the control window shows it (elapsed when counting up)"],
  ["remaining_hhmmss", "Time left as hh:mm:ss, with a minus sign below zero"],
  ["remaining_mmss", "Time left as mm:ss (minutes past 59), with a minus sign below zero"],
  ["remaining_h", "Hours of the time left"],
  ["remaining_m", "Minutes of the time left (00-59)"],
  ["remaining_s", "Seconds of the time left (00-59)"],
  ["remaining_sign", "A minus sign below zero, else empty"],
  ["remaining_seconds", "Time left in seconds, negative below zero"],
  ["overtime", "true while a countdown runs past zero"],
  ["duration", "The duration set, as mm:ss"],
  ["clock", "The stage's wall clock"],
  ["state", "running, paused or stopped"],
  ["phase", "normal, warning or critical, as the stage colours the time"],
  ["direction", "down or up"],
  ["view", "What the stage shows: timer, clock or both"],
  ["blackout", "on or off"],
  ["output", "The output window: shown or hidden"],
  ["message", "The message on the stage, empty when none"],
  ["show_title", "The running order's title"],
  ["cue_title", "The current cue's title"],
  ["cue_number", "The current cue's number, from 1"],
  ["cue_count", "How many cues the running order has"],
  ["next_cue_title", "The next cue's title, empty at the last"],
  ["next_cue_number", "The next cue's number, empty at the last"],
  ["offset", "How far the show runs behind (+mm:ss) or ahead (-mm:ss) of its plan"],
  ["offset_word", "behind, ahead or on time"],
  ["offset_seconds", "The offset in seconds, positive behind"],
  ["connected", "true while Tessarin is connected"],
  ["label", "The label set in this connection's configuration"],
].map(([variableId, name]) => ({ variableId, name }));

// running / paused / stopped: a timer that stands at the duration set (or
// has run down to zero without overtime) is stopped; one that stands
// anywhere else was paused.
function runState(state) {
  if (state.running) {
    return "running";
  }
  const ended = !state.countUp && state.seconds <= 0 && !state.overtime;
  return state.seconds === state.duration || ended ? "stopped" : "paused";
}

// The yes/no facts, all false without a state.
function factsOf(state) {
  if (!state) {
    return {
      connected: false,
      running: false,
      paused: false,
      stopped: false,
      warning: false,
      critical: false,
      overtime: false,
      blackout: false,
      message: false,
      outputHidden: false,
      countUp: false,
      view: "",
      offset: null,
    };
  }
  const run = runState(state);
  const offset = Number.isFinite(state.show?.offset) ? state.show.offset : null;
  return {
    connected: true,
    running: run === "running",
    paused: run === "paused",
    stopped: run === "stopped",
    warning: state.phase === "warning",
    critical: state.phase === "critical",
    overtime: !state.countUp && state.seconds < 0,
    blackout: !!state.blackout,
    message: typeof state.message === "string" && state.message !== "",
    outputHidden: state.outputVisible === false,
    countUp: !!state.countUp,
    view: String(state.view ?? ""),
    offset,
  };
}

function offsetWord(offset) {
  if (offset === null) {
    return "";
  }
  return offset > 0 ? "behind" : offset < 0 ? "ahead" : "on time";
}

const textOr = (value, fallback = "") => (typeof value === "string" ? value : fallback);

function cueValues(state) {
  const cue = state?.cue;
  if (!cue || !Number.isInteger(cue.index)) {
    return {
      show_title: "",
      cue_title: "",
      cue_number: "",
      cue_count: "",
      next_cue_title: "",
      next_cue_number: "",
    };
  }
  const hasNext = typeof cue.next === "string";
  return {
    show_title: textOr(state.show?.title),
    cue_title: textOr(cue.title),
    cue_number: cue.index + 1,
    cue_count: Number.isInteger(cue.count) ? cue.count : "",
    next_cue_title: textOr(cue.next),
    next_cue_number: hasNext ? cue.index + 2 : "",
  };
}

function timeValues(state) {
  if (!state || !Number.isInteger(state.seconds)) {
    return {
      remaining: "--:--",
      remaining_hhmmss: "--:--:--",
      remaining_mmss: "--:--",
      remaining_h: "",
      remaining_m: "",
      remaining_s: "",
      remaining_sign: "",
      remaining_seconds: "",
      duration: "",
    };
  }
  const { negative, h, m, s } = splitSeconds(state.seconds);
  return {
    remaining: textOr(state.text, mmss(state.seconds)),
    remaining_hhmmss: hhmmss(state.seconds),
    remaining_mmss: mmss(state.seconds),
    remaining_h: String(h),
    remaining_m: twoDigits(m),
    remaining_s: twoDigits(s),
    remaining_sign: negative ? "-" : "",
    remaining_seconds: state.seconds,
    duration: Number.isInteger(state.duration) ? mmss(state.duration) : "",
  };
}

// Every variable's value for this state (null: not connected).
function variablesOf(state, label = "") {
  const facts = factsOf(state);
  const offset = facts.offset;
  return {
    ...timeValues(state),
    overtime: facts.overtime,
    clock: textOr(state?.clock),
    state: state ? runState(state) : "",
    phase: textOr(state?.phase),
    direction: state ? (state.countUp ? "up" : "down") : "",
    view: facts.view,
    blackout: state ? (facts.blackout ? "on" : "off") : "",
    output: state ? (facts.outputHidden ? "hidden" : "shown") : "",
    message: textOr(state?.message),
    ...cueValues(state),
    offset: offset === null ? "" : signedMmss(offset),
    offset_word: offsetWord(offset),
    offset_seconds: offset === null ? "" : offset,
    connected: facts.connected,
    label,
  };
}

// The entries of `next` that differ from `previous`.
function changedValues(previous, next) {
  const changed = {};
  for (const [id, value] of Object.entries(next)) {
    if (!previous || previous[id] !== value) {
      changed[id] = value;
    }
  }
  return changed;
}

module.exports = { VARIABLES, runState, factsOf, variablesOf, changedValues, offsetWord };
