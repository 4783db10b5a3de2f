"""The Python in the README and in docs/PYTHON.md's tour runs, in order, on the sample world
(as `sample-world/` in the working directory, where the docs expect it)."""

from __future__ import annotations

import os
import pathlib
import re

import pytest

from conftest import Programs, World


def python_blocks(text: str) -> list[str]:
    return re.findall(r"^```python\n(.*?)^```", text, flags=re.DOTALL | re.MULTILINE)


@pytest.fixture()
def in_sample_dir(world: World, tmp_path: pathlib.Path, monkeypatch: pytest.MonkeyPatch) -> pathlib.Path:
    (tmp_path / "sample-world").symlink_to(world.directory)
    monkeypatch.chdir(tmp_path)
    return tmp_path


def test_the_readmes_lines(programs: Programs, in_sample_dir: pathlib.Path, capsys: pytest.CaptureFixture[str]) -> None:
    blocks = python_blocks((programs.source_dir / "README.md").read_text(encoding="utf-8"))
    assert len(blocks) == 1 and blocks[0].count("\n") == 3
    exec(compile(blocks[0], "README.md", "exec"), {})
    assert "<Category.Stone: 'Stone'>: 11" in capsys.readouterr().out


def test_the_tour(programs: Programs, in_sample_dir: pathlib.Path, capsys: pytest.CaptureFixture[str]) -> None:
    text = (programs.source_dir / "docs" / "PYTHON.md").read_text(encoding="utf-8")
    tour = text[text.index("## A five-minute tour"):text.index("## The API")]
    blocks = python_blocks(tour)
    assert len(blocks) == 5
    namespace: dict[str, object] = {}
    for block in blocks:
        exec(compile(block, "docs/PYTHON.md", "exec"), namespace)
    out = capsys.readouterr().out
    assert "1076 4434" in out and "71 67 4" in out and "248 244 4" in out
    assert "unsupported texture format R5G6B5 (code 23)" in out
    assert os.path.getsize(in_sample_dir / "world.json") > 0 and os.path.exists(in_sample_dir / "audit-A9B4.json")


def test_the_check_and_diff_example(programs: Programs, patched_world: World,
                                    in_sample_dir: pathlib.Path, capsys: pytest.CaptureFixture[str]) -> None:
    (in_sample_dir / "patched-world").symlink_to(patched_world.directory)
    text = (programs.source_dir / "docs" / "PYTHON.md").read_text(encoding="utf-8")
    blocks = python_blocks(text[text.index("### The check and the diff"):text.index("### The costs")])
    assert len(blocks) == 1
    exec(compile(blocks[0], "docs/PYTHON.md", "exec"), {})
    out = capsys.readouterr().out
    assert "missing-reference Texture 0x06000608 default_palette_id names 0x04FFFFFE" in out
    assert "\nTrue\n" in out and "'now-failing': 1" in out and " changed " in out and " -> " in out
    notes = (in_sample_dir / "diff.md").read_text(encoding="utf-8")
    assert notes.startswith("# Patch notes\n") and "Old world: `sample-world/client_portal.dat`" in notes


def test_the_costs_example(programs: Programs, in_sample_dir: pathlib.Path) -> None:
    text = (programs.source_dir / "docs" / "PYTHON.md").read_text(encoding="utf-8")
    blocks = python_blocks(text[text.index("### The costs"):])
    assert len(blocks) == 1
    namespace: dict[str, object] = {}
    exec(compile(blocks[0], "docs/PYTHON.md", "exec"), namespace)
    assert len(namespace["rows"]) == 2  # type: ignore[arg-type]


def test_the_models_and_scenes_example(programs: Programs, in_sample_dir: pathlib.Path,
                                       capsys: pytest.CaptureFixture[str]) -> None:
    import quillfen

    text = (programs.source_dir / "docs" / "PYTHON.md").read_text(encoding="utf-8")
    blocks = python_blocks(text[text.index("### Models and scenes"):text.index("### Errors")])
    assert len(blocks) == 1
    with quillfen.open_dat("sample-world/client_portal.dat") as portal, \
            quillfen.open_dat("sample-world/client_cell_1.dat") as cell:
        exec(compile(blocks[0], "docs/PYTHON.md", "exec"), {"quillfen": quillfen, "portal": portal, "cell": cell})
    out = capsys.readouterr().out
    assert out.startswith("104 (6105, 3) float32\nobject 0 0x01000130 1412\n(2, 3) ['0x8000150']\n"), out
