"use strict";
// Times as operators type them on a button and as buttons show them.

const kMaxSeconds = 2147483647; // what the program's set and add accept

// "90", "5:00", "1:30:00" (and a sign where `signed`) to whole seconds.
// Minutes and seconds after the first field stay below 60, so a typo such
// as "5:75" is refused rather than read as 6:15.
function parseDuration(text, { signed = false } = {}) {
  const trimmed = String(text ?? "").trim();
  const match = /^([+-]?)(\d{1,10})(?::(\d{1,2}))?(?::(\d{1,2}))?$/.exec(trimmed);
  if (!match || (match[1] && !signed)) {
    return { error: `"${trimmed}" is not seconds, mm:ss or h:mm:ss` };
  }
  const fields = [match[2], match[3], match[4]].filter((f) => f !== undefined).map(Number);
  const later = fields.slice(1);
  if (later.some((n) => n > 59)) {
    return { error: `"${trimmed}": minutes and seconds go up to 59` };
  }
  const seconds = fields.reduce((total, n) => total * 60 + n, 0);
  if (seconds > kMaxSeconds) {
    return { error: `"${trimmed}" is too long` };
  }
  return { seconds: match[1] === "-" ? -seconds : seconds };
}

// "7:30", "07:30" or "19:30:15" to the program's two-digit HH:MM[:SS].
function parseTimeOfDay(text) {
  const trimmed = String(text ?? "").trim();
  const match = /^(\d{1,2}):(\d{2})(?::(\d{2}))?$/.exec(trimmed);
  const hours = match ? Number(match[1]) : NaN;
  if (!match || hours > 23 || Number(match[2]) > 59 || Number(match[3] ?? 0) > 59) {
    return { error: `"${trimmed}" is not a time of day, HH:MM or HH:MM:SS` };
  }
  const hh = String(hours).padStart(2, "0");
  return { time: match[3] === undefined ? `${hh}:${match[2]}` : `${hh}:${match[2]}:${match[3]}` };
}

function twoDigits(n) {
  return String(n).padStart(2, "0");
}

// The parts of a signed number of seconds: h, m and s of its size.
function splitSeconds(seconds) {
  const size = Math.abs(Math.trunc(seconds));
  return {
    negative: seconds < 0,
    h: Math.floor(size / 3600),
    m: Math.floor((size % 3600) / 60),
    s: size % 60,
  };
}

// "-01:02:03": hours always there, a minus sign only below zero.
function hhmmss(seconds) {
  const { negative, h, m, s } = splitSeconds(seconds);
  return `${negative ? "-" : ""}${twoDigits(h)}:${twoDigits(m)}:${twoDigits(s)}`;
}

// "75:30" as the control window shows it: minutes are not capped at 59.
function mmss(seconds) {
  const { negative, h, m, s } = splitSeconds(seconds);
  return `${negative ? "-" : ""}${twoDigits(h * 60 + m)}:${twoDigits(s)}`;
}

// The show's offset, positive behind its plan: "+01:20", "-00:45", "+00:00".
function signedMmss(seconds) {
  return seconds < 0 ? mmss(seconds) : `+${mmss(seconds)}`;
}

module.exports = {
  kMaxSeconds,
  parseDuration,
  parseTimeOfDay,
  splitSeconds,
  twoDigits,
  hhmmss,
  mmss,
  signedMmss,
};
