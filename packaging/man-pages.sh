#!/usr/bin/env bash
# Writes a man page for every program, and one for each subcommand of quillfen
# (quillfen-check.1, ...), with help2man from the programs' own --help, gzipped as Debian
# installs them. The subcommands are the ones `quillfen --help` lists, so a new one gets
# its page without a change here.
#   man-pages.sh OUT_DIR VERSION PROGRAM...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
version="$2"
shift 2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/*.1.gz

# help2man names the page after the executable it runs: a subcommand runs as a small
# script of that name. surface-classify-audit has no --version, so the version is given.
page() {
  local executable="$1" summary="$2" see_also="$3"
  local name
  name="$(basename "$executable")"
  printf '[SEE ALSO]\n%s\n' "$see_also" >"$work/$name.h2m"
  help2man --no-info --section=1 --version-string="$version" --name="$summary" \
    --include="$work/$name.h2m" --output="$work/$name.1" "$executable"
  gzip -9n <"$work/$name.1" >"$out/$name.1.gz"
}

references() { printf '.BR %s (1)\n' "$@" | sed '$!s/$/,/'; }

for program in "$@"; do
  name="$(basename "$program")"
  commands=()
  [[ "$name" == quillfen ]] && mapfile -t commands < <("$here/help-text.sh" commands "$program")
  if [[ ${#commands[@]} -eq 0 ]]; then
    page "$program" "$("$here/help-text.sh" summary "$program")" "$(references quillfen)"
    continue
  fi
  page "$program" "$("$here/help-text.sh" summary "$program" | sed -E 's/:.*//')" \
    "$(references "${commands[@]/#/quillfen-}")"
  for command in "${commands[@]}"; do
    printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$program" "$command" >"$work/quillfen-$command"
    chmod +x "$work/quillfen-$command"
    page "$work/quillfen-$command" "$("$here/help-text.sh" command-summary "$program" "$command")" "$(references quillfen)"
  done
done
