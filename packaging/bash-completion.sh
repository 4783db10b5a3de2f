#!/usr/bin/env bash
# Writes the bash completion of every program, one file named after it as bash-completion
# loads them, from the options and subcommands the programs' own --help lists. Tab offers
# the options (after a '-'), the subcommands of quillfen and, for an option's value, file
# names.
#   bash-completion.sh OUT_DIR PROGRAM...
# The function's own text is written single-quoted: it expands when Tab is pressed.
# shellcheck disable=SC2016
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
shift
mkdir -p "$out"

words() { "$here/help-text.sh" "$@" | tr '\n' ' ' | sed 's/ $//'; }

for program in "$@"; do
  name="$(basename "$program")"
  function="_${name//-/_}_complete"
  commands=()
  [[ "$name" == quillfen ]] && mapfile -t commands < <("$here/help-text.sh" commands "$program")
  {
    echo "# bash completion for $name, generated from its --help when it was built."
    echo "$function() {"
    echo '  local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD - 1]}" options="" values=""'
    echo '  COMPREPLY=()'
    if [[ ${#commands[@]} -eq 0 ]]; then
      echo "  options=\"$(words options "$program")\""
      echo "  values=\"$(words values "$program")\""
    else
      echo "  local commands=\"${commands[*]} help\""
      echo '  if ((COMP_CWORD == 1)); then'
      echo "    [[ \"\$cur\" == -* ]] && options=\"$(words options "$program")\" || options=\"\$commands\""
      echo '  else'
      echo '    case "${COMP_WORDS[1]}" in'
      for command in "${commands[@]}"; do
        echo "      $command)"
        echo "        options=\"$(words options "$program" "$command")\""
        echo "        values=\"$(words values "$program" "$command")\""
        echo '        ;;'
      done
      echo '      help) ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur") ;;'
      echo '    esac'
      echo '    [[ "$cur" == -* ]] || return 0'
      echo '  fi'
    fi
    # An option's value: nothing offered here, so bash offers file names (-o default).
    echo '  [[ " $values " == *" $prev "* ]] && return 0'
    echo '  mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")'
    echo '}'
    echo "complete -o default -F $function $name"
  } >"$out/$name.tmp"
  mv "$out/$name.tmp" "$out/$name"
done
