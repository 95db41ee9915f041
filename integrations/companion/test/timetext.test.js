"use strict";
// Times typed on a button and times shown on one.

const assert = require("node:assert/strict");
const { test } = require("node:test");
const { parseDuration, parseTimeOfDay, hhmmss, mmss, signedMmss } = require("../src/timetext");

test("durations as operators type them", async (t) => {
  const rows = [
    ["plain seconds", "90", {}, 90],
    ["zero", "0", {}, 0],
    ["mm:ss", "5:00", {}, 300],
    ["mm:ss over an hour", "75:30", {}, 4530],
    ["h:mm:ss", "1:30:00", {}, 5400],
    ["spaces around", "  2:05 ", {}, 125],
    ["single-digit seconds", "1:5", {}, 65],
    ["the program's largest", "2147483647", {}, 2147483647],
    ["a sign where allowed", "-1:00", { signed: true }, -60],
    ["a plus sign where allowed", "+30", { signed: true }, 30],
  ];
  for (const [name, text, options, seconds] of rows) {
    await t.test(name, () => assert.deepEqual(parseDuration(text, options), { seconds }));
  }
});

test("durations that are refused", async (t) => {
  const rows = [
    ["empty", ""],
    ["words", "five minutes"],
    ["seconds past 59", "5:75"],
    ["minutes past 59 in h:mm:ss", "1:60:00"],
    ["four fields", "1:2:3:4"],
    ["a fraction", "1.5"],
    ["a sign where none is allowed", "-60"],
    ["past the program's range", "2147483648"],
    ["a variable left unparsed", "$(custom:len)"],
  ];
  for (const [name, text] of rows) {
    await t.test(name, () => assert.match(parseDuration(text).error, /./));
  }
  await t.test("nothing at all", () => assert.match(parseDuration(undefined).error, /./));
});

test("times of day become the program's two-digit form", async (t) => {
  const rows = [
    ["HH:MM", "19:30", "19:30"],
    ["one-digit hour", "7:30", "07:30"],
    ["with seconds", "19:30:15", "19:30:15"],
    ["midnight", "0:00", "00:00"],
    ["spaces", " 23:59 ", "23:59"],
  ];
  for (const [name, text, time] of rows) {
    await t.test(name, () => assert.deepEqual(parseTimeOfDay(text), { time }));
  }
  for (const bad of ["24:00", "19:60", "19:30:60", "1930", "19:3", "noon", ""]) {
    await t.test(`refuses "${bad}"`, () => assert.match(parseTimeOfDay(bad).error, /time of day/));
  }
});

test("times as buttons show them", async (t) => {
  const rows = [
    // seconds, hh:mm:ss, mm:ss, offset
    [0, "00:00:00", "00:00", "+00:00"],
    [59, "00:00:59", "00:59", "+00:59"],
    [245, "00:04:05", "04:05", "+04:05"],
    [3725, "01:02:05", "62:05", "+62:05"],
    [-12, "-00:00:12", "-00:12", "-00:12"],
    [-3600, "-01:00:00", "-60:00", "-60:00"],
    [360000, "100:00:00", "6000:00", "+6000:00"],
  ];
  for (const [seconds, long, short, offset] of rows) {
    await t.test(`${seconds} s`, () => {
      assert.equal(hhmmss(seconds), long);
      assert.equal(mmss(seconds), short);
      assert.equal(signedMmss(seconds), offset);
    });
  }
});
