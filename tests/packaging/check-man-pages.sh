#!/usr/bin/env bash
# The generated man pages against the programs' help: a page for every program and for each
# subcommand `quillfen --help` lists, each named for it and naming every option its --help
# lists.
#   check-man-pages.sh MAN_DIR PROGRAM...
set -uo pipefail
dir="$1"
shift
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

check_page() {
  local name="$1"
  local page="$dir/$name.1.gz"
  shift
  [[ -s "$page" ]] || { fail "no page $page"; return; }
  local text
  text="$(gzip -dc "$page" | sed 's/\\-/-/g')"
  grep -qE "^$name - " <<<"$text" || fail "$page does not name $name"
  local option
  while read -r option; do
    grep -qF -- "$option" <<<"$text" || fail "$page lacks $option"
  done < <("$@" --help | awk '/^Options:$/ { on = 1; next } /^$/ { on = 0 } on && /^  -/ { print $1 }' | tr ',' '\n')
}

for program in "$@"; do
  name="$(basename "$program")"
  check_page "$name" "$program"
  [[ "$name" == quillfen ]] || continue
  mapfile -t commands < <("$program" --help | awk '/^Commands:$/ { on = 1; next } /^$/ { on = 0 } on && $1 != "help" { print $1 }')
  [[ ${#commands[@]} -ge 1 ]] || fail "quillfen --help lists no commands"
  for command in "${commands[@]}"; do check_page "quillfen-$command" "$program" "$command"; done
done

echo "check-man-pages: ${failures} failed"
[[ $failures -eq 0 ]]
