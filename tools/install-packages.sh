#!/usr/bin/env bash
# Installs what is missing of the Debian packages that make targets need, as
# debian-packages.txt lists them (`make TARGET` runs this first with its own line).
#
#   tools/install-packages.sh NAME...          install what is missing of these lines
#   tools/install-packages.sh --list NAME...   print their packages, one a line
#
# Nothing happens when every package is installed. Otherwise the packages are installed
# with apt-get as root, or through sudo (asking for the password on a terminal), without
# questions (DEBIAN_FRONTEND=noninteractive) and without recommended packages; the package
# lists are updated first when they are missing, older than a day, or do not know a
# package; the i386 architecture is added when a package needs it. While another install
# holds the package lock, this waits for it. When the packages cannot be installed here
# (no root, no sudo, a failed install), it stops with exit status 1 and prints the one
# command that would install them. On a system without dpkg it says so and does nothing.
set -euo pipefail

list=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/debian-packages.txt
# How long to wait for the package lock of another install, in seconds.
lock_wait=${QUORVANE_PACKAGE_LOCK_WAIT:-3600}

say() { printf 'packages: %s\n' "$*" >&2; }

[[ -r $list ]] || {
  say "cannot read $list"
  exit 2
}

# ---- the lines of debian-packages.txt ------------------------------------------------------
declare -A line_of=()
while IFS= read -r text || [[ -n $text ]]; do
  text=${text%%#*}
  [[ $text =~ ^[[:space:]]*([A-Za-z0-9_.-]+):(.*)$ ]] || continue
  line_of[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
done <"$list"

declare -A seen_line=() seen_package=()
packages=()
# Adds the packages of line `name` (and of the lines it names with "@") to `packages`.
add_line() {
  local name=$1 word
  [[ -n ${line_of[$name]+set} ]] || {
    say "debian-packages.txt has no line '$name'"
    exit 2
  }
  [[ -z ${seen_line[$name]+set} ]] || return 0
  seen_line[$name]=1
  for word in ${line_of[$name]}; do
    if [[ $word == @* ]]; then
      add_line "${word#@}"
    elif [[ -z ${seen_package[$word]+set} ]]; then
      seen_package[$word]=1
      packages+=("$word")
    fi
  done
}

mode=install
if [[ ${1:-} == --list ]]; then
  mode=list
  shift
fi
(($# > 0)) || {
  say "usage: tools/install-packages.sh [--list] NAME... (a line of debian-packages.txt)"
  exit 2
}
for name in "$@"; do add_line "$name"; done

if [[ $mode == list ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  say "not a Debian system (no dpkg): make sure these are installed: ${packages[*]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null) != ii* ]]; then
    missing+=("$p")
  fi
done
((${#missing[@]} > 0)) || exit 0

# ---- what has to be done ------------------------------------------------------------------
add_i386=0
if [[ " ${missing[*]}" == *:i386* && $'\n'$(dpkg --print-foreign-architectures)$'\n' != *$'\n'i386$'\n'* ]]; then
  add_i386=1
fi

# The package lists are up to date enough when apt knows every missing package; when they
# are older than that (or missing), apt-get update comes first. A list that is out of date
# in another way (a package version no longer on the mirror) shows when the install fails:
# the lists are then updated and the install tried once more.
lists_know_them() {
  local p
  [[ -n $(find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' 2>/dev/null | head -n 1) ]] ||
    return 1
  for p in "${missing[@]}"; do
    [[ $(LC_ALL=C apt-cache policy "$p" 2>/dev/null) =~ Candidate:\ [^\(] ]] || return 1
  done
}
update=0
if ((add_i386)) || ! lists_know_them; then update=1; fi

install_options=(-y --no-install-recommends -o "DPkg::Lock::Timeout=$lock_wait")
steps=()
((add_i386)) && steps+=("dpkg --add-architecture i386")
((update)) && steps+=("apt-get update")
steps+=("apt-get install ${install_options[*]:0:2} ${missing[*]}")

# The one command a person can run.
one_command() {
  local prefix=$1 joined
  if ((${#steps[@]} == 1)); then
    printf '%s%s\n' "$prefix" "${steps[0]}"
  else
    joined=$(printf ' && %s' "${steps[@]}")
    printf "%ssh -c '%s'\n" "$prefix" "${joined# && }"
  fi
}

cannot() {
  say "$1"
  say "install them with:"
  if [[ $(id -u) -eq 0 ]]; then
    printf '  %s\n' "$(one_command '')" >&2
  else
    printf '  %s\n' "$(one_command 'sudo ')" >&2
  fi
  exit 1
}

say "missing: ${missing[*]}"

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    cannot "they can be installed by root only, and sudo is not installed"
  fi
  if ! sudo -n true 2>/dev/null; then
    # sudo wants a password: ask on the terminal, if there is one.
    if [[ ! -t 0 && ! -t 2 ]] || ! sudo -v; then
      cannot "they can be installed by root only, and sudo does not let this user do it here"
    fi
  fi
  as_root=(sudo)
fi

# Runs a command as root, waiting while another install holds the package lock (apt-get
# install waits by itself, DPkg::Lock::Timeout; apt-get update and dpkg are tried again
# every 5 seconds). What it prints is shown but for its lines about the lock.
lock_message='[Cc]ould not get lock|[Uu]nable to lock|[Uu]nable to acquire the dpkg frontend lock|is locked by another process'
run_as_root() {
  local log waited=0 status
  log=$(mktemp)
  while :; do
    status=0
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C "$@" 2>&1 | tee "$log" |
      { grep -Ev --line-buffered "$lock_message|^Waiting for cache lock" || true; } ||
      status=${PIPESTATUS[0]}
    if grep -q '^Waiting for cache lock' "$log"; then
      say "another install held the package lock: apt-get waited for it"
    fi
    if ((status == 0)); then
      rm -f "$log"
      return 0
    fi
    if grep -Eq "$lock_message" "$log" && ((waited < lock_wait)); then
      ((waited == 0)) && say "another install holds the package lock: waiting for it"
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    rm -f "$log"
    return "$status"
  done
}

update_lists() {
  say "updating the package lists"
  run_as_root apt-get update -q || cannot "the package lists could not be updated"
}
if ((add_i386)); then
  run_as_root dpkg --add-architecture i386 || cannot "the i386 architecture could not be added"
fi
((update)) && update_lists
say "installing ${missing[*]}"
if ! run_as_root apt-get install -q "${install_options[@]}" "${missing[@]}"; then
  ((update)) && cannot "apt-get could not install them"
  say "the install failed: updating the package lists and trying once more"
  update=1
  steps=("apt-get update" "${steps[@]}")
  update_lists
  run_as_root apt-get install -q "${install_options[@]}" "${missing[@]}" ||
    cannot "apt-get could not install them"
fi

still=()
for p in "${missing[@]}"; do
  [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null) == ii* ]] || still+=("$p")
done
if ((${#still[@]} > 0)); then
  missing=("${still[@]}")
  cannot "still not installed: ${still[*]}"
fi
say "installed ${missing[*]}"
