"use strict";
(function () {
  const kFirstRetryMs = 500;
  const kMaxRetryMs = 5000;
  const kWrongKeyRetryMs = 30000;
  // As the web view: silence well past the next expected state means the
  // program hangs or the network is gone, though the socket never closed.
  const kGraceMs = 2500;
  const kConnectMs = 5000;
  const kAskMs = 3000;
  const kNoticeMs = 4000;

  const key = new URLSearchParams(window.location.search).get("key") || "";
  const keyQuery = "?key=" + encodeURIComponent(key);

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

  const byId = (id) => document.getElementById(id);

  const el = {
    body: document.body,
    time: byId("time"),
    phase: byId("phase"),
    clock: byId("clock"),
    fill: byId("fill"),
    onStage: byId("on-stage"),
    start: byId("start"),
    pause: byId("pause"),
    presetList: byId("preset-list"),
    presetsEmpty: byId("presets-empty"),
    show: byId("show"),
    showTitle: byId("show-title"),
    cueNow: byId("cue-now"),
    cueNext: byId("cue-next"),
    showOffset: byId("show-offset"),
    cuePrevious: byId("cue-previous"),
    cueNextButton: byId("cue-next-button"),
    cues: byId("cues"),
    untilTime: byId("until-time"),
    messageText: byId("message-text"),
    readyMessages: byId("ready-messages"),
    blackout: byId("blackout"),
    blackoutWord: byId("blackout-word"),
    blackoutBadge: byId("blackout-badge"),
    notice: byId("notice"),
    status: byId("status"),
  };

  let state = null;
  let socket = null;
  let retryMs = kFirstRetryMs;
  let retryTimer = 0;
  let watchdog = 0;
  let noticeTimer = 0;
  let presetsShown = null;
  let showRevision = null;
  let showCues = [];
  let showListed = false; // the last /api/show answered with a running order
  let readyAsked = 0; // counts the /api/messages requests: only the last one counts

  // --- Texts

  function twoDigits(n) {
    return (n < 10 ? "0" : "") + n;
  }

  // Seconds as the control window writes a time: minutes uncapped.
  function minutesSeconds(total) {
    const a = Math.abs(total);
    return (total < 0 ? "-" : "") + twoDigits(Math.floor(a / 60)) + ":" + twoDigits(a % 60);
  }

  // As the control window's preset strip: "5 min", or "1:30" with seconds.
  function presetLabel(seconds) {
    const m = Math.floor(seconds / 60);
    const s = seconds - 60 * m;
    return s > 0 ? m + ":" + twoDigits(s) : m + " min";
  }

  function phaseText(s) {
    if (s.countUp)
      return s.running ? "Counting up" : "Count-up paused";
    if (s.phase === "critical")
      return s.seconds < 0 ? "Overtime" : "Time is up";
    const word = s.phase === "warning" ? "Warning" : "";
    const run = s.running ? "Running" : "Stopped";
    return word ? run + " · " + word : run;
  }

  function offsetText(offset) {
    if (offset === 0)
      return "On time";
    return (offset > 0 ? "+" : "−") + minutesSeconds(Math.abs(offset)) +
           (offset > 0 ? " behind" : " ahead");
  }

  // --- Drawing (text as text only: nothing from outside becomes markup)

  function drawReadout(s) {
    const look = s.look || {};
    el.time.textContent = s.text || "";
    el.time.style.color = look.timerColor || "#ffffff";
    el.phase.textContent = phaseText(s);
    el.phase.style.color = look.timerColor || "#ffffff";
    el.clock.textContent = StageTime.stageClock(s);
    const progress = Math.min(1, Math.max(0, Number(look.progress) || 0));
    el.fill.style.width = (progress * 100) + "%";
    el.fill.style.backgroundColor = look.timerColor || "#ffffff";
    el.onStage.textContent = s.message ? "On stage: " + s.message : "";
    el.start.disabled = !!s.running;
    el.pause.disabled = !s.running;
    for (const button of document.querySelectorAll('button[data-action="view"]'))
      button.setAttribute("aria-pressed", String(button.dataset.mode === s.view));
    el.blackout.setAttribute("aria-pressed", String(!!s.blackout));
    el.blackoutWord.textContent = s.blackout ? "ON" : "OFF";
    el.blackoutBadge.classList.toggle("hidden", !s.blackout);
    markReadyMessage();
  }

  function drawReadyMessages(texts) {
    el.readyMessages.replaceChildren();
    texts.forEach((text, index) => {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = text;
      button.title = text;
      button.addEventListener("click", () => {
        send("message", { index: index }).then((sent) => {
          if (!sent)
            fetchReadyMessages(); // the program's list may have changed
        });
      });
      el.readyMessages.append(button);
    });
    el.readyMessages.classList.toggle("hidden", texts.length === 0);
    markReadyMessage();
  }

  // The one on stage is marked, as a view button is.
  function markReadyMessage() {
    const message = state ? state.message : "";
    for (const button of el.readyMessages.querySelectorAll("button"))
      button.setAttribute("aria-pressed", String(!!message && button.textContent === message));
  }

  function drawPresets(presets) {
    const list = Array.isArray(presets) ? presets : [];
    const signature = JSON.stringify(list);
    if (signature === presetsShown)
      return;
    presetsShown = signature;
    el.presetList.replaceChildren();
    list.forEach((seconds, index) => {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = presetLabel(Math.max(0, Math.floor(Number(seconds) || 0)));
      button.addEventListener("click", () => send("preset", { index: index }));
      el.presetList.append(button);
    });
    el.presetsEmpty.classList.toggle("hidden", list.length > 0);
  }

  function cueLength(cue) {
    if (cue.endsAt)
      return "→ " + String(cue.endsAt).slice(0, 5);
    if (typeof cue.duration === "number")
      return minutesSeconds(cue.duration);
    return "";
  }

  function drawCueList() {
    el.cues.replaceChildren();
    const current = state && state.cue ? state.cue.index : -1;
    showCues.forEach((cue, index) => {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.index = String(index);
      button.setAttribute("aria-pressed", String(index === current));
      const number = document.createElement("span");
      number.className = "number";
      number.textContent = String(index + 1);
      const title = document.createElement("span");
      title.className = "title";
      title.textContent = String(cue.title || "");
      const length = document.createElement("span");
      length.className = "length";
      length.textContent = cueLength(cue);
      button.append(number, title, length);
      button.addEventListener("click", () => send("cue/go", { index: index }));
      item.append(button);
      el.cues.append(item);
    });
  }

  function markCurrentCue() {
    const current = state && state.cue ? state.cue.index : -1;
    for (const button of el.cues.querySelectorAll("button"))
      button.setAttribute("aria-pressed", String(Number(button.dataset.index) === current));
  }

  function drawShow(s) {
    const cue = s.cue;
    const show = s.show;
    if (!cue || !show || typeof show !== "object") {
      el.show.classList.add("hidden");
      showRevision = null;
      showListed = false;
      return;
    }
    el.showTitle.textContent = show.title ? String(show.title) : "Running order";
    el.cueNow.textContent = cue.title ? "Now: " + cue.title : "";
    el.cueNext.textContent = cue.next ? "Next: " + cue.next : "Last cue";
    const hasOffset = typeof show.offset === "number";
    el.showOffset.textContent = hasOffset ? offsetText(show.offset) : "";
    el.showOffset.classList.toggle("behind", hasOffset && show.offset > 0);
    el.showOffset.classList.toggle("ahead", hasOffset && show.offset < 0);
    el.cuePrevious.disabled = !(cue.index > 0);
    el.cueNextButton.disabled = !(cue.index < cue.count - 1);
    el.show.classList.toggle("hidden", !showListed);
    // The list shows titles and lengths, which change only with the plan;
    // a program without planRevision has only the revision of everything.
    const revision = "planRevision" in show ? show.planRevision : show.revision;
    if (revision !== showRevision) {
      showRevision = revision;
      fetchShow();
    } else {
      markCurrentCue();
    }
  }

  function draw() {
    drawReadout(state);
    drawPresets(state.presets);
    drawShow(state);
  }

  // The cue list is too long for every state message: it is fetched when
  // its plan changes (a cue starting or ending leaves it as it is). A
  // program without running orders answers 404, and the running order
  // stays hidden.
  function fetchShow() {
    const revision = showRevision;
    fetch("/api/show", { cache: "no-store", headers: { Authorization: "Bearer " + key } })
      .then((reply) => (reply.ok ? reply.json() : null))
      .catch(() => null)
      .then((show) => {
        if (revision !== showRevision)
          return; // a newer one is on its way
        showListed = !!show && !!show.loaded && Array.isArray(show.cues);
        showCues = showListed ? show.cues : [];
        el.show.classList.toggle("hidden", !showListed || !state || !state.cue);
        drawCueList();
      });
  }

  // The ready-made messages are not in the state messages either: the list
  // is read when the page connects, so a program started with other ones
  // (or a page opened again) shows its own. An older program without the
  // list answers 404 and the list stays hidden.
  function fetchReadyMessages() {
    const asked = ++readyAsked;
    fetch("/api/messages", { cache: "no-store", headers: { Authorization: "Bearer " + key } })
      .then((reply) => (reply.ok ? reply.json() : null))
      .catch(() => null)
      .then((answer) => {
        if (asked !== readyAsked)
          return; // a newer one is on its way
        const list = answer && Array.isArray(answer.messages) ? answer.messages : [];
        drawReadyMessages(list.map((text) => String(text)));
      });
  }

  function notify(text) {
    el.notice.textContent = text;
    window.clearTimeout(noticeTimer);
    noticeTimer = window.setTimeout(() => { el.notice.textContent = ""; }, kNoticeMs);
  }

  // --- Actions: the key goes as a header, the parameters as a JSON body.

  function send(action, params) {
    return fetch("/api/" + action, {
      method: "POST",
      cache: "no-store",
      headers: { Authorization: "Bearer " + key, "Content-Type": "application/json" },
      body: JSON.stringify(params || {}),
    })
      .then((reply) => reply.json().catch(() => ({})).then((body) => ({ reply, body })))
      .then(({ reply, body }) => {
        if (reply.status === 401) {
          showOffline("Wrong or missing key");
          return false;
        }
        if (!reply.ok) {
          notify(typeof body.error === "string" ? body.error : "Refused (" + reply.status + ")");
          return false;
        }
        return true;
      })
      .catch(() => {
        notify("Not sent: the program does not answer");
        return false;
      });
  }

  for (const button of document.querySelectorAll("button[data-action]")) {
    button.addEventListener("click", () => {
      const params = {};
      if (button.dataset.seconds)
        params.seconds = Number(button.dataset.seconds);
      if (button.dataset.mode)
        params.mode = button.dataset.mode;
      send(button.dataset.action, params);
    });
  }

  function pushMessage() {
    const text = el.messageText.value.trim();
    if (!text) {
      notify("Type a message first");
      return;
    }
    send("message", { text: text }).then((sent) => {
      if (sent)
        el.messageText.value = "";
    });
  }
  byId("push").addEventListener("click", pushMessage);
  el.messageText.addEventListener("keydown", (event) => {
    if (event.key === "Enter")
      pushMessage();
  });

  el.blackout.addEventListener("click", () => send("blackout", { on: "toggle" }));

  byId("until-set").addEventListener("click", () => {
    const value = el.untilTime.value;
    if (!/^\d\d:\d\d(:\d\d)?$/.test(value)) {
      notify("Pick a time of day first");
      return;
    }
    send("set", { until: value });
  });

  // --- Connection (as the web view: follows /ws, retries, names a bad key)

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
      drawReadout(state);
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
    // A new program may have another running order: fetch its list anew.
    showRevision = null;
    watch(current, kConnectMs, false);
    current.addEventListener("message", (event) => {
      if (socket !== current || StageTime.take(event.data) || !takeState(event.data))
        return;
      if (!hadState)
        fetchReadyMessages();
      hadState = true;
      watch(current, expectedSilenceMs(), true);
    });
    current.addEventListener("close", () => drop(current, hadState));
  }

  connect();
})();
