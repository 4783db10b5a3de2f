#!/usr/bin/env bash
# Builds the Debian package quillfen_<version>_<arch>.deb from a build tree that is already
# built (by default build/release), without building the project again: the tree is
# configured with QUILLFEN_DEBIAN_PACKAGE=ON, which changes the programs' data directory
# (/usr/share/quillfen) and the Python module's place, so only the one file that holds
# the data directory is compiled again and the programs and the module are linked again;
# the man pages and completion are made from the rebuilt programs; CPack packages it.
# The tree is then configured back as it was (one file compiled and the programs linked
# again).
#   scripts/build-package.sh [BUILD_DIR] [OUT_DIR]   (default build/release and BUILD_DIR/package)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
out="${2:-$build/package}"
jobs="$(nproc)"

cache="$build/CMakeCache.txt"
[[ -f "$cache" ]] || {
  echo "build-package: $build is not a configured build tree" >&2
  exit 1
}
cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
was_package="$(cached QUILLFEN_DEBIAN_PACKAGE)"

# What the package installs: the libraries, the programs, the Python module where it is
# built, and the pages and completion made from the programs.
targets=(quillfen-common quillfen-dat quillfen-audit surface-classify-audit quillfen-world-audit quillfen-command
  quillfen-sample-world quillfen-completion quillfen-man-pages)
[[ "$(cached QUILLFEN_PYTHON)" == ON ]] && targets+=(quillfen-python)

build_for() {
  cmake "$build" -DQUILLFEN_DEBIAN_PACKAGE="$1" >/dev/null
  cmake --build "$build" --target "${targets[@]}" -j "$jobs" >"$build/package-build.log" 2>&1 || {
    cat "$build/package-build.log" >&2
    echo "build-package: the build failed" >&2
    exit 1
  }
}
restore() { [[ "$was_package" == ON ]] || build_for OFF; }

echo "== package: configure $build for the package and build what it installs" >&2
build_for ON
trap restore EXIT
mkdir -p "$out"
rm -f "$out"/quillfen_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$build/package-cpack.log" 2>&1 || {
  cat "$build/package-cpack.log" >&2
  echo "build-package: cpack failed" >&2
  exit 1
}
rm -rf "$out/_CPack_Packages"
echo "== package: configure $build back as it was" >&2
trap - EXIT
restore
ls "$out"/quillfen_*.deb
