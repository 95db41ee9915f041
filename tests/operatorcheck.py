#!/usr/bin/env python3
"""The operator page in a real browser, driven by taps, against the program.

Starts webviewhost (the program's objects and its remote service on
127.0.0.1) and headless Chromium at a phone's size, taps the page's buttons
with mouse events at their place on the screen, as a finger would, and
checks what the program does: START starts its countdown, +1 min, a preset,
Push and Clear, the view, Blackout, counting to a time of day, the running
order hidden while the program has none, the page's "Reconnecting…" while
the program is gone, and the wrong key. The host loads the running order
as opening a show file does; Next, Previous and a tap on a cue change the
program's current cue and set its timer to the cue's minute. Ready-made
messages kept in the store show once the program that read them is back,
and a tap on one puts its text on the stage. A page of another site in the
same browser, which knows the key even, can neither act nor lock the
operator out, and the program refuses a page sent under a rebound name.

Usage: operatorcheck.py WEBVIEWHOST CHROMIUM
Screenshots stay in $WEBVIEW_KEEP when that names a folder.
"""

import datetime
import http.server
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webviewcheck import (Browser, Failure, Host, REBOUND, TIMEOUT, check, fetch,  # noqa: E402
                          free_port, wait_until)

PHONE = (390, 844)
READY = ["Five minutes left", "Wrap up, please", "<b>Mic</b> & stand"]

# What the page shows, read from its elements.
SHOWN = """(() => {
  const text = (id) => document.getElementById(id).textContent;
  const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
  return {
    offline: document.body.classList.contains('offline'),
    status: text('status'),
    time: text('time'),
    phase: text('phase'),
    onStage: text('on-stage'),
    notice: text('notice'),
    startEnabled: !document.getElementById('start').disabled,
    pauseEnabled: !document.getElementById('pause').disabled,
    presets: [...document.querySelectorAll('#preset-list button')].map((b) => b.textContent),
    view: [...document.querySelectorAll('button[data-mode]')]
            .filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.dataset.mode),
    runningOrder: shown('show'),
    cueNow: text('cue-now'),
    cues: [...document.querySelectorAll('#cues .title')].map((t) => t.textContent),
    currentCue: [...document.querySelectorAll('#cues button')]
                  .findIndex((b) => b.getAttribute('aria-pressed') === 'true'),
    nextEnabled: !document.getElementById('cue-next-button').disabled,
    previousEnabled: !document.getElementById('cue-previous').disabled,
    markup: document.querySelectorAll('#on-stage *, #ready-messages button *').length,
    blackout: document.getElementById('blackout').getAttribute('aria-pressed') === 'true',
    blackoutWord: text('blackout-word'),
    blackoutBadge: shown('blackout-badge'),
    readyShown: shown('ready-messages'),
    ready: [...document.querySelectorAll('#ready-messages button')].map((b) => b.textContent),
    readyMarked: [...document.querySelectorAll('#ready-messages button')]
                   .findIndex((b) => b.getAttribute('aria-pressed') === 'true'),
  };
})()"""


# Another site's page in the operator's browser: bursts of wrong keys to the
# program, enough to lock an address out, then the right key (as if it had
# leaked) for actions over HTTP and the WebSocket; it reports to its own
# server what it saw.
ATTACK = """<!DOCTYPE html>
<html><body><script>
(async () => {
  const program = "http://127.0.0.1:%(port)d";
  const wrong = "0".repeat(32);
  const fire = (path, body) => fetch(program + path, {method: "POST", mode: "no-cors", body})
    .then(() => "answered", () => "failed");
  for (let round = 0; round < 3; ++round) {
    const guesses = [];
    for (let i = 0; i < 12; ++i)
      guesses.push(fire("/api/start?key=" + wrong));
    await Promise.all(guesses);
    await fire("/api/blackout?on=1&key=%(key)s");
    await fire("/api/message?key=%(key)s", "taken over");
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  const socket = await new Promise((resolve) => {
    const ws = new WebSocket("ws://127.0.0.1:%(port)d/ws?key=%(key)s");
    ws.onopen = () => { ws.send(JSON.stringify({action: "start"})); resolve("open"); };
    ws.onerror = () => resolve("refused");
    setTimeout(() => resolve("no answer"), 5000);
  });
  await fetch("/done?socket=" + socket);
})();
</script></body></html>"""


class AttackSite:
    """The other site's server, on 127.0.0.1, for as long as the check runs."""

    def __init__(self, page):
        self.reports = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path.startswith("/done"):
                    site.reports.append(urllib.parse.parse_qs(self.path.split("?", 1)[-1]))
                body = page.encode() if self.path == "/" else b""
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.server.timeout = 0.1
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        deadline = time.monotonic() + 4 * TIMEOUT
        while not self.stop.is_set() and time.monotonic() < deadline:
            self.server.handle_request()

    def close(self):
        self.stop.set()
        self.thread.join(timeout=5)
        self.server.server_close()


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

    def start_host(self, new_key=False):
        self.host = Host(self.host_binary, self.port, self.env, self.log, new_key)

    def page_url(self, key):
        return "http://127.0.0.1:%d/operator?key=%s" % (self.port, key)

    def shot(self, name):
        path = self.browser.screenshot(os.path.join(self.work, name + ".png"))
        if self.keep:
            shutil.copy(path, self.keep)
        return path

    # --- The program's side, read over its own API

    def program(self):
        request = urllib.request.Request("http://127.0.0.1:%d/api/state" % self.port,
                                         headers={"Authorization": "Bearer " + self.host.key})
        with urllib.request.urlopen(request, timeout=5) as reply:
            return json.load(reply)

    def wait_program(self, what, **expected):
        def matches():
            now = self.program()
            return now if all(now[k] == v for k, v in expected.items()) else None
        try:
            return wait_until(matches, what)
        except Failure:
            raise Failure("%s; the program is at %s" % (what, self.program()))

    # --- The page's side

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

    def tap(self, selector):
        """A press and release at the middle of the element, where a finger goes."""
        box = self.browser.eval(
            "(() => { const e = document.querySelector(%s); if (!e) return null;"
            " e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))
        check(box, "no element %s on the page" % selector)
        x, y = box
        # What is there is what the tap hits: an overlay would take it.
        hit = self.browser.eval(
            "(() => { const e = document.elementFromPoint(%f, %f);"
            " return !!e && (e === document.querySelector(%s) ||"
            " document.querySelector(%s).contains(e)); })()"
            % (x, y, json.dumps(selector), json.dumps(selector)))
        check(hit, "something covers %s" % selector)
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                              clickCount=0 if kind == "mouseMoved" else 1)

    def type_text(self, selector, text):
        self.tap(selector)
        self.browser.call("Input.insertText", text=text)

    def open_page(self):
        self.browser.open(self.page_url(self.host.key), *PHONE)
        now = self.wait_shown("the page shows the program's time", offline=False, time="05:00")
        # The key has left the address bar; nothing was refused by the policy.
        href = self.browser.eval("location.href")
        check(href == "http://127.0.0.1:%d/operator" % self.port,
              "the address bar holds " + href)
        check(self.browser.eval("window.__violations") == [],
              "the pages' policy refused: %s" % self.browser.eval("window.__violations"))
        return now

    # --- Checks

    def check_start_and_pause(self):
        now = self.open_page()
        check(now["startEnabled"] and not now["pauseEnabled"], "START/PAUSE at rest: %s" % now)
        check(now["presets"] == ["5 min", "10 min", "15 min", "30 min"],
              "the page lists other presets than the program: %s" % now["presets"])
        check(not now["runningOrder"], "a running order shows while the program has none")
        check(not now["readyShown"] and now["ready"] == [],
              "ready-made messages show while the program has none: %s" % now["ready"])
        check(not now["blackout"] and now["blackoutWord"] == "OFF",
              "Blackout is marked while the stage is lit: %s" % now)
        self.shot("operator-phone")
        self.tap("#start")
        self.wait_program("a tap on START starts the countdown", running=True)
        self.wait_shown("START greys out while it runs", startEnabled=False, pauseEnabled=True)
        self.tap("#pause")
        self.wait_program("a tap on PAUSE pauses it", running=False)
        self.tap("#reset")
        self.wait_program("a tap on RESET resets it", seconds=300)

    def check_time_and_presets(self):
        self.tap("#plus")
        self.wait_program("+1 min", seconds=360)
        self.wait_shown("the page follows", time="06:00")
        self.tap("#minus")
        self.wait_program("-1 min", seconds=300)
        self.tap("#preset-list button:nth-child(2)")
        self.wait_program("the second preset", duration=600, seconds=600)
        self.wait_shown("the preset's time on the page", time="10:00")

    def check_until(self):
        # Two minutes ahead on the minute: the program counts from its own
        # clock, so the time left is just under or at two minutes.
        target = (datetime.datetime.now() + datetime.timedelta(minutes=2)).strftime("%H:%M")
        self.browser.eval("document.getElementById('until-time').value = %s" % json.dumps(target))
        self.tap("#until-set")

        def counted():
            now = self.program()
            return now if 60 <= now["duration"] <= 120 and now["duration"] != 600 else None
        try:
            wait_until(counted, "counting to %s" % target)
        except Failure:
            raise Failure("counting to %s: the program is at %s" % (target, self.program()))
        check(not self.program()["countUp"], "counting to a time of day counts up")

    def check_message_and_view(self):
        self.type_text("#message-text", '<b>Hall A</b> & "B"')
        self.tap("#push")
        self.wait_program("Push puts the message on the stage", message='<b>Hall A</b> & "B"')
        now = self.wait_shown("the page shows the message as text",
                              onStage='On stage: <b>Hall A</b> & "B"')
        check(now["markup"] == 0, "the message became markup on the page")
        check(self.browser.eval("document.getElementById('message-text').value") == "",
              "the field keeps a message that went out")
        self.tap("#clear")
        self.wait_program("Clear takes it away", message="")
        self.tap('button[data-mode="clock"]')
        self.wait_program("the clock view", view="clock")
        self.wait_shown("the clock view's button is down", view=["clock"])
        self.tap('button[data-mode="both"]')
        self.wait_program("both", view="both")
        # A refused action says why and changes nothing.
        self.tap("#push")
        self.wait_shown("an empty message is not sent", notice="Type a message first")

    def check_blackout(self):
        self.tap("#blackout")
        self.wait_program("a tap on Blackout blacks the stage out", blackout=True)
        self.wait_shown("the Blackout button is lit", blackout=True, blackoutWord="ON",
                        blackoutBadge=True)
        self.shot("operator-blackout")
        self.tap("#blackout")
        self.wait_program("a second tap lifts it", blackout=False)
        self.wait_shown("the Blackout button goes out", blackout=False, blackoutWord="OFF",
                        blackoutBadge=False)
        # A blackout from elsewhere (the desk, a controller) shows too.
        self.host.run("blackout", on=1)
        self.wait_shown("the page follows the program's blackout", blackout=True)
        self.host.run("blackout", on=0)
        self.wait_shown("and its end", blackout=False)

    def show_fetches(self):
        return self.browser.eval(
            "performance.getEntriesByType('resource')"
            ".filter((e) => e.name.includes('/api/show')).length")

    def cue_index(self):
        cue = self.program()["cue"]
        return cue["index"] if cue else None

    def check_running_order(self):
        # Without the cue list (a program without running orders answers
        # 404; here the browser cannot fetch it) the running order stays hidden.
        self.browser.call("Network.enable")
        self.browser.call("Network.setBlockedURLs", urls=["*/api/show*"])
        self.host.run("cues", title="Conference day 1", titles=["Doors"])
        self.host.run("message", text="after the cues")
        self.wait_shown("the state after the cues", onStage="On stage: after the cues")
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:
            check(not self.shown()["runningOrder"], "a running order without its cue list")
            time.sleep(0.1)
        self.browser.call("Network.setBlockedURLs", urls=[])
        self.host.run("message/clear")

        titles = ["Doors", "Keynote <b>1</b>", "Panel & questions"]
        self.browser.eval("performance.setResourceTimingBufferSize(100000)")
        self.host.run("cues", title="Conference day 1", titles=titles)
        now = self.wait_shown("the running order appears", runningOrder=True, cues=titles)
        fetched = self.show_fetches()
        check(now["currentCue"] == 0 and not now["previousEnabled"] and now["nextEnabled"],
              "the first cue is not the current one: %s" % now)
        self.shot("operator-running-order")
        self.host.run("set", seconds=600)
        self.tap("#cue-next-button")
        wait_until(lambda: self.cue_index() == 1, "a tap on Next goes to the next cue")
        self.wait_program("the timer is set to the cue's minute", duration=60, seconds=60)
        self.wait_shown("the page marks the new cue", currentCue=1,
                        cueNow="Now: Keynote <b>1</b>")
        self.tap("#cues li:nth-child(3) button")
        wait_until(lambda: self.cue_index() == 2, "a tap on a cue goes to it")
        self.wait_shown("Next greys out at the last cue", currentCue=2, nextEnabled=False)
        self.tap("#cue-previous")
        wait_until(lambda: self.cue_index() == 1, "a tap on Previous goes back")
        self.wait_shown("the page marks it", currentCue=1)
        # Steps leave the list as it is: the page does not fetch it again.
        check(self.show_fetches() == fetched,
              "the page fetched the cue list %d times for three steps"
              % (self.show_fetches() - fetched))
        renamed = ["Doors", "Keynote", "Panel"]
        self.host.run("cues", title="Conference day 1", titles=renamed)
        self.wait_shown("a new list is fetched", cues=renamed)
        self.host.run("cues", titles=[])
        self.wait_shown("the running order goes with the show", runningOrder=False)

    def check_other_pages(self):
        self.host.run("reset")
        site = AttackSite(ATTACK % {"port": self.port, "key": self.host.key})
        tab = None
        try:
            tab = self.browser.open_tab(site.url)
            # The right key is served all the while the other page fires.
            deadline = time.monotonic() + TIMEOUT
            while not site.reports:
                check(time.monotonic() < deadline, "the other page never finished")
                status, _, _ = fetch(self.port, "/api/state", key=self.host.key)
                check(status == 200, "the right key got %d during the attack" % status)
                time.sleep(0.1)
            check(site.reports[0].get("socket") == ["refused"],
                  "the other page's WebSocket: %s" % site.reports)
        finally:
            if tab:
                self.browser.close_tab(tab)
            site.close()
        now = self.program()
        check(not now["running"] and not now["blackout"] and now["message"] != "taken over",
              "the other page acted: %s" % now)
        # Its 36 wrong keys were not counted: a wrong key is still only wrong.
        status, _, _ = fetch(self.port, "/api/state", key="1" * 32)
        check(status == 401, "a wrong key after the attack got %d" % status)
        self.tap("#start")
        self.wait_program("the operator's START works after the attack", running=True)
        self.host.run("pause")

        # A page whose name its DNS has pointed here gets nothing.
        self.browser.open("http://%s:%d/operator?key=%s" % (REBOUND, self.port, self.host.key),
                          *PHONE)
        wait_until(lambda: "not known by that name" in (self.browser.eval(
            "document.body ? document.body.innerText : ''") or ""),
            "the rebound page is refused")
        status, _, _ = fetch(self.port, "/api/state", key=self.host.key,
                             host="%s:%d" % (REBOUND, self.port))
        check(status == 421, "a rebound name got %d" % status)
        self.host.run("set", seconds=300)
        self.open_page()

    def check_reconnecting(self):
        # Kept for the next start, as OK on the Messages tab keeps them.
        self.host.run("ready", texts=READY)
        check(self.host.quit() == 0, "the program did not end cleanly")
        self.wait_shown("the page notices the program is gone", offline=True,
                        status="Reconnecting…")
        self.shot("operator-reconnecting")
        self.start_host()
        self.wait_shown("the page is back with the new program's state", offline=False,
                        time="05:00")

    def check_ready_messages(self):
        now = self.wait_shown("the new program's ready-made messages show", readyShown=True,
                              ready=READY)
        check(now["markup"] == 0, "a ready-made message became markup on the page")
        check(now["readyMarked"] == -1, "a ready-made message is marked with none on stage")
        self.tap("#ready-messages button:nth-child(2)")
        self.wait_program("a tap on a ready-made message puts it on the stage", message=READY[1])
        self.wait_shown("the page marks it as on stage", readyMarked=1,
                        onStage="On stage: " + READY[1])
        self.tap("#ready-messages button:nth-child(3)")
        self.wait_program("another one replaces it", message=READY[2])
        self.wait_shown("as text", readyMarked=2, onStage="On stage: " + READY[2])
        self.tap("#clear")
        self.wait_program("Clear takes it away", message="")
        self.wait_shown("no ready-made message is marked", readyMarked=-1)

    def check_wrong_key(self):
        old_key = self.host.key
        check(self.host.quit() == 0, "the program did not end cleanly")
        self.start_host(new_key=True)
        check(self.host.key != old_key, "the host kept its key")
        self.wait_shown("the page names the wrong key", offline=True,
                        status="Wrong or missing key")
        self.shot("operator-wrong-key")
        # A page asked for with a wrong key is not served at all: the answer
        # says why.
        try:
            urllib.request.urlopen(self.page_url(old_key), timeout=5)
            raise Failure("the page was served with a wrong key")
        except urllib.error.HTTPError as error:
            check(error.code == 401, "a wrong key got %d" % error.code)
            check("key" in json.load(error).get("error", ""), "the 401 does not name the key")

    def run(self):
        try:
            self.start_host()
            self.browser = Browser(self.chromium, os.path.join(self.work, "profile"), self.log)
            for step in (self.check_start_and_pause, self.check_time_and_presets,
                         self.check_until, self.check_message_and_view,
                         self.check_blackout, self.check_running_order,
                         self.check_other_pages, self.check_reconnecting, self.check_ready_messages,
                         self.check_wrong_key):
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
    work = tempfile.mkdtemp(prefix="operator-")
    try:
        Run(host_binary, chromium, work).run()
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        with open(os.path.join(work, "log.txt")) as log:
            lines = [l for l in log if "dbus" not in l]
            sys.stderr.write("".join(lines[-40:]))
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("operator page in a real browser passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
