#!/usr/bin/env python3
"""P6 (c): how far apart the stage and a browser's web view change.

Runs `tessarin-bench-sync --serve S` (the program with remote control on,
in the X server of DISPLAY) and headless Chromium on its web view, starts
the countdown, and for S seconds compares when each second reached the
stage's pixels (its XDamage events, wall clock) with when the page changed
its time's text (a MutationObserver stamping performance.timeOrigin +
performance.now(), the same wall clock). Beside it the moment each state
message reached the page (a WebSocket of its own in the page), which is
when a page that draws on arrival would draw (a reference).

Usage: webskew.py SYNC_BENCH CHROMIUM [--seconds S]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import webviewcheck as wv  # noqa: E402  (its Browser drives Chromium)

WATCH = """(() => {
  window.__changes = [];
  const timer = document.getElementById('timer');
  new MutationObserver(() => {
    window.__changes.push([timer.textContent, performance.timeOrigin + performance.now()]);
  }).observe(timer, {childList: true, characterData: true, subtree: true});
  window.__arrivals = [];
  const key = %s;
  const ws = new WebSocket('ws://' + location.host + '/ws?key=' + encodeURIComponent(key));
  ws.onmessage = (e) => {
    const m = JSON.parse(e.data);
    if (m.type === 'state')
      window.__arrivals.push([m.state.text, performance.timeOrigin + performance.now()]);
  };
  return true;
})()"""


def first_times(pairs):
    """The first moment each text appeared."""
    seen = {}
    for text, at in pairs:
        seen.setdefault(text, at)
    return seen


def p99(values):
    ordered = sorted(values)
    return ordered[max(0, int(len(ordered) * 0.99 + 0.999999) - 1)]


def describe(skews):
    absolute = [abs(s) for s in skews]
    return "median %+.1f ms, |skew| median %.1f ms, p99 %.1f ms, max %.1f ms (%d)" % (
        statistics.median(skews), statistics.median(absolute), p99(absolute), max(absolute),
        len(skews))


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    bench, chromium = sys.argv[1], sys.argv[2]
    seconds = int(sys.argv[sys.argv.index("--seconds") + 1]) if "--seconds" in sys.argv else 60
    work = tempfile.mkdtemp(prefix="webskew-")
    log = open(os.path.join(work, "log"), "wb")
    program = subprocess.Popen([bench, "--serve", str(seconds + 8)], stdout=subprocess.PIPE,
                               stderr=log, text=True)
    line = program.stdout.readline().split()
    if len(line) != 4 or line[0] != "serve":
        print("the program did not start its server")
        program.kill()
        return 1
    port, key, view_key = int(line[1]), line[2], line[3]
    browser = wv.Browser(chromium, os.path.join(work, "profile"), log)
    try:
        browser.open("http://127.0.0.1:%d/?key=%s" % (port, view_key), 1280, 720)
        wv.wait_until(lambda: browser.eval("!document.body.classList.contains('offline')"),
                      "the page connected")
        browser.eval(WATCH % ('"' + view_key + '"'))
        time.sleep(2)  # the page's round trips
        request = urllib.request.Request("http://127.0.0.1:%d/api/start" % port, method="POST",
                                         headers={"Authorization": "Bearer " + key})
        urllib.request.urlopen(request, timeout=5).read()
        print("P6 (c): the stage and a headless Chromium web view, %d s ..." % seconds)
        time.sleep(seconds)
        changes = browser.eval("window.__changes")
        arrivals = browser.eval("window.__arrivals")
    finally:
        browser.close()
    stage = {}
    for out in program.stdout:
        parts = out.split()
        if len(parts) == 3 and parts[0] == "tick":
            stage.setdefault(parts[1], float(parts[2]))
    program.wait(timeout=30)
    page = first_times(changes)
    arrived = first_times(arrivals)
    # The first text is the one the page loaded with; the rest are seconds.
    common = [t for t in page if t in stage and t != "05:00"]
    skews = [page[t] - stage[t] for t in common]
    floors = [arrived[t] - stage[t] for t in common if t in arrived]
    if not skews:
        print("no second seen on both")
        return 1
    print()
    print("P6 (c) web view against the stage (page minus stage)")
    print("  web view:                    " + describe(skews))
    if floors:
        print("  reference, on arrival:       " + describe(floors))
    met = p99([abs(s) for s in skews]) <= 50
    print("goal: p99 of |skew| within 50 ms: " + ("met" if met else "NOT MET"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
