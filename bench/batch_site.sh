# Sourced by the batch benches: a generated site of PAGES pages
# (bench/make_batch_site.py) served on 127.0.0.1 by bench/delay_server.py with
# every answer held back LATENCY ms, in a temporary folder removed on exit.
# Sets `work` (the folder: site/ holds the site, site/list.txt its pages),
# `port` and LUMIVEX_HOME.
# Usage: source bench/batch_site.sh; serve_batch_site PAGES LATENCY
serve_batch_site() {
  work=$(mktemp -d)
  server_pid=
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 "$root/bench/make_batch_site.py" "$work/site" "$1" "http://127.0.0.1:$port"
  python3 "$root/bench/delay_server.py" "$port" "$work/site" --delay-ms "$2" &
  server_pid=$!
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/list.txt" && break
    sleep 0.1
  done
  export LUMIVEX_HOME=$work/home no_proxy='*' NO_PROXY='*'
  mkdir -p "$LUMIVEX_HOME"
}
