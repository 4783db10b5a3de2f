#!/usr/bin/python3
"""The Python module against the C++ calls it wraps, measured in one run:

- quillfen.audit_world on the full-scale sample world, two threads, against the program's
  own audit without its outputs (world_audit_bench's BM_WorldAudit/threads:2: audit_world
  and the summary on oneTBB, both DATs opened beforehand);
- quillfen.decode_surface of a 1024 x 1024 DXT1 surface against audit::decode_surface on the
  same file (surface_decode_bench, which writes the file).

Each figure is the median of five repetitions, a C++ one and a Python one in turn, so that
both see the same load. scripts/bench.sh runs it with the build's package on PYTHONPATH:

    python_bench.py BUILD_DIR FULL_WORLD_DIR RESULTS_DIR
"""

from __future__ import annotations

import json
import pathlib
import statistics
import subprocess
import sys
import time
from typing import Any, Callable

import quillfen

REPETITIONS = 5


def cpp_time(program: pathlib.Path, benchmark: str, out: pathlib.Path) -> tuple[float, str]:
    """One Google Benchmark's real time a call, in seconds (it chooses the iterations), and its label."""
    subprocess.run([str(program), f"--benchmark_filter=^{benchmark}$", f"--benchmark_out={out}",
                    "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report: dict[str, Any] = json.loads(out.read_text())
    run = report["benchmarks"][0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    return float(run["real_time"]) * scale, str(run.get("label", ""))


def python_time(call: Callable[[], object], calls: int) -> float:
    """The mean time of one call over `calls` calls, in seconds."""
    start = time.perf_counter()
    for _ in range(calls):
        call()
    return (time.perf_counter() - start) / calls


def interleaved(program: pathlib.Path, benchmark: str, out: pathlib.Path, call: Callable[[], object],
                calls: int) -> tuple[float, float]:
    """The medians of the Python call and of its C++ baseline, a repetition of each in turn,
    so that both see the same load on a shared machine."""
    call()  # the first call starts oneTBB's workers and warms the caches
    python, cpp = [], []
    for _ in range(REPETITIONS):
        cpp.append(cpp_time(program, benchmark, out)[0])
        python.append(python_time(call, calls))
    return statistics.median(python), statistics.median(cpp)


def main() -> int:
    build, world, results = (pathlib.Path(argument) for argument in sys.argv[1:4])
    results.mkdir(parents=True, exist_ok=True)
    rows = []

    portal = quillfen.open_dat(world / "client_portal.dat")
    cell = quillfen.open_dat(world / "client_cell_1.dat")
    py_world, cpp_world = interleaved(build / "bench" / "world_audit_bench", "BM_WorldAudit/threads:2/real_time",
                                      results / "python-baseline-world.json",
                                      lambda: quillfen.audit_world(portal, cell, jobs=2), 1)
    rows.append(("audit_world, full-scale world, 2 threads", py_world, cpp_world, 1.1))

    decode_bench = build / "bench" / "surface_decode_bench"
    _, surface_path = cpp_time(decode_bench, "BM_DecodeSurfaceDxt1/real_time", results / "python-baseline-decode.json")
    surface_dat = quillfen.open_dat(surface_path)
    assert quillfen.decode_surface(surface_dat, 0x08000001).shape == (1024, 1024, 4)
    py_decode, cpp_decode = interleaved(decode_bench, "BM_DecodeSurfaceDxt1/real_time",
                                        results / "python-baseline-decode.json",
                                        lambda: quillfen.decode_surface(surface_dat, 0x08000001), 200)
    rows.append(("decode_surface, 1024 x 1024 DXT1", py_decode, cpp_decode, 1.2))

    print(f"{'What':44} {'Python':>12} {'C++':>12} {'ratio':>7} {'target':>7}")
    ok = True
    for what, python, cpp, target in rows:
        ratio = python / cpp
        ok = ok and ratio <= target
        print(f"{what:44} {python * 1e3:9.3f} ms {cpp * 1e3:9.3f} ms {ratio:7.3f} {target:7.1f}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
