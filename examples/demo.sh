#!/usr/bin/env bash
# Plays one day of calls on the example BBS: for every call the BBS's part (its log entry
# and its drop file) is written by this script, then Quorvane runs in the BBS's directory
# as the BBS would run it after the call.
#
#   examples/demo.sh [BUILD_DIR]      (default: build; `make demo` passes it)
#
# BUILD_DIR may also be a Windows build (build-windows, `make windows`): quorvane.exe then
# runs under wine.
#
# The example BBS is copied afresh to BUILD_DIR/demo, so examples/bbs itself never changes.
# Its calls/ folder is kept out of that copy, in BUILD_DIR/demo-calls: a BBS directory holds
# no such folder, and keeping it aside leaves the file listings to what the BBS and
# Quorvane write.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
example="$here/bbs"
build_arg=${1:-build}

if [[ ! -d $build_arg ]]; then
  echo "demo: build directory '$build_arg' not found (run: make build)" >&2
  exit 1
fi
build=$(cd "$build_arg" && pwd)
program="$build/quorvane"
launcher=()
if [[ ! -x $program && -f $build/quorvane.exe ]]; then
  # A Windows build (make windows): the program runs under wine, in that build's prefix.
  program="$build/quorvane.exe"
  launcher=(env "WINEPREFIX=$build/wine" WINEDEBUG=-all wine)
elif [[ ! -x $program ]]; then
  echo "demo: $program not found (run: make build)" >&2
  exit 1
fi

bbs="$build/demo"
calls="$build/demo-calls"
runs_log="$build/demo-runs.log"
before_list="$build/demo-files-before.txt"
after_list="$build/demo-files-after.txt"

# ---- a fresh copy of the example BBS ---------------------------------------------------
rm -rf "$bbs" "$calls"
cp -R "$example" "$bbs"
mv "$bbs/calls" "$calls"

# The calls are written for 12/22/26; the program looks for log-on lines dated today.
today=$(date +%m/%d/%y)
for log in "$calls"/*/entry.log; do
  sed -i "s#12/22/26#$today#g" "$log"
done

# ---- listing of every file: checksum, size, path (relative to the BBS directory) -------
list_files() {
  (cd "$bbs" && find . -type f -print0 | LC_ALL=C sort -z |
    while IFS= read -r -d '' f; do
      f=${f#./}
      printf '%s %s %s\n' "$(sha256sum <"$f" | cut -d' ' -f1)" "$(stat -c %s "$f")" "$f"
    done)
}
list_files >"$before_list"

# ---- the day's calls -------------------------------------------------------------------
shopt -s nullglob
call_dirs=("$calls"/*/)
shopt -u nullglob
count=${#call_dirs[@]}
if ((count == 0)); then
  echo "demo: no calls found in $example/calls" >&2
  exit 1
fi
: >"$runs_log"

echo "Example BBS: $bbs"
echo "Playing $count calls of $today; the output of calls 1 to $((count - 1)) goes to $runs_log"

n=0
for dir in "${call_dirs[@]}"; do
  n=$((n + 1))
  dir=${dir%/}
  name=$(basename "$dir")
  # What the BBS does when a call ends: its log entry, its drop file, then Quorvane.
  cat "$dir/entry.log" >>"$bbs/LOGS/callers.log"
  cp "$dir/Tribbs.sys" "$bbs/Tribbs.sys"
  status=0
  if ((n < count)); then
    printf '===== call %d of %d: %s =====\n' "$n" "$count" "$name" >>"$runs_log"
    (cd "$bbs" && "${launcher[@]}" "$program") >>"$runs_log" 2>&1 || status=$?
    printf '\n' >>"$runs_log"
  else
    printf '\n===== call %d of %d: %s =====\n' "$n" "$count" "$name"
    (cd "$bbs" && "${launcher[@]}" "$program") || status=$?
    printf '\n'
  fi
  if ((status != 0)); then
    echo "demo: quorvane ended with status $status on call $n ($name); it always exits 0" >&2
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
bulletins=("$(cfg_line 5).bbs" "$(cfg_line 18).bbs" "$(cfg_line 9).bbs")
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
