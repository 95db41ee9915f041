#!/usr/bin/env python3
"""The web view in a real browser, against the program's remote service.

Starts webviewhost (the program's objects and its remote service on
127.0.0.1) and headless Chromium, loads the page and checks what a person
would see: the texts (from --dump-dom and from the live page), the time's
colour at normal, warning and critical (ImageMagick on screenshots), the
blink at zero, the background image, that no line is wider or taller than
the window from a phone to a 4K screen, the disconnected look while the
program hangs or is gone and the reconnect after it is back, and the wrong
key. The page is opened with the view key, as the settings' web view link
has it: it works under the pages' content policy, takes the key out of the
address bar, and the key reads but cannot act.

Usage: webviewcheck.py WEBVIEWHOST CHROMIUM
Screenshots stay in $WEBVIEW_KEEP when that names a folder.
"""

import base64
import json
import os
import random
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

NORMAL, WARNING, CRITICAL = "#00CC00", "#FF8800", "#FF2200"
BACKGROUND_RGB, OTHER_RGB = "#3050A0", "#A05030"
TIMEOUT = 15.0
# What every page and file of the program is sent with.
POLICY = "default-src 'self'; connect-src 'self'; frame-ancestors 'none'"
# A name the browser takes to 127.0.0.1 without asking DNS, as a rebinding
# attack's DNS would.
REBOUND = "rebound.test"

# Run in every page before its own scripts: what the page's policy refused.
VIOLATIONS = """window.__violations = [];
document.addEventListener('securitypolicyviolation',
  (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));"""


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_until(probe, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out: " + what)
        time.sleep(0.1)


def fetch(port, path, method="GET", key=None, host=None):
    """(status, headers, JSON body or None) of one request to the program."""
    headers = {"Authorization": "Bearer " + key} if key else {}
    if host:
        headers["Host"] = host
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), method=method,
                                     headers=headers)
    try:
        with urllib.request.urlopen(request, timeout=5) as reply:
            status, answer, body = reply.status, reply.headers, reply.read()
    except urllib.error.HTTPError as error:
        status, answer, body = error.code, error.headers, error.read()
    try:
        parsed = json.loads(body)
    except ValueError:
        parsed = None
    return status, answer, parsed


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Host:
    """One run of the program; the store (and so the key) outlives it."""

    def __init__(self, binary, port, env, log, new_key=False):
        self.process = subprocess.Popen(
            [binary, str(port)] + (["new-key"] if new_key else []), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=log, env=env, bufsize=0)
        self.pending = b""
        self.key = None
        self.view_key = None
        self.url = None
        while self.url is None:
            line = self.read_line()
            if line.startswith("key "):
                self.key = line[4:]
            elif line.startswith("view "):
                self.view_key = line[5:]
            elif line.startswith("url "):
                self.url = line[4:]
            elif line.startswith("error "):
                raise Failure("host: " + line)
        check(self.key and self.view_key, "the host reported no keys")
        check(self.key != self.view_key, "the view key is the control key")

    def read_line(self, timeout=TIMEOUT):
        # Unbuffered, so that select() sees every line the host writes.
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.process.stdout], [], [], timeout)
            check(ready, "the host did not answer")
            chunk = os.read(self.process.stdout.fileno(), 4096)
            check(chunk, "the host ended early")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode().strip()

    def run(self, action, **params):
        params["action"] = action
        self.process.stdin.write(json.dumps(params).encode() + b"\n")
        answer = self.read_line()
        check(answer == "ok", "%s: %s" % (action, answer))

    def ask(self, action, **params):
        params["action"] = action
        self.process.stdin.write(json.dumps(params).encode() + b"\n")
        return self.read_line()

    def quit(self):
        if self.process.poll() is None:
            try:
                self.run("quit")
            except Failure:
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode


class Browser:
    """Headless Chromium driven over its DevTools pipe (fds 3 and 4)."""

    def __init__(self, chromium, profile, log):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def plumb():
            # Via fresh copies, in case one pipe end already sits on 3 or 4.
            reading, writing = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(
            [chromium] + chromium_flags(profile) + ["--remote-debugging-pipe", "about:blank"],
            stdout=log, stderr=log, pass_fds=(3, 4, to_browser_r, from_browser_w),
            preexec_fn=plumb)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def call(self, method, session=True, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.receive()
            if reply.get("id") == self.next_id:
                check("error" not in reply, "%s: %s" % (method, reply.get("error")))
                return reply.get("result", {})

    def receive(self):
        while b"\0" not in self.buffer:
            ready, _, _ = select.select([self.from_browser], [], [], TIMEOUT)
            check(ready, "the browser did not answer")
            chunk = os.read(self.from_browser, 1 << 20)
            check(chunk, "the browser ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def open(self, url, width, height):
        target = self.call("Target.createTarget", session=False, url="about:blank")
        attached = self.call("Target.attachToTarget", session=False,
                             targetId=target["targetId"], flatten=True)
        if self.session:
            self.call("Target.closeTarget", session=False, targetId=self.target)
        self.session = attached["sessionId"]
        self.target = target["targetId"]
        self.resize(width, height)
        self.call("Page.enable")
        self.call("Page.addScriptToEvaluateOnNewDocument", source=VIOLATIONS)
        self.call("Page.navigate", url=url)

    def open_tab(self, url):
        """A second page beside the one driven, left to its own scripts."""
        return self.call("Target.createTarget", session=False, url=url)["targetId"]

    def close_tab(self, target):
        self.call("Target.closeTarget", session=False, targetId=target)

    def resize(self, width, height):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    def eval(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        check("exceptionDetails" not in result, "script failed: " + expression)
        return result["result"].get("value")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    def close(self):
        try:
            self.call("Browser.close", session=False)
            self.process.wait(timeout=10)
        except (Failure, OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


def chromium_flags(profile):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--hide-scrollbars", "--force-color-profile=srgb",
             "--host-resolver-rules=MAP %s 127.0.0.1" % REBOUND,
             "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    return flags


def colour_count(png, colour, crop=None):
    """Pixels of exactly `colour` in the image (or in its crop WxH+X+Y)."""
    command = ["convert", png]
    if crop:
        command += ["-crop", crop, "+repage"]
    command += ["-format", "%c", "histogram:info:-"]
    histogram = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    total = 0
    for line in histogram.splitlines():
        if colour.upper() in line.upper():
            total += int(line.split(":")[0])
    return total


# What the live page shows, read from its elements.
SHOWN = """(() => {
  const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
  return {
    offline: document.body.classList.contains('offline'),
    status: document.getElementById('status').textContent,
    timer: shown('timer') ? document.getElementById('timer').textContent : null,
    clock: shown('clock') ? document.getElementById('clock').textContent : null,
    message: document.getElementById('message').textContent,
    timerPx: parseFloat(document.getElementById('timer').style.fontSize),
    timerColor: getComputedStyle(document.getElementById('timer')).color,
    fill: document.getElementById('fill').style.width,
    image: (() => { const i = document.getElementById('background');
                    return getComputedStyle(i).display !== 'none' && i.naturalWidth > 0; })(),
  };
})()"""

# A WebSocket the page itself opens with `key`: what an action gets back.
SOCKET_ACTION = """new Promise((resolve) => {
  const socket = new WebSocket('ws://' + location.host + '/ws?key=' + %s);
  let sent = false;
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.type === 'state') {
      if (!sent) socket.send(JSON.stringify({action: 'start'}));
      sent = true;
      return;
    }
    socket.close();
    resolve(message);
  };
  socket.onerror = () => resolve('refused');
  setTimeout(() => resolve('no answer'), 5000);
})"""

# Lines that stick out of the stage, as "id: why"; empty when all fit.
OVERFLOW = """(() => {
  const stage = document.getElementById('stage').getBoundingClientRect();
  const bar = document.getElementById('bar').getBoundingClientRect();
  const problems = [];
  for (const id of ['timer', 'clock', 'message']) {
    const el = document.getElementById(id);
    if (getComputedStyle(el).display === 'none' || el.textContent === '') continue;
    const range = document.createRange();
    range.selectNodeContents(el);
    const ink = range.getBoundingClientRect();
    if (ink.left < stage.left + 29 || ink.right > stage.right - 29)
      problems.push(id + ' is wider than the window: ' + ink.width + ' of ' + stage.width);
    if (ink.top < stage.top || ink.bottom > bar.top)
      problems.push(id + ' is taller than its room: ' + ink.top + '..' + ink.bottom);
  }
  if (bar.bottom > innerHeight) problems.push('the bar is below the window');
  return problems;
})()"""


class Run:
    def __init__(self, host_binary, chromium, work):
        self.host_binary = host_binary
        self.chromium = chromium
        self.work = work
        self.keep = os.environ.get("WEBVIEW_KEEP")
        self.port = free_port()
        self.env = dict(os.environ)
        self.env.update({
            "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "XDG_CONFIG_DIRS": os.path.join(work, "xdg"),
            "QT_QPA_PLATFORM": "offscreen",
        })
        self.log = open(os.path.join(work, "log.txt"), "w")
        self.host = None
        self.browser = None

    def shot(self, name):
        path = self.browser.screenshot(os.path.join(self.work, name + ".png"))
        if self.keep:
            shutil.copy(path, self.keep)
        return path

    def timer_box(self):
        """The time's box as an ImageMagick crop, the bar and message left out."""
        box = self.browser.eval("(() => { const r = document.getElementById('timer')"
                                ".getBoundingClientRect(); return [r.width, r.height, r.left,"
                                " r.top].map(Math.round); })()")
        return "%dx%d+%d+%d" % tuple(box)

    def shown(self):
        return self.browser.eval(SHOWN)

    def wait_shown(self, what, timeout=TIMEOUT, **expected):
        def matches():
            try:
                now = self.shown()
            except Failure:
                return None  # the page is still loading
            return now if all(now[k] == v for k, v in expected.items()) else None
        try:
            return wait_until(matches, what, timeout)
        except Failure:
            raise Failure("%s; the page shows %s" % (what, self.browser.eval(SHOWN)))

    def page_url(self, key):
        return "http://127.0.0.1:%d/?key=%s" % (self.port, key)

    def start_host(self, new_key=False):
        self.host = Host(self.host_binary, self.port, self.env, self.log, new_key)

    def dump_dom(self):
        """The texts as --dump-dom sees them once the first state is in."""
        profile = tempfile.mkdtemp(dir=self.work)
        for _ in range(5):
            dom = subprocess.run(
                [self.chromium] + chromium_flags(profile) +
                ["--virtual-time-budget=5000", "--dump-dom", self.page_url(self.host.view_key)],
                capture_output=True, text=True, timeout=60).stdout
            if re.search(r'<div id="timer"[^>]*>05:00</div>', dom):
                return dom
            time.sleep(0.5)
        raise Failure("--dump-dom never showed the time 05:00:\n" + dom)

    def check_dump_dom(self):
        # Operator text arrives as text: markup in it stays visible characters.
        self.host.run("message", text='<b>Hall A</b> & "B"')
        dom = self.dump_dom()
        check(re.search(r'<div id="message"[^>]*>&lt;b&gt;Hall A&lt;/b&gt; &amp; "B"</div>', dom),
              "the message is not shown as plain text:\n" + dom)
        check(re.search(r'<div id="clock"[^>]*>\d\d:\d\d:\d\d</div>', dom),
              "no HH:mm:ss clock in the page:\n" + dom)
        check("<b>" not in dom, "the message's markup became part of the page")
        self.host.run("message/clear")

    def check_colours(self):
        # The settings' web view link, which carries the view key.
        check(self.host.url == self.page_url(self.host.view_key),
              "the web view link is %s" % self.host.url)
        self.browser.open(self.host.url, 1280, 720)
        now = self.wait_shown("the page shows the program's time", offline=False, timer="05:00")
        check(re.fullmatch(r"\d\d:\d\d:\d\d", now["clock"] or ""), "no clock: %s" % now)
        check(now["fill"] == "100%", "the bar is not full at the start: %s" % now)
        normal, box = self.shot("webview-normal"), self.timer_box()
        check(colour_count(normal, NORMAL, box) > 5000, "the time is not in the normal colour")
        check(colour_count(normal, WARNING) == 0, "warning colour at the normal time")

        self.host.run("set", seconds=30)
        self.host.run("message", text="Questions from the floor")
        self.wait_shown("the warning time", timer="00:30", message="Questions from the floor")
        warning, box = self.shot("webview-warning"), self.timer_box()
        check(colour_count(warning, WARNING, box) > 5000, "the time is not in the warning colour")
        check(colour_count(warning, NORMAL) == 0, "normal colour at the warning time")

        # At zero the time blinks: lit in the critical colour, dark in the
        # background colour, every 500 ms.
        self.host.run("set", seconds=0)
        self.wait_shown("the time at zero", timer="00:00")
        box = self.timer_box()
        for phase, lit in (("lit", True), ("dark", False)):
            def seen():
                red = colour_count(self.shot("webview-critical-" + phase), CRITICAL, box)
                time.sleep(random.uniform(0.05, 0.3))  # never in step with the blink
                return red > 5000 if lit else red == 0
            wait_until(seen, "the blink's %s phase at zero" % phase, timeout=6)

    def check_view_key(self):
        # The page has moved its key out of the address bar and goes on.
        href = self.browser.eval("location.href")
        check(self.host.view_key not in href and "key=" not in href,
              "the key stays in the address bar: " + href)
        check(self.browser.eval("window.__violations") == [],
              "the pages' policy refused: %s" % self.browser.eval("window.__violations"))
        check(self.browser.eval("document.querySelectorAll('script:not([src]), style').length")
              == 0, "the page has an inline script or style sheet")
        # Every page and file says it may not be framed or given other code.
        for path, key in (("/", self.host.view_key), ("/web/index.js", None),
                          ("/web/index.css", None), ("/operator", self.host.key),
                          ("/web/operator.js", None), ("/web/operator.css", None)):
            status, headers, _ = fetch(self.port, path, key=key)
            check(status == 200, "%s answered %d" % (path, status))
            check(headers.get("Content-Security-Policy") == POLICY,
                  "%s's policy: %s" % (path, headers.get("Content-Security-Policy")))
            check(headers.get("X-Frame-Options") == "DENY", "%s may be framed" % path)
        # The view key reads, and cannot act: over HTTP, and over the
        # WebSocket the page opens under its policy.
        status, _, state = fetch(self.port, "/api/state", key=self.host.view_key)
        check(status == 200 and not state["running"], "the view key's state: %d" % status)
        status, _, body = fetch(self.port, "/api/start", "POST", key=self.host.view_key)
        check(status == 403 and body == {"error": "this key may only view"},
              "an action with the view key: %d %s" % (status, body))
        status, _, _ = fetch(self.port, "/operator", key=self.host.view_key)
        check(status == 403, "the operator page with the view key: %d" % status)
        answer = self.browser.eval(SOCKET_ACTION % json.dumps(self.host.view_key),
                                   await_promise=True)
        check(answer == {"type": "error", "error": "this key may only view"},
              "an action over the page's WebSocket: %s" % answer)
        status, _, state = fetch(self.port, "/api/state", key=self.host.key)
        check(not state["running"], "the view key started the countdown")
        self.wait_shown("the page is still live", offline=False)

    def check_view_and_background(self):
        self.host.run("view", mode="clock")
        self.wait_shown("the clock view", timer=None)
        check(self.shown()["clock"], "the clock view shows no clock")
        self.host.run("view", mode="timer")
        self.wait_shown("the timer view", clock=None, timer="00:00")
        self.host.run("view", mode="both")

        image = os.path.join(self.work, "stage.png")

        def corner(colour):
            return colour_count(self.shot("webview-image"), colour, "40x40+0+0")

        # Plain pixels: no gamma or profile chunk for the browser to correct by.
        subprocess.run(["convert", "-size", "320x200", "xc:" + BACKGROUND_RGB, "-strip",
                        "PNG24:" + image], check=True)
        self.host.run("background", path=image)
        self.wait_shown("the background image", image=True)
        check(corner(BACKGROUND_RGB) == 1600, "the background image does not fill the corner")
        # The operator picks a changed file under the same name: the page
        # must show the new picture, not the one it has.
        subprocess.run(["convert", "-size", "160x100", "xc:" + OTHER_RGB, "-strip",
                        "PNG24:" + image], check=True)
        self.host.run("background", path=image)
        wait_until(lambda: corner(OTHER_RGB) == 1600, "the changed background image")
        self.host.run("background", path="")
        self.wait_shown("the plain background again", image=False)

    def check_fit(self):
        self.host.run("set", seconds=59940)  # "999:00", the widest common time
        self.host.run("message", text="Next: the long awaited closing keynote by our guest "
                      "speaker, followed by questions from the audience")
        self.wait_shown("the long time", timer="999:00")
        for width, height in [(390, 844), (844, 390), (1280, 720), (3840, 2160), (1000, 150)]:
            self.browser.resize(width, height)
            try:
                wait_until(lambda: self.browser.eval(OVERFLOW) == [], "", timeout=3)
            except Failure:
                raise Failure("at %dx%d: %s" % (width, height, self.browser.eval(OVERFLOW)))
            self.shot("webview-%dx%d" % (width, height))
        # Same length, same size: the time does not breathe from second to second.
        self.browser.resize(390, 844)
        self.host.run("set", seconds=671)
        wide = self.wait_shown("11:11", timer="11:11")["timerPx"]
        self.host.run("set", seconds=480)
        check(self.wait_shown("08:00", timer="08:00")["timerPx"] == wide,
              "the time's size changes with its digits")
        self.browser.resize(1280, 720)
        self.host.run("message/clear")

    def check_message_lines(self):
        # The same text in a window of the same shape: as many lines in the
        # page as on the stage, and the whole text wherever it fits.
        texts = [
            "Please wrap up: the next speaker is waiting and the room is needed for the "
            "panel at half past, thank you all for the questions so far",
            " ".join("word%d" % i for i in range(70)),
            "שלום לכולם, Hello everyone: the session in Hall 3 starts in ten minutes "
            "after the break, please take your seats",
            "W" * 60,
        ]
        for number, text in enumerate(texts):
            self.host.run("message", text=text)
            for width, height in [(1280, 720), (390, 844), (1920, 1080), (1000, 300)]:
                answer = self.host.ask("stage", width=width, height=height)
                match = re.fullmatch(r"lines (\d+) px (\d+)", answer)
                check(match, "stage: " + answer)
                self.browser.resize(width, height)
                expected = int(match.group(1))

                def page_lines():
                    # Laid out at the new size: nothing sticks out.
                    if self.browser.eval("innerWidth") != width or self.browser.eval(OVERFLOW):
                        return None
                    content = self.browser.eval(
                        "document.getElementById('message').textContent")
                    if not content or content.replace("\n", " ").replace("\u2026", "")[:5] \
                            != text[:5]:
                        return None
                    lines = content.split("\n")
                    return lines if len(lines) == expected else None
                try:
                    lines = wait_until(page_lines, "")
                except Failure:
                    raise Failure("%dx%d, %r: the stage shows %d lines, the page %r" % (
                        width, height, text[:20], expected, self.browser.eval(
                            "document.getElementById('message').textContent")))
                check(self.browser.eval(OVERFLOW) == [],
                      "at %dx%d: %s" % (width, height, self.browser.eval(OVERFLOW)))
                if not lines[-1].endswith("\u2026") and " " in text:
                    check(" ".join(lines) == text, "the page cut a message that fits: %r" % lines)
                self.shot("webview-message-%d-%dx%d" % (number, width, height))
        self.browser.resize(1280, 720)
        # A flash: the message inverts (three times), then stays plain.
        inverted = "document.getElementById('message').classList.contains('inverted')"
        self.host.run("message", text="Flash", flash=1)
        wait_until(lambda: self.browser.eval(inverted), "the message flashes")
        wait_until(lambda: not self.browser.eval(inverted), "the flash ends", timeout=5)
        self.wait_shown("the message stays after its flash", message="Flash")
        self.host.run("message/clear")

    def check_cue(self):
        # Backstage screens ask for the running order's cue with cue=1; the
        # plain page stays as it was.
        cue = ("(() => { const c = document.getElementById('cue');"
               " return getComputedStyle(c).display === 'none' ? null :"
               " [document.getElementById('cue-title').textContent,"
               " document.getElementById('cue-next').textContent]; })()")
        def cue_line():
            try:
                return self.browser.eval(cue)
            except Failure:
                return False  # the page is still loading

        self.host.run("cues", title="Conference day 1", titles=["Doors", "Keynote <b>1</b>"])
        self.browser.open(self.page_url(self.host.view_key) + "&cue=1", 1280, 720)
        wait_until(lambda: cue_line() == ["Doors", "Next: Keynote <b>1</b>"],
                   "the cue and the next one with cue=1")
        check(self.browser.eval("location.search") == "?cue=1",
              "the address keeps the key or drops cue=1: " + self.browser.eval("location.href"))
        check(self.browser.eval("document.querySelectorAll('#cue *').length") == 2,
              "a cue title became markup")
        check(self.browser.eval(OVERFLOW) == [],
              "with the cue line: %s" % self.browser.eval(OVERFLOW))
        self.shot("webview-cue")
        self.host.run("cues", titles=[])
        wait_until(lambda: cue_line() is None, "the cue line goes with the show")
        self.host.run("cues", title="Conference day 1", titles=["Doors", "Keynote"])
        self.browser.open(self.page_url(self.host.view_key), 1280, 720)
        self.wait_shown("the plain page", offline=False)
        check(self.browser.eval(cue) is None, "the cue shows without cue=1")
        self.host.run("cues", titles=[])

    def check_hang(self):
        # A program that hangs keeps its connections open but sends nothing:
        # a running time must not stand still on the page as if it were live.
        self.host.run("set", seconds=600)
        self.host.run("start")
        self.wait_shown("the time runs", timer="09:59")
        os.kill(self.host.process.pid, signal.SIGSTOP)
        try:
            self.wait_shown("the page notices the program hangs", offline=True,
                            status="Reconnecting…", timeout=10)
        finally:
            os.kill(self.host.process.pid, signal.SIGCONT)
        self.wait_shown("the page is live again", offline=False)
        self.host.run("pause")

    def check_reconnect(self):
        self.host.run("set", seconds=42)
        self.wait_shown("the time before the restart", timer="00:42")
        # A sanitizer report also shows here, as the exit status.
        check(self.host.quit() == 0, "the program did not end cleanly")
        now = self.wait_shown("the page notices the program is gone", offline=True,
                              status="Reconnecting…")
        check(now["timer"] == "00:42", "the last time is kept, dimmed: %s" % now)
        dimmed = self.shot("webview-reconnecting")
        check(colour_count(dimmed, WARNING, self.timer_box()) == 0,
              "the time still shows at full strength while the program is gone")
        time.sleep(1.0)  # the page retries meanwhile
        self.start_host()
        self.wait_shown("the page is back with the new program's state", offline=False,
                        timer="05:00")

    def check_wrong_key(self):
        # The operator made a new key: the open page's key is no longer good.
        old_key = self.host.view_key
        check(self.host.quit() == 0, "the program did not end cleanly")
        self.start_host(new_key=True)
        check(self.host.view_key != old_key, "the host kept its key")
        self.wait_shown("the page names the wrong key", offline=True,
                        status="Wrong or missing key")
        self.shot("webview-wrong-key")

    def run(self):
        try:
            self.start_host()
            self.check_dump_dom()
            self.browser = Browser(self.chromium, os.path.join(self.work, "profile"), self.log)
            for step in (self.check_colours, self.check_view_key,
                         self.check_view_and_background, self.check_fit,
                         self.check_message_lines, self.check_cue, self.check_hang,
                         self.check_reconnect, self.check_wrong_key):
                step()
                print("passed:", step.__name__[len("check_"):], flush=True)
        finally:
            if self.browser:
                self.browser.close()
            if self.host:
                self.host.quit()
            self.log.close()


def main():
    host_binary, chromium = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="webview-")
    try:
        Run(host_binary, chromium, work).run()
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        with open(os.path.join(work, "log.txt")) as log:
            # Chromium's complaints about the missing session bus are noise.
            lines = [l for l in log if "dbus" not in l]
            sys.stderr.write("".join(lines[-40:]))
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("web view in a real browser passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
