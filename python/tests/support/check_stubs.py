"""Checks the stubs of the quillfen package against the built module with mypy's stubtest:
every name the module has must be in the stubs, and nothing else. pybind11's classes differ
from what a stub can say in two ways only, their metaclass and their generic
(*args, **kwargs) __init__; those two findings are expected, any other fails the check.

    check_stubs.py MYPY_CONFIG
"""

import re
import subprocess
import sys

EXPECTED = (
    re.compile(r"^error: quillfen\.(_quillfen\.)?\w+ is inconsistent, metaclass differs$"),
    re.compile(r"^error: quillfen\.(_quillfen\.)?\w+\.__init__ is inconsistent, "
               r"stub does not have \*args argument \"args\"$"),
)


def main() -> int:
    run = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "--mypy-config-file", sys.argv[1], "quillfen"],
        capture_output=True, text=True, check=False)
    errors = [line for line in run.stdout.splitlines() if line.startswith("error: ")]
    unexpected = [line for line in errors if not any(pattern.match(line) for pattern in EXPECTED)]
    if unexpected or not errors and run.returncode != 0:
        print(run.stdout + run.stderr)
        print("check_stubs: the stubs and the module differ:\n  " + "\n  ".join(unexpected))
        return 1
    print(f"check_stubs: the stubs match the module ({len(errors)} findings about pybind11's classes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
