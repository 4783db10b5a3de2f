#!/usr/bin/env bash
# Builds the Debian package from a finished build (scripts/build-package.sh: nothing is
# built again but the file that holds the data directory), checks it with lintian (an
# error fails, warnings are listed), installs it with apt-get, uses it from outside the
# source tree as a user would, removes it and checks that none of its files is left:
#   - every program answers --version (surface-classify-audit, which has none, its --help)
#     and looks for the DATs in /usr/share/quillfen;
#   - the sample world written and audited by the installed programs is byte for byte what
#     the build tree's programs write, and quillfen reads the DATs from /usr/share/quillfen;
#   - `man -w` finds the page of every program and of each subcommand of quillfen;
#   - Debian's python3 imports quillfen with no PYTHONPATH and audits as the tool does;
#   - examples/ builds as a CMake project of its own, and list_dat with a plain pkg-config
#     line, against the installed libraries;
#   - bash completion, loaded as bash-completion loads it, offers quillfen's subcommands.
# Needs root and apt-get; elsewhere it says it is skipped.
#   scripts/check-package.sh [BUILD_DIR]   (default build/release; must be built already)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$(pwd)"
build="$(cd "${1:-build/release}" && pwd)"
tools="$build/apps/quillfen-tools"

skip() {
  echo "check-package: skipped: $*" >&2
  exit 0
}
[[ "$(id -u)" -eq 0 ]] || skip "installing a package needs root"
for tool in apt-get dpkg dpkg-deb lintian man; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/bootstrap.sh installs it)"
done
dpkg-query -W -f='${Status}' quillfen 2>/dev/null | grep -q "install ok installed" &&
  skip "a quillfen package is installed already; remove it first (apt-get remove quillfen)"

work="$(mktemp -d)"
installed=0
placed_dats=0
cleanup() {
  ((placed_dats)) && rm -rf /usr/share/quillfen
  ((installed)) && DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quillfen >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}

scripts/build-package.sh "$build" "$work/deb" >/dev/null
deb="$(ls "$work"/deb/quillfen_*.deb)"
echo "== package: $(basename "$deb")" >&2

echo "== lintian" >&2
# (lintian also says that root runs it, which is no finding.)
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || {
  cat "$work/lintian.txt" >&2
  fail "lintian finds errors in the package"
}
grep -E '^[EW]: ' "$work/lintian.txt" >"$work/lintian-findings.txt" || true
if [[ -s "$work/lintian-findings.txt" ]]; then
  echo "lintian's warnings:" >&2
  sed 's/^/  /' "$work/lintian-findings.txt" >&2
else
  echo "lintian: no errors, no warnings" >&2
fi

echo "== apt-get install" >&2
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.txt" 2>&1 || {
  cat "$work/apt.txt" >&2
  fail "apt-get cannot install the package"
}
dpkg -L quillfen >"$work/files.txt"

# From here on nothing may come from the source or the build tree.
outside="$work/outside"
mkdir -p "$outside"
cd "$outside"
unset PYTHONPATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH
version="$(sed -n 's/^Version: //p' <(dpkg-deb -f "$deb"))"

echo "== the programs" >&2
for program in quillfen-world-audit quillfen quillfen-sample-world; do
  [[ "$(command -v "$program")" == "/usr/bin/$program" ]] || fail "$program is not /usr/bin/$program"
  [[ "$("$program" --version)" == "$program $version" ]] || fail "$program --version is not '$program $version'"
done
[[ "$(command -v surface-classify-audit)" == /usr/bin/surface-classify-audit ]] || fail "surface-classify-audit is not installed"
for program in surface-classify-audit quillfen-world-audit "quillfen ls"; do
  $program --help | grep -qF "PORTAL_DAT=/usr/share/quillfen/client_portal.dat" ||
    fail "$program does not look for the DATs in /usr/share/quillfen"
done

echo "== the sample world and its audit, installed against the build tree" >&2
quillfen-sample-world --out-dir world >/dev/null
"$tools/quillfen-sample-world" --out-dir build-world >/dev/null
for dat in client_portal.dat client_cell_1.dat; do
  cmp -s "world/$dat" "build-world/$dat" || fail "the installed quillfen-sample-world writes another $dat"
done
# Each program runs in a folder of its own with the same relative paths, so that what
# they print and write may be compared whole.
run_in() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  (cd "$dir" && "$@" >stdout.txt 2>stderr.txt) || fail "$* failed on the sample world"
}
dats=(--portal-dat ../world/client_portal.dat --cell-dat ../world/client_cell_1.dat)
run_in installed-audit surface-classify-audit "${dats[@]}" --out audit.json --contact-sheet sheet.ppm
run_in build-audit "$tools/surface-classify-audit" "${dats[@]}" --out audit.json --contact-sheet sheet.ppm
diff -r installed-audit build-audit >&2 || fail "the installed surface-classify-audit writes otherwise than the build tree's"
run_in installed-world-audit quillfen-world-audit "${dats[@]}" --out-dir out --check
run_in build-world-audit "$tools/quillfen-world-audit" "${dats[@]}" --out-dir out --check
diff -r installed-world-audit build-world-audit >&2 ||
  fail "the installed quillfen-world-audit writes otherwise than the build tree's"
# The DATs where the package looks for them by default, if nobody keeps DATs there.
if [[ ! -e /usr/share/quillfen ]]; then
  placed_dats=1
  mkdir /usr/share/quillfen
  cp world/client_portal.dat world/client_cell_1.dat /usr/share/quillfen/
  quillfen ls --summary >default-ls.txt || fail "quillfen does not read the DATs in /usr/share/quillfen"
  quillfen ls --summary --portal-dat world/client_portal.dat --cell-dat world/client_cell_1.dat >given-ls.txt
  cmp -s default-ls.txt given-ls.txt || fail "quillfen reads other DATs than those in /usr/share/quillfen"
  rm -rf /usr/share/quillfen
  placed_dats=0
fi

echo "== man pages" >&2
pages=(surface-classify-audit quillfen-world-audit quillfen quillfen-sample-world)
mapfile -t commands < <(quillfen --help | awk '/^Commands:$/ { on = 1; next } /^$/ { on = 0 } on && $1 != "help" { print $1 }')
[[ ${#commands[@]} -ge 5 ]] || fail "quillfen --help lists too few commands: ${commands[*]}"
pages+=("${commands[@]/#/quillfen-}")
for page in "${pages[@]}"; do
  where="$(man -w "$page" 2>/dev/null)" || fail "man -w $page finds no page"
  [[ "$where" == "/usr/share/man/man1/$page.1.gz" ]] || fail "man -w $page finds $where"
done

echo "== the Python module with /usr/bin/python3" >&2
/usr/bin/python3 - "$outside" <<'PYTHON' || fail "Debian's python3 cannot use the installed module"
import os
import sys
import quillfen
assert quillfen.__file__.startswith("/usr/lib/python3/dist-packages/quillfen/"), quillfen.__file__
# The document names the DATs as they were given: the same paths as the tool's.
os.chdir(f"{sys.argv[1]}/installed-audit")
portal = quillfen.open_dat("../world/client_portal.dat")
cell = quillfen.open_dat("../world/client_cell_1.dat")
town = quillfen.audit_landblock(portal, cell, 0xA9B4)
assert town.to_json().encode() == open("audit.json", "rb").read(), "another document than the tool's"
PYTHON

echo "== examples/ against the installed libraries" >&2
cp -r "$source_dir/examples" examples-src
cmake -S examples-src -B examples-build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null ||
  fail "find_package(quillfen) does not find the installed package"
cmake --build examples-build -j "$(nproc)" >/dev/null || fail "examples/ does not build against the package"
(cd installed-audit && ../examples-build/audit_landblock "${dats[1]}" "${dats[3]}" 0xA9B4) >library-audit.json 2>/dev/null ||
  fail "the example audit_landblock failed"
cmp -s library-audit.json installed-audit/audit.json || fail "the example writes another document than the tool"
# shellcheck disable=SC2046
g++ -std=c++23 -O1 -o list_dat_pc examples-src/list_dat.cpp $(pkg-config --cflags --libs quillfen-dat) ||
  fail "the plain pkg-config line does not build list_dat"
./list_dat_pc world/client_portal.dat world/client_cell_1.dat >list-pc.txt
examples-build/list_dat world/client_portal.dat world/client_cell_1.dat >list-cmake.txt
cmp -s list-pc.txt list-cmake.txt || fail "the pkg-config build of list_dat prints otherwise"
grep -qE '^  0x08 Surface +[0-9]+ files' list-pc.txt || fail "list_dat shows no surfaces"

echo "== bash completion" >&2
completions="$(pkg-config --variable=completionsdir bash-completion)"
grep -qxF "$completions/quillfen" "$work/files.txt" ||
  fail "quillfen's completion is not in $completions"
# bash-completion loads a command's completion the first time Tab is pressed after it.
offered="$(bash -c '
  source /usr/share/bash-completion/bash_completion
  _completion_loader quillfen
  function="$(complete -p quillfen | sed -E "s/.* -F ([^ ]+) .*/\1/")"
  COMP_WORDS=(quillfen "") COMP_CWORD=1
  "$function" quillfen "" quillfen
  printf "%s\n" "${COMPREPLY[@]}"')"
for command in "${commands[@]}" help; do
  grep -qxF "$command" <<<"$offered" || fail "completion of 'quillfen <TAB>' does not offer $command"
done

echo "== apt-get remove" >&2
cd "$work"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quillfen >"$work/apt.txt" 2>&1 || {
  cat "$work/apt.txt" >&2
  fail "apt-get cannot remove the package"
}
installed=0
left=()
while read -r path; do
  [[ -e "$path" || -L "$path" ]] || continue
  # A folder that stays must be another package's too (/usr/bin, ...).
  [[ -d "$path" && ! -L "$path" ]] && dpkg -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done <"$work/files.txt"
[[ ${#left[@]} -eq 0 ]] || fail "left behind after removal: ${left[*]}"
echo "check-package: the package builds, installs, works and removes cleanly ($(wc -l <"$work/files.txt") paths)" >&2
