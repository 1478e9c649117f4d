#!/usr/bin/env bash
# Plays one day of calls on the example BBS: for every call the BBS's part (its log entry
# and its drop file) is written by this script, then Quorvane runs in the BBS's directory
# as the BBS would run it after the call, at the time of day the call ended (the time of
# its "Logged off at" line, or of its log-on line where it has none), set by libfaketime
# (Debian: libfaketime), preloaded into the run with FAKETIME naming the time. The faketime
# wrapper is not used: it fails ("sem_open: File exists") wherever a killed process with
# the same process id left its semaphore in /dev/shm.
# The calls are played in the order of those times, so the log a run reads never holds a
# later call than its own.
#
#   examples/demo.sh [BUILD_DIR]      (default: build; `make demo` passes it)
#
# The program is BUILD_DIR/quorvane; where there is none (the example installed with the
# package, say), the quorvane on the PATH plays the day in BUILD_DIR, which is made when
# missing. quorvane-preview is found the same way. BUILD_DIR may also be a Windows build
# (build-windows, `make windows`): its quorvane.exe then runs under wine.
#
# With QUORVANE_DEMO_FROZEN=1 each run's clock stands still at its call's time, so that two
# plays of the day write the same bytes (`make windows-demo-compare`). QUORVANE_LIBFAKETIME
# names the library where it is not in one of the usual places.
# libfaketime cannot set the clock of quorvane.exe under wine: there QUORVANE_DEMO_WINE_CLOCK
# names the library that does (tests/frozen_wall_clock.c built for i386), and each run's
# wall clock stands still at its call's time.
#
# The example BBS is copied afresh to BUILD_DIR/demo, so examples/bbs itself never changes.
# Its calls/ folder is kept out of that copy, in BUILD_DIR/demo-calls: a BBS directory holds
# no such folder, and keeping it aside leaves the file listings to what the BBS and
# Quorvane write.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
example="$here/bbs"
build_arg=${1:-build}

if [[ ! -x $build_arg/quorvane ]] && command -v quorvane >/dev/null 2>&1; then
  mkdir -p "$build_arg"
fi
if [[ ! -d $build_arg ]]; then
  echo "demo: build directory '$build_arg' not found (run: make build)" >&2
  exit 1
fi
build=$(cd "$build_arg" && pwd)
program="$build/quorvane"
preview="$build/quorvane-preview"
launcher=()
if [[ ! -x $program && -f $build/quorvane.exe ]]; then
  # A Windows build (make windows): the program runs under wine, in that build's prefix.
  program="$build/quorvane.exe"
  launcher=(env "WINEPREFIX=$build/wine" WINEDEBUG=-all wine)
elif [[ ! -x $program ]]; then
  if ! program=$(command -v quorvane); then
    echo "demo: $build/quorvane not found (run: make build)" >&2
    exit 1
  fi
  preview=$(command -v quorvane-preview || true)
fi

# The Debian packages that `make demo` installs for a part of the demo (lines of
# debian-packages.txt), where this script is in the project's tree.
packages_of() {
  local tool="$here/../tools/install-packages.sh"
  [[ -x $tool ]] && "$tool" --list "$@" 2>/dev/null | tr '\n' ' ' | sed 's/ $//'
}

bbs="$build/demo"
calls="$build/demo-calls"
runs_log="$build/demo-runs.log"
before_list="$build/demo-files-before.txt"
after_list="$build/demo-files-after.txt"

# ---- a fresh copy of the example BBS ---------------------------------------------------
rm -rf "$bbs" "$calls"
cp -R "$example" "$bbs"
mv "$bbs/calls" "$calls"

# The calls are written for 12/22/26; the program looks for log-on lines dated today, so
# they are dated today, and each run is played on today's date at its call's time.
read -r day today < <(date '+%Y-%m-%d %m/%d/%y')
for log in "$calls"/*/entry.log; do
  sed -i "s#12/22/26#$today#g" "$log"
done

# The time of day a call ended: its last "Logged off at HH:MM" line, else the time on its
# log-on line.
call_time() {
  local entry=$1 time
  time=$(tr -d '\r' <"$entry" | sed -n 's/^ *Logged off at \([0-9][0-9]:[0-9][0-9]\).*/\1/p' | tail -n 1)
  if [[ -z $time ]]; then
    time=$(tr -d '\r' <"$entry" |
      sed -n 's#^.* logged on at [0-9/]* \([0-9][0-9]:[0-9][0-9]\).*#\1#p' | head -n 1)
  fi
  printf '%s\n' "$time"
}

# libfaketime sets the clock a run reads: FAKETIME "@DATE TIME" starts the clock there and
# lets it tick, "DATE TIME" stands it still there. The monotonic clock, which times the wait
# for another node, stays real. A FAKETIME_SHARED or LD_PRELOAD of the environment (this
# script run under a faketime of its own) is not passed on.
with_clock() {  # LIBRARY FAKETIME COMMAND...
  local library=$1 at=$2
  shift 2
  env -u FAKETIME_SHARED "LD_PRELOAD=$library" "FAKETIME=$at" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@"
}

# Whether LIBRARY sets the clock of a process here: its date is the one asked for.
clock_is_set() {  # LIBRARY
  [[ $(with_clock "$1" '@2001-02-03 04:05:00' date +%Y 2>/dev/null) == 2001 ]]
}

# The library where Debian installs it, for 64-bit and 32-bit processes alike (the dynamic
# loader puts the process's library folder for $LIB), else one of the usual places.
clock_library=""
clock_note=""
# shellcheck disable=SC2016
for candidate in ${QUORVANE_LIBFAKETIME:+"$QUORVANE_LIBFAKETIME"} \
  '/usr/$LIB/faketime/libfaketime.so.1' /usr/lib/*/faketime/libfaketime.so.1 \
  /usr/lib/faketime/libfaketime.so.1 /usr/local/lib/faketime/libfaketime.so.1; do
  [[ $candidate == *'$LIB'* || -f $candidate ]] || continue
  if clock_is_set "$candidate"; then
    clock_library=$candidate
    break
  fi
  # (The library's folder put by the loader is named as the file found there, below.)
  [[ $candidate == *'$LIB'* ]] ||
    clock_note="demo: the clock cannot be set here: $candidate, preloaded, does not set it"
done
if [[ -z $clock_library ]]; then
  if [[ -z $clock_note ]]; then
    clock_note="demo: libfaketime is not installed (Debian: libfaketime; make demo installs it)"
  fi
  echo "$clock_note, so every call gets the time it runs at"
fi

# ---- listing of every file: checksum, size, path (relative to the BBS directory) -------
list_files() {
  (cd "$bbs" && find . -type f -print0 | LC_ALL=C sort -z |
    while IFS= read -r -d '' f; do
      f=${f#./}
      printf '%s %s %s\n' "$(sha256sum <"$f" | cut -d' ' -f1)" "$(stat -c %s "$f")" "$f"
    done)
}
list_files >"$before_list"

# ---- the day's calls, in the order they ended ------------------------------------------
shopt -s nullglob
call_dirs=()
while IFS=' ' read -r time dir; do
  call_dirs+=("$time $dir")
done < <(for dir in "$calls"/*/; do
  dir=${dir%/}
  printf '%s %s\n' "$(call_time "$dir/entry.log")" "$dir"
done | LC_ALL=C sort -s -k1,1)
shopt -u nullglob
count=${#call_dirs[@]}
if ((count == 0)); then
  echo "demo: no calls found in $example/calls" >&2
  exit 1
fi
: >"$runs_log"

echo "Example BBS: $bbs"
if [[ -n $clock_library ]]; then
  echo "Playing $count calls of $today, each at the time it ended (the status screens of calls"
else
  echo "Playing $count calls of $today, ended at these times (the status screens of calls"
fi
echo "1 to $((count - 1)) are in $runs_log):"

# The FAKETIME of a run at `time` of today.
clock_at() {
  if [[ ${QUORVANE_DEMO_FROZEN:-} == 1 ]]; then
    printf '%s\n' "$day $1:00"
  else
    printf '%s\n' "@$day $1:00"
  fi
}

# Runs Quorvane in the BBS's directory at `time` of today.
run_at() {
  local time=$1
  if [[ -n ${QUORVANE_DEMO_WINE_CLOCK:-} && ${#launcher[@]} -gt 0 && -n $time ]]; then
    (cd "$bbs" &&
      env -u FAKETIME -u FAKETIME_SHARED "LD_PRELOAD=$QUORVANE_DEMO_WINE_CLOCK" \
        "QUORVANE_FROZEN_WALL_CLOCK=$(date -d "$day $time:00" +%s)" "${launcher[@]}" "$program")
  elif [[ -n $clock_library && -n $time ]]; then
    (cd "$bbs" && with_clock "$clock_library" "$(clock_at "$time")" "${launcher[@]}" "$program")
  else
    (cd "$bbs" && "${launcher[@]}" "$program")
  fi
}

n=0
for call in "${call_dirs[@]}"; do
  n=$((n + 1))
  time=${call%% *}
  dir=${call#* }
  name=$(basename "$dir")
  printf '  %s  %s\n' "${time:-??:??}" "$name"
  # What the BBS does when a call ends: its log entry, its drop file, then Quorvane.
  cat "$dir/entry.log" >>"$bbs/LOGS/callers.log"
  cp "$dir/Tribbs.sys" "$bbs/Tribbs.sys"
  status=0
  if ((n < count)); then
    printf '===== call %d of %d at %s: %s =====\n' "$n" "$count" "$time" "$name" >>"$runs_log"
    run_at "$time" >>"$runs_log" 2>&1 || status=$?
    printf '\n' >>"$runs_log"
  else
    printf '\n===== call %d of %d at %s: %s =====\n' "$n" "$count" "$time" "$name"
    run_at "$time" || status=$?
    printf '\n'
  fi
  if ((status != 0)); then
    # A run whose clock could not be set is not the program's failure: said as what it is.
    if [[ -n $clock_library && -n $time ]] &&
      [[ $(with_clock "$clock_library" "$(clock_at "$time")" date '+%F %H:%M' 2>&1) != "$day $time" ]]; then
      echo "demo: the clock of call $n ($name) could not be set to $day $time with" \
        "$clock_library (status $status)" >&2
    else
      echo "demo: quorvane ended with status $status on call $n ($name); it always exits 0" >&2
    fi
    exit 1
  fi
done

# ---- what was written ------------------------------------------------------------------
list_files >"$after_list"

declare -A before_sum=()
while read -r sum size path; do
  before_sum[$path]=$sum
done <"$before_list"

echo
echo "Files written or changed in $bbs:"
changed=0
while read -r sum size path; do
  old=${before_sum[$path]-}
  if [[ -z $old ]]; then
    state=new
  elif [[ $old != "$sum" ]]; then
    state=changed
  else
    continue
  fi
  note=""
  case $path in
    Tribbs.sys | LOGS/callers.log) note="  (the BBS's, written by this script)" ;;
  esac
  printf '  %-8s %8d  %s%s\n' "$state" "$size" "$path" "$note"
  changed=$((changed + 1))
done <"$after_list"
((changed > 0)) || echo "  (none)"

# ---- the plain bulletins ---------------------------------------------------------------
# Quorvane.cfg, CR LF lines: 3 ScreenDir, 5 LtcBaseName, 9 NotifyBaseName, 18 LtnuBaseName.
cfg_line() { sed -n "${1}p" "$bbs/Quorvane.cfg" | tr -d '\r'; }

# Finds a DOS-style path relative to the BBS directory the way the program does: "\" is a
# separator and every component matches regardless of letter case (an exact match first).
find_file() {
  local path=${1//\\//} dir=$bbs part entry name match
  local -a parts
  IFS=/ read -r -a parts <<<"$path"
  for part in "${parts[@]}"; do
    [[ -z $part ]] && continue
    match=""
    if [[ -e $dir/$part ]]; then
      match=$dir/$part
    else
      for entry in "$dir"/* "$dir"/.[!.]*; do
        name=${entry##*/}
        if [[ -e $entry && ${name,,} == "${part,,}" ]]; then
          match=$entry
          break
        fi
      done
    fi
    [[ -n $match ]] || return 1
    dir=$match
  done
  [[ -f $dir ]] && printf '%s\n' "$dir"
}

if printf '\xcd' | iconv -f CP437 -t UTF-8 >/dev/null 2>&1; then
  show() { iconv -f CP437 -t UTF-8 "$1" | tr -d '\r' | tr '\000' ' '; }
else
  show() { cat -v "$1"; }
fi

screen_dir=$(cfg_line 3)
bulletins=("$(cfg_line 5).bbs" "$(cfg_line 18).bbs")
for base in "${bulletins[@]}"; do
  file="$screen_dir$base"
  echo
  echo "===== $file ====="
  if found=$(find_file "$file"); then
    show "$found"
  else
    echo "(not written)"
  fi
done

# The notice file holds every notice of the day, each ending at its @MORE@ line: the last
# one only.
file="$screen_dir$(cfg_line 9).bbs"
echo
if found=$(find_file "$file"); then
  notices=$(show "$found" | grep -c '^@MORE@' || true)
  echo "===== $file: the last of its $notices notices ====="
  show "$found" | awk '
    { lines[++n] = $0 }
    /^@MORE@/ { if (n < total) start = n + 1 }
    END { for (i = start ? start : 1; i <= n; i++) print lines[i] }' total="$(show "$found" | wc -l)"
else
  echo "===== $file ====="
  echo "(not written)"
fi

# ---- the gallery: every screen of the day as a picture ---------------------------------
preview_log="$build/demo-preview.log"
echo
if [[ -z $preview || ! -x $preview ]]; then
  if needed=$(packages_of preview-build preview-runtime) && [[ -n $needed ]]; then
    echo "Gallery: not made, quorvane-preview is not built (it needs the Debian packages" \
      "$needed, which make demo installs)"
  else
    echo "Gallery: not made, quorvane-preview is not installed (Debian: quorvane-preview)"
  fi
elif "$preview" --quiet "$bbs" >"$preview_log" 2>&1; then
  echo "Gallery of every screen, to open in a browser: $bbs/preview/index.html"
else
  echo "Gallery of every screen, to open in a browser: $bbs/preview/index.html (with problems: see $preview_log)"
fi
