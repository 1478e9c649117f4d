#!/usr/bin/env bash
# The callers-log benchmark: a whole run of the program on BBS directories with large
# logs, against the same program with its line readers reading alone (no threads:
# bench_quorvane_alone), `grep -c -F " logged on at"`, `wc -l` and a bare sequential read()
# in 256 KiB pieces (the floor: bench_read_floor) over the same (warm) log.
#
#   bench/run.sh [BUILD_DIR]            (default: build; `make bench` passes it)
#
# Environment:
#   BENCH_SIZES  the logs to measure (default "10M 100M 400M 1G 1G-line"): a size with K, M or G,
#                or a size with "-line" for a log of one line without CR of that size
#   BENCH_DIR    where the BBS directories and logs go (default BUILD_DIR/bench)
#   BENCH_REPS   timed repetitions of each command, the median is shown (default 5)
#   BENCH_MICRO  0 to leave out the micro-benchmarks (scan_benchmark) at the end
#
# Each BBS directory is a copy of examples/bbs with a generated LOGS/callers.log and
# Tribbs.sys; the generator's expected.txt says what the scan must find, and every timed
# run is checked against it: the status screen's "Total Calls today:" (row 19) and event
# lines (rows 20-22), and record 1 of Quorvane.dat (New at offset 46, Calls at 47-48
# little-endian, DropCarrier at 49). The logs are made again when the date has changed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build_arg=${1:-build}
[[ -d $build_arg ]] || { echo "bench: build directory '$build_arg' not found" >&2; exit 1; }
build=$(cd "$build_arg" && pwd)
sizes=${BENCH_SIZES:-10M 100M 400M 1G 1G-line}
bench_dir=${BENCH_DIR:-$build/bench}
reps=${BENCH_REPS:-5}
micro=${BENCH_MICRO:-1}

program=$build/quorvane
alone=$build/bench_quorvane_alone
timer=$build/bench_timer
gen=$build/bench_gen
start_only=$build/bench_process_start
read_floor=$build/bench_read_floor
for tool in "$program" "$alone" "$timer" "$gen" "$start_only" "$read_floor"; do
  [[ -x $tool ]] || { echo "bench: $tool not built (run: make bench)" >&2; exit 1; }
done
mkdir -p "$bench_dir"
bench_dir=$(cd "$bench_dir" && pwd)
today=$(date +%m/%d/%y)

bytes_of() {  # 10M -> 10485760
  local n=${1%[KkMmGg]} unit=${1: -1}
  case $unit in
    K | k) echo $((n << 10)) ;;
    M | m) echo $((n << 20)) ;;
    G | g) echo $((n << 30)) ;;
    *) echo "$1" ;;
  esac
}

# ---- disk space ----------------------------------------------------------------------
need=0
for size in $sizes; do
  dir=$bench_dir/$size
  if [[ ! -f $dir/expected.txt ]] || ! grep -qx "date=$today" "$dir/expected.txt"; then
    need=$((need + $(bytes_of "${size%-line}")))
  fi
done
avail=$(($(df -Pk "$bench_dir" | awk 'NR == 2 { print $4 }') * 1024))
if ((need > 0 && need + (256 << 20) > avail)); then
  echo "bench: the logs need $((need >> 20)) MiB in $bench_dir, only $((avail >> 20)) MiB free" >&2
  echo "bench: set BENCH_DIR to a roomier place or BENCH_SIZES to smaller logs" >&2
  exit 1
fi

# ---- the BBS directories ---------------------------------------------------------------
fresh_bbs() {  # a copy of the example BBS without its calls
  rm -rf "$1"
  cp -R "$root/examples/bbs" "$1"
  rm -rf "$1/calls"
}

# What Quorvane writes; removed before every run so that each run starts alike.
clear_outputs() {
  rm -f "$1"/Quorvane.dat "$1"/Quorvann.dat "$1"/Quorvane.lck
  find "$1/SCREENS" -type f ! -name .keep -delete
}

# The example BBS after its day of calls, with the last call's drop file.
example=$bench_dir/example
fresh_bbs "$example"
for entry in "$root"/examples/bbs/calls/*/entry.log; do
  sed "s#12/22/26#$today#g" "$entry" >>"$example/LOGS/callers.log"
done
last_call=$(ls -d "$root"/examples/bbs/calls/*/ | tail -n 1)
cp "$last_call/Tribbs.sys" "$example/Tribbs.sys"
printf 'date=%s\nlog_bytes=%s\nfound=1\nnew=Y\ndrop=N\ncaller_calls=1\ntotal_calls=13\n' \
  "$today" "$(stat -c %s "$example/LOGS/callers.log")" >"$example/expected.txt"

for size in $sizes; do
  dir=$bench_dir/$size
  if [[ -f $dir/expected.txt ]] && grep -qx "date=$today" "$dir/expected.txt"; then continue; fi
  echo "bench: writing the $size log in $dir" >&2
  fresh_bbs "$dir"
  if [[ $size == *-line ]]; then
    "$gen" "$dir" "${size%-line}" --single-line
  else
    "$gen" "$dir" "$size"
  fi
done

# ---- measuring -----------------------------------------------------------------------
expect() { sed -n "s/^$2=//p" "$1/expected.txt"; }

# Checks one run's status screen and Quorvane.dat against expected.txt; prints the fault.
check_run() {
  local dir=$1 out=$2 found
  found=$(expect "$dir" found)
  if [[ $found == 0 ]]; then
    grep -q "There have been no calls today" "$out" || { echo "no 'no calls today' line"; return; }
    [[ ! -e $dir/Quorvane.dat ]] || { echo "Quorvane.dat written"; return; }
    return
  fi
  local total events record new calls drop
  total=$(sed -n '19p' "$out" | sed -n 's/.*Total Calls today: *\([0-9-]*\).*/\1/p')
  [[ $total == "$(expect "$dir" total_calls)" ]] || { echo "row 19 shows total '$total'"; return; }
  events=$(sed -n '20,22p' "$out")
  if [[ $events == *"New User"* ]]; then new=Y; else new=N; fi
  [[ $new == "$(expect "$dir" new)" ]] || { echo "rows 20-22 say new user $new"; return; }
  if [[ $events == *"Dropped Carrier"* ]]; then drop=Y; else drop=N; fi
  [[ $drop == "$(expect "$dir" drop)" ]] || { echo "rows 20-22 say dropped carrier $drop"; return; }
  [[ -f $dir/Quorvane.dat ]] || { echo "no Quorvane.dat"; return; }
  record=$(od -An -tx1 -j46 -N4 "$dir/Quorvane.dat" | tr -d ' \n')  # New, Calls (2), DropCarrier
  new=$(printf "\\x${record:0:2}")
  calls=$((16#${record:4:2}${record:2:2}))
  drop=$(printf "\\x${record:6:2}")
  [[ $new == "$(expect "$dir" new)" ]] || { echo "record 1 New '$new'"; return; }
  [[ $calls == "$(expect "$dir" caller_calls)" ]] || { echo "record 1 Calls $calls"; return; }
  [[ $drop == "$(expect "$dir" drop)" ]] || { echo "record 1 DropCarrier '$drop'"; return; }
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
max() { sort -g | tail -n 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The commands are timed in turns, one run of each in a round, so that a change in the
# machine's load while the benchmark runs weighs on all of them alike. Each first round
# warms the page cache and is not counted.
fresh() { local name; for name in "$@"; do : >"$tmp/${name}_wall"; : >"$tmp/${name}_cpu"; : >"$tmp/${name}_rss"; done; }

# One run of `program` in `dir` as `name`: its wall and CPU time (user + system) and peak
# RSS are kept unless `keep` is 0; what the checks find is added to `faults`.
run_program() {
  local dir=$1 program=$2 name=$3 keep=$4 line fault
  clear_outputs "$dir"
  line=$(cd "$dir" && "$timer" "$tmp/out" "$program")
  fault=$(check_run "$dir" "$tmp/out")
  [[ -z $fault ]] || faults="$faults${faults:+; }${program##*/}: $fault"
  ((keep)) || return 0
  read -r wall user sys rss status <<<"$line"
  echo "$wall" >>"$tmp/${name}_wall"
  echo "$user $sys" | awk '{ print $1 + $2 }' >>"$tmp/${name}_cpu"
  echo "$rss" >>"$tmp/${name}_rss"
}

run_tool() {  # one run of a command as `name`, its wall time kept unless `keep` is 0
  local name=$1 keep=$2 wall
  shift 2
  read -r wall _ <<<"$("$timer" "$tmp/tool_out" "$@")"
  ((keep)) || return 0
  echo "$wall" >>"$tmp/${name}_wall"
}

echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "Date $today; each time is the median of $reps runs on a warm log (wall clock, whole process),"
echo "the commands timed in turns; load before: $(uptime | sed 's/.*load average: //')"
echo

# The example BBS, read alone and with the program as it is, and the cost of a process start.
faults=""
fresh q a
: >"$tmp/s_cpu"
for ((i = 0; i <= reps * 4; i++)); do
  run_program "$example" "$alone" a $((i > 0))
  run_program "$example" "$program" q $((i > 0))
  read -r _ user sys _ <<<"$("$timer" /dev/null "$start_only")"
  ((i > 0)) && echo "$user $sys" | awk '{ print $1 + $2 }' >>"$tmp/s_cpu"
done
example_alone_cpu=$(median <"$tmp/a_cpu")
example_rss=$(cat "$tmp/q_rss" "$tmp/a_rss" | max)
example_cpu=$(median <"$tmp/q_cpu")
example_wall=$(median <"$tmp/q_wall")
example_faults=$faults
start_cpu=$(median <"$tmp/s_cpu")

printf '%-9s %11s %10s %9s %9s %9s %9s %7s %7s %7s %7s %8s %10s %9s  %s\n' \
  size "log bytes" quorvane_s alone_s grep_s wc_s read_s q/grep q/wc q/read a/read qcpu/read \
  "peak RSS" "RSS-ex" check
printf '%-9s %11s %10s %9s %9s %9s %9s %7s %7s %7s %7s %8s %6s KiB %5s KiB  %s\n' \
  example "$(expect "$example" log_bytes)" "$example_wall" - - - - - - - - - "$example_rss" 0 \
  "${example_faults:-ok}"

big=0
worst_grep=0
worst_wc=0
worst_read=0
worst_rss=0
all_ok=1
[[ -z $example_faults ]] || all_ok=0
for size in $sizes; do
  dir=$bench_dir/$size
  log=$dir/LOGS/callers.log
  faults=""
  fresh q a grep wc read
  for ((i = 0; i <= reps; i++)); do
    run_program "$dir" "$alone" a $((i > 0))
    run_program "$dir" "$program" q $((i > 0))
    run_tool grep $((i > 0)) grep -c -F " logged on at" "$log"
    run_tool wc $((i > 0)) wc -l "$log"
    run_tool read $((i > 0)) "$read_floor" "$log"
  done
  q_wall=$(median <"$tmp/q_wall")
  q_cpu=$(median <"$tmp/q_cpu")
  q_rss=$(cat "$tmp/q_rss" "$tmp/a_rss" | max)
  alone_s=$(median <"$tmp/a_wall")
  grep_s=$(median <"$tmp/grep_wall")
  wc_s=$(median <"$tmp/wc_wall")
  read_s=$(median <"$tmp/read_wall")
  ratio_grep=$(awk -v a="$q_wall" -v b="$grep_s" 'BEGIN { printf "%.2f", a / b }')
  ratio_wc=$(awk -v a="$q_wall" -v b="$wc_s" 'BEGIN { printf "%.2f", a / b }')
  ratio_read=$(awk -v a="$q_wall" -v b="$read_s" 'BEGIN { printf "%.2f", a / b }')
  ratio_alone=$(awk -v a="$alone_s" -v b="$read_s" 'BEGIN { printf "%.2f", a / b }')
  ratio_cpu=$(awk -v a="$q_cpu" -v b="$read_s" 'BEGIN { printf "%.2f", a / b }')
  rss_over=$((q_rss - example_rss))
  printf '%-9s %11s %10s %9s %9s %9s %9s %7s %7s %7s %7s %8s %6s KiB %5s KiB  %s\n' \
    "$size" "$(expect "$dir" log_bytes)" "$q_wall" "$alone_s" "$grep_s" "$wc_s" "$read_s" \
    "$ratio_grep" "$ratio_wc" "$ratio_read" "$ratio_alone" "$ratio_cpu" "$q_rss" "$rss_over" \
    "${faults:-ok}"
  [[ -z $faults ]] || all_ok=0
  # The time targets are for logs of 400 MiB and more; below that the run's fixed cost
  # (start, the bulletins and histories written and flushed to disk) weighs in.
  if (($(bytes_of "${size%-line}") >= 400 << 20)); then
    big=1
    worst_grep=$(awk -v a="$ratio_grep" -v b="$worst_grep" 'BEGIN { print (a > b) ? a : b }')
    worst_wc=$(awk -v a="$ratio_wc" -v b="$worst_wc" 'BEGIN { print (a > b) ? a : b }')
    worst_read=$(awk -v a="$ratio_read" -v b="$worst_read" 'BEGIN { print (a > b) ? a : b }')
  fi
  ((rss_over > worst_rss)) && worst_rss=$rss_over
done

beyond=$(awk -v a="$example_cpu" -v b="$start_cpu" 'BEGIN { printf "%.2f", (a - b) * 1000 }')
example_ms=$(awk -v a="$example_cpu" 'BEGIN { printf "%.2f", a * 1000 }')
example_alone_ms=$(awk -v a="$example_alone_cpu" 'BEGIN { printf "%.2f", a * 1000 }')
verdict() { if awk "BEGIN { exit !($1) }"; then echo met; else echo MISSED; fi; }
time_verdict() { if ((big)); then verdict "$1"; else echo "not measured (no log of 400M or more)"; fi; }
echo
echo "alone_s, a/read: the program with its line readers reading every block alone (no"
echo "threads). qcpu/read: the run's CPU time (user + system, all threads) over the"
echo "read() floor's wall time; the run's wall time also holds its waits for the disk (the"
echo "histories and bulletins are flushed to disk before they replace the old ones), which"
echo "a busy machine lengthens. Peak RSS: the larger of the two programs'."
echo "Machine load after (uptime): $(uptime | sed 's/.*load average: //')"
echo "Example BBS: $example_ms ms CPU a run ($example_alone_ms ms reading alone)," \
  "a bare process start $(awk -v a="$start_cpu" 'BEGIN { printf "%.2f", a * 1000 }') ms:" \
  "$beyond ms beyond the start"
echo "Targets:"
echo "  quorvane/grep <= 1.0 on logs >= 400M:     worst $worst_grep  $(time_verdict "$worst_grep <= 1.0")"
echo "  quorvane/wc <= 0.8 on logs >= 400M:       worst $worst_wc  $(time_verdict "$worst_wc <= 0.8")"
echo "  quorvane/read() <= 1.25 on logs >= 400M:  worst $worst_read  $(time_verdict "$worst_read <= 1.25")"
echo "  peak RSS <= example + 2048 KiB, all logs: worst +$worst_rss KiB  $(verdict "$worst_rss <= 2048")"
echo "  example run CPU <= 1.05 x reading alone:  $example_ms ms / $example_alone_ms ms " \
  "$(verdict "$example_cpu <= 1.05 * $example_alone_cpu")"
echo "  scan results checked on every run:        $( ((all_ok)) && echo ok || echo FAULTS)"

if [[ $micro != 0 && -x $build/scan_benchmark ]]; then
  echo
  echo "Micro-benchmarks (scan_benchmark):"
  "$build/scan_benchmark" --benchmark_min_time=0.5 2>&1 | grep -v '^\*\*\*WARNING'
fi
((all_ok))
