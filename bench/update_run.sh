#!/usr/bin/env bash
# What --update saves: the latency site (bench/make_latency_site.py, 31 files:
# a page, 5 stylesheets with a background each, 8 scripts, 12 images) served by
# Python's http.server, which sends Last-Modified and answers 304 to an
# If-Modified-Since that still holds. Three copies into one path: a first
# copy, a plain copy over it, and an --update copy over it; for each the wall
# time, and the GETs the server answered, counted by status from its log (the
# page itself is always fetched whole, so it is counted apart).
#
# Usage: bench/update_run.sh [--latency MS]
#   --latency MS  holds back every answer by MS ms (bench/delay_server.py
#                 cannot log, so the answers are held back here instead)
#   LUMIVEX_CLI   the program (default: build/lumivex-cli)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${LUMIVEX_CLI:-$root/build/lumivex-cli}
latency=0
case "${1:-}" in
  --latency) latency=${2:?--latency takes milliseconds} ;;
  "") ;;
  *) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
esac
[ -x "$cli" ] || { echo "missing: $cli (build lumivex-cli)" >&2; exit 2; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

/usr/bin/python3 "$root/bench/make_latency_site.py" "$work/site" >/dev/null
cat >"$work/serve.py" <<'PY'
import functools, http.server, sys, time
class Handler(http.server.SimpleHTTPRequestHandler):
    delay = float(sys.argv[3]) / 1000
    def do_GET(self):
        time.sleep(self.delay)
        super().do_GET()
    def log_request(self, code="-", size="-"):
        sys.stderr.write(f"{self.path} {int(code)}\n")
        sys.stderr.flush()
server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
with open(sys.argv[2], "w") as port_file:
    port_file.write(str(server.server_address[1]))
server.serve_forever()
PY
# Appended to, so that each copy can empty it.
/usr/bin/python3 "$work/serve.py" "$work/site" "$work/port" "$latency" 2>>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
page="http://127.0.0.1:$(cat "$work/port")/index.html"
export LUMIVEX_HOME=$work/home no_proxy=127.0.0.1
mkdir -p "$LUMIVEX_HOME"

copy() {  # NAME [OPTIONS...]
  local name=$1
  shift
  : >"$work/server.log"
  local start end
  start=$(date +%s%N)
  "$cli" "$page" -o "$work/copy/index.html" --scan-pause 0 -q "$@" >"$work/$name.out"
  end=$(date +%s%N)
  local ok notModified other
  ok=$(grep -vc '^/index.html ' <(grep ' 200$' "$work/server.log") || true)
  notModified=$(grep -c ' 304$' "$work/server.log" || true)
  other=$(grep -vc -e ' 200$' -e ' 304$' "$work/server.log" || true)
  printf '%-22s %8.1f ms   resources answered 200: %3s   304: %3s   other: %s\n' \
    "$name" "$(echo "($end - $start) / 1000000" | bc -l)" "$ok" "$notModified" "$other"
}

echo "Update bench: $page ($(find "$work/site" -type f | wc -l) files), answers held back ${latency} ms"
copy "first copy"
copy "plain copy over it"
copy "--update over it" --update
