"""What the package's tests share: the library called through ctypes directly (its own
handle and argument types, none of the package's), exact stream comparisons, and
lqrx-render started as a program of its own."""

from __future__ import annotations

import ctypes
import os
import re
import select
import subprocess
import time
from ctypes import c_char, c_char_p, c_int, c_uint, c_void_p
from typing import Any, Iterable, Optional, Sequence

import pytest

SOURCE_DIR = os.environ.get("LQRX_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))


def _library_path() -> str:
    path = os.environ.get("LQRX_LIBRARY") or os.path.join(SOURCE_DIR, "build", "liblqrx.so")
    if not os.path.exists(path):
        pytest.exit("liblqrx.so not found: build the project or set LQRX_LIBRARY", returncode=1)
    return path


class Direct:
    """K_ calls made through ctypes straight into the library, on a job of their own
    opened on a writer that collects every byte."""

    WRITER = ctypes.CFUNCTYPE(c_int, c_void_p, ctypes.c_ushort, ctypes.POINTER(ctypes.c_ubyte), c_uint)

    def __init__(self) -> None:
        self.lib = ctypes.CDLL(_library_path())
        self.lib.K_Job_New.restype = c_void_p
        self.lib.K_Job_Select.restype = c_void_p
        self.lib.K_Job_Select.argtypes = [c_void_p]
        self.lib.K_Job_Free.argtypes = [c_void_p]

    def stream(self, calls: Sequence[tuple[str, Sequence[Any]]]) -> bytes:
        """The bytes the writer gets from calls, which must all succeed."""
        out = bytearray()

        def write(user: Any, label_number: int, data: Any, length: int) -> int:
            out.extend(ctypes.string_at(data, length))
            return length

        writer = self.WRITER(write)
        job = self.lib.K_Job_New()
        assert job
        previous = self.lib.K_Job_Select(job)
        try:
            assert self.lib.K_CreatePrnWriter(writer, None) == 0
            for name, args in calls:
                result = getattr(self.lib, name)(*args)
                assert result == 0, "%s%r returned %r" % (name, tuple(args), result)
        finally:
            self.lib.K_Job_Select(previous)
            self.lib.K_Job_Free(job)
        return bytes(out)


def I(value: int) -> c_int:  # noqa: E743 - one letter a type, as in the calls' tables
    return c_int(value)


def C(letter: str) -> c_char:
    return c_char(letter.encode())


def S(text: "str | bytes") -> c_char_p:
    return c_char_p(text.encode() if isinstance(text, str) else text)


@pytest.fixture(scope="session")
def direct() -> Direct:
    return Direct()


def records(stream: bytes) -> list[bytes]:
    """A stream cut behind each CR LF, so that a difference shows as the records that differ."""
    return re.split(b"(?<=\r\n)", stream)


def assert_same_stream(actual: bytes, expected: bytes) -> None:
    """Byte for byte, shown record by record."""
    assert records(actual) == records(expected)
    assert actual == expected


class RenderTool:
    """lqrx-render run as a program of its own; every wait is bounded and it is killed
    when still running at the end."""

    def __init__(self, args: Iterable[str]) -> None:
        self.path = os.environ.get("LQRX_RENDER") or os.path.join(SOURCE_DIR, "build", "tools", "lqrx-render")
        self.process = subprocess.Popen([self.path, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._out = b""

    def line(self, seconds: float = 20) -> str:
        """Its next line of output, "" when none comes in time."""
        end = time.monotonic() + seconds
        assert self.process.stdout is not None
        fd = self.process.stdout.fileno()
        while b"\n" not in self._out:
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return ""
            chunk = os.read(fd, 4096)
            if not chunk:
                return ""
            self._out += chunk
        line, _, self._out = self._out.partition(b"\n")
        return line.decode()

    def wait(self, seconds: float = 20) -> tuple[int, str, str]:
        """Exit status, the rest of standard output, standard error."""
        out, err = self.process.communicate(timeout=seconds)
        return self.process.returncode, (self._out + out).decode(), err.decode()

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate(timeout=20)


@pytest.fixture
def render_tool() -> Any:
    started: list[RenderTool] = []

    def start(*args: str) -> RenderTool:
        tool = RenderTool(args)
        started.append(tool)
        return tool

    yield start
    for tool in started:
        tool.stop()


def pixels(image: Any) -> Optional[bytes]:
    return image.convert("1").tobytes()
