#!/usr/bin/env bash
# Every GLB and .gltf under WORK_DIR opened by assimp (a .gltf with the mesh and image
# files it refers to): it must read the file and count its meshes.
#   assimp_opens.sh ASSIMP WORK_DIR
set -euo pipefail
assimp=$1 work=$2

count=0
while IFS= read -r -d '' file; do
  if ! out=$("$assimp" info "$file" 2>&1) || ! grep -q '^Meshes:' <<<"$out"; then
    echo "assimp could not read $file:" >&2
    echo "$out" >&2
    exit 1
  fi
  echo "$file: $(grep -m1 '^Nodes:' <<<"$out" | tr -s ' '), $(grep -m1 '^Meshes:' <<<"$out" | tr -s ' ')"
  count=$((count + 1))
done < <(find "$work" \( -name '*.glb' -o -name '*.gltf' \) -print0 | sort -z)
if [[ $count == 0 ]]; then
  echo "no glTF files under $work" >&2
  exit 1
fi
echo "$count glTF files read"
