"""Loading liblqrx.so and liblqrx-preview.so, the prototypes of their calls,
and the one message sink of the process.

Where the libraries are found (the first that loads is taken):

1. ``LQRX_LIBRARY``: the path of ``liblqrx.so`` (``LQRX_PREVIEW_LIBRARY`` the
   path of ``liblqrx-preview.so``);
2. the ``build/`` folder of the source tree this package sits in, when it is
   used from a checkout (``python/lqrx`` beside ``build/``);
3. the dynamic linker's search (``LD_LIBRARY_PATH``, the ``ldconfig`` cache:
   an install into a system prefix followed by ``ldconfig``), by the
   library's versioned name;
4. ``/usr/local/lib`` and ``/usr/lib``, for an install without ``ldconfig``.

The preview library is looked for first beside the ``liblqrx.so`` that was
loaded, then by the same rules.
"""

from __future__ import annotations

import ctypes
import logging
import os
import threading
from ctypes import (CFUNCTYPE, POINTER, Structure, c_char, c_char_p, c_int, c_size_t, c_ubyte, c_uint,
                    c_ushort, c_void_p)
from dataclasses import dataclass
from typing import Any, Callable, Optional

LIBRARY_NAME = "liblqrx.so.4"
PREVIEW_NAME = "liblqrx-preview.so"

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))
_CHECKOUT_BUILD = os.path.join(os.path.dirname(os.path.dirname(_PACKAGE_DIR)), "build")
_USUAL_DIRS = ("/usr/local/lib", "/usr/lib")

log = logging.getLogger("lqrx")
# A library says nothing unless its application asks: without this handler
# logging's last resort would print the library's warnings on standard error.
log.addHandler(logging.NullHandler())


def _candidates(env: str, name: str, beside: Optional[str] = None) -> list[str]:
    """Paths (or a bare name for the linker's search) to try, in order."""
    named = os.environ.get(env)
    if named:
        return [named]
    found = []
    if beside:
        found.append(os.path.join(beside, name))
    found.append(os.path.join(_CHECKOUT_BUILD, name))
    found.append(name)
    found.extend(os.path.join(d, name) for d in _USUAL_DIRS)
    return found


def _load(env: str, name: str, beside: Optional[str] = None) -> tuple[ctypes.CDLL, str]:
    tried = []
    for path in _candidates(env, name, beside):
        if os.sep in path and not os.path.exists(path):
            tried.append("%s: no such file" % path)
            continue
        try:
            return ctypes.CDLL(path), path
        except OSError as e:
            tried.append(str(e))
            if os.environ.get(env):
                break
    raise OSError("%s was not found (set %s to its path); tried:\n  %s" % (name, env, "\n  ".join(tried)))


class KBitmap(Structure):
    """The library's picture in the caller's memory: 32-bit pixels B, G, R, unused, top row first."""
    _fields_ = [("width", c_int), ("height", c_int), ("stride", c_int), ("pixels", POINTER(c_ubyte))]


# The library's callbacks (plain C calls on Linux).
K_Writer = CFUNCTYPE(c_int, c_void_p, c_ushort, POINTER(c_ubyte), c_uint)
K_MessageSinkEx = CFUNCTYPE(None, c_int, c_char_p, c_char_p, c_char_p, c_int, c_void_p)

I, U, C, S, P = c_int, c_uint, c_char, c_char_p, c_void_p
# Argument and result types of every call the package makes.
_PROTOTYPES: dict[str, tuple[Any, list[Any]]] = {
    "K_Job_New": (P, []),
    "K_Job_Free": (None, [P]),
    "K_Job_Select": (P, [P]),
    "K_CreatePrnWriter": (I, [K_Writer, P]),
    "K_CreatePrn": (I, [I, S]),
    "K_ClosePrn": (None, []),
    "K_Set_MessageSinkEx": (None, [K_MessageSinkEx, P]),
    "K_Get_DLL_VersionA": (I, [I]),
    "K_Get_DLL_Version": (S, [I]),
    "K_Set_ErrorDlg": (I, [I]),
    "K_Set_ProcessDlg": (I, [I]),
    "K_Set_CommTimeout": (None, [I, I]),
    "K_Set_Prncomport_PC": (I, [I, I, I, I, I, I, I]),
    "K_Print_Out": (I, [I, I, I, I]),
    "K_Print_Form": (I, [I, I, I, I, S]),
    "K_Set_Form": (I, [S, S, I]),
    "K_WriteData": (I, [I, P, U]),
    "K_ReadData": (U, [P, U, U]),
    "K_Prn_Text": (I, [I, I, I, I, I, I, I, C, I, S]),
    "K_Prn_Barcode": (I, [I, I, I, C, I, I, I, C, I, S]),
    "K_Draw_Line": (I, [C, I, I, I, I]),
    "K_Draw_Box": (I, [C, I, I, I, I, I, I]),
    "K_Draw_Diagonal": (I, [I, I, I, I, I, I, I, S]),
    "K_Draw_Ellipse": (I, [I, I, I, I, I, I, I, S]),
    "K_Load_Graphic": (I, [I, I, S]),
    "K_Del_Graphic": (I, [I, S]),
    "K_Bar2d_QR_M": (I, [I, I, I, C, I, I, C, I, C, C, I, S]),
    "K_Bar2d_QR_A": (I, [I, I, I, C, I, C, I, S]),
    "K_Bar2d_DataMatrix": (I, [I, I, I, I, I, I, I, I, I, C, I, S]),
    "K_Bar2d_PDF417_Ori": (I, [I, I, I, I, I, C, I, I, I, I, C, I, S]),
    "K_Get_Graphic_ColorBMP_HBitmap": (I, [I, I, I, I, I, I, C, S, POINTER(KBitmap)]),
    "K_Prn_Text_TrueType_Uni": (I, [I, I, I, S, I, I, I, I, I, S, S, I, I]),
    "K_Set_Darkness": (I, [I]),
    "K_Set_Speed": (I, [C]),
    "K_Set_Feed": (I, [C]),
    "K_Set_Backfeed": (I, [I]),
    "K_Set_Gap": (I, [I]),
    "K_Set_Margin": (I, [I, I]),
    "K_Set_Unit": (I, [C]),
    "K_Set_Sensor_Mode": (I, [C, I]),
    "K_Set_LabelVer": (I, [I]),
    "K_Set_Syssetting": (I, [I, I, I, I, I]),
    "K_Set_Cutting": (I, [I]),
    "K_Set_Logic": (I, [I]),
    "K_Clear_MemoryEx": (None, [I]),
    "K_GetUSBBufferLen": (I, []),
    "K_EnumUSB": (I, [P]),
    "K_GetUSBDeviceInfo": (I, [I, P, POINTER(c_int), P, POINTER(c_int)]),
    "K_GetNetPrinterBufferLen": (I, []),
    "K_EnumNetPrinter": (I, [P]),
}

lib, library_path = _load("LQRX_LIBRARY", LIBRARY_NAME)
for _name, (_result, _args) in _PROTOTYPES.items():
    _function = getattr(lib, _name)
    _function.restype = _result
    _function.argtypes = _args

_preview: Optional[ctypes.CDLL] = None
_preview_lock = threading.Lock()


def preview_library() -> ctypes.CDLL:
    """liblqrx-preview.so, loaded when first needed."""
    global _preview
    with _preview_lock:
        if _preview is None:
            beside = os.path.dirname(library_path) if os.sep in library_path else None
            loaded, _ = _load("LQRX_PREVIEW_LIBRARY", PREVIEW_NAME, beside)
            loaded.LqrxPreviewRender.restype = c_void_p
            loaded.LqrxPreviewRender.argtypes = [c_char_p, c_size_t, c_int, c_int, c_int]
            loaded.LqrxPreviewCount.restype = c_int
            loaded.LqrxPreviewCount.argtypes = [c_void_p]
            loaded.LqrxPreviewPng.restype = POINTER(c_ubyte)
            loaded.LqrxPreviewPng.argtypes = [c_void_p, c_int, POINTER(c_size_t)]
            loaded.LqrxPreviewNotes.restype = c_char_p
            loaded.LqrxPreviewNotes.argtypes = [c_void_p]
            loaded.LqrxPreviewStatus.restype = c_int
            loaded.LqrxPreviewStatus.argtypes = [c_void_p]
            loaded.LqrxPreviewFree.restype = None
            loaded.LqrxPreviewFree.argtypes = [c_void_p]
            _preview = loaded
        return _preview


@dataclass(frozen=True)
class Message:
    """One message of the library, as its sink received it."""
    message_id: int
    caption: str
    text: str
    detail: Optional[str]
    icon: int


# The sink is one for the process and is called on the thread whose call
# reports, inside that call: each thread collects the messages of its own
# calls.
_local = threading.local()


def _text(raw: Optional[bytes]) -> Optional[str]:
    return None if raw is None else raw.decode("utf-8", "replace")


def _on_message(message_id: int, caption: Optional[bytes], text: Optional[bytes], detail: Optional[bytes],
                icon: int, user: Any) -> None:
    try:
        message = Message(message_id, _text(caption) or "", _text(text) or "", _text(detail), icon)
        collected = getattr(_local, "messages", None)
        if collected is not None:
            collected.append(message)
        log.log(_LEVELS.get(icon, logging.WARNING), "%s: %s%s", message.caption, message.text,
                " (%s)" % message.detail if message.detail else "")
    except Exception:  # ctypes would print it on standard error; the call's result still tells
        pass


# The logging level of a message by its icon (information, warning, error).
_LEVELS = {1: logging.INFO, 2: logging.WARNING, 3: logging.ERROR}
_sink = K_MessageSinkEx(_on_message)
lib.K_Set_MessageSinkEx(_sink, None)


def collect_messages() -> list[Message]:
    """Starts a new list of the calling thread's messages and returns it."""
    messages: list[Message] = []
    _local.messages = messages
    return messages


def c_int_value(name: str, value: int, low: int = -(1 << 31), high: int = (1 << 31) - 1) -> int:
    """value as a C int (or another range): a value the C type cannot hold is refused, never cut."""
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError("%s must be an integer, not %s" % (name, type(value).__name__))
    value = value.__index__()
    if not low <= value <= high:
        raise ValueError("%s %d does not fit the call's argument (%d..%d)" % (name, value, low, high))
    return int(value)


def c_string(name: str, value: "str | bytes", encoding: str = "utf-8") -> bytes:
    """value as a NUL-terminated C string: text is encoded, a NUL inside is refused (C would cut it there)."""
    raw = value.encode(encoding) if isinstance(value, str) else bytes(value)
    if b"\0" in raw:
        raise ValueError("%s holds a NUL byte, where the library's string would end" % name)
    return raw


def c_letter(name: str, value: str) -> bytes:
    """A one-letter argument."""
    if not isinstance(value, str) or len(value) != 1 or not value.isascii():
        raise ValueError("%s must be one ASCII letter, not %r" % (name, value))
    return value.encode("ascii")


Writer = Callable[[bytes], Optional[int]]
