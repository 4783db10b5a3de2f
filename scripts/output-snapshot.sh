#!/usr/bin/env bash
# Runs every program on the sample world and its --patch copy and keeps every output (files, stdout,
# stderr, exit status) in OUT_DIR, so that two builds can be compared byte for byte with `diff -r`.
# Usage: scripts/output-snapshot.sh BUILD_DIR OUT_DIR   (BUILD_DIR e.g. build/release; the programs
# quillfen, quillfen-world-audit, surface-classify-audit and quillfen-sample-world must be built)
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
bin="$(cd "$1" && pwd)/apps/quillfen-tools"
out="$2"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
# Relative paths everywhere: the documents name the DATs they read, and two snapshots must compare equal.
worlds=dats

# run NAME COMMAND...: the command's stdout, stderr and exit status as NAME.{stdout,stderr,status}.
run() {
  local name="$1"
  shift
  local status=0
  "$@" >"$name.stdout" 2>"$name.stderr" || status=$?
  echo "$status" >"$name.status"
}

run sample-world "$bin/quillfen-sample-world" --out-dir "$worlds/base"
run sample-world-patch "$bin/quillfen-sample-world" --out-dir "$worlds/patch" --patch

for world in base patch; do
  portal="$worlds/$world/client_portal.dat"
  cell="$worlds/$world/client_cell_1.dat"
  dats=(--portal-dat "$portal" --cell-dat "$cell")
  o="$world"
  mkdir -p "$o"

  for lb in 0xA9B4 0xA4AF 0xA8B2; do
    run "$world/single-$lb" "$bin/surface-classify-audit" "${dats[@]}" --landblock "$lb" \
      --out "$o/single-$lb.json" --contact-sheet "$o/single-$lb.ppm"
  done

  run "$world/world-audit" "$bin/quillfen-world-audit" "${dats[@]}" --out-dir "$o/world" \
    --per-landblock --html --check --images --jobs 2
  run "$world/world-audit-some" "$bin/quillfen-world-audit" "${dats[@]}" --out-dir "$o/world-some" \
    --landblocks A9B4,A4AF-A4B3 --check --jobs 1
  run "$world/world-audit-list" "$bin/quillfen-world-audit" "${dats[@]}" --list

  run "$world/ls" "$bin/quillfen" ls "${dats[@]}"
  run "$world/ls-json" "$bin/quillfen" ls "${dats[@]}" --json
  run "$world/ls-summary" "$bin/quillfen" ls "${dats[@]}" --summary --json
  run "$world/ls-type" "$bin/quillfen" ls "${dats[@]}" --type Surface --type LandblockInfo
  for id in 0x08000100 0x0500000A 0xA9B4FFFE 0xA9B40100 0x01000001; do
    run "$world/show-$id" "$bin/quillfen" show "${dats[@]}" "$id"
    run "$world/show-full-$id" "$bin/quillfen" show "${dats[@]}" --full --resolve "$id"
  done

  run "$world/export" "$bin/quillfen" export "${dats[@]}" --out-dir "$o/export" --jobs 2
  run "$world/export-all" "$bin/quillfen" export "${dats[@]}" --out-dir "$o/export-all" --all \
    --textures all --jobs 1
  run "$world/export-landblocks" "$bin/quillfen" export "${dats[@]}" --out-dir "$o/export-landblocks" \
    --landblocks A9B4,A4AF-A4B0
  run "$world/export-surfaces" "$bin/quillfen" export "${dats[@]}" --out-dir "$o/export-surfaces" \
    --surfaces 08000100-0800010F,08000000 --textures 05000000-050000FF

  run "$world/check" "$bin/quillfen" check "${dats[@]}" --out "$o/check.json" --fail-on info --jobs 2
  run "$world/check-some" "$bin/quillfen" check "${dats[@]}" --out "$o/check-some.json" \
    --landblocks A9B4 --jobs 1
done

b=("$worlds/base/client_portal.dat" "$worlds/base/client_cell_1.dat")
p=("$worlds/patch/client_portal.dat" "$worlds/patch/client_cell_1.dat")
run diff "$bin/quillfen" diff --old-portal "${b[0]}" --old-cell "${b[1]}" --new-portal "${p[0]}" \
  --new-cell "${p[1]}" --out-dir "diff" --html --jobs 2
run diff-some "$bin/quillfen" diff --old-portal "${b[0]}" --old-cell "${b[1]}" --new-portal "${p[0]}" \
  --new-cell "${p[1]}" --out-dir "diff-some" --landblocks A9B4,A4AF-A4B3 --jobs 1
run diff-same "$bin/quillfen" diff --old-portal "${b[0]}" --old-cell "${b[1]}" --new-portal "${b[0]}" \
  --new-cell "${b[1]}" --out-dir "diff-same" --html
