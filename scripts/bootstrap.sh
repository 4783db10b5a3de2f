#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need, when any is
# missing. Runs as root, or through sudo otherwise. Downloads nothing else.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libsquish-dev libtbb-dev libspng-dev libxxhash-dev
  # The Python module (python/), built for and tested with Debian's /usr/bin/python3.
  python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pytest python3-mypy
  # The Debian package: man pages from the programs' help, its dependencies (dpkg-shlibdeps,
  # which CPack finds ELF files for with file), its check, and what the installed package's
  # test uses (man -w, bash-completion's loader).
  help2man dpkg-dev file lintian man-db bash-completion
)
# The fuzz harnesses need a clang whose C++23 library support covers std::expected with
# libstdc++ 12 (clang 19; Debian's default clang 14 cannot), and its libFuzzer runtime.
if [[ "${QUILLFEN_WITH_FUZZ:-0}" == 1 ]]; then
  packages+=(clang-19 libclang-rt-19-dev)
fi
if [[ "${QUILLFEN_WITH_BENCH:-0}" == 1 ]]; then
  packages+=(time hyperfine linux-perf)
fi
# Node.js and npm bundle the world report's 3D view at build time (three.js and esbuild
# from npm); QUILLFEN_WITH_VIEWER=0 leaves them out, and the report then says the view is
# not in the build. A Node.js already on the machine (with its own npm) is kept: Debian's
# npm would replace it.
if [[ "${QUILLFEN_WITH_VIEWER:-1}" == 1 || "${QUILLFEN_WITH_BROWSER:-0}" == 1 ]]; then
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
# The browser tests of the HTML report: Debian's Chromium, driven from Node.js; and the
# readers of the tests' glTF files: the glTF-Validator on Node.js, and assimp.
if [[ "${QUILLFEN_WITH_BROWSER:-0}" == 1 ]]; then
  packages+=(chromium assimp-utils)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "bootstrap: installing ${missing[*]}" >&2
sudo=()
[[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
  { "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }
