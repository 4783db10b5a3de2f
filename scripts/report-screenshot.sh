#!/usr/bin/env bash
# Remakes docs/report-screenshot.png, docs/report-scene.png (the town's scene in 3D) and
# docs/export-town.png (the town exported as a GLB, drawn by three.js's glTF loader): the
# browser tests take them from the sample world, so the README shows them as the tests see them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/quietly.sh

QUILLFEN_WITH_BROWSER=1 scripts/bootstrap.sh
quietly cmake --preset release -DQUILLFEN_BROWSER_TESTS=ON
quietly cmake --build --preset release -j "$(nproc)" \
  --target quillfen-world-audit quillfen-sample-world surface-classify-audit browser-surface-pixels quillfen-command
ctest --preset release -L browser
cp build/release/tests/browser/report-screenshot.png docs/report-screenshot.png
cp build/release/tests/browser/scene-screenshot.png docs/report-scene.png
cp build/release/tests/browser/export-town.png docs/export-town.png
echo "Wrote docs/report-screenshot.png, docs/report-scene.png and docs/export-town.png"
