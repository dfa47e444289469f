#!/usr/bin/env bash
# A batch of pages on one loopback site whose answers are each held back, like
# a distant server's: `lumivex-cli -i LIST -o DIR/` against `wget -p -k -E -i
# LIST`, timed by farm-bench in alternate runs (min / median / max of each and
# of their ratio).
#
# Usage:
#   bench/batch_compare.sh [--pages N] [--latency MS] [--runs N]
#       N pages (default 40), each answer held back MS ms (default 50), N runs
#       of each (default 5). Every page names a stylesheet with two
#       backgrounds, a script and two pictures that all pages share, and three
#       pictures of its own (bench/make_batch_site.py); the server is
#       bench/delay_server.py.
#   LUMIVEX_CLI   the program to time (default: build/lumivex-cli)
# Needs wget, python3 and farm-bench on PATH.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${LUMIVEX_CLI:-$root/build/lumivex-cli}
pages=40
latency=50
runs=5
usage() { sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
while (($#)); do
  case "$1" in
    --pages) [ $# -ge 2 ] || usage; pages=$2; shift 2 ;;
    --latency) [ $# -ge 2 ] || usage; latency=$2; shift 2 ;;
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    -h|--help) usage ;;
    *) echo "unknown argument: $1" >&2; usage ;;
  esac
done

source "$root/bench/batch_site.sh"
serve_batch_site "$pages" "$latency"
list=$work/site/list.txt
echo "batch of $pages pages, $(($(find "$work/site" -type f | wc -l) - 1)) files, answers held back ${latency} ms"

# Each run starts from an empty folder, as a first copy does.
lumivex="rm -rf $work/lumivex-out; exec $cli -i $list -o $work/lumivex-out/ --scan-pause 0 -q"
wget_run="rm -rf $work/wget-out; exec wget -q -p -k -E -i $list -P $work/wget-out"
# Both must copy every page before they are timed.
sh -c "$lumivex" >/dev/null
sh -c "$wget_run" || true
echo "lumivex-cli pages: $(find "$work/lumivex-out" -maxdepth 1 -name '*.html' | wc -l), data files: $(ls "$work/lumivex-out/data" | wc -l)"
echo "wget files: $(find "$work/wget-out" -type f | wc -l)"

farm-bench -n "$runs" --timeout 600 --vs "sh -c '$wget_run'" -- sh -c "$lumivex"
