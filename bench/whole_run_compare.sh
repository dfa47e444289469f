#!/usr/bin/env bash
# Whole runs side by side: serves the fixture site of tests/fixtures/site/ on
# three local servers (the page's site, a second site, an HTTPS site with a CA
# made up for the run), then copies its page with lumivex-cli (scan pauses off,
# and at their default of 1 ms) and with `wget -p -k -E`, RUNS times each,
# interleaved, and prints the median time of each and the ratios.
#
# Usage: bench/whole_run_compare.sh [RUNS]        (default 5)
#   LUMIVEX_CLI   the program to time (default: build/lumivex-cli)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${LUMIVEX_CLI:-$root/build/lumivex-cli}
runs=${1:-5}
python=/usr/bin/python3

for tool in "$cli" /usr/bin/wget "$python" /usr/bin/openssl; do
  [ -x "$tool" ] || { echo "missing: $tool (build lumivex-cli, or run scripts/setup)" >&2; exit 2; }
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a whole number above 0" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lumivex-compare-XXXXXX")
server_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Three free ports on the loopback address.
read -r site_port other_port tls_port < <("$python" - <<'EOF'
import socket
sockets = [socket.socket() for _ in range(3)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))
EOF
)
site=http://127.0.0.1:$site_port
other=http://127.0.0.1:$other_port
tls=https://127.0.0.1:$tls_port
page=$site/shop/index.html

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

serve() {  # port folder [tls]
  "$python" - "$@" >>"$work/servers.log" 2>&1 <<'EOF' &
import functools, http.server, ssl, sys
port, folder = int(sys.argv[1]), sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
handler.log_message = lambda *args: None
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3] + "/server.pem", sys.argv[3] + "/server.key")
    server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
EOF
  server_pids+=($!)
}
serve "$site_port" "$work/site/www"
serve "$other_port" "$work/site/static"
serve "$tls_port" "$work/site/secure" "$work"
for port in "$site_port" "$other_port" "$tls_port"; do
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
done

export LUMIVEX_HOME=$work/home SSL_CERT_FILE=$ca no_proxy='*' NO_PROXY='*'
mkdir -p "$LUMIVEX_HOME"

copy_with() {  # tool output-folder
  case "$1" in
    lumivex-pauses-off) "$cli" "$page" -o "$2/index.html" --scan-pause 0 >/dev/null ;;
    lumivex-pauses-on) "$cli" "$page" -o "$2/index.html" --scan-pause 1 >/dev/null ;;
    # Exit status 8 is wget's word for "some request got an error answer":
    # the fixture names one script that answers 404 on purpose.
    wget) wget -p -k -E -q --no-proxy --ca-certificate="$ca" -P "$2" "$page" || [ $? -eq 8 ] ;;
  esac
}

tools=(lumivex-pauses-off lumivex-pauses-on wget)
declare -A times files
for run in $(seq "$runs"); do
  for tool in "${tools[@]}"; do
    out=$work/out/$tool-$run
    mkdir -p "$out"
    start=$(date +%s%N)
    copy_with "$tool" "$out" || { echo "$tool failed on run $run" >&2; exit 1; }
    end=$(date +%s%N)
    times[$tool]+="$(( (end - start) / 1000 )) "
    files[$tool]=$(find "$out" -type f | wc -l)
  done
done

median_us() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END {
  if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "Whole-run comparison: $page, $runs runs each (interleaved), median wall time"
printf '%-20s %12s %8s\n' tool "median ms" files
declare -A medians
for tool in "${tools[@]}"; do
  medians[$tool]=$(median_us "${times[$tool]}")
  printf '%-20s %12.1f %8s\n' "$tool" "$(awk -v us="${medians[$tool]}" 'BEGIN { print us / 1000 }')" "${files[$tool]}"
done
ratio() { awk -v a="${medians[$1]}" -v b="${medians[$2]}" 'BEGIN { printf "%.2f", a / b }'; }
echo "ratio lumivex-pauses-off / wget: $(ratio lumivex-pauses-off wget)"
echo "ratio lumivex-pauses-on  / wget: $(ratio lumivex-pauses-on wget)"
echo "ratio lumivex-pauses-on  / lumivex-pauses-off: $(ratio lumivex-pauses-on lumivex-pauses-off)"
