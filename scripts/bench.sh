#!/usr/bin/env bash
# The benchmark set, in one command: every Google Benchmark program under bench/ (medians
# of 5 repetitions), then the tool itself on the full-scale sample world and on the
# 300-surface audit world, timed with /usr/bin/time -v (wall time and peak memory, medians
# of 5 runs; the town against an empty landblock with hyperfine), and a profile of where the
# time of one town audit goes; the Python module against the C++ calls it wraps
# (bench/python_bench.py); last the quillfen command's ls, export and diff against their
# baselines.
#   scripts/bench.sh [RESULTS_DIR]      (default bench-results/<date>)
# Generated worlds are kept in $QUILLFEN_BENCH_DIR (default bench-data/) for later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/quietly.sh

QUILLFEN_WITH_BENCH=1 scripts/bootstrap.sh
quietly cmake --preset release
quietly cmake --build --preset release -j "$(nproc)"

export QUILLFEN_BENCH_DIR="${QUILLFEN_BENCH_DIR:-$PWD/bench-data}"
results="${1:-bench-results/$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$results" "$QUILLFEN_BENCH_DIR"
bin=build/release
tool="$bin/apps/quillfen-tools/surface-classify-audit"

echo "== machine" | tee "$results/machine.txt"
{ nproc; grep -m1 "model name" /proc/cpuinfo; free -h | head -2; uname -sr; g++ --version | head -1; } | tee -a "$results/machine.txt"

for program in database_bench dxt_bench stats_bench texture_bench record_decode_bench report_bench audit_bench \
               world_audit_bench check_bench costs_bench export_bench diff_bench; do
  echo "== $program"
  "$bin/bench/$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/$program.json" --benchmark_out_format=json | tee "$results/$program.txt" | grep -E "_median|^Benchmark"
done

full="$QUILLFEN_BENCH_DIR/full-world"
if [[ ! -f "$full/client_cell_1.dat" ]]; then
  echo "== generating the full-scale sample world"
  /usr/bin/time -f "generated in %e s, peak %M KB" "$bin/apps/quillfen-tools/quillfen-sample-world" \
    --out-dir "$full" --scale full
fi
audit300="$(ls -d "$QUILLFEN_BENCH_DIR"/audit-300-1000-30000-300000 2>/dev/null || true)"

# Median wall time and peak memory of five runs of the tool.
time_tool() {
  local name="$1"; shift
  local log="$results/time-$name.txt"
  : >"$log"
  for _ in 1 2 3 4 5; do
    /usr/bin/time -v "$tool" "$@" --out "$results/out-$name.json" --contact-sheet "$results/out-$name.ppm" \
      2>&1 >/dev/null | grep -E "Elapsed|Maximum resident" >>"$log"
  done
  local wall rss
  wall="$(awk '/Elapsed/ { n = split($NF, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$log" |
    sort -n | sed -n 3p)"
  rss="$(awk '/Maximum resident/ { print $NF }' "$log" | sort -n | sed -n 3p)"
  printf "%-16s wall %s s   peak RSS %s KiB   (medians of 5 runs)\n" "$name" "$wall" "$rss" | tee -a "$results/summary.txt"
}

echo "== the tool, end to end"
time_tool full-town --portal-dat "$full/client_portal.dat" --cell-dat "$full/client_cell_1.dat" --landblock 0xA9B4
time_tool full-empty --portal-dat "$full/client_portal.dat" --cell-dat "$full/client_cell_1.dat" --landblock 0x0000
if [[ -n "$audit300" ]]; then
  time_tool audit300 --portal-dat "$audit300/client_portal.dat" --cell-dat "$audit300/client_cell_1.dat" --landblock 0x1234
  time_tool audit300-empty --portal-dat "$audit300/client_portal.dat" --cell-dat "$audit300/client_cell_1.dat" --landblock 0x0FFF
fi

echo "== the town against a landblock with no records (which costs only the opening)"
hyperfine -N -w 3 -r 30 --export-markdown "$results/town-vs-empty.md" \
  -n empty "$tool --portal-dat $full/client_portal.dat --cell-dat $full/client_cell_1.dat --landblock 0x0000 --out $results/h-empty.json --contact-sheet $results/h-empty.ppm" \
  -n town "$tool --portal-dat $full/client_portal.dat --cell-dat $full/client_cell_1.dat --landblock 0xA9B4 --out $results/h-town.json --contact-sheet $results/h-town.ppm" |
  tee "$results/town-vs-empty.txt"

echo "== profile of the town audit on the full-scale world"
if perf record -q -e cpu-clock -F 4999 -g -o "$results/perf.data" "$tool" \
    --portal-dat "$full/client_portal.dat" --cell-dat "$full/client_cell_1.dat" --landblock 0xA9B4 \
    --out "$results/out-profile.json" --contact-sheet "$results/out-profile.ppm" 2>/dev/null; then
  perf report -i "$results/perf.data" --no-children --sort dso,symbol --stdio 2>/dev/null |
    grep -E "^ +[0-9]" | awk "NR <= 30" | tee "$results/profile.txt"
else
  echo "perf is not usable here; skipped" | tee "$results/profile.txt"
fi
echo "== the whole world in one run, against one open-only run of the single tool"
world_tool="$bin/apps/quillfen-tools/quillfen-world-audit"
world_args="--portal-dat $full/client_portal.dat --cell-dat $full/client_cell_1.dat --quiet"
hyperfine -N -w 1 -r 10 --export-csv "$results/world.csv" --export-markdown "$results/world.md" \
  -n open-only "$tool --portal-dat $full/client_portal.dat --cell-dat $full/client_cell_1.dat --landblock 0x0000 --out $results/h-open.json" \
  -n world "$world_tool $world_args --out-dir $results/world" \
  -n world-jobs1 "$world_tool $world_args --out-dir $results/world-1 --jobs 1" \
  -n world-jobs2 "$world_tool $world_args --out-dir $results/world-2 --jobs 2" |
  tee "$results/world.txt"
# The loop the world audit replaces: the single tool over 200 landblocks spread over the
# world, extrapolated to all of them.
keys="$("$world_tool" --portal-dat "$full/client_portal.dat" --cell-dat "$full/client_cell_1.dat" --list 2>/dev/null |
  awk 'NR % 112 == 1 { print $1 }' | head -200)"
loop_start="$(date +%s.%N)"
for key in $keys; do
  "$tool" --portal-dat "$full/client_portal.dat" --cell-dat "$full/client_cell_1.dat" --landblock "$key" \
    --out "$results/loop.json" 2>/dev/null
done
loop_end="$(date +%s.%N)"
landblocks="$("$world_tool" --portal-dat "$full/client_portal.dat" --cell-dat "$full/client_cell_1.dat" --list 2>/dev/null | wc -l)"
awk -F, -v start="$loop_start" -v end="$loop_end" -v runs="$(echo "$keys" | wc -w)" -v all="$landblocks" '
  NR > 1 { mean[$1] = $2 }
  END {
    per_run = (end - start) / runs
    printf "open-only run %.1f ms; world (default jobs) %.2f s = %.1f x open-only\n", mean["open-only"] * 1000, mean["world"], mean["world"] / mean["open-only"]
    printf "world --jobs 1 %.2f s, --jobs 2 %.2f s: %.2f x faster on two\n", mean["world-jobs1"], mean["world-jobs2"], mean["world-jobs1"] / mean["world-jobs2"]
    printf "loop over the single tool: %.1f ms a landblock, %d landblocks = %.0f s extrapolated, %.0f x the world run\n", per_run * 1000, all, per_run * all, per_run * all / mean["world"]
  }' "$results/world.csv" | tee "$results/world-summary.txt"
/usr/bin/time -v "$world_tool" $world_args --out-dir "$results/world-rss" 2>&1 >/dev/null |
  grep -E "Elapsed|Maximum resident" | tee "$results/world-rss.txt"

echo "== quillfen check on the whole world, against the world audit in the same run"
check_tool="$bin/apps/quillfen-tools/quillfen"
check_args="check --portal-dat $full/client_portal.dat --cell-dat $full/client_cell_1.dat --quiet"
# The check exits with 1 for the sample world's broken surfaces: hyperfine is told so.
hyperfine -N -w 1 -r 10 -i --export-csv "$results/check.csv" --export-markdown "$results/check.md" \
  -n world "$world_tool $world_args --out-dir $results/world-c" \
  -n check "$check_tool $check_args --out $results/check.json" |
  tee "$results/check.txt"
awk -F, 'NR > 1 { mean[$1] = $2 }
  END { printf "world audit %.2f s, check %.2f s: the check takes %.2f x the world audit\n", mean["world"], mean["check"], mean["check"] / mean["world"] }' \
  "$results/check.csv" | tee "$results/check-summary.txt"
/usr/bin/time -v -o "$results/check-time.txt" "$check_tool" $check_args --out "$results/check-rss.json" || true
grep -E "Elapsed|Maximum resident" "$results/check-time.txt" | tee "$results/check-rss.txt"

echo "== quillfen size of every landblock, against the world audit in the same run"
size_args="size --portal-dat $full/client_portal.dat --cell-dat $full/client_cell_1.dat --json"
hyperfine -N -w 1 -r 10 --export-csv "$results/size.csv" --export-markdown "$results/size.md" \
  -n world "$world_tool $world_args --out-dir $results/world-s" \
  -n size "$check_tool $size_args --out $results/size.json" |
  tee "$results/size.txt"
# Wall time and processor time (user + system), both as ratios of the same run's audit.
awk -F, 'NR > 1 { mean[$1] = $2; cpu[$1] = $5 + $6 }
  END { printf "world audit %.2f s (processor %.2f s), size %.2f s (processor %.2f s): the size takes %.2f x the world audit'"'"'s wall, %.2f x its processor time (target 1.5)\n", mean["world"], cpu["world"], mean["size"], cpu["size"], mean["size"] / mean["world"], cpu["size"] / cpu["world"] }' \
  "$results/size.csv" | tee "$results/size-summary.txt"
/usr/bin/time -v -o "$results/size-time.txt" "$check_tool" $size_args --out "$results/size-rss.json" >/dev/null
grep -E "Elapsed|Maximum resident" "$results/size-time.txt" | tee "$results/size-rss.txt"

echo "== the world audit's report with --costs, against the report alone, in the same run"
hyperfine -N -w 1 -r 5 --export-csv "$results/report-costs.csv" --export-markdown "$results/report-costs.md" \
  -n html "$world_tool $world_args --out-dir $results/world-html --html" \
  -n html-costs "$world_tool $world_args --out-dir $results/world-html-costs --html --costs" |
  tee "$results/report-costs.txt"
awk -F, 'NR > 1 { mean[$1] = $2; cpu[$1] = $5 + $6 }
  END { printf "--html %.2f s (processor %.2f s), --html --costs %.2f s (processor %.2f s): --html --costs takes %.2f x the wall and %.2f x the processor time of --html\n", mean["html"], cpu["html"], mean["html-costs"], cpu["html-costs"], mean["html-costs"] / mean["html"], cpu["html-costs"] / cpu["html"] }' \
  "$results/report-costs.csv" | tee "$results/report-costs-summary.txt"
cmp "$results/world-html-costs/costs.json" "$results/size.json" && echo "costs.json is byte for byte quillfen size --out's document"

echo "== the Python module against the C++ calls it wraps"
if [[ -d "$bin/python/quillfen" ]]; then
  PYTHONPATH="$bin/python" /usr/bin/python3 bench/python_bench.py "$bin" "$full" "$results" | tee "$results/python.txt" ||
    echo "a Python figure is above its target (see $results/python.txt)"
else
  echo "no Python module in this build (QUILLFEN_PYTHON=OFF); skipped" | tee "$results/python.txt"
fi

echo "== the quillfen command: ls of both DATs and export of every reached surface"
quillfen="$bin/apps/quillfen-tools/quillfen"
dats="--portal-dat $full/client_portal.dat --cell-dat $full/client_cell_1.dat"
# hyperfine sends standard output to /dev/null.
hyperfine -N -w 3 -r 20 --export-csv "$results/quillfen-ls.csv" --export-markdown "$results/quillfen-ls.md" \
  -n open-only "$tool $dats --landblock 0x0000 --out $results/h-open.json" \
  -n ls-json "$quillfen ls $dats --json" | tee "$results/quillfen-ls.txt"
# Each run exports into an empty directory: replacing files that exist costs the file
# system a flush of each (docs/PERFORMANCE.md), which would time the disk instead.
hyperfine -N -w 1 -r 5 --export-csv "$results/quillfen-export.csv" --export-markdown "$results/quillfen-export.md" \
  --prepare "rm -rf $results/export" \
  -n export-jobs1 "$quillfen export $dats --quiet --out-dir $results/export --jobs 1" \
  -n export-jobs2 "$quillfen export $dats --quiet --out-dir $results/export --jobs 2" | tee "$results/quillfen-export.txt"
cat "$results/quillfen-ls.csv" "$results/quillfen-export.csv" | awk -F, '
  $1 != "command" { mean[$1] = $2 }
  END {
    printf "quillfen ls --json %.1f ms = %.2f x one open-only run (%.1f ms)\n", mean["ls-json"] * 1000, mean["ls-json"] / mean["open-only"], mean["open-only"] * 1000
    printf "quillfen export --jobs 1 %.2f s, --jobs 2 %.2f s: %.2f x faster on two\n", mean["export-jobs1"], mean["export-jobs2"], mean["export-jobs1"] / mean["export-jobs2"]
  }' | tee "$results/quillfen-summary.txt"
rm -rf "$results/export"
/usr/bin/time -v "$quillfen" export $dats --quiet --out-dir "$results/export" 2>&1 >/dev/null |
  grep -E "Elapsed|Maximum resident" | tee "$results/quillfen-export-rss.txt"

echo "== quillfen export --scenes --format gltf of every landblock against one world audit"
# Each run writes into an empty directory (see above). The ratios are of one run's means.
hyperfine -N -w 1 -r 3 --export-csv "$results/scenes.csv" --export-markdown "$results/scenes.md" \
  --prepare "rm -rf $results/scenes $results/scenes-audit" \
  -n world-audit "$world_tool $world_args --out-dir $results/scenes-audit" \
  -n scenes-jobs1 "$quillfen export $dats --quiet --out-dir $results/scenes --scenes --format gltf --jobs 1" \
  -n scenes-jobs2 "$quillfen export $dats --quiet --out-dir $results/scenes --scenes --format gltf --jobs 2" \
  -n models-all "$quillfen export $dats --quiet --out-dir $results/scenes --models all --format gltf --jobs 2" |
  tee "$results/scenes.txt"
awk -F, '
  $1 != "command" { mean[$1] = $2 }
  END {
    printf "export --scenes --format gltf --jobs 2 %.2f s = %.2f x one world audit (%.2f s)\n", mean["scenes-jobs2"], mean["scenes-jobs2"] / mean["world-audit"], mean["world-audit"]
    printf "export --scenes --jobs 1 %.2f s: --jobs 2 %.2f x faster\n", mean["scenes-jobs1"], mean["scenes-jobs1"] / mean["scenes-jobs2"]
    printf "export --models all --format gltf %.2f s = %.2f x one world audit\n", mean["models-all"], mean["models-all"] / mean["world-audit"]
  }' "$results/scenes.csv" | tee "$results/scenes-summary.txt"
rm -rf "$results/scenes"
/usr/bin/time -v "$quillfen" export $dats --quiet --out-dir "$results/scenes" --scenes --format gltf 2>&1 >/dev/null |
  grep -E "Elapsed|Maximum resident" | tee "$results/scenes-rss.txt"
du -sb "$results/scenes/scenes" "$results/scenes/meshes" "$results/scenes/images" | tee -a "$results/scenes-rss.txt"
rm -rf "$results/scenes" "$results/scenes-audit"

echo "== quillfen diff against one world audit of the same world"
# The full-scale world against its --patch copy and against an unrelated world of the same
# size (another seed); diff exits 1 when something differs, hence --ignore-failure.
patched="$QUILLFEN_BENCH_DIR/full-world-patch"
unrelated="$QUILLFEN_BENCH_DIR/full-world-seed2"
[[ -f "$patched/client_cell_1.dat" ]] ||
  "$bin/apps/quillfen-tools/quillfen-sample-world" --out-dir "$patched" --scale full --patch >/dev/null
[[ -f "$unrelated/client_cell_1.dat" ]] ||
  "$bin/apps/quillfen-tools/quillfen-sample-world" --out-dir "$unrelated" --scale full --seed 2 >/dev/null
quillfen="$bin/apps/quillfen-tools/quillfen"
diff_against() {
  echo "$quillfen diff --old-portal $full/client_portal.dat --old-cell $full/client_cell_1.dat --new-portal $1/client_portal.dat --new-cell $1/client_cell_1.dat --out-dir $2 --quiet"
}
hyperfine -N --ignore-failure -w 1 -r 10 --export-csv "$results/diff.csv" --export-markdown "$results/diff.md" \
  -n world-audit "$world_tool $world_args --out-dir $results/diff-world" \
  -n diff-patch "$(diff_against "$patched" "$results/diff-patch")" \
  -n diff-unrelated "$(diff_against "$unrelated" "$results/diff-unrelated")" |
  tee "$results/diff.txt"
awk -F, 'NR > 1 { mean[$1] = $2 }
  END {
    printf "world audit %.2f s; diff against the patch %.2f s = %.2f x; against an unrelated world %.2f s = %.2f x\n",
      mean["world-audit"], mean["diff-patch"], mean["diff-patch"] / mean["world-audit"], mean["diff-unrelated"],
      mean["diff-unrelated"] / mean["world-audit"]
  }' "$results/diff.csv" | tee "$results/diff-summary.txt"
for pair in patch:"$patched" unrelated:"$unrelated"; do
  /usr/bin/time -v $(diff_against "${pair#*:}" "$results/diff-rss-${pair%%:*}") 2>&1 >/dev/null |
    grep -E "Elapsed|Maximum resident" | sed "s/^/${pair%%:*}: /" | tee -a "$results/diff-rss.txt"
done

echo "results in $results"
