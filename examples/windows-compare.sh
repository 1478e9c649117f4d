#!/usr/bin/env bash
# The Windows program against the native one: the example day, then a set of calls with
# bad input, each played once by each program on a copy of its own. Every file they leave,
# what they print and their exit status must be the same, byte for byte.
#
#   env LD_PRELOAD=/usr/\$LIB/faketime/libfaketime.so.1 FAKETIME='2026-12-22 18:00:00' \
#     examples/windows-compare.sh NATIVE_BUILD WINDOWS_BUILD FROZEN_WALL_CLOCK_LIBRARY
#
# (`make windows-demo-compare` builds the library and runs it so.) Both programs take their
# texts from the clock, so the clock must stand still for both, at the same time: libfaketime,
# preloaded with an absolute FAKETIME, freezes it for this script and the native program;
# wine's 32-bit processes get the library instead (tests/frozen_wall_clock.c, built for
# i386), which stands only the wall clock still, at the time libfaketime shows. Debian's libfaketime would also freeze the
# clocks wine's own waits are timed on, and wine would then wait forever.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
native=$(cd "${1:?native build directory}" && pwd)
windows=$(cd "${2:?windows build directory}" && pwd)
clock_library=${3:?the frozen wall clock library (tests/frozen_wall_clock.c built for i386)}
example="$here/bbs"
work="$windows/compare"
rm -rf "$work"
mkdir -p "$work"

[[ -f $clock_library ]] || {
  echo "windows-compare: no $clock_library (make windows-demo-compare builds it)" >&2
  exit 1
}
clock_library=$(cd "$(dirname "$clock_library")" && pwd)/$(basename "$clock_library")
if [[ ${LD_PRELOAD:-} != *faketime* ]]; then
  echo "windows-compare: the clock is not frozen: run this with libfaketime preloaded (see above)" >&2
  exit 1
fi

# The example day's runs under wine get the library from demo.sh.
export QUORVANE_DEMO_WINE_CLOCK=$clock_library

run_native() { (cd "$1" && "$native/quorvane"); }
run_windows() {
  (cd "$1" && env -u FAKETIME -u FAKETIME_SHARED "LD_PRELOAD=$clock_library" "QUORVANE_FROZEN_WALL_CLOCK=$(date +%s)" \
    "WINEPREFIX=$windows/wine" WINEDEBUG=-all wine "$windows/quorvane.exe")
}

# Lines the dynamic loader prints about preloaded libraries are not the program's (wine's
# launcher is a 64-bit shell script, which cannot load the 32-bit library).
program_output() { grep -v '^ERROR: ld.so: object' "$1" || true; }
# What a program wrote to standard error, as lines: standard error is in text mode on
# Windows, so its line ends are CR LF there (standard output, the screen, is binary on
# both and compared byte for byte).
error_lines() { program_output "$1" | sed 's/\r$//'; }

failures=0
report() {  # what, verdict, row 20
  printf '  %-44s %-10s %s\n' "$1" "$2" "$3"
}

# ---- the example day -------------------------------------------------------------------
# Each run's clock stands still at its call's time; the gallery (made by the native
# preview only) is left out of the comparison.
QUORVANE_DEMO_FROZEN=1 "$here/demo.sh" "$native" >/dev/null
QUORVANE_DEMO_FROZEN=1 "$here/demo.sh" "$windows" >/dev/null
echo "The example day ($(ls "$example/calls" | wc -l) calls):"
if diff -r -x preview "$native/demo" "$windows/demo" >"$work/demo.diff" &&
  diff <(program_output "$native/demo-runs.log") <(program_output "$windows/demo-runs.log") \
    >>"$work/demo.diff"; then
  report "every file and every call's screen" same "$(find "$windows/demo" -type f | wc -l) files"
else
  report "every file and every call's screen" DIFFERENT "see $work/demo.diff"
  failures=$((failures + 1))
fi

# ---- calls with bad input --------------------------------------------------------------
today=$(date +%m/%d/%y)
# A fresh BBS after its second call of the day (a new user), ready for the third.
fresh_bbs() {
  local dir=$1
  cp -R "$example" "$dir"
  rm -rf "$dir/calls"
  sed "s#12/22/26#$today#g" "$example/calls/02-margaret-hollis-new/entry.log" >>"$dir/LOGS/callers.log"
  cp "$example/calls/02-margaret-hollis-new/Tribbs.sys" "$dir/Tribbs.sys"
}
cfg_line() {  # dir, line, text
  local dir=$1 line=$2 text=$3
  awk -v n="$line" -v t="$text" 'BEGIN { ORS = "\r\n" } { sub(/\r$/, "") } NR == n { $0 = t } 1' \
    "$dir/Quorvane.cfg" >"$dir/cfg.new" && mv "$dir/cfg.new" "$dir/Quorvane.cfg"
}
drop_line() {
  local dir=$1 line=$2 text=$3
  awk -v n="$line" -v t="$text" 'BEGIN { ORS = "\r\n" } { sub(/\r$/, "") } NR == n { $0 = t } 1' \
    "$dir/Tribbs.sys" >"$dir/drop.new" && mv "$dir/drop.new" "$dir/Tribbs.sys"
}

bad_inputs=(
  "no configuration|rm Quorvane.cfg"
  "configuration of 5 lines|head -5 Quorvane.cfg >c && mv c Quorvane.cfg"
  "no drop file|rm Tribbs.sys"
  "drop file of 3 lines|head -3 Tribbs.sys >d && mv d Tribbs.sys"
  "drop file of random bytes|head -c 700 /dev/urandom | tr -d '\\000' >Tribbs.sys"
  "no callers.log|rm LOGS/callers.log"
  "LogDir that does not exist|cfg_line . 4 'NOLOGS\\'"
  "callers.log that is a directory|rm LOGS/callers.log && mkdir LOGS/callers.log"
  "callers.log of random bytes|head -c 200000 /dev/urandom >LOGS/callers.log"
  "Quorvane.dat of 1234 random bytes|head -c 1234 /dev/urandom >Quorvane.dat"
  "Quorvann.dat of 7 bytes|printf 'ABCDEFG' >Quorvann.dat"
  "ScreenDir that does not exist|cfg_line . 3 'NOSCREENS\\'"
  "read-only LASTTEN.bbs|printf 'old' >SCREENS/LASTTEN.bbs && chmod 444 SCREENS/LASTTEN.bbs"
  "welcome template missing|rm TEMPLATE/Welcome.asc"
  "user number that is a path|drop_line . 1 '..\\x'"
  "caller name with control bytes|drop_line . 2 \$'EVIL\\x1b[2J\\x07 NAME'"
  "Quorvane.lck that is a directory|mkdir Quorvane.lck"
  "excluded caller|printf 'MARGARET HOLLIS\\r\\n' >Qvexclud.txt"
  "notice file ending in Ctrl-Z and stale bytes|printf 'old notices\\x1astale' >SCREENS/SYSOPNTE.bbs"
)

echo
echo "Calls with bad input (row 20 as both showed it):"
n=0
for entry in "${bad_inputs[@]}"; do
  n=$((n + 1))
  what=${entry%%|*}
  change=${entry#*|}
  case_dir="$work/case-$n"
  mkdir -p "$case_dir"
  fresh_bbs "$case_dir/native"
  (cd "$case_dir/native" && eval "$change")
  # One copy with the same random bytes for both programs.
  cp -a "$case_dir/native" "$case_dir/windows"
  status_native=0
  status_windows=0
  run_native "$case_dir/native" >"$case_dir/native.out" 2>"$case_dir/native.err" ||
    status_native=$?
  run_windows "$case_dir/windows" >"$case_dir/windows.out" 2>"$case_dir/windows.err" ||
    status_windows=$?
  chmod -R u+w "$case_dir"
  row20=$(sed -n 20p "$case_dir/windows.out" | sed 's/^║//; s/ *║$//')
  if [[ $status_native == "$status_windows" ]] &&
    diff "$case_dir/native.out" "$case_dir/windows.out" >"$case_dir/diff" &&
    diff <(error_lines "$case_dir/native.err") <(error_lines "$case_dir/windows.err") \
      >>"$case_dir/diff" &&
    diff -r "$case_dir/native" "$case_dir/windows" >>"$case_dir/diff"; then
    report "$what" same "${row20:-(no error)}"
  else
    report "$what" DIFFERENT "see $case_dir/diff (exit $status_native / $status_windows)"
    failures=$((failures + 1))
  fi
done

echo
if ((failures > 0)); then
  echo "windows-compare: $failures of $((n + 1)) comparisons differ" >&2
  exit 1
fi
echo "windows-compare: all $((n + 1)) comparisons the same, byte for byte"
