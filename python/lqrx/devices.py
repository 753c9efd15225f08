"""The USB and network printers the port library finds."""

from __future__ import annotations

import ctypes
from typing import Callable, NamedTuple

from ._job import Job
from ._native import lib

# Room for a USB printer's name and device path; a longer one is left out by the library.
_ROOM = 4096


class UsbPrinter(NamedTuple):
    """A USB printer of the list: ``Printer(url)`` opens it."""
    name: str
    path: str
    url: str


def _list(length: Callable[[], int], copy: Callable[[ctypes.Array[ctypes.c_char]], int]) -> list[str]:
    n = length()
    if n <= 0:
        return []
    buffer = ctypes.create_string_buffer(n + 1)
    if copy(buffer) != 0:
        return []
    return [entry for entry in buffer.value.decode("utf-8", "replace").split("\n") if entry]


def network_printers() -> list[str]:
    """The network printers' list, in its order: ``LQRX_NET_PRINTERS``, the per-user and the
    system printers files, then DNS-SD (unless ``LQRX_DNSSD=0``). ``Printer("tcp://#N")``
    opens entry N (1 first)."""
    job = Job()
    try:
        with job.selected():
            return _list(lib.K_GetNetPrinterBufferLen, lib.K_EnumNetPrinter)
    finally:
        job.free()


def usb_printers() -> list[UsbPrinter]:
    """The USB printers (the kernel's usblp devices), each with its name, device path and the
    port string that opens it (``usb:N``, 1 first)."""
    job = Job()
    try:
        with job.selected():
            names = _list(lib.K_GetUSBBufferLen, lib.K_EnumUSB)
            found = []
            for n in range(1, len(names) + 1):
                name, path = ctypes.create_string_buffer(_ROOM), ctypes.create_string_buffer(_ROOM)
                name_room, path_room = ctypes.c_int(_ROOM), ctypes.c_int(_ROOM)
                if lib.K_GetUSBDeviceInfo(n, name, ctypes.byref(name_room), path, ctypes.byref(path_room)) != 0:
                    break  # the list changed since it was read
                found.append(UsbPrinter(name.value.decode("utf-8", "replace"),
                                        path.value.decode("utf-8", "replace"), "usb:%d" % n))
            return found
    finally:
        job.free()
