#!/usr/bin/env bash
# The generated bash completion against the programs' help, read here on its own: sourced
# into bash, each program's completion function offers every option its --help lists,
# quillfen offers every subcommand of `quillfen --help` and each subcommand's options, and
# an option's value is left to file names.
#   check-completion.sh COMPLETION_DIR PROGRAM...
set -uo pipefail
dir="$1"
shift
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The options of a help text: the first column of each line under "Options:" that starts
# with a dash, split at commas.
options_of() {
  "$@" --help | awk '/^Options:$/ { on = 1; next } /^$/ { on = 0 } on && /^  -/ { print $1 }' | tr ',' '\n'
}

# What the completion offers for the words given (the last one is being completed).
offers() {
  local program="$1"
  shift
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$(complete -p "$program" | sed -E 's/.* -F ([^ ]+) .*/\1/')"
  printf '%s\n' "${COMPREPLY[@]}"
}

expect_offered() {
  local wanted="$1"
  shift
  local offered
  offered="$(offers "$@")"
  grep -qxF -- "$wanted" <<<"$offered" || fail "'${*}<TAB>' does not offer $wanted"
}

for program in "$@"; do
  name="$(basename "$program")"
  # shellcheck disable=SC1090
  source "$dir/$name" || fail "$dir/$name does not source"
  complete -p "$name" >/dev/null 2>&1 || fail "$name has no completion"
  while read -r option; do expect_offered "$option" "$name" -; done < <(options_of "$program")
done

quillfen="$(printf '%s\n' "$@" | grep '/quillfen$')"
mapfile -t commands < <("$quillfen" --help | awk '/^Commands:$/ { on = 1; next } /^$/ { on = 0 } on { print $1 }')
[[ ${#commands[@]} -ge 2 ]] || fail "quillfen --help lists no commands"
for command in "${commands[@]}"; do
  expect_offered "$command" quillfen ""
  expect_offered "$command" quillfen help ""
  [[ "$command" == help ]] && continue
  while read -r option; do expect_offered "$option" quillfen "$command" "-"; done < <(options_of "$quillfen" "$command")
  [[ -z "$(offers quillfen "$command" --portal-dat "")" || "$command" == diff ]] ||
    fail "quillfen $command --portal-dat <TAB> offers words, not file names"
done
[[ "$(offers quillfen ch)" == check ]] || fail "'quillfen ch<TAB>' does not complete to check"
[[ -z "$(offers quillfen ls 0800)" ]] || fail "'quillfen ls 0800<TAB>' offers words"
[[ -z "$(offers surface-classify-audit --out "")" ]] || fail "'surface-classify-audit --out <TAB>' offers words"

echo "check-completion: ${failures} failed"
[[ $failures -eq 0 ]]
