"""The package's surface: every public name is exported and documented for help() (the
stubs are checked against the module by Python.stubtest)."""

from __future__ import annotations

import inspect
import pydoc

import quillfen


def test_every_public_name_is_exported_and_documented() -> None:
    public = {name for name in dir(quillfen) if not name.startswith("_")} - {"annotations"}
    assert set(quillfen.__all__) - {"__version__"} == public
    for name in quillfen.__all__:
        value = getattr(quillfen, name)
        if inspect.isclass(value) or callable(value):
            assert value.__doc__ and len(value.__doc__.strip()) > 15, name


def test_help_shows_the_docstrings() -> None:
    text = pydoc.render_doc(quillfen.audit_world, renderer=pydoc.plaintext)
    assert "quillfen-world-audit" in text and "progress" in text
    assert "Category" in pydoc.render_doc(quillfen.classify, renderer=pydoc.plaintext)
