#!/usr/bin/env bash
# Peak memory of lumivex-cli for big documents, by where the document stands:
#   page      a page holding SIZE MiB of tags with references
#   srcdoc    the same tags inside one <iframe srcdoc="…">, escaped as an attribute
#   frame     a page framing one document of FRAME MiB of such tags
#   frames16  a page framing 16 such documents, each a file of its own
# Each case is copied once from a local python3 http.server on 127.0.0.1 under
# /usr/bin/time -v; prints each case's peak RSS and the ratios srcdoc/page and
# frames16/frame.
#
# Usage: bench/document_memory.sh [SIZE [FRAME]]   (MiB; defaults 50 and 20)
#   LUMIVEX_CLI   the program to measure (default: build/lumivex-cli)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${LUMIVEX_CLI:-$root/build/lumivex-cli}
size=${1:-50}
frame=${2:-20}
for tool in "$cli" /usr/bin/python3 /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing: $tool (build lumivex-cli, or run scripts/setup)" >&2; exit 2; }
done

work=$(mktemp -d)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/site"

# The tags: links of every kind the scan reads (a picture, a stylesheet, a
# script, plain links), each address different, so that every tag is a site
# of its own and each rewritten; the few files they name that exist are
# small, the rest answer 404 only for the fetched kinds, which repeat a few
# names.
/usr/bin/python3 - "$work/site" "$size" "$frame" <<'PY'
import html, sys
site, size, frame = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def tags(mib):
    out, total, n = [], 0, 0
    while total < mib << 20:
        if n % 50 == 0:
            line = '<img src="img/p%d.png" alt="x">\n' % (n % 4)
        else:
            line = '<a href="docs/page%d.html?a=1&amp;b=%d">link %d</a>\n' % (n, n, n)
        out.append(line)
        total += len(line)
        n += 1
    return "".join(out)

def write(name, text):
    with open(f"{site}/{name}", "w") as f:
        f.write(text)

import os
os.makedirs(f"{site}/img", exist_ok=True)
for i in range(4):
    with open(f"{site}/img/p{i}.png", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + bytes(64))
body = tags(size)
write("page.html", "<!doctype html><html><body>\n" + body + "</body></html>\n")
write("srcdoc.html", '<!doctype html><html><body>\n<iframe srcdoc="'
      + html.escape(body, quote=True) + '"></iframe>\n</body></html>\n')
framed = tags(frame)
for i in range(16):
    write(f"f{i}.html", "<!doctype html><html><body>\n<p>%d</p>\n" % i + framed + "</body></html>\n")
write("frame.html", '<!doctype html><html><body><iframe src="f0.html"></iframe></body></html>\n')
write("frames16.html", "<!doctype html><html><body>"
      + "".join('<iframe src="f%d.html"></iframe>' % i for i in range(16)) + "</body></html>\n")
PY

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$port" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
  /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break
  sleep 0.1
done

declare -A peak
for case in page srcdoc frame frames16; do
  out="$work/out-$case"
  mkdir -p "$out"
  /usr/bin/time -v -o "$work/time-$case" "$cli" "http://127.0.0.1:$port/$case.html" -o "$out/" \
    --scan-pause 0 -q >"$work/log-$case" 2>&1 || true
  peak[$case]=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time-$case")
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time-$case")
  awk -v c="$case" -v k="${peak[$case]}" -v s="$seconds" \
    'BEGIN { printf "%-9s peak %8.1f MiB   wall %s\n", c, k / 1024, s }'
done
awk -v s="${peak[srcdoc]}" -v p="${peak[page]}" -v m="${peak[frames16]}" -v f="${peak[frame]}" \
  'BEGIN { printf "srcdoc / page     %.2f\nframes16 / frame  %.2f\n", s / p, m / f }'
