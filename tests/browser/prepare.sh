#!/usr/bin/env bash
# Writes what the browser tests read: the sample world, its world audit with the HTML
# report and the full-size images, the same without the images, the single-landblock
# tool's document for the town, every surface's decoded pixels, and the world audit with
# its check, reach starting from the town alone, the report with the town's scene in 3D, the
# whole world with its costs and its check, and the diff's page of the sample world and its
# patched copy, and the town exported as a GLB scene.
#   prepare.sh SAMPLE_WORLD_TOOL WORLD_AUDIT_TOOL SINGLE_AUDIT_TOOL SURFACE_PIXELS_TOOL QUILLFEN_TOOL WORK_DIR
set -euo pipefail
sample_world=$1 world_audit=$2 single_audit=$3 surface_pixels=$4 quillfen=$5 work=$6

rm -rf "$work"
mkdir -p "$work"
"$sample_world" --out-dir "$work/world" >/dev/null
portal="$work/world/client_portal.dat"
cell="$work/world/client_cell_1.dat"
"$world_audit" --portal-dat "$portal" --cell-dat "$cell" --out-dir "$work/audit" --html --images --quiet
"$world_audit" --portal-dat "$portal" --cell-dat "$cell" --out-dir "$work/audit-plain" --html --quiet
"$single_audit" --portal-dat "$portal" --cell-dat "$cell" --landblock 0xA9B4 --out "$work/town.json" >/dev/null 2>&1
"$surface_pixels" "$portal" "$work/pixels" >/dev/null
"$world_audit" --portal-dat "$portal" --cell-dat "$cell" --out-dir "$work/checked" --html --check --landblocks A9B4 --quiet
"$world_audit" --portal-dat "$portal" --cell-dat "$cell" --out-dir "$work/scenes" --scenes A9B4 --quiet
"$world_audit" --portal-dat "$portal" --cell-dat "$cell" --out-dir "$work/costs" --html --costs --check --quiet
"$quillfen" export --portal-dat "$portal" --cell-dat "$cell" --out-dir "$work/export" --scenes --landblocks A9B4 --quiet
"$sample_world" --patch --out-dir "$work/world-patch" >/dev/null
# The diff's exit status is 1 when the worlds differ, as these do.
status=0
"$quillfen" diff --old-portal "$portal" --old-cell "$cell" --new-portal "$work/world-patch/client_portal.dat" \
  --new-cell "$work/world-patch/client_cell_1.dat" --out-dir "$work/diff" --html --quiet || status=$?
[ "$status" -eq 1 ]
