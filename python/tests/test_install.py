"""The package installs with pip from Debian's packages alone (no network, no
compiler) and finds the library by the documented rule."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from typing import Any

import pytest

from conftest import SOURCE_DIR

PROBE = "import lqrx; print(lqrx.__file__); print(lqrx.library_path); print(lqrx.library_version()); print(len(lqrx.stream(lqrx.Label())))"


def run(python: str, env: dict[str, str], cwd: str) -> subprocess.CompletedProcess:
    return subprocess.run([python, "-c", PROBE], capture_output=True, text=True, env=env, cwd=cwd, timeout=60)


def test_pip_installs_the_package_into_a_virtual_environment(tmp_path: Any) -> None:
    source = tmp_path / "source"
    shutil.copytree(os.path.join(SOURCE_DIR, "python"), source, ignore=shutil.ignore_patterns(
        "tests", "build", "*.egg-info", "__pycache__"))
    venv = tmp_path / "venv"
    made = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], capture_output=True,
                          text=True, timeout=120)
    if made.returncode != 0:
        pytest.skip("no virtual environments here (Debian: python3-venv): " + made.stderr.strip()[-200:])
    pip = subprocess.run([str(venv / "bin" / "pip"), "install", "--no-build-isolation", "--no-index", str(source)],
                         capture_output=True, text=True, timeout=120)
    assert pip.returncode == 0, pip.stdout + pip.stderr
    python = str(venv / "bin" / "python")
    library = os.environ["LQRX_LIBRARY"] if "LQRX_LIBRARY" in os.environ else os.path.join(SOURCE_DIR, "build",
                                                                                            "liblqrx.so")
    clean = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LQRX_LIBRARY", "LQRX_PREVIEW_LIBRARY",
                                                              "LD_LIBRARY_PATH")}

    named = run(python, dict(clean, LQRX_LIBRARY=library), str(tmp_path))
    assert named.returncode == 0, named.stderr
    installed = str(venv / "lib" / ("python%d.%d" % sys.version_info[:2]) / "site-packages" / "lqrx" / "__init__.py")
    # (an empty label: STX L, the size, quantity and end records)
    assert named.stdout.split() == [installed, library, "410", "24"]

    # Without LQRX_LIBRARY the installed copy is no checkout: the linker's search finds it.
    searched = run(python, dict(clean, LD_LIBRARY_PATH=os.path.dirname(library)), str(tmp_path))
    assert searched.returncode == 0, searched.stderr
    assert searched.stdout.split() == [installed, "liblqrx.so.4", "410", "24"]

    missing = run(python, dict(clean, LQRX_LIBRARY=str(tmp_path / "nowhere.so")), str(tmp_path))
    assert missing.returncode != 0
    assert "liblqrx.so.4 was not found (set LQRX_LIBRARY to its path)" in missing.stderr


def test_the_package_has_the_projects_version() -> None:
    import re

    import lqrx

    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        major, minor, patch = re.search(r"project\(lqrx VERSION (\d+)\.(\d+)\.(\d+)", f.read()).groups()
    with open(os.path.join(SOURCE_DIR, "python", "pyproject.toml")) as f:
        declared = re.search(r'^version = "([^"]+)"$', f.read(), re.M).group(1)
    assert lqrx.__version__ == declared == "%s.%s.%s" % (major, minor, patch)
    assert lqrx.library_version() == int(major) * 100 + int(minor)
