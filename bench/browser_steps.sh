#!/usr/bin/env bash
# The time the browser steps add to a copy: one fixture page (default: the
# documentation page of tests/fixtures/runtime/docs, whose tree script adds
# its index and icons at run time) served by python3's http.server on
# 127.0.0.1, copied RUNS times without and with --browser; prints the median
# wall time of each and what --browser adds, then the page's own load time in
# the same browser (page_load_bench: from the navigation to the load event)
# and what the browser steps add beyond it. The browser starts while the
# static passes run, so a small page shows the whole cost of its start, its
# load, the waits for quiet (300 ms each) and the scroll.
#
# Usage: bench/browser_steps.sh [FIXTURE_FOLDER [RUNS]]   (default: docs/www, 5)
#   LUMIVEX_CLI      the program to measure (default: build/lumivex-cli)
#   PAGE_LOAD_BENCH  the load timer (default: build/bench/page_load_bench)
#   DELAY_MS         hold every answer back this long (bench/delay_server.py),
#                    as a server across a network does; default 0. The
#                    static passes then take long enough for the browser's
#                    start, which runs beside them, to be hidden.
#   LUMIVEX_BROWSER  the browser (default: chromium on PATH)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${LUMIVEX_CLI:-$root/build/lumivex-cli}
load_bench=${PAGE_LOAD_BENCH:-$root/build/bench/page_load_bench}
site=${1:-$root/tests/fixtures/runtime/docs/www}
runs=${2:-5}
for tool in "$cli" "$load_bench" /usr/bin/python3; do
  [ -x "$tool" ] || { echo "missing: $tool (build lumivex-cli, or run scripts/setup)" >&2; exit 2; }
done

work=$(mktemp -d)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 "$root/bench/delay_server.py" "$port" "$site" --delay-ms "${DELAY_MS:-0}" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
  /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done

# Seconds of one copy, to the millisecond.
copy_seconds() {
  local target=$work/copy-$RANDOM
  local start end
  start=$(date +%s%N)
  LUMIVEX_HOME=$work/home "$cli" -q "$@" "http://127.0.0.1:$port/index.html" -o "$target/index.html" >/dev/null || true
  end=$(date +%s%N)
  rm -rf "$target"
  echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

mkdir -p "$work/home"
plain_runs=$(for _ in $(seq "$runs"); do copy_seconds; done)
plain=$(echo "$plain_runs" | median)
browsed_runs=$(for _ in $(seq "$runs"); do copy_seconds --browser; done)
browsed=$(echo "$browsed_runs" | median)
echo "page: $site, answers held back ${DELAY_MS:-0} ms ($runs runs each, median)"
echo "without --browser: ${plain} ms (runs: $(echo $plain_runs))"
echo "with --browser:    ${browsed} ms (runs: $(echo $browsed_runs))"
echo "added by the browser steps: $(( browsed - plain )) ms"
read -r load load_runs < <("$load_bench" "http://127.0.0.1:$port/index.html" "$runs")
echo "the page's own load in the browser: ${load} ms (runs: ${load_runs})"
echo "added beyond the page's own load: $(( browsed - plain - load )) ms"
