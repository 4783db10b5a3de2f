#!/usr/bin/env bash
# Runs the tests that write glTF files with QUILLFEN_GLTF_KEEP set, so that their files
# stay in WORK_DIR for the readers.
#   write_test_files.sh WORK_DIR TOOL_SUPPORT_TESTS QUILLFEN_COMMAND_TESTS
set -euo pipefail
work=$1 tool_support_tests=$2 command_tests=$3

rm -rf "$work"
mkdir -p "$work"
export QUILLFEN_GLTF_KEEP="$work"
"$tool_support_tests" --gtest_filter='GltfWriter.*' --gtest_brief=1
"$command_tests" --gtest_filter='ExportTownScene.*' --gtest_brief=1
find "$work" -name '*.glb' -o -name '*.gltf' | sort
