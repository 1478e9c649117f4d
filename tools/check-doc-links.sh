#!/usr/bin/env bash
# Checks the links of the Markdown documents: every "](#anchor)" names a heading of its own
# document, and every relative link ("](docs/x.png)", "](../README.md#part)") names a file
# that is there, and a heading of it where it names one. The sysop's part of README.md,
# which the release archives carry alone (dist/make-dist.sh), is checked as a document of
# its own, so that none of its links leads into the parts the archives leave out; of the
# other files it may link only the pictures in docs/, which the archives carry with it.
#
#   tools/check-doc-links.sh        exit status 0 when every link leads somewhere
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The lines of a Markdown text outside its fenced code blocks.
outside_code() {
  awk '/^ *```/ { fence = !fence; next } !fence'
}

# The anchors of a Markdown text's headings, one a line, as GitHub makes them: lower case,
# every character but letters, digits, spaces, "-" and "_" left out, each space a "-"; a
# heading that comes again gets "-1", "-2" and so on.
anchors() {
  outside_code | awk '
    /^#+ / {
      text = $0
      sub(/^#+ +/, "", text)
      sub(/ +#* *$/, "", text)
      text = tolower(text)
      gsub(/[^a-z0-9 _-]/, "", text)
      gsub(/ /, "-", text)
      if (text in seen) print text "-" seen[text]++
      else { print text; seen[text] = 1 }
    }'
}

# The link targets of a Markdown text, one a line.
links() {
  outside_code | grep -o '](\([^)]*\))' | sed 's/^](//; s/)$//' || true
}

# The sysop's part of README.md, as dist/make-dist.sh takes it: what stands between its
# first two lines that are exactly "---".
sysop_part() {
  awk '/^---$/ { part++; next } part == 1' README.md
}

bad=0
say_bad() {
  printf 'check-doc-links: %s\n' "$*" >&2
  bad=1
}

# check NAME DIR [archived]: the text on standard input, whose relative links start from
# DIR; with "archived", a text whose relative links may only be pictures in docs/.
check() {
  local name=$1 dir=$2 archived=${3:-} text target file anchor
  text=$(cat)
  while IFS= read -r target; do
    [[ -n $target ]] || continue
    case $target in
      http://* | https://* | mailto:*) continue ;;
      '#'*)
        grep -qxF -- "${target#\#}" < <(anchors <<<"$text") ||
          say_bad "$name: no heading for the link $target"
        ;;
      *)
        file=${target%%#*}
        anchor=
        [[ $target == *'#'* ]] && anchor=${target#*#}
        if [[ -n $archived && ! $target =~ ^docs/[^/#]+\.png$ ]]; then
          say_bad "$name: the link $target leads to a file the release archives leave out"
        elif [[ ! -e $dir/$file ]]; then
          say_bad "$name: the link $target leads to no file ($dir/$file)"
        elif [[ -n $anchor ]] && ! grep -qxF -- "$anchor" < <(anchors <"$dir/$file"); then
          say_bad "$name: $file has no heading for the link $target"
        fi
        ;;
    esac
  done < <(links <<<"$text")
}

[[ $(grep -c '^---$' README.md) -ge 2 ]] ||
  say_bad "README.md: the sysop's part needs a line --- before and after it"
check README.md . <README.md
sysop_part | check "README.md (the sysop's part)" . archived
for doc in docs/*.md; do
  check "$doc" "$(dirname "$doc")" <"$doc"
done

if ((bad)); then
  exit 1
fi
echo "check-doc-links: every link leads to its file and heading"
