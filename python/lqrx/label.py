"""A label: the objects placed on it and its settings, built by method calls."""

from __future__ import annotations

import ctypes
import io
import threading
from typing import TYPE_CHECKING, Any, Optional, Sequence, Union

from ._job import Job, discard
from ._native import KBitmap, c_int_value, c_letter, c_string

if TYPE_CHECKING:  # Pillow is needed only for pictures and previews
    from PIL.Image import Image

Data = Union[str, bytes]
Scale = Union[int, "tuple[int, int]"]

# Rotations in degrees counter-clockwise (as Pillow's Image.rotate turns), as
# the library numbers them: fields, TrueType text and pictures count apart.
_FIELD_ROTATION = {0: 1, 90: 2, 180: 3, 270: 4}
_TRUETYPE_ROTATION = {0: 1, 90: 4, 180: 3, 270: 2}
_PICTURE_TURN = {0: 0, 90: 3, 180: 2, 270: 1}

# Barcode symbologies by name, as their type letters.
BARCODES = {
    "code39": "A",
    "upca": "B",
    "upce": "C",
    "interleaved2of5": "D",
    "code128": "E",
    "ean13": "F",
    "ean8": "G",
    "hibc": "H",
    "codabar": "I",
    "interleaved2of5_check": "J",
    "plessey": "K",
    "upc_addon2": "M",
    "upc_addon5": "N",
    "code93": "O",
    "postnet": "P",
    "gs1_128": "Q",
    "telepen": "T",
    "fim": "V",
}

_SENSORS = {"continuous": "c", "gap": "e", "mark": "r"}
_UNITS = {"inch": "n", "metric": "m"}
_PRINT_METHODS = {"direct": 1, "transfer": 2}
_MODULES = {"A": 1, "B": 2}


def _pick(name: str, value: Any, table: dict[Any, Any]) -> Any:
    try:
        return table[value]
    except (KeyError, TypeError):
        raise ValueError("%s %r is not one of %s" % (name, value, ", ".join(repr(k) for k in table))) from None


def field_rotation(rotation: int) -> int:
    return int(_pick("rotation", rotation, _FIELD_ROTATION))


def memory_module(module: str) -> int:
    """Memory module "A" or "B" as the library's mem_mode."""
    return int(_pick("module", module, _MODULES))


def _mode(count: int, count_any: bool, modes: str = "NACBD") -> tuple[bytes, int]:
    """The field mode letter and step of a counting field: count > 0 counts up by count
    from label to label, < 0 down; count_any counts data of any form (its trailing letters
    and digits), else the data must end in a digit."""
    count = c_int_value("count", count)
    if count == 0:
        return b"N", 0
    letter = ("B" if count_any else "A") if count > 0 else ("D" if count_any else "C")
    return letter.encode(), abs(count)


def _scale(name: str, scale: Scale) -> tuple[int, int]:
    if isinstance(scale, tuple):
        if len(scale) != 2:
            raise ValueError("%s must be one factor or two (horizontal, vertical)" % name)
        return c_int_value(name, scale[0]), c_int_value(name, scale[1])
    return c_int_value(name, scale), c_int_value(name, scale)


def _picture_pixels(picture: "Image") -> tuple[Any, int, int]:
    """A Pillow image as the library's 32-bit pixels (B, G, R, unused; top row first).
    Transparent pixels are laid over white."""
    from PIL import Image as PILImage

    if picture.mode in ("RGBA", "LA", "PA") or (picture.mode == "P" and "transparency" in picture.info):
        rgba = picture.convert("RGBA")
        white = PILImage.new("RGBA", rgba.size, (255, 255, 255, 255))
        white.alpha_composite(rgba)
        rgb = white.convert("RGB")
    else:
        rgb = picture.convert("RGB")
    width, height = rgb.size
    pixels = rgb.tobytes("raw", "BGRX")
    return (ctypes.c_ubyte * len(pixels)).from_buffer_copy(pixels), width, height


class Label:
    """One label: settings, fields, symbols, shapes, pictures and text, placed by its methods.

    Every method checks its arguments through the library at once (a value the printer
    cannot take raises :class:`lqrx.Refused` there, and the label stays as it was) and
    returns the label, so that calls can be chained. A label is printed with
    :meth:`lqrx.Printer.print`, turned into its bytes with :func:`lqrx.stream` and shown
    with :func:`lqrx.preview`; it stays unchanged by printing and may be printed again.

    Positions are dots (or the unit of ``unit``), x the column from the left and y the row
    from the top, 0..9999. Rotations are degrees counter-clockwise: 0, 90, 180, 270.

    Settings (keyword arguments; each left out is not sent):
        darkness: print darkness 0..20.
        speed: print speed letter "A".."O".
        feed_speed: feed speed letter "A".."K".
        backfeed: backfeed distance 220..999.
        gap: gap between labels 0..36.
        start_position: start position 0..9779; margin: a left margin 0..9999 with it.
        unit: "inch" (hundredths of an inch) or "metric" (tenths of a millimetre).
        sensor: "gap", "mark" or "continuous" (with continuous_length 0..9999).
        label_length: label length in hundredths of an inch, 1..9999.
        print_method: "direct" (direct thermal) or "transfer" (thermal transfer).
    """

    def __init__(self, *, darkness: Optional[int] = None, speed: Optional[str] = None,
                 feed_speed: Optional[str] = None, backfeed: Optional[int] = None, gap: Optional[int] = None,
                 start_position: Optional[int] = None, margin: Optional[int] = None,
                 unit: Optional[str] = None, sensor: Optional[str] = None, continuous_length: int = 0,
                 label_length: Optional[int] = None, print_method: Optional[str] = None) -> None:
        self._lock = threading.Lock()
        self._calls: list[tuple[str, tuple[Any, ...], Any]] = []
        self._names = 0
        # The calls are made on a job of the label's own as they come, so that a
        # refused one raises where it was made; a print is tried on it too (which
        # empties it: the next call makes the label on a new one).
        self._check = self._new_check()
        self._check_printed = False
        self._prints_checked: set[tuple[int, str, tuple[Any, ...]]] = set()
        if print_method is not None:
            self._add("K_Set_Syssetting", _pick("print_method", print_method, _PRINT_METHODS), 9, 0, 0, 0)
        if feed_speed is not None:
            self._add("K_Set_Feed", c_letter("feed_speed", feed_speed))
        if backfeed is not None:
            self._add("K_Set_Backfeed", c_int_value("backfeed", backfeed))
        if gap is not None:
            self._add("K_Set_Gap", c_int_value("gap", gap))
        if margin is not None and start_position is None:
            raise ValueError("margin is set together with start_position")
        if start_position is not None:
            self._add("K_Set_Margin", c_int_value("start_position", start_position),
                      -1 if margin is None else c_int_value("margin", margin))
        if unit is not None:
            self._add("K_Set_Unit", _pick("unit", unit, _UNITS).encode())
        if sensor is not None:
            self._add("K_Set_Sensor_Mode", _pick("sensor", sensor, _SENSORS).encode(),
                      c_int_value("continuous_length", continuous_length))
        if label_length is not None:
            self._add("K_Set_LabelVer", c_int_value("label_length", label_length))
        if darkness is not None:
            self._add("K_Set_Darkness", c_int_value("darkness", darkness))
        if speed is not None:
            self._add("K_Set_Speed", c_letter("speed", speed))

    @staticmethod
    def _new_check() -> Job:
        job = Job()
        with job.selected():
            job.open_writer(discard)
        return job

    def _checking_job(self) -> Job:
        """The label's own job, holding the label (made again after a print emptied it)."""
        if self._check_printed:
            check = self._new_check()
            with check.selected():
                for name, args, _ in self._calls:
                    check.call(name, *args)
            self._check.free()
            self._check, self._check_printed = check, False
        return self._check

    def _add(self, name: str, *args: Any, keep: Any = None) -> "Label":
        with self._lock:
            with self._checking_job().selected() as job:
                job.call(name, *args)
                self._calls.append((name, args, keep))
        return self

    def check_print(self, name: str, args: tuple[Any, ...]) -> list[tuple[str, tuple[Any, ...], Any]]:
        """The label's calls, once the label is known to print so (K_Print_Out or
        K_Print_Form with args); raises :class:`lqrx.Refused` when it does not, before a
        printer's job holds any of it."""
        with self._lock:
            key = (len(self._calls), name, args)
            if key not in self._prints_checked:
                with self._checking_job().selected() as job:
                    job.call(name, *args)
                self._check_printed = True
                self._prints_checked.add(key)
            return list(self._calls)

    def _name(self, name: Optional[str], prefix: str) -> bytes:
        if name is not None:
            return c_string("name", name)
        with self._lock:
            self._names += 1
            return ("%s%d" % (prefix, self._names)).encode()

    @property
    def calls(self) -> list[tuple[str, tuple[Any, ...]]]:
        """The library's calls that make the label, in order (name, arguments)."""
        with self._lock:
            return [(name, args) for name, args, _ in self._calls]

    @staticmethod
    def replay(job: Job, calls: list[tuple[str, tuple[Any, ...], Any]]) -> None:
        """Makes calls (of :meth:`check_print`) on job, selected by the caller."""
        for name, args, _ in calls:
            job.call(name, *args)

    # Text, barcodes and symbols the printer draws.

    def text(self, x: int, y: int, data: Data, *, font: int = 2, size: int = 0, scale: Scale = 1,
             rotation: int = 0, count: int = 0, count_any: bool = False, mirror: bool = False) -> "Label":
        """Text in a resident font of the printer: font 0..9, 11 or 12; size is the size of
        font 9 (0..999) and of fonts 11 and 12 (0..9); scale magnifies 0..24 (one factor,
        or horizontal and vertical). count > 0 counts the text's trailing number up by count
        from label to label, < 0 down (count_any: its trailing letters and digits, for data
        of any form); mirror mirrors it. A str is sent as Latin-1; bytes as they are."""
        hor, ver = _scale("scale", scale)
        mode, step = _mode(count, count_any)
        if mirror:
            if count:
                raise ValueError("a mirrored text does not count")
            mode = b"M"
        return self._add("K_Prn_Text", c_int_value("x", x), c_int_value("y", y), field_rotation(rotation),
                         c_int_value("font", font), c_int_value("size", size), hor, ver, mode, step,
                         c_string("data", data, "latin-1"))

    def barcode(self, x: int, y: int, data: Data, *, symbology: str = "code128", height: int = 100,
                narrow: int = 2, wide: int = 4, readable: bool = True, rotation: int = 0, count: int = 0,
                count_any: bool = False) -> "Label":
        """A one-dimensional barcode: symbology a name of :data:`lqrx.BARCODES` or a type
        letter "A".."T", "V"; bar widths narrow and wide 0..25, height 0..999 dots;
        readable adds the human-readable line under the bars. count as for :meth:`text`."""
        named = BARCODES.get(symbology.lower(), symbology) if isinstance(symbology, str) else symbology
        letter = c_letter("symbology", named)
        letter = letter.upper() if readable else letter.lower()
        mode, step = _mode(count, count_any)
        return self._add("K_Prn_Barcode", c_int_value("x", x), c_int_value("y", y), field_rotation(rotation),
                         letter, c_int_value("narrow", narrow), c_int_value("wide", wide),
                         c_int_value("height", height), mode, step, c_string("data", data))

    def qr(self, x: int, y: int, data: Data, *, module: Union[int, str] = 4, error: Optional[str] = "M",
           mask: Optional[int] = None, manual: bool = False, model: Optional[int] = 2, rotation: int = 0,
           count: int = 0, count_any: bool = False) -> "Label":
        """A QR Code: module size 1..9 (or a letter "A".."Z", "a".."z"), model 1 or 2, error
        level "L", "M", "Q" or "H", mask 0..8 (None: the printer's choice), manual for data
        that gives its own input modes. With model and error None the printer chooses
        everything but the module size. A str is sent as UTF-8."""
        scale = c_letter("module", str(module) if isinstance(module, int) else module)
        mode, step = _mode(count, count_any)
        position = (c_int_value("x", x), c_int_value("y", y), field_rotation(rotation))
        if model is None and error is None:
            return self._add("K_Bar2d_QR_A", *position, scale, 0, mode, step, c_string("data", data))
        level = c_letter("error", error) if error is not None else b"-"
        return self._add("K_Bar2d_QR_M", *position, scale, 0, c_int_value("model", model or 0), level,
                         -1 if mask is None else c_int_value("mask", mask), b"M" if manual else b"A", mode, step,
                         c_string("data", data))

    def datamatrix(self, x: int, y: int, data: Data, *, module: Scale = 4, rows: int = 0, columns: int = 0,
                   rotation: int = 0, count: int = 0, count_any: bool = False) -> "Label":
        """A Data Matrix (ECC 200) symbol: module multipliers 1..24 (one, or horizontal and
        vertical), rows and columns even up to 144 (0: the printer chooses)."""
        hor, ver = _scale("module", module)
        mode, step = _mode(count, count_any)
        return self._add("K_Bar2d_DataMatrix", c_int_value("x", x), c_int_value("y", y), field_rotation(rotation),
                         hor, ver, 200, 0, c_int_value("rows", rows), c_int_value("columns", columns), mode, step,
                         c_string("data", data))

    def pdf417(self, x: int, y: int, data: Data, *, narrow: int = 2, wide: int = 6, security: int = 3,
               aspect: int = 5, rows: int = 0, columns: int = 0, truncated: bool = False, rotation: int = 0,
               count: int = 0, count_any: bool = False) -> "Label":
        """A PDF417 symbol: bar widths 0..25, security 0..8, aspect 0..99, rows 0 or 3..90,
        columns 0..30; truncated leaves out the right-hand indicators."""
        mode, step = _mode(count, count_any)
        return self._add("K_Bar2d_PDF417_Ori", c_int_value("x", x), c_int_value("y", y), field_rotation(rotation),
                         c_int_value("narrow", narrow), c_int_value("wide", wide), b"T" if truncated else b"F",
                         c_int_value("security", security), c_int_value("aspect", aspect), c_int_value("rows", rows),
                         c_int_value("columns", columns), mode, step, c_string("data", data))

    # Lines and shapes.

    def line(self, x: int, y: int, width: int, height: int, *, overlay: bool = False) -> "Label":
        """A horizontal or vertical line (a filled rectangle) width by height; overlay
        draws it in logic 2 (black over what is there), the label returning to logic 1."""
        return self._add("K_Draw_Line", b"A" if overlay else b"N", c_int_value("x", x), c_int_value("y", y),
                         c_int_value("width", width), c_int_value("height", height))

    def box(self, x: int, y: int, width: int, height: int, *, thickness: int = 2, top: Optional[int] = None,
            side: Optional[int] = None, overlay: bool = False) -> "Label":
        """A box of outer size width by height, its edges thickness dots thick (top and
        bottom edges top, left and right edges side when given); overlay as for :meth:`line`."""
        return self._add("K_Draw_Box", b"A" if overlay else b"N", c_int_value("x", x), c_int_value("y", y),
                         c_int_value("width", width), c_int_value("height", height),
                         c_int_value("top", thickness if top is None else top),
                         c_int_value("side", thickness if side is None else side))

    def ellipse(self, x: int, y: int, width: int, height: int, *, thickness: int = 2, fill: bool = False,
                name: Optional[str] = None, module: str = "A") -> "Label":
        """The ellipse in a width by height box, an outline thickness dots thick or filled,
        drawn on the host and sent as the graphic name (made up when None) in module "A" or "B"."""
        return self._add("K_Draw_Ellipse", memory_module(module), c_int_value("x", x), c_int_value("y", y),
                         c_int_value("width", width), c_int_value("height", height),
                         c_int_value("thickness", thickness), 1 if fill else 0, self._name(name, "PE"))

    def diagonal(self, x: int, y: int, width: int, height: int, *, thickness: int = 2, rising: bool = False,
                 name: Optional[str] = None, module: str = "A") -> "Label":
        """A diagonal line across a width by height box, from the upper left to the lower
        right (rising: from the lower left to the upper right), drawn as :meth:`ellipse`."""
        return self._add("K_Draw_Diagonal", memory_module(module), c_int_value("x", x), c_int_value("y", y),
                         c_int_value("width", width), c_int_value("height", height),
                         c_int_value("thickness", thickness), 1 if rising else 0, self._name(name, "PD"))

    # Pictures and text drawn on the host.

    def image(self, x: int, y: int, picture: "Image", *, width: int = 0, height: int = 0, rotation: int = 0,
              name: Optional[str] = None, module: str = "A") -> "Label":
        """A Pillow image, converted by the library: scaled to width by height (0: its own
        size; nearest neighbour), turned, and reduced to one bit (a pixel is white when
        R + G + B >= 383; transparent pixels count as white), sent as the graphic name (made
        up when None) in memory module "A" or "B"."""
        pixels, w, h = _picture_pixels(picture)
        bitmap = KBitmap(c_int_value("picture width", w), c_int_value("picture height", h),
                         c_int_value("picture row", w * 4), ctypes.cast(pixels, ctypes.POINTER(ctypes.c_ubyte)))
        turn = _pick("rotation", rotation, _PICTURE_TURN)
        return self._add("K_Get_Graphic_ColorBMP_HBitmap", c_int_value("x", x), c_int_value("y", y),
                         c_int_value("width", width), c_int_value("height", height), turn, memory_module(module),
                         b"B", self._name(name, "PI"), bitmap, keep=pixels)

    def truetype(self, x: int, y: int, text: str, *, font: str = "Liberation Sans", size: int = 32,
                 weight: int = 400, italic: bool = False, underline: bool = False, strikeout: bool = False,
                 rotation: int = 0, name: Optional[str] = None, module: str = "A") -> "Label":
        """Text in a font of the host (a family fontconfig finds, at most 31 characters),
        size the character cell's height in dots (negative: the em height), weight 1..900,
        shaped and ordered as Unicode text; lines end at "\\n". Sent as the graphic name
        (made up when None) in memory module "A" or "B"."""
        lines = text.replace("\r\n", "\n").replace("\n", "\r\n")
        if "\0" in lines:
            raise ValueError("text holds a NUL character, where the library's text would end")
        data = lines.encode("utf-16-le") + b"\0\0"
        return self._add("K_Prn_Text_TrueType_Uni", c_int_value("x", x), c_int_value("y", y),
                         c_int_value("size", size), c_string("font", font), _pick("rotation", rotation, _TRUETYPE_ROTATION),
                         c_int_value("weight", weight), 1 if italic else 0, 1 if underline else 0,
                         1 if strikeout else 0, self._name(name, "PT"), data, 1, memory_module(module))

    def graphic(self, x: int, y: int, name: str) -> "Label":
        """Places a graphic the printer holds (one a label or :meth:`lqrx.Printer.send` stored)."""
        return self._add("K_Load_Graphic", c_int_value("x", x), c_int_value("y", y), c_string("name", name))

    def raw(self, data: bytes) -> "Label":
        """Bytes for the printer, sent as they are ahead of the label."""
        raw = bytes(data)
        return self._add("K_WriteData", 0, raw, c_int_value("length", len(raw), 0, (1 << 32) - 1))

    def __repr__(self) -> str:
        return "<lqrx.Label of %d calls>" % len(self._calls)

    def _repr_png_(self) -> Optional[bytes]:
        """The label's first picture as a notebook shows it (see :func:`lqrx.preview`)."""
        from .preview import preview

        pictures = preview(self)
        if not pictures:
            return None
        out = io.BytesIO()
        pictures[0].save(out, format="PNG", dpi=pictures[0].info.get("dpi"))
        return out.getvalue()


def form_names(names: Sequence[str]) -> bytes:
    """The library's comma-separated list of form names (";," a comma inside a name)."""
    if isinstance(names, str):
        names = [names]
    if not names:
        raise ValueError("no form name")
    return b",".join(c_string("form name", n).replace(b",", b";,") for n in names)
