#!/usr/bin/env bash
# Whole runs side by side: one page copied with lumivex-cli and with
# `wget -p -k -E`, and its site fetched as a plain file list by one curl, 8
# transfers at a time (the floor: no scanning, no waiting for a stylesheet
# before its backgrounds). ROUNDS rounds, the tools interleaved within each;
# prints the median wall time of each tool and its ratio to wget's.
#
# Usage:
#   bench/whole_run_compare.sh [--rounds N] [N]
#       The fixture site of tests/fixtures/site/ on three local servers (the
#       page's site, a second site, an HTTPS site with a CA made up for the
#       run), answers at once.
#   bench/whole_run_compare.sh --latency MS [--rounds N]
#       A generated site of 31 files in three folders (bench/make_latency_site.py)
#       on one local server that holds back every answer by MS milliseconds,
#       like a distant server. `--latency 0` is the same site on plain loopback.
#   bench/whole_run_compare.sh --modules [--latency MS] [--rounds N]
#       A generated module app (bench/make_module_site.py): a page whose module
#       graph holds a module of 1 MB, which lumivex-cli inlines into the page's
#       import map; on one local server, answers held back MS ms (default 0).
#       wget follows neither the module preload nor the imports: it fetches 8
#       of the 10 files, the 1 MB module not among them, so curl-floor (all 10)
#       is the fairer yardstick there.
#   e.g. bench/whole_run_compare.sh --latency 50 --rounds 5
#        bench/whole_run_compare.sh --latency 0 --rounds 5
#        bench/whole_run_compare.sh --modules --rounds 5
#
# Rounds default to 5. Each round runs: lumivex-cli with scan pauses off
# (--scan-pause 0) and at their default; lumivex-cli --jobs 1 with pauses off
# when the binary offers --jobs (otherwise skipped with a note); wget -p -k -E;
# and `curl --parallel --parallel-max 8` over every file of the site.
#   LUMIVEX_CLI   the program to time (default: build/lumivex-cli, which
#                 scripts/test builds)
# Needs wget, curl, python3 and openssl from Debian (scripts/setup installs them).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${LUMIVEX_CLI:-$root/build/lumivex-cli}
python=/usr/bin/python3
rounds=5
latency=
site_maker=

usage() { sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
while (($#)); do
  case "$1" in
    --latency) [ $# -ge 2 ] || usage; latency=$2; shift 2 ;;
    --modules) site_maker=make_module_site.py; shift ;;
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
    -h|--help) usage ;;
    [0-9]*) rounds=$1; shift ;;
    *) echo "unknown argument: $1" >&2; usage ;;
  esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "the number of rounds must be a whole number above 0" >&2; exit 2; }
[[ -z "$latency" || "$latency" =~ ^[0-9]+$ ]] || { echo "--latency takes whole milliseconds, 0 or more" >&2; exit 2; }
# The module app is served as the latency site is, at once unless told otherwise.
[ -n "$site_maker" ] && latency=${latency:-0}
site_maker=${site_maker:-make_latency_site.py}

for tool in "$cli" /usr/bin/wget /usr/bin/curl "$python" /usr/bin/openssl; do
  [ -x "$tool" ] || { echo "missing: $tool (build lumivex-cli, or run scripts/setup)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lumivex-compare-XXXXXX")
server_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_ports() {  # count
  "$python" - "$1" <<'EOF'
import socket, sys
sockets = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))
EOF
}

serve() {  # port folder delay-ms [cert key]
  local tls=()
  [ $# -gt 3 ] && tls=(--tls "$4" "$5")
  "$python" "$root/bench/delay_server.py" "$1" "$2" --delay-ms "$3" "${tls[@]}" >>"$work/servers.log" 2>&1 &
  server_pids+=($!)
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return
    sleep 0.1
  done
  echo "the server on port $1 did not start:" >&2
  cat "$work/servers.log" >&2
  exit 1
}

# Each file of the site as "OUTPUT-NAME URL", for the curl floor.
file_list=$work/files.txt
wget_tls=() curl_tls=()

if [ -n "$latency" ]; then
  read -r site_port < <(free_ports 1)
  site=http://127.0.0.1:$site_port
  page=$site/index.html
  setting="$site_maker, every answer held back ${latency} ms"
  "$python" "$root/bench/$site_maker" "$work/site" >"$work/site-files.txt"
  serve "$site_port" "$work/site" "$latency"
  awk -v site="$site" '{ name = $0; gsub("/", "_", name); print name, site "/" $0 }' "$work/site-files.txt" >"$file_list"
else
  read -r site_port other_port tls_port < <(free_ports 3)
  site=http://127.0.0.1:$site_port
  other=http://127.0.0.1:$other_port
  tls=https://127.0.0.1:$tls_port
  page=$site/shop/index.html
  setting="fixture site on three servers, answers at once"

  # The fixture with the servers' addresses filled in.
  cp -r "$root/tests/fixtures/site" "$work/site"
  grep -rlF '{{' "$work/site" --include='*.html' --include='*.css' --include='*.js' | while read -r file; do
    sed -i "s#{{SITE}}#$site#g; s#{{OTHER}}#$other#g; s#{{TLS}}#$tls#g" "$file"
  done

  # A certificate authority for this run and a certificate for 127.0.0.1.
  ca=$work/ca.pem
  (
    cd "$work"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 \
      -subj /CN=lumivex-compare-ca -keyout ca.key -out ca.pem
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
      -subj /CN=127.0.0.1 -keyout server.key -out server.csr
    printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 \
      -extfile server.ext -out server.pem
  ) >/dev/null 2>&1

  serve "$site_port" "$work/site/www" 0
  serve "$other_port" "$work/site/static" 0
  serve "$tls_port" "$work/site/secure" 0 "$work/server.pem" "$work/server.key"
  for pair in "www $site" "static $other" "secure $tls"; do
    read -r folder base <<<"$pair"
    (cd "$work/site/$folder" && find . -type f | sed 's#^\./##' | sort) |
      awk -v folder="$folder" -v base="$base" '{ name = folder "/" $0; gsub("/", "_", name); print name, base "/" $0 }'
  done >"$file_list"
  export SSL_CERT_FILE=$ca
  wget_tls=(--ca-certificate="$ca") curl_tls=(--cacert "$ca")
fi

export LUMIVEX_HOME=$work/home no_proxy='*' NO_PROXY='*'
mkdir -p "$LUMIVEX_HOME"

tools=(lumivex-pauses-off lumivex-pauses-on)
notes=()
if "$cli" --help 2>/dev/null | grep -q -- '--jobs'; then
  tools+=(lumivex-jobs-1)
else
  notes+=("lumivex-jobs-1 skipped: $(basename "$cli") has no --jobs option")
fi
tools+=(wget curl-floor)

# Exit status 3 is lumivex-cli's word for "the page saved, a resource failed":
# the fixture names one script that answers 404 on purpose.
lumivex() { "$cli" "$@" >/dev/null || [ $? -eq 3 ]; }

copy_with() {  # tool output-folder
  case "$1" in
    lumivex-pauses-off) lumivex "$page" -o "$2/index.html" --scan-pause 0 ;;
    lumivex-pauses-on) lumivex "$page" -o "$2/index.html" ;;
    lumivex-jobs-1) lumivex "$page" -o "$2/index.html" --scan-pause 0 --jobs 1 ;;
    # Exit status 8 is wget's word for "some request got an error answer".
    wget) wget -p -k -E -q --no-proxy "${wget_tls[@]}" -P "$2" "$page" || [ $? -eq 8 ] ;;
    # One curl for the whole list, 8 transfers at a time on reused
    # connections: what fetching costs with no page to read first.
    curl-floor) (cd "$2" && awk '{ printf "url = \"%s\"\noutput = \"%s\"\n", $2, $1 }' "$file_list" |
                   curl -s --no-progress-meter --fail --noproxy '*' "${curl_tls[@]}" \
                     --parallel --parallel-max 8 --parallel-immediate --config - 2>/dev/null) ;;
  esac
}

declare -A times files
for round in $(seq "$rounds"); do
  for tool in "${tools[@]}"; do
    out=$work/out/$tool-$round
    mkdir -p "$out"
    start=$(date +%s%N)
    copy_with "$tool" "$out" || { echo "$tool failed in round $round" >&2; exit 1; }
    end=$(date +%s%N)
    times[$tool]+="$(( (end - start) / 1000 )) "
    files[$tool]=$(find "$out" -type f | wc -l)
  done
done

median_us() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END {
  if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "Whole-run comparison: $page ($setting), $(wc -l <"$file_list") files served"
echo "$rounds rounds, tools interleaved in each; median wall time"
printf '%-20s %12s %8s %10s\n' tool "median ms" files "/ wget"
declare -A medians
for tool in "${tools[@]}"; do medians[$tool]=$(median_us "${times[$tool]}"); done
for tool in "${tools[@]}"; do
  printf '%-20s %12.1f %8s %10s\n' "$tool" \
    "$(awk -v us="${medians[$tool]}" 'BEGIN { print us / 1000 }')" "${files[$tool]}" \
    "$(awk -v a="${medians[$tool]}" -v b="${medians[wget]}" 'BEGIN { printf "%.2f", a / b }')"
done
for note in "${notes[@]}"; do echo "note: $note"; done
