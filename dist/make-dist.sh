#!/usr/bin/env bash
# Builds the release archives into build/dist/ (`make dist`):
#
#   quorvane-<release>-linux-x86_64.tar.gz   the program for 64-bit PC Linux
#   quorvane-<release>-linux-aarch64.tar.gz  the program for 64-bit ARM Linux (Raspberry Pi)
#   quorvane-<release>-windows-x86.zip       the 32-bit Windows program
#   quorvane-<release>-dos.zip               QUORVANE.EXE, the program for DOS itself
#   SHA256SUMS                               the checksums of the archives and packages there
#
# Each archive holds one folder quorvane-<release>-<platform>/ with the program, its man
# page (quorvane.1, and as plain text quorvane.1.txt), the sysop's part of README.md (below)
# with the pictures it shows (docs/), LICENSE, the example BBS's configuration, exclude list
# and templates (example/, with the empty LOGS and SCREENS folders its configuration names)
# and dos/: QVCALL.COM, the DOS side of quorvane --serve (assembled here with nasm), and what
# starts the server with the system (the systemd user unit on Linux, QVSERVE.CMD on
# Windows). The release number is the project's (project(... VERSION ...) in CMakeLists.txt).
#
# Every program is built here, in a folder of its own (build/release-<platform>/), the
# program alone (no test suite), and stripped. The Linux programs are linked fully
# statically. Each is checked to be an ELF program of its machine with no program
# interpreter and no shared library, and to start: under qemu-aarch64 for ARM, without the
# target's libraries, so a missing dependency would show. It runs once in an empty folder
# (the status screen and its missing-configuration error, exit status 0) and once for a
# call on the archive's own example BBS (the last-callers screen made, no error). The
# Windows program is built with MinGW-w64 and checked to be a 32-bit Windows program that
# needs no DLL beside Windows's own; in its archive the text files have CR LF line ends.
#
# The DOS zip holds one folder QUORVANE\ (a DOS name) with QUORVANE.EXE (built with
# cmake/dos-i486.cmake and checked to be an MZ program), QVCALL.COM, the man page as text
# (QUORVANE.TXT), the README's part "In DOS" (README.TXT, its links to the README's other
# parts as plain words), LICENSE.TXT and the example BBS (EXAMPLE\: its configuration,
# exclude list and templates), every text in CR LF and every name a DOS name (8.3).
#
# The archives are reproducible: names sorted, every time stamp the last commit's time
# (or SOURCE_DATE_EPOCH), owner and group 0, gzip without name or time.
#
#   dist/make-dist.sh [OUT_DIR]        (default: build/dist)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

out=${1:-build/dist}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH

say() { printf 'dist: %s\n' "$*"; }
fail() {
  printf 'dist: %s\n' "$*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command with its output in a log; shows the log only when the command fails.
quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    fail "failed: $*"
  fi
}

cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# ---- QVCALL.COM ---------------------------------------------------------------------------
command -v nasm >/dev/null || fail "nasm is not installed (Debian: nasm); it assembles QVCALL.COM"
quietly "$work/nasm.log" nasm -f bin -o "$work/QVCALL.COM" dos/QVCALL.ASM

# ---- the release folder: program, man page, README, licence, example BBS ----------------
# The sysop's part of README.md: what stands between its first two lines "---" (before the
# first is the developers' opening with the two commands; after the second, the pointer to
# docs/DEVELOPING.md), or all after the first where there is no second.
sysop_readme() {
  awk '/^---$/ { part++; next } part == 1' README.md | sed '/./,$!d'
}

# The pictures that part shows (its links to docs/*.png), one a line.
sysop_pictures() {
  sysop_readme | grep -o '](docs/[^)]*\.png)' | sed 's/^](//; s/)$//' | sort -u
}

# The man page as plain text: no bold or underline, one page without breaks, no
# hyphenation.
man_text() {
  groff -man -Tascii -P-cbou -rcR=1 -rHY=0 "$1"
}

stage() {
  local dir=$1 program=$2 starter=$3
  mkdir -p "$dir/example/TEMPLATE" "$dir/example/LOGS" "$dir/example/SCREENS" "$dir/dos"
  cp "$program" "$dir/"
  sysop_readme >"$dir/README.md"
  [[ -s $dir/README.md ]] || fail "README.md has no part for the sysop"
  local picture
  while IFS= read -r picture; do
    [[ -f $picture ]] || fail "README.md shows $picture, which is not there"
    mkdir -p "$dir/docs"
    cp "$picture" "$dir/$picture"
  done < <(sysop_pictures)
  cp LICENSE "$dir/LICENSE"
  cp man/quorvane.1 "$dir/quorvane.1"
  man_text man/quorvane.1 >"$dir/quorvane.1.txt"
  [[ -s $dir/quorvane.1.txt ]] || fail "the man page came out empty as plain text"
  cp examples/bbs/Quorvane.cfg examples/bbs/Qvexclud.txt "$dir/example/"
  cp -R examples/bbs/TEMPLATE/. "$dir/example/TEMPLATE/"
  cp "$work/QVCALL.COM" "dos/$starter" "$dir/dos/"
  find "$dir" -type d -exec chmod 755 {} +
  find "$dir" -type f -exec chmod 644 {} +
  chmod 755 "$dir/$(basename "$program")"
  local part
  for part in "$(basename "$program")" quorvane.1 quorvane.1.txt README.md LICENSE \
    example/Quorvane.cfg example/TEMPLATE example/LOGS example/SCREENS; do
    [[ -e $dir/$part ]] || fail "$(basename "$dir") lacks $part"
  done
}

pack_tar() {
  local parent=$1 name=$2 archive=$3
  tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" -C "$parent" -cf - "$name" | gzip -n -9 >"$archive"
}

pack_zip() {
  local parent=$1 name=$2 archive=$3
  rm -f "$archive"
  find "$parent/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$parent" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -9 "$archive" -@)
}

# ---- the Linux checks ---------------------------------------------------------------------
check_static() {
  local program=$1 machine=$2 header
  header=$(readelf -h "$program") || fail "$program is not an ELF file"
  grep -q "Machine:.*$machine" <<<"$header" || fail "$program is not built for $machine"
  if readelf -l "$program" | grep -q INTERP; then
    fail "$program asks for a program interpreter (dynamic loader)"
  fi
  if readelf -d "$program" | grep -q NEEDED; then
    fail "$program needs shared libraries: $(readelf -d "$program" | grep NEEDED | tr -s ' ')"
  fi
  say "  $(file -b "$program" | cut -d, -f1-4)"
}

check_starts() {
  local release_dir=$1 name=$2 run=("${@:3}")
  local empty=$work/start-empty bbs=$work/start-bbs status shown call=examples/bbs/calls/01-john-doe

  rm -rf "$empty" && mkdir "$empty"
  status=0
  shown=$(cd "$empty" && "${run[@]}" "$release_dir/$name" 2>&1) || status=$?
  ((status == 0)) || fail "$name ended with status $status in an empty folder"
  grep -q "Quorvane Bulletin Creator" <<<"$shown" || fail "$name showed no status screen: $shown"
  grep -q "Quorvane.cfg is not in this directory" <<<"$shown" ||
    fail "$name did not report its missing configuration: $shown"
  [[ -z $(ls -A "$empty") ]] || fail "$name wrote files without a configuration"

  # One call on the archive's example BBS, as the BBS would leave it.
  rm -rf "$bbs" && cp -R "$release_dir/example" "$bbs"
  sed "s#12/22/26#$(date +%m/%d/%y)#g" "$call/entry.log" >"$bbs/LOGS/callers.log"
  cp "$call/Tribbs.sys" "$bbs/"
  status=0
  shown=$(cd "$bbs" && "${run[@]}" "$release_dir/$name" 2>&1) || status=$?
  ((status == 0)) || fail "$name ended with status $status on the example BBS"
  if grep -q ERROR <<<"$shown" || ! grep -q "Done Making The Last Ten Callers Screen" <<<"$shown"; then
    fail "$name did not make the example BBS's screens: $shown"
  fi
  [[ -s $bbs/SCREENS/LASTTEN.ans ]] || fail "$name wrote no SCREENS/LASTTEN.ans on the example BBS"
  say "  starts: status screen in an empty folder, the example BBS's screens for one call"
}

# ---- Linux archives -----------------------------------------------------------------------
build_linux() {
  local arch=$1 machine=$2 build=build/release-linux-$1 release name dir strip
  local -a run=()
  if [[ $arch == aarch64 ]]; then
    run=(qemu-aarch64)  # no -L: a static program needs nothing of the target's libraries
  fi

  # The tree of preset dist-linux-ARCH (CMakePresets.json): $build.
  say "linux-$arch: building in $build"
  quietly "$work/configure-$arch.log" cmake --preset "dist-linux-$arch"
  quietly "$work/build-$arch.log" cmake --build --preset "dist-linux-$arch" -j "$jobs"

  release=$(cat "$build/quorvane-release.txt")
  name=quorvane-$release-linux-$arch
  dir=$work/$name
  stage "$dir" "$build/quorvane" quorvane-serve.service
  strip=$(cache_value "$build" CMAKE_STRIP)
  "${strip:-strip}" "$dir/quorvane"
  check_static "$dir/quorvane" "$machine"
  check_starts "$dir" quorvane "${run[@]}"

  rm -f "$out/$name.tar.gz"
  pack_tar "$work" "$name" "$out/$name.tar.gz"
  say "  $out/$name.tar.gz"
  RELEASE=$release
}

build_linux x86_64 "X86-64"
build_linux aarch64 "AArch64"

# ---- Windows archive ----------------------------------------------------------------------
# The program is built with MinGW-w64 (cmake/mingw-w64-i686.cmake), without its test suite,
# which needs wine. Text files get CR LF line ends; the programs' and the pictures' bytes are
# kept as they are.
build_windows() {
  local build=build/release-windows-x86 name=quorvane-$RELEASE-windows-x86 exe dir dlls f

  # The tree of preset dist-windows-x86 (CMakePresets.json): $build.
  say "windows-x86: building in $build"
  quietly "$work/configure-windows.log" cmake --preset dist-windows-x86
  quietly "$work/build-windows.log" cmake --build --preset dist-windows-x86 -j "$jobs"
  exe=$build/quorvane.exe
  file -b "$exe" | grep -q "PE32 executable.*Intel 80386" || fail "$exe is not a 32-bit Windows program"
  dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
    grep -viE '^(kernel32|user32|advapi32|msvcrt|ws2_32|shell32|ole32|api-ms-win-.*)\.dll$' || true)
  [[ -z $dlls ]] || fail "$exe needs DLLs that Windows does not have: $dlls"

  dir=$work/$name
  stage "$dir" "$exe" QVSERVE.CMD
  # The build keeps its debug information; the release does not.
  i686-w64-mingw32-strip "$dir/quorvane.exe"
  say "  $(file -b "$dir/quorvane.exe" | cut -d, -f1-3)"
  while IFS= read -r -d '' f; do
    perl -pi -e 's/(?<!\r)\n/\r\n/g' "$f"
  done < <(find "$dir" -type f ! -name quorvane.exe ! -name QVCALL.COM ! -name '*.png' -print0)
  while IFS= read -r -d '' f; do
    if perl -0777 -ne 'exit(/(?<!\r)\n/ ? 0 : 1)' "$f"; then fail "$f still has a bare LF"; fi
  done < <(find "$dir" -type f ! -name quorvane.exe ! -name QVCALL.COM ! -name '*.png' -print0)
  cmp -s "$work/QVCALL.COM" "$dir/dos/QVCALL.COM" || fail "QVCALL.COM changed in the Windows folder"

  rm -f "$out/$name.zip"
  pack_zip "$work" "$name" "$out/$name.zip"
  say "  $out/$name.zip"
}
build_windows

# ---- DOS zip -------------------------------------------------------------------------------
# The README's part for DOS itself: its "In DOS" section, up to the next heading.
dos_readme() {
  awk '/^### In DOS: QUORVANE.EXE$/ { on = 1 } on && /^##/ && !/^### In DOS: QUORVANE.EXE$/ { exit }
       on' README.md | sed -E 's/\[([^]]*)\]\(#[^)]*\)/\1/g' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

build_dos() {
  local build=build/release-dos name=quorvane-$RELEASE-dos dir f

  say "dos: building in $build"
  # The tree of preset dist-dos (CMakePresets.json): $build.
  quietly "$work/configure-dos.log" cmake --preset dist-dos
  quietly "$work/build-dos.log" cmake --build --preset dist-dos -j "$jobs"
  [[ $(head -c 2 "$build/QUORVANE.EXE") == MZ ]] || fail "$build/QUORVANE.EXE is not an MZ program"

  dir=$work/dos/QUORVANE
  mkdir -p "$dir/EXAMPLE/TEMPLATE" "$dir/EXAMPLE/LOGS" "$dir/EXAMPLE/SCREENS"
  cp "$build/QUORVANE.EXE" "$work/QVCALL.COM" "$dir/"
  man_text man/quorvane.1 >"$dir/QUORVANE.TXT"
  [[ -s $dir/QUORVANE.TXT ]] || fail "the man page came out empty as plain text"
  dos_readme >"$dir/README.TXT"
  grep -q '^### In DOS' "$dir/README.TXT" || fail "README.md has no part \"In DOS: QUORVANE.EXE\""
  cp LICENSE "$dir/LICENSE.TXT"
  cp examples/bbs/Quorvane.cfg examples/bbs/Qvexclud.txt "$dir/EXAMPLE/"
  # The templates (the RIPscrip pieces in RIPART/ are the preview's, with longer names).
  find examples/bbs/TEMPLATE -maxdepth 1 -type f -exec cp {} "$dir/EXAMPLE/TEMPLATE/" \;
  find "$dir" -type d -exec chmod 755 {} +
  find "$dir" -type f -exec chmod 644 {} +
  # Every name a DOS name: 1-8 characters, then a dot and 1-3 more.
  local long
  long=$(cd "$work/dos" && find QUORVANE -mindepth 1 | tr / '\n' |
    grep -vE '^[A-Za-z0-9_$~!#%&@^()-]{1,8}(\.[A-Za-z0-9_$~!#%&@^()-]{1,3})?$' | sort -u || true)
  [[ -z $long ]] || fail "not DOS (8.3) names in the DOS folder: $long"
  while IFS= read -r -d '' f; do
    perl -pi -e 's/(?<!\r)\n/\r\n/g' "$f"
    if perl -0777 -ne 'exit(/(?<!\r)\n/ ? 0 : 1)' "$f"; then fail "$f still has a bare LF"; fi
  done < <(find "$dir" -type f ! -name QUORVANE.EXE ! -name QVCALL.COM -print0)
  cmp -s "$build/QUORVANE.EXE" "$dir/QUORVANE.EXE" || fail "QUORVANE.EXE changed in the DOS folder"
  cmp -s "$work/QVCALL.COM" "$dir/QVCALL.COM" || fail "QVCALL.COM changed in the DOS folder"
  say "  QUORVANE.EXE: $(stat -c %s "$dir/QUORVANE.EXE") bytes"

  rm -f "$out/$name.zip"
  pack_zip "$work/dos" QUORVANE "$out/$name.zip"
  say "  $out/$name.zip"
}
build_dos

# ---- checksums ----------------------------------------------------------------------------
(
  cd "$out"
  shopt -s nullglob
  files=(*.tar.gz *.zip *.deb)
  mapfile -t files < <(printf '%s\n' "${files[@]}" | LC_ALL=C sort)
  sha256sum -- "${files[@]}" >SHA256SUMS
)
say "$out/SHA256SUMS:"
sed 's/^/  /' "$out/SHA256SUMS"
