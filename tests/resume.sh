#!/usr/bin/env bash
# The built program in a throw-away store: a countdown started over the
# remote control, the program killed with SIGKILL, started again: the show
# goes on where real time puts it, and so do its journal and the report
# read from it. A blackout switched on while the timer stands is back after
# a kill too, and so is a running order on its third cue. A named pipe as
# the show file (on the
# command line or remembered) or as the store starts the program all the
# same.
# Usage: resume.sh PATH_TO_TESSARIN
set -euo pipefail

app="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

key="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
start_app() {
    XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/xdg" QT_QPA_PLATFORM=offscreen \
        "$app" "$@" >>"$work/log" 2>&1 &
    pid=$!
}
listening() { curl -s -o /dev/null "http://127.0.0.1:$port/api/state?key=$key"; }
wait_listening() {
    for _ in $(seq 1 50); do listening && return 0; sleep 0.1; done
    return 1
}
state() { curl -s "http://127.0.0.1:$port/api/state?key=$key"; }
seconds() { state | sed -n 's/.*"seconds":\(-\{0,1\}[0-9]*\).*/\1/p'; }

for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    mkdir -p "$work/config/Tessarin"
    printf '[General]\ndefaultDuration=300\n[remote]\nenabled=true\nport=%s\nkey=%s\n' \
        "$port" "$key" >"$work/config/Tessarin/Tessarin.conf"
    start_app
    if wait_listening; then break; fi
    kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=""
done
[ -n "$pid" ] || fail "the program never listened"

curl -s -o /dev/null -X POST "http://127.0.0.1:$port/api/message?key=$key" --data 'Back in five'
curl -s -o /dev/null -X POST "http://127.0.0.1:$port/api/start?key=$key"
sleep 2.5
before="$(seconds)"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""
[ -f "$work/config/Tessarin/Tessarin.show" ] || fail "no state file next to the store"
sleep 3
start_app
wait_listening || fail "the program did not come back"
now="$(state)"
after="$(seconds)"
echo "before the kill: $before s; after the new start: $after s"
grep -q '"running":true' <<<"$now" || fail "the countdown does not run after the kill"
grep -q '"message":"Back in five"' <<<"$now" || fail "the message was lost"
# Three seconds and more went by while the program was gone.
gone=$((before - after))
[ "$gone" -ge 3 ] && [ "$gone" -le 6 ] || fail "resumed at $after s after $before s"

# A clean end: the state file says finished, the next start is a fresh one.
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""
sed -i 's/"finished":false/"finished":true/' "$work/config/Tessarin/Tessarin.show"
start_app
wait_listening || fail "no start after a clean end"
grep -q '"running":false' <<<"$(state)" || fail "a clean start runs a countdown"
[ "$(seconds)" = 300 ] || fail "a clean start is not at the default duration"

# A blackout switched on while the timer stands: nothing ticks, the state
# file takes it all the same, and it is back after a kill.
curl -s -o /dev/null -X POST "http://127.0.0.1:$port/api/blackout?on=1&key=$key"
for _ in $(seq 1 50); do
    grep -q '"blackout":true' "$work/config/Tessarin/Tessarin.show" && break
    sleep 0.1
done
grep -q '"blackout":true' "$work/config/Tessarin/Tessarin.show" ||
    fail "a blackout while stopped never reached the state file"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""
start_app
wait_listening || fail "the program did not come back after the blackout"
now="$(state)"
grep -q '"blackout":true' <<<"$now" || fail "the blackout was lost after the kill"
grep -q '"running":false' <<<"$now" || fail "a standing timer runs after the kill"
[ "$(seconds)" = 300 ] || fail "the standing time moved after the kill"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# A running order through a kill: the journal beside the state file keeps
# every line, and the report after the new start has the show up to the kill.
printf '%s\n' '{"format": "tessarin-show", "version": 1, "title": "Walk Day 1",' \
    ' "cues": [{"title": "Welcome", "duration": 600}, {"title": "Keynote", "duration": 900}]}' \
    >"$work/walk.tessarin-show"
api() { curl -s -o /dev/null -X POST "http://127.0.0.1:$port/api/$1?key=$key" "${@:2}"; }
start_app "$work/walk.tessarin-show"
wait_listening || fail "the program did not start with a show file"
api cue/go --data '{"index": 0}'
api start
api message --data 'Doors open'
sleep 1
api cue/next
sleep 1 # the state file has the new cue
journal="$work/config/Tessarin/Tessarin.journal"
[ -f "$journal" ] || fail "no journal next to the state file"
grep -q '"op":"start"' "$journal" || fail "the journal has no start"
grep -q '"from":0,.*"op":"cue"' "$journal" || fail "the journal has no move to the next cue"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""
start_app
wait_listening || fail "the program did not come back with its show"
grep -q '"op":"resume"' "$journal" || fail "the journal does not go on after the kill"
report="$(curl -s "http://127.0.0.1:$port/api/report?key=$key")"
grep -q '"title":"Walk Day 1"' <<<"$report" || fail "the report is not of the show: $report"
grep -q '"messages":\["Doors open"\],"number":1' <<<"$report" ||
    fail "the report lost the message shown before the kill: $report"
grep -q '"status":"done","title":"Welcome"' <<<"$report" || fail "Welcome is not done: $report"
grep -q '"status":"running","title":"Keynote"' <<<"$report" ||
    fail "Keynote does not run on after the kill: $report"
csv="$(curl -s "http://127.0.0.1:$port/api/report?format=csv&key=$key")"
grep -q '^1,Welcome,' <<<"$csv" || fail "the report's CSV has no Welcome row: $csv"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# A running order killed during its third cue: started again (with its
# file on the command line, then without), the show is on cue 3 where real
# time puts it, with its history and its offset.
command -v python3 >/dev/null || fail "python3 is missing (see scripts/deps.sh)"
field() { python3 -c 'import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))' "$1"; }
post() { curl -s -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:$port/api/$1?key=$key${2:+&$2}"; }
cueshow() { curl -s "http://127.0.0.1:$port/api/show?key=$key"; }
rm -f "$work/config/Tessarin/Tessarin.show"
planned="$(date -d '-10 seconds' +%H:%M:%S)"
cat >"$work/day.tessarin-show" <<SHOW
{"format": "tessarin-show", "version": 1, "title": "Walk day", "plannedStart": "$planned",
 "cues": [{"title": "Welcome", "duration": 60}, {"title": "Keynote", "duration": 120},
          {"title": "Panel", "duration": 600}, {"title": "Coffee", "duration": 300}]}
SHOW
start_app "$work/day.tessarin-show"
wait_listening || fail "the program did not start with a show file"
now="$(state)"
[ "$(field "d['cue']['index']" <<<"$now")" = 0 ] || fail "a show opened is not on its first cue: $now"
[ "$(seconds)" = 60 ] || fail "a show opened does not have its first cue's time: $(seconds)"
grep -q '"running":false' <<<"$now" || fail "a show opened runs"
[ "$(post cue/go index=2)" = 200 ] || fail "cue/go refused"
[ "$(post start)" = 200 ] || fail "start refused"
sleep 2.5
now="$(state)"
before="$(seconds)"
offset_before="$(field "d['show']['offset']" <<<"$now")"
started="$(cueshow | field "d['cues'][2]['actualStart']")"
[ "$started" != None ] || fail "START on cue 3 recorded no start"
kept='"runs":\[\[-1,-1\],\[-1,-1\],\[[0-9]'
for _ in $(seq 1 50); do
    grep -q "$kept" "$work/config/Tessarin/Tessarin.show" && break
    sleep 0.1
done
grep -q "$kept" "$work/config/Tessarin/Tessarin.show" || fail "cue 3's start never reached the state file"
for restart in "with its file" "without it"; do
    kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""
    sleep 3
    if [ "$restart" = "with its file" ]; then start_app "$work/day.tessarin-show"; else start_app; fi
    wait_listening || fail "the program did not come back $restart"
    now="$(state)"
    after="$(seconds)"
    echo "cue 3 before the kill: $before s; after a new start $restart: $after s"
    [ "$(field "d['cue']['index']" <<<"$now")" = 2 ] || fail "not on cue 3 after a start $restart"
    [ "$(field "d['cue']['title']" <<<"$now")" = Panel ] || fail "cue 3 lost its title"
    grep -q '"running":true' <<<"$now" || fail "cue 3 does not run after a start $restart"
    gone=$((before - after))
    [ "$gone" -ge 3 ] && [ "$gone" -le 9 ] || fail "cue 3 resumed at $after s after $before s"
    list="$(cueshow)"
    [ "$(field "d['cues'][2]['actualStart']" <<<"$list")" = "$started" ] ||
        fail "cue 3's start was not kept: $(field "d['cues'][2]['actualStart']" <<<"$list")"
    [ "$(field "[c['actualStart'] for c in d['cues'][:2]]" <<<"$list")" = "[None, None]" ] ||
        fail "the cues skipped have a start after a start $restart"
    # A count taken up drops the part of a second it had run, as a pause
    # does, and starts on the clock's second again: the show may fall a
    # second behind for each, never ahead and never by the time it was gone.
    offset_after="$(field "d['show']['offset']" <<<"$now")"
    drift=$((offset_after - offset_before))
    [ "$drift" -ge 0 ] && [ "$drift" -le 2 ] ||
        fail "the offset moved from $offset_before to $offset_after over the kill"
    before="$after"
    offset_before="$offset_after"
done
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# A named pipe as the show file: opening it would wait for a writer, with a
# black stage and no remote control. The program starts and listens.
mkfifo "$work/pipe.tessarin-show"
start_app "$work/pipe.tessarin-show"
wait_listening || fail "a pipe on the command line blocked the start"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""
printf '[runningOrder]\nlastFile=%s\n' "$work/pipe.tessarin-show" >>"$work/config/Tessarin/Tessarin.conf"
start_app
wait_listening || fail "a pipe as the last show file blocked the start"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# A named pipe where the store goes: the program starts with the defaults.
rm -f "$work/config/Tessarin/Tessarin.conf" "$work/config/Tessarin/Tessarin.show"
mkfifo "$work/config/Tessarin/Tessarin.conf"
start_app
for _ in $(seq 1 50); do
    [ -f "$work/config/Tessarin/Tessarin.show" ] && break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null || fail "the program ended with a pipe as its store"
[ -f "$work/config/Tessarin/Tessarin.show" ] || fail "blocked on a pipe as its store"
echo "resume after a kill: all checks passed"
