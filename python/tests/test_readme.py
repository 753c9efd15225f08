"""The README's Python example runs as printed (to a file instead of its network printer),
and its picture in docs/ is what the virtual printer draws of its first label."""

from __future__ import annotations

import os
import re
from typing import Any

from PIL import Image

import lqrx
from conftest import SOURCE_DIR


def example() -> str:
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    section = readme[readme.index("\n## Python\n"):]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_the_readme_example_prints_what_its_picture_shows(tmp_path: Any) -> None:
    code = example()
    assert len(code.strip().splitlines()) <= 10
    target = '"tcp://192.0.2.10:9100"'
    assert target in code
    out = tmp_path / "label.lqrx"
    exec(compile(code.replace(target, repr("file:" + str(out))), "README.md", "exec"), {})
    pictures = lqrx.preview(out.read_bytes())
    assert len(pictures) == 3
    assert pictures[0].info["lqrx_notes"] == []
    with Image.open(os.path.join(SOURCE_DIR, "docs", "python-example.png")) as shown:
        assert shown.size == pictures[0].size
        assert shown.convert("1").tobytes() == pictures[0].tobytes()
