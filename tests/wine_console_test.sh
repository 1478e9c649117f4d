#!/bin/sh
# quorvane.exe on a live console under wine: script(1) gives wine a terminal, so the
# program finds a console and draws the status screen with virtual terminal sequences.
# A configuration of one line fails, which shows row 20's error in blinking red.
#
#   tests/wine_console_test.sh QUORVANE_EXE WINEPREFIX
set -eu
program=$1
prefix=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'x\r\n' >"$dir/Quorvane.cfg"
(cd "$dir" && script -qec "env WINEPREFIX='$prefix' WINEDEBUG=-all wine '$program'" /dev/null \
  </dev/null >"$dir/console.bin")
fail() {
  echo "wine console: $1" >&2
  exit 1
}
esc=$(printf '\033')
grep -aq "${esc}\[0;5;31mAN ERROR HAS OCCURED" "$dir/console.bin" || fail "no error in blinking red"
grep -aq "╔═══" "$dir/console.bin" || fail "the frame is not shown as UTF-8"
grep -aq "${esc}\[0m${esc}\[24;1H" "$dir/console.bin" || fail "the colours are not reset at the end"
grep -aq "Quorvane" "$dir/Quorvane.cfg" && fail "the console output went into a file"
echo "wine console: the error in blinking red, the frame in UTF-8, the colours reset at the end"
