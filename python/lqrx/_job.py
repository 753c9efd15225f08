"""A job of the library (K_Job_New), selected on the calling thread around each use."""

from __future__ import annotations

import ctypes
import threading
import weakref
from contextlib import contextmanager
from typing import Any, Iterator, Optional

from ._native import K_Writer, KBitmap, Writer, collect_messages, lib
from .errors import refused

# Calls that return nothing: a message they report is their refusal.
_VOID_CALLS = {"K_ClosePrn", "K_Set_CommTimeout", "K_Clear_MemoryEx"}


def _free(handle: int, keep: list[Any]) -> None:
    lib.K_Job_Free(handle)
    keep.clear()


def _taken(result: Any, length: int) -> int:
    """What a Python writer's result says it took, as the library counts it."""
    if result is None:
        return length
    if isinstance(result, bool) or not isinstance(result, int) or not 0 <= result <= length:
        return -1  # the library counts it as nothing taken
    return result


class Job:
    """One job of the library: its settings, buffers and open port or writer.

    Every use selects the job on the calling thread for the time of the use and selects
    the thread's previous job again afterwards, under the job's lock: one thread at a
    time uses a job, and jobs of different objects work in parallel.
    """

    def __init__(self) -> None:
        handle = lib.K_Job_New()
        if not handle:
            raise MemoryError("the library has no memory for a new job")
        self._handle = handle
        self._lock = threading.Lock()
        self._owner: Optional[int] = None
        # What the last call returned, also when it raised for another reason.
        self.last_result: Any = None
        # What the library calls back while the job lives (its writer).
        self._keep: list[Any] = []
        self._writer_errors: list[BaseException] = []
        self._finalizer = weakref.finalize(self, _free, handle, self._keep)

    @contextmanager
    def selected(self) -> Iterator["Job"]:
        """The job, selected on the calling thread for the time of the block."""
        if self._owner == threading.get_ident():
            # A writer of the job calling its own printer: the library forbids it.
            raise RuntimeError("the printer is in use on this thread (a writer must not use its own printer)")
        with self._lock:
            if not self._finalizer.alive:
                raise ValueError("the printer is closed")
            self._owner = threading.get_ident()
            previous = lib.K_Job_Select(self._handle)
            try:
                yield self
            finally:
                lib.K_Job_Select(previous)
                self._owner = None

    def call(self, name: str, *args: Any) -> int:
        """Calls the library's function name on this job (selected by the caller) and
        raises :class:`lqrx.Refused` when it does not succeed."""
        messages = collect_messages()
        self._writer_errors.clear()
        c_args = [ctypes.byref(a) if isinstance(a, KBitmap) else a for a in args]
        result = getattr(lib, name)(*c_args)
        self.last_result = result
        if name in _VOID_CALLS:
            if messages:
                raise refused(None, name, messages)
            return 0
        if self._writer_errors and not isinstance(self._writer_errors[0], Exception):
            raise self._writer_errors[0]  # KeyboardInterrupt, SystemExit: as they came
        if result != 0:
            error = refused(result, name, messages)
            if self._writer_errors:
                raise error from self._writer_errors[0]
            raise error
        return 0

    def open_writer(self, writer: Writer) -> None:
        """Opens the job (selected by the caller) on a Python writer: a callable that takes
        the bytes of one write and returns how many it took (None: all of them)."""
        errors = self._writer_errors

        def write(user: Any, label_number: int, data: Any, length: int) -> int:
            try:
                return _taken(writer(ctypes.string_at(data, length)), length)
            except BaseException as e:  # the library sees nothing taken; the caller gets e
                errors.append(e)
                return 0

        callback = K_Writer(write)
        self.call("K_CreatePrnWriter", callback, None)
        # The callback lives as long as the job: the library may call it until the job is freed.
        self._keep.append(callback)

    def free(self) -> None:
        """Closes the job's port and releases the job; later uses raise ValueError."""
        if self._owner == threading.get_ident():
            raise RuntimeError("the printer is in use on this thread (a writer must not close its own printer)")
        with self._lock:
            self._finalizer()

    @property
    def alive(self) -> bool:
        return self._finalizer.alive


def discard(data: bytes) -> Optional[int]:
    """A writer that takes every byte and keeps none."""
    return len(data)
