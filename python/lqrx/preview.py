"""A label's bytes, and its pictures as the virtual printer draws them."""

from __future__ import annotations

import ctypes
import io
from typing import TYPE_CHECKING, Optional, Sequence, Union

from . import _native
from .label import Label

if TYPE_CHECKING:
    from PIL.Image import Image


def stream(label: Label, copies: int = 1, *, amount: int = 1, dot_width: int = 1, dot_height: int = 1,
           forms: Optional[Sequence[str]] = None) -> bytes:
    """The bytes a printer gets when label is printed so (see :meth:`lqrx.Printer.print`)."""
    from .printer import Printer

    out = io.BytesIO()
    with Printer(out) as printer:
        printer.print(label, copies, amount=amount, dot_width=dot_width, dot_height=dot_height, forms=forms)
    return out.getvalue()


def preview(label_or_stream: Union[Label, bytes], copies: int = 1, *, dpi: int = 203, width: int = 0,
            max_pictures: int = 100) -> "list[Image]":
    """The pictures the virtual printer draws for a label (printed copies times) or for the
    bytes of a stream, one one-bit Pillow image for each label printed, at most
    max_pictures.

    dpi is 203 or 300; width the label width in dots (0: four inches). Each image's
    ``info`` holds ``"dpi"``, the picture's own notes (``"Comment"``: what it shows only
    approximately) and ``"lqrx_notes"``: the stream's notes, what the printer did not
    understand ("offset N: ..."; empty when it understood every byte), and
    ``"lqrx_status"``, lqrx-render's exit status for the stream (0: all understood and drawn).
    """
    from PIL import Image as PILImage

    data = stream(label_or_stream, copies) if isinstance(label_or_stream, Label) else bytes(label_or_stream)
    lib = _native.preview_library()
    handle = lib.LqrxPreviewRender(data, len(data), _native.c_int_value("dpi", dpi),
                                   _native.c_int_value("width", width),
                                   _native.c_int_value("max_pictures", max_pictures))
    if not handle:
        raise ValueError("the preview takes dpi 203 or 300, width 0..16384 and max_pictures 1..10000")
    try:
        notes = (lib.LqrxPreviewNotes(handle) or b"").decode("utf-8", "replace").splitlines()
        status = lib.LqrxPreviewStatus(handle)
        images = []
        for index in range(lib.LqrxPreviewCount(handle)):
            length = ctypes.c_size_t(0)
            png = lib.LqrxPreviewPng(handle, index, ctypes.byref(length))
            image = PILImage.open(io.BytesIO(ctypes.string_at(png, length.value)))
            image.load()
            image.info["lqrx_notes"] = list(notes)
            image.info["lqrx_status"] = status
            images.append(image)
        return images
    finally:
        lib.LqrxPreviewFree(handle)
