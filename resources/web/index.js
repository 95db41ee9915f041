"use strict";
(function () {
  // Sizes are given for a 1080 px high stage and scale with the height.
  const kDesignHeight = 1080;
  const kMinPx = { timer: 12, clock: 10, message: 8 };
  const kLineHeight = 1.2;
  const kBlinkMs = 500;
  const kMessageLines = 3;
  const kFlashStepMs = 300;
  const kFlashSteps = 6; // inverted at the odd steps: three times
  const kFirstRetryMs = 500;
  const kMaxRetryMs = 5000;
  const kWrongKeyRetryMs = 30000;
  // A running time or a clock with seconds changes every second, any clock
  // every minute. Silence this much longer than that means the program
  // hangs or the network is gone, though the connection never closed.
  const kGraceMs = 2500;
  const kConnectMs = 5000; // for the handshake and the first state
  const kAskMs = 3000; // for the state address to say why that failed

  const key = new URLSearchParams(window.location.search).get("key") || "";
  const keyQuery = "?key=" + encodeURIComponent(key);
  const showsCue = new URLSearchParams(window.location.search).get("cue") === "1";

  // The key leaves the address bar, and with it the browser's history and
  // any bookmark or shared address made from it: the page keeps it in
  // memory for its own requests.
  function forgetKeyInAddress() {
    const params = new URLSearchParams(window.location.search);
    if (!params.has("key"))
      return;
    params.delete("key");
    const rest = params.toString();
    history.replaceState(history.state, "", window.location.pathname +
                         (rest ? "?" + rest : "") + window.location.hash);
  }
  forgetKeyInAddress();

  const el = {
    body: document.body,
    background: document.getElementById("background"),
    stage: document.getElementById("stage"),
    timer: document.getElementById("timer"),
    clock: document.getElementById("clock"),
    message: document.getElementById("message"),
    fill: document.getElementById("fill"),
    status: document.getElementById("status"),
    blackout: document.getElementById("blackout"),
    cue: document.getElementById("cue"),
    cueTitle: document.getElementById("cue-title"),
    cueNext: document.getElementById("cue-next"),
  };

  let state = null;
  let blinkLit = true;
  let blinkTimer = 0;
  let flashSeen = 0;
  let flashStep = 0;
  let flashTimer = 0;
  let backgroundTag = "";
  let socket = null;
  let retryMs = kFirstRetryMs;
  let retryTimer = 0;
  let watchdog = 0;

  // --- Drawing

  const measureContext = document.createElement("canvas").getContext("2d");

  function textWidth(text, px, bold, family) {
    measureContext.font = (bold ? "bold " : "") + px + "px " + family;
    return measureContext.measureText(text).width;
  }

  function scaledPx(size, minimum, height) {
    return Math.max(minimum, Math.round(size * height / kDesignHeight));
  }

  // The largest size up to `px` at which `text` fits into `width`.
  function fitWidth(text, px, width, bold, family) {
    if (text.length === 0)
      return px;
    const needed = textWidth(text, px, bold, family);
    if (needed <= width)
      return px;
    return Math.max(1, Math.floor(px * width / needed));
  }

  // --- The message: the stage's own rule (MessageLayout in the program).
  // Wrapped at blanks over up to three lines at its size; smaller, down to
  // half, only when three lines are not enough or a word is wider than a
  // line; the last line cut with an ellipsis only past that.

  const graphemeSegmenter = window.Intl && Intl.Segmenter
    ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : null;

  function graphemes(word) {
    if (!graphemeSegmenter)
      return Array.from(word);
    return Array.from(graphemeSegmenter.segment(word), (part) => part.segment);
  }

  function messageWords(text) {
    return text.split(/\s+/).filter((word) => word.length > 0);
  }

  // The lines at `px`, each {text, afterSpace}; stops past `limit` lines
  // (limit < 0: no limit). `out.broke` tells whether a word was broken.
  function wrapMessage(text, px, width, family, limit, out) {
    const fits = (t) => Math.ceil(textWidth(t, px, false, family)) <= width;
    const lines = [];
    let line = { text: "", afterSpace: false };
    const full = () => limit >= 0 && lines.length > limit;
    const push = () => {
      if (line.text.length > 0)
        lines.push(line);
      line = { text: "", afterSpace: false };
    };
    for (const word of messageWords(text)) {
      const candidate = line.text.length === 0 ? word : line.text + " " + word;
      if (fits(candidate)) {
        if (line.text.length === 0)
          line.afterSpace = true;
        line.text = candidate;
        continue;
      }
      push();
      if (full())
        break;
      line.afterSpace = true;
      if (fits(word)) {
        line.text = word;
        continue;
      }
      out.broke = true;
      for (const g of graphemes(word)) {
        if (line.text.length > 0 && !fits(line.text + g)) {
          push();
          if (full())
            return lines;
        }
        line.text += g;
      }
    }
    push();
    return lines;
  }

  function elideLine(text, px, width, family) {
    const fits = (t) => Math.ceil(textWidth(t, px, false, family)) <= width;
    if (fits(text))
      return text;
    const parts = graphemes(text);
    let low = 0;
    let high = parts.length;
    while (low < high) {
      const mid = Math.ceil((low + high) / 2);
      if (fits(parts.slice(0, mid).join("") + "\u2026"))
        low = mid;
      else
        high = mid - 1;
    }
    return parts.slice(0, low).join("") + "\u2026";
  }

  // The last fit and what it was asked: a state arrives every second, the
  // message and the window mostly stay the same.
  let lastFit = { key: "", result: null };

  function fitMessage(text, px, minPx, width, room, family) {
    const key = JSON.stringify([text, px, minPx, width, room, family]);
    if (key !== lastFit.key)
      lastFit = { key: key, result: fitMessageNow(text, px, minPx, width, room, family) };
    return lastFit.result;
  }

  // {px, lines} for `text` in `width` and `room` (the height it may take).
  function fitMessageNow(text, px, minPx, width, room, family) {
    minPx = Math.min(Math.max(1, minPx), Math.max(1, px));
    width = Math.max(1, width);
    const tall = (count, size) => room <= 0 || count * size * kLineHeight <= room;
    if (messageWords(text).length === 0)
      return { px: px, lines: [] };
    for (let size = Math.max(px, minPx); size >= minPx; --size) {
      const out = { broke: false };
      const lines = wrapMessage(text, size, width, family, kMessageLines, out);
      if (lines.length <= kMessageLines && tall(lines.length, size) &&
          (!out.broke || size === minPx))
        return { px: size, lines: lines.map((l) => l.text) };
    }
    let count = kMessageLines;
    while (count > 1 && !tall(count, minPx))
      --count;
    const all = wrapMessage(text, minPx, width, family, -1, {});
    const lines = all.slice(0, count - 1).map((l) => l.text);
    let rest = "";
    for (let i = count - 1; i < all.length; ++i) {
      if (rest.length > 0 && all[i].afterSpace)
        rest += " ";
      rest += all[i].text;
    }
    lines.push(elideLine(rest, minPx, width, family));
    return { px: minPx, lines: lines };
  }

  function computedFamily(element) {
    return window.getComputedStyle(element).fontFamily;
  }

  function layout() {
    if (!state)
      return;
    const look = state.look || {};
    const rect = el.stage.getBoundingClientRect();
    const style = window.getComputedStyle(el.stage);
    const width = rect.width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const height = window.innerHeight;
    // Digits all as "8": the time keeps its size from second to second.
    const timerSample = (state.text || "").replace(/[0-9]/g, "8");
    const clockSample = (state.clock || "").replace(/[0-9]/g, "8");
    const mono = computedFamily(el.timer);

    let timerPx = fitWidth(timerSample, scaledPx(look.timerSize || 300, kMinPx.timer, height),
                           width, true, mono);
    let clockPx = fitWidth(clockSample, scaledPx(look.clockSize || 80, kMinPx.clock, height),
                           width, true, mono);
    let fixed = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom) +
                el.fill.parentElement.offsetHeight + 8;
    // The cue line (cue=1) takes its height before the message gets its room.
    if (!el.cue.classList.contains("hidden")) {
      el.cue.style.fontSize = scaledPx(look.messageSize || 36, kMinPx.message, height) + "px";
      fixed += el.cue.offsetHeight;
    }
    const room = height - fixed;
    const showsTimer = !el.timer.classList.contains("hidden");
    const showsClock = !el.clock.classList.contains("hidden");
    // The message takes the room the readouts leave, as on the stage.
    const readouts = (showsTimer ? Math.floor(timerPx * kLineHeight) : 0) +
                     (showsClock ? Math.floor(clockPx * kLineHeight) : 0);
    const messageSize = scaledPx(look.messageSize || 36, kMinPx.message, height);
    const message = fitMessage(state.message || "", messageSize, Math.floor((messageSize + 1) / 2),
                               width, Math.max(1, room - readouts), computedFamily(el.message));
    let messagePx = message.px;
    el.message.textContent = message.lines.join("\n");

    // Big sizes in a short window: shrink all lines together to fit.
    const lines = (showsTimer ? timerPx : 0) + (showsClock ? clockPx : 0) +
                  messagePx * message.lines.length;
    if (lines * kLineHeight > room && lines > 0) {
      const factor = Math.max(0, room) / (lines * kLineHeight);
      timerPx = Math.max(1, Math.floor(timerPx * factor));
      clockPx = Math.max(1, Math.floor(clockPx * factor));
      messagePx = Math.max(1, Math.floor(messagePx * factor));
    }

    el.timer.style.fontSize = timerPx + "px";
    el.clock.style.fontSize = clockPx + "px";
    el.message.style.fontSize = messagePx + "px";
  }

  function drawTimer() {
    const look = state.look || {};
    // In the dark phase of the blink the time keeps its text and takes the
    // background colour, until the next lit phase shows the latest value.
    if (look.blinking && !blinkLit) {
      el.timer.style.color = look.bgColor || "#000000";
      return;
    }
    el.timer.style.color = look.timerColor || "#ffffff";
    el.timer.textContent = state.text || "";
  }

  function drawBackground(look) {
    document.documentElement.style.backgroundColor = look.bgColor || "#000000";
    el.body.style.backgroundColor = look.bgColor || "#000000";
    const tag = look.background || "";
    if (tag === backgroundTag)
      return;
    backgroundTag = tag;
    if (tag === "") {
      el.background.style.display = "none";
      el.background.removeAttribute("src");
      return;
    }
    // The tag in the address makes the browser fetch a changed image anew.
    el.background.src = "/background" + keyQuery + "&v=" + encodeURIComponent(tag);
  }

  function setBlinking(on) {
    if (on && !blinkTimer) {
      blinkLit = true;
      blinkTimer = window.setInterval(() => {
        blinkLit = !blinkLit;
        drawTimer();
      }, kBlinkMs);
    } else if (!on && blinkTimer) {
      window.clearInterval(blinkTimer);
      blinkTimer = 0;
      blinkLit = true;
    }
  }

  // A flash of the stage's: the message inverts three times, then stays.
  // Each flash has its own number; a page that joins during one flashes too.
  function drawFlash(id) {
    if (!id && flashTimer) {
      // A new message or none: the stage has ended the flash.
      window.clearInterval(flashTimer);
      flashTimer = 0;
      el.message.classList.remove("inverted");
    }
    if (!id || id === flashSeen)
      return;
    flashSeen = id;
    flashStep = 1;
    el.message.classList.add("inverted");
    window.clearInterval(flashTimer);
    flashTimer = window.setInterval(() => {
      ++flashStep;
      el.message.classList.toggle("inverted", flashStep % 2 === 1 && flashStep < kFlashSteps);
      if (flashStep >= kFlashSteps) {
        window.clearInterval(flashTimer);
        flashTimer = 0;
      }
    }, kFlashStepMs);
  }

  function drawCue() {
    const cue = showsCue && state.cue && typeof state.cue === "object" ? state.cue : null;
    el.cue.classList.toggle("hidden", !cue);
    if (!cue)
      return;
    el.cueTitle.textContent = cue.title || "";
    el.cueNext.textContent = cue.next ? "Next: " + cue.next : "";
  }

  function draw() {
    drawCue();
    const look = state.look || {};
    const view = state.view;
    if (view === "timer" || view === "clock" || view === "both") {
      el.timer.classList.toggle("hidden", view === "clock");
      el.clock.classList.toggle("hidden", view === "timer");
    }
    setBlinking(!!look.blinking);
    drawTimer();
    el.clock.style.color = look.clockColor || "#ffffff";
    el.clock.textContent = StageTime.stageClock(state);
    el.message.style.color = look.messageColor || "#ffff00";
    el.stage.style.setProperty("--message-color", look.messageColor || "#ffff00");
    el.stage.style.setProperty("--stage-bg", look.bgColor || "#000000");
    drawFlash(look.messageFlash || 0);
    const progress = Math.min(1, Math.max(0, Number(look.progress) || 0));
    el.fill.style.width = (progress * 100) + "%";
    el.fill.style.backgroundColor = look.timerColor || "#ffffff";
    drawBackground(look);
    el.blackout.classList.toggle("hidden", !state.blackout);
    layout();
  }

  el.background.addEventListener("load", () => {
    el.background.style.display = "block";
  });
  el.background.addEventListener("error", () => {
    el.background.style.display = "none";
  });
  window.addEventListener("resize", layout);

  // --- Connection

  function showOffline(text) {
    el.status.textContent = text;
    el.body.classList.add("offline");
  }

  function showOnline() {
    el.body.classList.remove("offline");
  }

  function scheduleRetry(delay) {
    window.clearTimeout(retryTimer);
    retryTimer = window.setTimeout(connect, delay);
  }

  function nextRetry() {
    const delay = retryMs;
    retryMs = Math.min(kMaxRetryMs, retryMs * 2);
    return delay;
  }

  // A WebSocket does not tell why its handshake failed; the state address
  // does: 401 for a wrong key, any other answer from a live program.
  function retryAfterFailure(hadState) {
    if (hadState) {
      showOffline("Reconnecting…");
      scheduleRetry(kFirstRetryMs);
      return;
    }
    const ask = new AbortController();
    const giveUp = window.setTimeout(() => ask.abort(), kAskMs);
    fetch("/api/state" + keyQuery, { cache: "no-store", signal: ask.signal })
      .then((reply) => reply.status === 401)
      .catch(() => false)
      .then((wrongKey) => {
        window.clearTimeout(giveUp);
        if (wrongKey) {
          showOffline("Wrong or missing key");
          scheduleRetry(kWrongKeyRetryMs);
        } else {
          showOffline("Reconnecting…");
          scheduleRetry(nextRetry());
        }
      });
  }

  function expectedSilenceMs() {
    const look = state.look || {};
    return (state.running || look.clockShowSeconds ? 1000 : 60000) + kGraceMs;
  }

  // Ends the current connection, whether it closed or went silent.
  function drop(current, hadState) {
    if (socket !== current)
      return;
    socket = null;
    window.clearTimeout(watchdog);
    current.close();
    retryAfterFailure(hadState);
  }

  function watch(current, ms, hadState) {
    window.clearTimeout(watchdog);
    watchdog = window.setTimeout(() => drop(current, hadState), ms);
  }

  // True when `data` was a state message; it is drawn at once.
  function takeState(data) {
    let message;
    try {
      message = JSON.parse(data);
    } catch (e) {
      return false;
    }
    if (!message || message.type !== "state" || !message.state ||
        typeof message.state !== "object")
      return false;
    state = message.state;
    retryMs = kFirstRetryMs;
    showOnline();
    draw();
    followStage();
    return true;
  }

  // --- In step with the stage: the next second and the clock's seconds
  // are drawn when the stage draws them.

  function followStage() {
    StageTime.followTick(state, (next) => {
      state = next;
      draw();
    });
    StageTime.followClock(state, () => {
      el.clock.textContent = StageTime.stageClock(state);
    });
  }

  function connect() {
    const scheme = window.location.protocol === "https:" ? "wss:" : "ws:";
    let current;
    try {
      current = new WebSocket(scheme + "//" + window.location.host + "/ws" + keyQuery);
    } catch (e) {
      retryAfterFailure(false);
      return;
    }
    let hadState = false;
    socket = current;
    StageTime.attach(current);
    watch(current, kConnectMs, false);
    current.addEventListener("message", (event) => {
      if (socket !== current || StageTime.take(event.data) || !takeState(event.data))
        return;
      hadState = true;
      watch(current, expectedSilenceMs(), true);
    });
    current.addEventListener("close", () => drop(current, hadState));
  }

  connect();
})();
