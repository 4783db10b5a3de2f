#!/usr/bin/env bash
# What the man page and completion generators read from a program's help text, the one
# place its options and subcommands are listed:
#   help-text.sh summary PROGRAM [SUBCOMMAND]   the first line of its help, without the full stop
#   help-text.sh options PROGRAM [SUBCOMMAND]   every option, one a line
#   help-text.sh values PROGRAM [SUBCOMMAND]    the options that take a value, one a line
#   help-text.sh commands PROGRAM               the subcommands under "Commands:", one a line
#   help-text.sh command-summary PROGRAM NAME   a subcommand's line under "Commands:"
set -euo pipefail
what="$1"
program="$2"
shift 2

help() { "$program" "$@" --help; }

# The lines of one section ("Options:", "Commands:"): from its heading to the next empty
# line. Every reader takes its input whole, so no program meets a closed pipe.
section() {
  awk -v heading="$1" '$0 == heading { inside = 1; next } inside && /^$/ { inside = 0; done = 1 } inside && !done { print }'
}

# An option's line: "  -h,--help   text" or "  --out-dir DIR REQUIRED   text"; a long value
# (a default path) puts the text on the next line, which starts with spaces only.
option_lines() { help "$@" | section "Options:" | grep -E '^  -' | sed -E 's/^  //; s/  .*$//'; }

case "$what" in
  summary) help "$@" | awk 'NR == 1 { sub(/\.$/, ""); print }' ;;
  options) option_lines "$@" | awk '{ print $1 }' | tr ',' '\n' ;;
  values) option_lines "$@" | awk 'NF > 1 { print $1 }' | tr ',' '\n' ;;
  commands) help | section "Commands:" | awk '$1 != "help" { print $1 }' ;;
  command-summary) help | section "Commands:" | awk -v name="$1" '$1 == name { $1 = ""; sub(/^ +/, ""); print }' ;;
  *)
    echo "help-text.sh: unknown question '$what'" >&2
    exit 2
    ;;
esac
