"""Runs the package's tests with pytest: exit status 77 (skipped) when pytest or
Pillow is not installed, else pytest's."""

import importlib.util
import os
import sys

missing = [name for name in ("pytest", "PIL") if importlib.util.find_spec(name) is None]
if missing:
    print("skipped: %s not installed (Debian: python3-pytest, python3-pil)" % ", ".join(missing))
    sys.exit(77)

import pytest  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", "--rootdir", here, here] + sys.argv[1:]))
