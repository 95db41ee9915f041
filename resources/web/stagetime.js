"use strict";
// The stage's time on this page: the offset between the program's steady
// clock and this page's, estimated from WebSocket round trips, so that a
// page draws each change when the stage does, not when a message happens
// to arrive. Shared by the web view and the operator page.
const StageTime = (function () {
  const kBurst = 5; // round trips right after connecting or waking up
  const kBurstGapMs = 100;
  const kEveryMs = 10000; // one more now and then: the clocks drift apart
  const kKeep = 8; // the latest round trips; the shortest gives the offset
  const kWakeGapMs = 2000; // a timer this late: the computer slept
  const kStageLateMs = 3; // the stage's clock looks just after its second
  const kDayMs = 86400000;

  let socket = null;
  let samples = [];
  let offset = null; // the program's steady clock minus performance.now()
  let burstLeft = 0;
  let pingTimer = 0;
  let lastBeat = performance.now();

  function send() {
    if (!socket || socket.readyState !== WebSocket.OPEN)
      return;
    socket.send(JSON.stringify({ action: "time", t: performance.now() }));
  }

  function pingSoon() {
    window.clearTimeout(pingTimer);
    const wait = burstLeft > 0 ? kBurstGapMs : kEveryMs;
    pingTimer = window.setTimeout(() => {
      if (burstLeft > 0)
        --burstLeft;
      send();
      pingSoon();
    }, wait);
  }

  // Forgets what it knew and measures anew: a new connection, a wake-up.
  function resync() {
    samples = [];
    offset = null;
    burstLeft = kBurst;
    send();
    pingSoon();
  }

  // Starts measuring on `ws` once it is open.
  function attach(ws) {
    socket = ws;
    samples = [];
    offset = null;
    ws.addEventListener("open", () => {
      if (socket === ws)
        resync();
    });
  }

  // True when `data` was the answer to a round trip; it is taken.
  function take(data) {
    if (typeof data !== "string" || data.indexOf('"type":"time"') < 0)
      return false;
    let message;
    try {
      message = JSON.parse(data);
    } catch (e) {
      return false;
    }
    if (!message || message.type !== "time")
      return false;
    const sent = message.t;
    const now = message.now;
    const back = performance.now();
    if (typeof sent !== "number" || typeof now !== "number" || back < sent)
      return true;
    const trip = back - sent;
    samples.push({ trip: trip, offset: now - (sent + trip / 2) });
    if (samples.length > kKeep)
      samples.shift();
    let best = samples[0];
    for (const sample of samples) {
      if (sample.trip < best.trip)
        best = sample;
    }
    offset = best.offset;
    return true;
  }

  function synced() {
    return offset !== null;
  }

  // The program's steady clock now, as this page estimates it.
  function stageNow() {
    return performance.now() + offset;
  }

  // Runs `action` when the program's steady clock reads `stageMs` (at once
  // if that is past); returns a handle for cancel().
  function at(stageMs, action) {
    return window.setTimeout(action, Math.max(0, stageMs - stageNow()));
  }

  function cancel(handle) {
    window.clearTimeout(handle);
  }

  // The stage's wall clock now in milliseconds since its midnight, from a
  // state's timing; null before the first round trip.
  function clockMs(timing) {
    if (!synced() || !timing || typeof timing.clockMs !== "number" ||
        typeof timing.now !== "number")
      return null;
    const ms = timing.clockMs + (stageNow() - timing.now);
    return ((Math.floor(ms) % kDayMs) + kDayMs) % kDayMs;
  }

  function two(n) {
    return (n < 10 ? "0" : "") + n;
  }

  // The stage's clock text at `ms` since midnight, in its four forms.
  function clockText(ms, hours24, showSeconds) {
    const seconds = Math.floor(ms / 1000);
    const h = Math.floor(seconds / 3600);
    const m = Math.floor(seconds / 60) % 60;
    let text = hours24 ? two(h) : two(h % 12 === 0 ? 12 : h % 12);
    text += ":" + two(m);
    if (showSeconds)
      text += ":" + two(seconds % 60);
    if (!hours24)
      text += h < 12 ? " AM" : " PM";
    return text;
  }

  // Milliseconds on this page's clock until the stage's clock shows its
  // next second; null before the first round trip.
  function msToNextClockSecond(timing) {
    const ms = clockMs(timing);
    if (ms === null)
      return null;
    return 1000 - (ms % 1000) + kStageLateMs;
  }

  // The state as the stage shows it at its next second: the count one on,
  // in that second's colour and progress.
  function stepped(state) {
    const next = state.timing.next;
    const look = Object.assign({}, state.look || {},
                               { timerColor: next.timerColor, progress: next.progress });
    const timing = Object.assign({}, state.timing, { next: null, nextTickIn: null });
    return Object.assign({}, state, { seconds: next.seconds, text: next.text,
                                      phase: next.phase, look: look, timing: timing });
  }

  // Calls `step(stepped state)` when the stage shows its next second,
  // unless a newer state comes first; a state that comes after that second
  // (a slow network) is stepped at once.
  let tickTimer = 0;
  function followTick(state, step) {
    cancel(tickTimer);
    tickTimer = 0;
    const timing = state && state.timing;
    if (!synced() || !timing || !timing.next || typeof timing.nextTickIn !== "number" ||
        typeof timing.now !== "number")
      return;
    tickTimer = at(timing.now + timing.nextTickIn, () => {
      tickTimer = 0;
      step(stepped(state));
    });
  }

  // Calls `step()` each time the stage's clock shows a new second.
  let clockTimer = 0;
  function followClock(state, step) {
    window.clearTimeout(clockTimer);
    const wait = msToNextClockSecond(state && state.timing);
    if (wait === null)
      return;
    clockTimer = window.setTimeout(() => {
      step();
      followClock(state, step);
    }, wait);
  }

  // The clock's text as the stage shows it now, or as the state said
  // before the first round trip.
  function stageClock(state) {
    const look = state.look || {};
    const ms = clockMs(state.timing);
    if (ms === null || typeof look.clock24hr !== "boolean")
      return state.clock || "";
    return clockText(ms, look.clock24hr, look.clockShowSeconds !== false);
  }

  // A timer that comes far too late means the computer slept: both clocks
  // may have stopped for different times.
  window.setInterval(() => {
    const now = performance.now();
    const slept = now - lastBeat > kWakeGapMs;
    lastBeat = now;
    if (slept && socket)
      resync();
  }, 500);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible" && socket)
      resync();
  });

  return {
    attach: attach,
    take: take,
    synced: synced,
    at: at,
    cancel: cancel,
    clockMs: clockMs,
    clockText: clockText,
    msToNextClockSecond: msToNextClockSecond,
    followTick: followTick,
    followClock: followClock,
    stageClock: stageClock,
  };
})();
