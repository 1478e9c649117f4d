#!/usr/bin/env bash
# What QVCALL costs a BBS inside DOSBox: one DOSBox session that runs QVCALL N times
# against a running quorvane --serve, against the same session running an empty batch
# line N times instead; the difference over N is the cost of one call as the BBS waits for
# it (the request written, the server's run, the answer read and shown, DOSBox's reread of
# the folder). Each session is timed REPS times and the median is taken.
#
#   bench/qvcall_cost.sh [BUILD_DIR]        (default: build; `make bench-qvcall` passes it)
#
# Environment: QVCALL_CALLS (N, default 20), QVCALL_REPS (default 3).
# Needs dosbox and the build's quorvane and QVCALL.COM. The call is the example's first,
# dated today, so that every run makes the whole update.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-build}" && pwd)
calls=${QUORVANE_CALLS:-${QVCALL_CALLS:-20}}
reps=${QVCALL_REPS:-3}
program=$build/quorvane
qvcall=$build/QVCALL.COM
for tool in "$program" "$qvcall"; do
  [[ -f $tool ]] || { echo "qvcall-cost: $tool not built (run: make build)" >&2; exit 1; }
done
command -v dosbox >/dev/null || { echo "qvcall-cost: dosbox is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qvcall-cost.XXXXXX")
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

bbs=$work/bbs
mkdir -p "$bbs" "$work/d" "$work/home"
for entry in "$root"/examples/bbs/*; do
  [[ $(basename "$entry") == calls ]] || cp -R "$entry" "$bbs/"
done
call=$root/examples/bbs/calls/01-john-doe
cp "$call/Tribbs.sys" "$bbs/TRIBBS.SYS"
sed "s#12/22/26#$(date +%m/%d/%y)#g" "$call/entry.log" >>"$bbs/LOGS/callers.log"
cp "$qvcall" "$work/d/QVCALL.COM"

# One session: $1 is the batch line run N times.
session() {
  local line=$1
  {
    printf '@ECHO OFF\r\n'
    for ((i = 0; i < calls; i++)); do printf '%s\r\n' "$line"; done
  } >"$work/d/RUN.BAT"
  cat >"$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=4
[cpu]
core=normal
cputype=auto
cycles=fixed 20000
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
keyboardlayout=none
[autoexec]
mount c "$bbs"
mount d "$work/d"
c:
call D:\\RUN.BAT
exit
CONF
  local start end
  start=$(date +%s.%N)
  HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 600 dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

"$program" --serve "$bbs" >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q "served for QVCALL" "$work/serve.log" && break
  sleep 0.05
done

empty=$(for ((r = 0; r < reps; r++)); do session "REM"; done | median)
with=$(for ((r = 0; r < reps; r++)); do session "D:\\QVCALL >>D:\\OUT.TXT"; done | median)
served=$(grep -c ': call .*: completed' "$work/serve.log" || true)
expected=$((calls * reps))
if [[ $served -ne $expected ]]; then
  echo "qvcall-cost: $served of $expected calls completed; the server's log:" >&2
  cat "$work/serve.log" >&2
  exit 1
fi
if [[ -s $work/d/OUT.TXT ]]; then
  echo "qvcall-cost: QVCALL said:" >&2
  cat "$work/d/OUT.TXT" >&2
  exit 1
fi
printf 'DOSBox session, %d empty batch lines: %.2f s\n' "$calls" "$empty"
printf 'DOSBox session, %d QVCALL calls:      %.2f s\n' "$calls" "$with"
printf 'QVCALL, one call:                      %.3f s (target 0.05 s)\n' \
  "$(echo "($with - $empty) / $calls" | bc -l)"
