#!/usr/bin/env bash
# Memory of a batch against the length of its list: `lumivex-cli -i` over a
# list of 1,000 addresses with --shard 1/10 and over one of 100,000 with
# --shard 1/1000, so that both copy about a hundred pages of one loopback site
# while the second reads a hundred times as many lines. Prints the pages
# copied and the peak resident memory of each (GNU time), and their ratio: a
# list that is read line by line costs the same whatever its length.
#
# Usage: bench/batch_list_memory.sh
#   LUMIVEX_CLI   the program to measure (default: build/lumivex-cli)
# Needs python3 and /usr/bin/time.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${LUMIVEX_CLI:-$root/build/lumivex-cli}
[ $# -eq 0 ] || { sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }

source "$root/bench/batch_site.sh"
serve_batch_site 40 0

# Every line a different address (the server reads no query): the 40 pages
# over and over, each with its own number.
make_list() {
  python3 - "$work/site/list.txt" "$1" "$2" <<'PY'
import sys
pages = [line.strip() for line in open(sys.argv[1]) if line.strip()]
with open(sys.argv[2], "w") as out:
    for n in range(int(sys.argv[3])):
        out.write(f"{pages[n % len(pages)]}?copy={n}\n")
PY
}

measure() {  # LINES SHARD
  local list=$work/list-$1.txt out=$work/out-$1
  make_list "$list" "$1"
  /usr/bin/time -f '%M' -o "$work/rss-$1" "$cli" -i "$list" -o "$out/" --shard "$2" --scan-pause 0 -q >/dev/null || true
  local pages rss
  pages=$(find "$out" -maxdepth 1 -name '*.html' | wc -l)
  rss=$(tail -n 1 "$work/rss-$1")
  printf '%8d lines, --shard %-7s %4d pages copied, peak %7d KB\n' "$1" "$2" "$pages" "$rss" >&2
  echo "$rss"
}

small=$(measure 1000 1/10)
large=$(measure 100000 1/1000)
python3 -c "print(f'peak memory, 100,000 lines / 1,000 lines: {$large / $small:.2f}')"
