#!/usr/bin/env bash
# Runs every fuzz harness for a while over a copy of its seed corpus; fails when any of
# them finds a crash, a hang, a leak or a sanitizer report, or when a reproducer kept in
# fuzz/crashes/ fails again.
#
#   fuzz/run.sh BUILD_DIR SECONDS      (`make fuzz` and `make fuzz-short` pass them)
#
# The harnesses run side by side, each for SECONDS. The seed corpora in fuzz/corpus/ are
# never written: each harness works on a fresh copy in BUILD_DIR/corpus/<name>. What a
# harness finds goes to BUILD_DIR/artifacts/<name>/ (reproduce with
# `BUILD_DIR/fuzz/<name> FILE`), its output to BUILD_DIR/logs/<name>.log.
set -euo pipefail

if (($# != 2)); then
  echo "usage: fuzz/run.sh BUILD_DIR SECONDS" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
harnesses=(line_reader_fuzz inputs_fuzz history_fuzz append_fuzz rip_fuzz request_fuzz)

# The harnesses' scratch directories. A run fsyncs every file it replaces, so a tmpfs
# makes them several times faster when there is one.
scratch_root=$build
if [[ -d /dev/shm && -w /dev/shm ]]; then
  scratch_root=/dev/shm
fi
scratch=$(mktemp -d "$scratch_root/quorvane-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$build/logs"

# The reproducers of faults found before must pass first.
shopt -s nullglob
for name in "${harnesses[@]}"; do
  reproducers=("$root/fuzz/crashes/$name"-*)
  ((${#reproducers[@]} > 0)) || continue
  mkdir -p "$scratch/$name"
  if ! (cd "$scratch/$name" && TMPDIR=$scratch/$name exec "$build/fuzz/$name" -timeout=10 \
    "${reproducers[@]}") >"$build/logs/$name-reproducers.log" 2>&1; then
    echo "fuzz: $name fails on a reproducer in fuzz/crashes/; see $build/logs/$name-reproducers.log" >&2
    exit 1
  fi
  echo "fuzz: $name passes its ${#reproducers[@]} reproducer(s) in fuzz/crashes/"
done
shopt -u nullglob

pids=()
for name in "${harnesses[@]}"; do
  program=$build/fuzz/$name
  if [[ ! -x $program ]]; then
    echo "fuzz: $program not found (build it with: make fuzz-build)" >&2
    exit 1
  fi
  corpus=$build/corpus/$name
  rm -rf "$corpus"
  mkdir -p "$corpus" "$build/artifacts/$name" "$scratch/$name"
  cp -R "$root/fuzz/corpus/$name/." "$corpus/"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
    -artifact_prefix="$build/artifacts/$name/")
  if [[ -f $root/fuzz/$name.dict ]]; then
    options+=(-dict="$root/fuzz/$name.dict")
  fi
  (cd "$scratch/$name" && TMPDIR=$scratch/$name exec "$program" "${options[@]}" "$corpus") \
    >"$build/logs/$name.log" 2>&1 &
  pids+=($!)
done

echo "fuzz: ${#harnesses[@]} harnesses for ${seconds}s each, side by side"
status=0
for i in "${!harnesses[@]}"; do
  name=${harnesses[$i]}
  log=$build/logs/$name.log
  if wait "${pids[$i]}"; then
    result=ok
  else
    result="FAILED (exit $?)"
    status=1
  fi
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  printf '  %-18s %-16s %12s executions\n' "$name" "$result" "${units:-?}"
  if [[ $result != ok ]]; then
    grep -E '^(==[0-9]+==(ERROR|WARNING)|SUMMARY|\*\*\* fuzz check failed|.*runtime error|artifact_prefix|Test unit written)' \
      "$log" | head -n 20 | sed 's/^/      /' || true
    echo "      full output: $log"
  fi
done
exit $status
