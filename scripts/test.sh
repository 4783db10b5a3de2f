#!/usr/bin/env bash
# Builds the release and the sanitizer (asan) presets and runs every test of both (the
# release build also runs the HTML report's tests in headless Chromium, reads the tests'
# glTF files with the glTF-Validator and assimp, and builds and
# tests the Python module, which a sanitized build cannot load), uses the release
# build as an installed package from outside the tree (scripts/check-install.sh), builds
# the Debian package from it and installs, uses and removes it (scripts/check-package.sh;
# it says it is skipped without root or apt), then runs each fuzz harness briefly
# (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

QUILLFEN_WITH_BROWSER=1 scripts/bootstrap.sh
jobs="$(nproc)"
for preset in release asan; do
  echo "== ${preset}: configure and build" >&2
  browser=OFF
  [[ "$preset" == release ]] && browser=ON
  cmake --preset "$preset" -DQUILLFEN_BROWSER_TESTS="$browser" -DQUILLFEN_GLTF_TESTS="$browser" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== ${preset}: test" >&2
  ctest --preset "$preset" -j "$jobs"
  if [[ "$preset" == release ]]; then
    echo "== release: install and use from outside" >&2
    scripts/check-install.sh build/release
    echo "== release: the Debian package, installed and removed" >&2
    scripts/check-package.sh build/release
  fi
done

# The libFuzzer harnesses, 20 seconds each on their seed corpora (about 5 minutes with
# the clang build).
scripts/fuzz.sh 20
