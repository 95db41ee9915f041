#!/usr/bin/env bash
# The built program with remote control switched on in a throw-away store,
# driven with curl over 127.0.0.1: the key, an action, bad input, a huge body.
# Usage: remotecurl.sh PATH_TO_TESSARIN
set -euo pipefail

app="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A random high port; the program reports a busy one and the test retries.
key="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    mkdir -p "$work/config/Tessarin"
    printf '[remote]\nenabled=true\nport=%s\nkey=%s\n' "$port" "$key" \
        >"$work/config/Tessarin/Tessarin.conf"
    XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/xdg" QT_QPA_PLATFORM=offscreen \
        "$app" >"$work/log" 2>&1 &
    pid=$!
    for _ in $(seq 1 50); do
        curl -s -o /dev/null "http://127.0.0.1:$port/api/state" && break
        sleep 0.1
    done
    if curl -s -o /dev/null "http://127.0.0.1:$port/api/state"; then break; fi
    kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=""
done
[ -n "$pid" ] || fail "the program never listened"

base="http://127.0.0.1:$port"
auth=(-H "Authorization: Bearer $key")

# status METHOD PATH [curl args...]: prints the HTTP status, body in $work/body
status() {
    local method="$1" path="$2"
    shift 2
    curl -s -o "$work/body" -w '%{http_code}' -X "$method" "$@" "$base$path"
}

[ "$(status GET /api/state)" = 401 ] || fail "no key must be refused"
grep -q '"error"' "$work/body" || fail "401 without a JSON error"
[ "$(status GET /api/state -H 'Authorization: Bearer 0123')" = 401 ] || fail "wrong key"
[ "$(status GET "/api/state?key=$key")" = 200 ] || fail "key in the query"
grep -q '"running":false' "$work/body" || fail "state lacks running"

[ "$(status POST '/api/set?seconds=90' "${auth[@]}")" = 200 ] || fail "set"
grep -q '"duration":90' "$work/body" || fail "set did not reach the program"
[ "$(status POST /api/start "${auth[@]}")" = 200 ] || fail "start"
grep -q '"running":true' "$work/body" || fail "start did not run the countdown"
[ "$(status POST /api/message "${auth[@]}" --data 'Five minutes')" = 200 ] || fail "message"
grep -q '"message":"Five minutes"' "$work/body" || fail "message did not show"

[ "$(status POST '/api/set?seconds=abc' "${auth[@]}")" = 400 ] || fail "bad seconds"
grep -q 'seconds' "$work/body" || fail "400 does not name seconds"
[ "$(status GET /api/start "${auth[@]}")" = 405 ] || fail "GET on an action"
[ "$(status POST /api/nothing "${auth[@]}")" = 404 ] || fail "unknown action"

# 20 MB into a server that takes at most 64 KiB of a request.
head -c 20000000 /dev/zero >"$work/huge"
code="$(status POST /api/message "${auth[@]}" --data-binary @"$work/huge" || true)"
[ "$code" = 413 ] || fail "huge body answered $code"
[ "$(status GET /api/state "${auth[@]}")" = 200 ] || fail "server gone after a huge body"
grep -q '"message":"Five minutes"' "$work/body" || fail "huge body changed the message"

if grep -q "$key" "$work/log"; then fail "the key appeared in the program's output"; fi
echo "remote control over curl: all checks passed"
