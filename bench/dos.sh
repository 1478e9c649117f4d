#!/usr/bin/env bash
# QUORVANE.EXE's time in Debian's dosbox (no display): a call of the example day (the
# day's last call, every entry of the day in the log) and a call with a 10 MB callers log,
# run over and over in DOSBox sessions, against an empty session of the same DOSBox.
#
#   bench/dos.sh [DOS_BUILD]          (default: build-dos; `make bench-dos` passes it)
#
# Environment: BENCH_REPS (default 5), BENCH_RUNS (default 10), BENCH_CORES (DOSBox's
# cores to measure, default "normal auto dynamic"; auto, DOSBox's default, runs protected mode on
# the dynamic core), BENCH_DIR (default DOS_BUILD/bench).
# DOSBox's shell makes a redirection's file even where the IF before it is false: a run
# that failed is one that wrote its line into FAILED.TXT.
# DOSBox runs at cycles=max. A benchmark, not a test: it checks only that each run ended
# with errorlevel 0.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-build-dos}" && pwd)
exe=$build/QUORVANE.EXE
[[ -f $exe ]] || { echo "bench: $exe not built (run: make dos)" >&2; exit 1; }
command -v dosbox >/dev/null || { echo "bench: dosbox is not installed" >&2; exit 1; }
# DOSBox starts on the example's day (its calls are dated 12/22/26), its clock ticking.
faketime=""
for lib in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  [[ -f $lib ]] && faketime=$lib && break
done
[[ -n $faketime ]] || { echo "bench: libfaketime is not installed (Debian: faketime)" >&2; exit 1; }
reps=${BENCH_REPS:-5}
runs=${BENCH_RUNS:-10}
cores=${BENCH_CORES:-normal auto dynamic}
dir=${BENCH_DIR:-$build/bench}
rm -rf "$dir"
mkdir -p "$dir"

# Two BBS folders: the example day, and the same day after 10 MB of earlier days' calls.
day=$(mktemp)
trap 'rm -f "$day"' EXIT
last=""
for call in "$root"/examples/bbs/calls/*/; do
  cat "$call/entry.log" >>"$day"
  last=$call
done
for bbs in example 10m; do
  mkdir -p "$dir/$bbs"
  (cd "$root/examples/bbs" && tar --exclude=./calls -cf - .) | (cd "$dir/$bbs" && tar -xf -)
  cp "$last/Tribbs.sys" "$dir/$bbs/TRIBBS.SYS"
done
cat "$day" >>"$dir/example/LOGS/callers.log"
earlier=$(sed 's#12/22/26#12/21/26#g' "$day")
{
  cat "$root/examples/bbs/LOGS/callers.log"
  size=0
  while ((size < 10 * 1024 * 1024)); do
    printf '%s\n' "$earlier"
    size=$((size + ${#earlier} + 1))
  done
  cat "$day"
} >"$dir/10m/LOGS/callers.log"
cp "$exe" "$dir/QUORVANE.EXE"

# One DOSBox session on `core` running the batch lines given; its wall time in seconds.
session() {
  local core=$1 bbs=$2
  shift 2
  {
    printf '@ECHO OFF\r\n'
    for line in "$@"; do printf '%s\r\n' "$line"; done
  } >"$dir/RUN.BAT"
  cat >"$dir/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=$core
cputype=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[dos]
keyboardlayout=none
[autoexec]
mount c "$dir/$bbs"
mount d "$dir"
c:
call D:\\RUN.BAT
exit
EOF
  local start end
  start=$(date +%s.%N)
  HOME=$dir SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD=$faketime \
    FAKETIME="@2026-12-22 18:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 timeout -s KILL 300 \
    dosbox -conf "$dir/dosbox.conf" >"$dir/dosbox.log" 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# DOSBox's cycles=max starts low and rises while the emulated processor is busy: in a
# session of a few seconds the first runs are slower than in a DOSBox that has run all day.
# A call's time is therefore taken from two sessions, of RUNS and of 2 x RUNS runs: the
# difference is RUNS runs in a DOSBox already busy for a while. The first RUNS runs'
# average over the empty session is shown beside it.
calls_of() {
  local k
  for ((k = 0; k < $1; k++)); do
    printf '%s\n' "D:\\QUORVANE.EXE >NUL" "IF ERRORLEVEL 1 ECHO failed >>D:\\FAILED.TXT"
  done
}

echo "QUORVANE.EXE: $(stat -c %s "$exe") bytes; dosbox at cycles=max; median of $reps sessions each"
for core in $cores; do
  empty=$(for ((r = 0; r < reps; r++)); do session "$core" example; done | median)
  printf '  core=%-8s empty session %6.3f s\n' "$core" "$empty"
  for bbs in example 10m; do
    rm -f "$dir/FAILED.TXT"
    mapfile -t once < <(calls_of "$runs")
    mapfile -t twice < <(calls_of $((2 * runs)))
    first=$(for ((r = 0; r < reps; r++)); do session "$core" "$bbs" "${once[@]}"; done | median)
    second=$(for ((r = 0; r < reps; r++)); do session "$core" "$bbs" "${twice[@]}"; done | median)
    cold=$(echo "($first - $empty) / $runs" | bc -l)
    warm=$(echo "($second - $first) / $runs" | bc -l)
    log_size=$(stat -c %s "$dir/$bbs/LOGS/callers.log")
    printf '  core=%-8s %-8s log %9d bytes: a call %6.3f s (the first %d: %6.3f s each)%s\n' \
      "$core" "$bbs" "$log_size" "$warm" "$runs" "$cold" \
      "$([[ -s $dir/FAILED.TXT ]] && echo '  (a run FAILED)')"
  done
done
