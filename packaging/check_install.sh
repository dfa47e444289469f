#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets:
# the programs, the desktop entry (desktop-file-validate), the icons and the
# manual pages of both programs (rendered by man -l without warnings).
#   check_install.sh BUILD_DIR SOURCE_DIR with-window|without-window
set -euo pipefail

build_dir=$1
source_dir=$2
window=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

expect_file() {
  if [ -f "$prefix/$1" ]; then echo "ok: $1"; else fail "$1 is not installed"; fi
}

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

expect_file bin/lumivex-cli
[ -x "$prefix/bin/lumivex-cli" ] || fail "bin/lumivex-cli cannot be run"
expect_file share/man/man1/lumivex-cli.1

# The installed program runs from its new place.
version=$("$prefix/bin/lumivex-cli" --version)
[ "$version" = "lumivex-cli 1.1" ] || fail "installed lumivex-cli --version said: $version"

# Installed, the program keeps its files in the user's data folder, even
# where bin/ is writable (as ~/.local/bin is): the counter file of the default
# path is written before the run, which fails at once on a closed port.
data_home="$prefix/data-home"
LUMIVEX_HOME= XDG_DATA_HOME="$data_home" no_proxy='*' \
  "$prefix/bin/lumivex-cli" -q http://127.0.0.1:9/ >/dev/null 2>&1 || true
if [ -f "$data_home/lumivex/默认文件名编号.txt" ] && ! ls "$prefix/bin" | grep -q '\.txt$'; then
  echo "ok: program folder \$XDG_DATA_HOME/lumivex"
else
  fail "the installed program did not keep its files in \$XDG_DATA_HOME/lumivex"
fi

# man renders a page; groff's warnings (bad requests, lines it cannot fit)
# go to standard error. Prints the page as man shows it.
render_page() {
  local page_file=$prefix/share/man/man1/$1
  MANWIDTH=80 man --warnings -l "$page_file" 2>"$prefix/man-warnings"
  if [ -s "$prefix/man-warnings" ]; then
    fail "man -l $1 warned: $(cat "$prefix/man-warnings")"
  fi
}

page=$(render_page lumivex-cli.1)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^$section\$" <<<"$page" || fail "the manual page has no $section section"
done
grep -q -- "--max-total 字节数" <<<"$page" || fail "the manual page does not describe --max-total"
grep -q -- "--no-check-certificate" <<<"$page" || fail "the manual page does not describe --no-check-certificate"
grep -q -- "--log 文件" <<<"$page" || fail "the manual page does not describe --log"

if [ "$window" = with-window ]; then
  expect_file bin/lumivex
  [ -x "$prefix/bin/lumivex" ] || fail "bin/lumivex cannot be run"
  desktop=share/applications/lumivex.desktop
  expect_file "$desktop"
  if output=$(desktop-file-validate "$prefix/$desktop" 2>&1) && [ -z "$output" ]; then
    echo "ok: desktop-file-validate"
  else
    fail "desktop-file-validate: $output"
  fi
  grep -qx "Exec=lumivex" "$prefix/$desktop" || fail "the desktop entry does not start lumivex"
  expect_file share/man/man1/lumivex.1
  window_page=$(render_page lumivex.1)
  for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "SEE ALSO"; do
    grep -q "^$section\$" <<<"$window_page" || fail "the window's manual page has no $section section"
  done
  grep -q "保存运行状态" <<<"$window_page" || fail "the window's manual page does not describe saving the log"
  grep -qx "Icon=lumivex" "$prefix/$desktop" || fail "the desktop entry does not name the icon"
  for size in 16 128; do
    icon=share/icons/hicolor/${size}x${size}/apps/lumivex.png
    expect_file "$icon"
    cmp -s "$prefix/$icon" "$source_dir/src/ui/resources/icons/lumivex-$size.png" ||
      fail "$icon is not the $size-pixel icon"
  done
fi

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "install layout: all checks passed"
