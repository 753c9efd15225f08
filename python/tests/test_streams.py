"""Every builder method, every setting and every print option gives the stream of the
same K_ calls made through ctypes directly."""

from __future__ import annotations

import ctypes
import io
from typing import Any, Callable

import pytest
from PIL import Image

import lqrx
from conftest import C, I, S, assert_same_stream

PRINT = ("K_Print_Out", [I(1), I(1), I(1), I(1)])


class KBitmap(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("stride", ctypes.c_int),
                ("pixels", ctypes.c_char_p)]


def bitmap(rows: list[list[tuple[int, int, int]]]) -> Any:
    """The library's picture of rows of (R, G, B): bytes B, G, R, 0 each."""
    data = b"".join(bytes((b, g, r, 0)) for row in rows for (r, g, b) in row)
    return ctypes.byref(KBitmap(len(rows[0]), len(rows), len(rows[0]) * 4, data))


RED, WHITE, GREY, BLACK = (200, 20, 20), (255, 255, 255), (128, 127, 128), (0, 0, 0)
PICTURE = [[RED, WHITE, GREY, BLACK, WHITE], [BLACK, GREY, WHITE, RED, WHITE], [WHITE, WHITE, BLACK, BLACK, GREY]]


def picture() -> Image.Image:
    image = Image.new("RGB", (5, 3))
    image.putdata([p for row in PICTURE for p in row])
    return image


def see_through() -> Image.Image:
    """Black where opaque; its transparent pixels are black too, but count as white."""
    image = Image.new("RGBA", (3, 2), (0, 0, 0, 0))
    image.putpixel((0, 0), (0, 0, 0, 255))
    image.putpixel((2, 1), (0, 0, 0, 255))
    return image


Build = Callable[[lqrx.Label], Any]
# (builder calls, the same label as K_ calls)
CASES: list[tuple[str, Build, list[tuple[str, list[Any]]]]] = [
    ("text", lambda l: l.text(10, 20, "ABC"),
     [("K_Prn_Text", [I(10), I(20), I(1), I(2), I(0), I(1), I(1), C("N"), I(0), S("ABC")])]),
    ("text font size scale rotation count", lambda l: l.text(5, 6, "No. 0001", font=9, size=12, scale=(2, 3),
                                                             rotation=90, count=1),
     [("K_Prn_Text", [I(5), I(6), I(2), I(9), I(12), I(2), I(3), C("A"), I(1), S("No. 0001")])]),
    ("text counting down any data", lambda l: l.text(0, 0, "LOT-A9", scale=4, rotation=270, count=-2, count_any=True),
     [("K_Prn_Text", [I(0), I(0), I(4), I(2), I(0), I(4), I(4), C("D"), I(2), S("LOT-A9")])]),
    ("text counting up any data, Latin-1", lambda l: l.text(1, 2, "Stück", rotation=180, count=3, count_any=True),
     [("K_Prn_Text", [I(1), I(2), I(3), I(2), I(0), I(1), I(1), C("B"), I(3), S("Stück".encode("latin-1"))])]),
    ("text counting down", lambda l: l.text(1, 2, b"N9", count=-5),
     [("K_Prn_Text", [I(1), I(2), I(1), I(2), I(0), I(1), I(1), C("C"), I(5), S("N9")])]),
    ("text mirrored", lambda l: l.text(30, 40, "MIRROR", font=3, mirror=True),
     [("K_Prn_Text", [I(30), I(40), I(1), I(3), I(0), I(1), I(1), C("M"), I(0), S("MIRROR")])]),
    ("barcode", lambda l: l.barcode(20, 80, "LQRX0001"),
     [("K_Prn_Barcode", [I(20), I(80), I(1), C("E"), I(2), I(4), I(100), C("N"), I(0), S("LQRX0001")])]),
    ("barcode by letter, no readable line", lambda l: l.barcode(20, 80, "01234567890", symbology="B", narrow=3,
                                                                wide=6, height=50, readable=False, rotation=270),
     [("K_Prn_Barcode", [I(20), I(80), I(4), C("b"), I(3), I(6), I(50), C("N"), I(0), S("01234567890")])]),
    ("barcode counting", lambda l: l.barcode(0, 0, "400638133393", symbology="ean13", count=1),
     [("K_Prn_Barcode", [I(0), I(0), I(1), C("F"), I(2), I(4), I(100), C("A"), I(1), S("400638133393")])]),
    ("barcode code39 by name, any case", lambda l: l.barcode(9, 9, "CODE-39", symbology="Code39"),
     [("K_Prn_Barcode", [I(9), I(9), I(1), C("A"), I(2), I(4), I(100), C("N"), I(0), S("CODE-39")])]),
    ("qr", lambda l: l.qr(300, 20, "https://example.com"),
     [("K_Bar2d_QR_M", [I(300), I(20), I(1), C("4"), I(0), I(2), C("M"), I(-1), C("A"), C("N"), I(0),
                        S("https://example.com")])]),
    ("qr with options", lambda l: l.qr(1, 2, "HA,123", module="B", error="H", mask=3, manual=True, model=1,
                                       rotation=180, count=-1),
     [("K_Bar2d_QR_M", [I(1), I(2), I(3), C("B"), I(0), I(1), C("H"), I(3), C("M"), C("C"), I(1),
                        S("HA,123")])]),
    ("qr chosen by the printer", lambda l: l.qr(5, 5, "Grüße", module=6, model=None, error=None),
     [("K_Bar2d_QR_A", [I(5), I(5), I(1), C("6"), I(0), C("N"), I(0), S("Grüße".encode())])]),
    ("datamatrix", lambda l: l.datamatrix(250, 20, "ABC"),
     [("K_Bar2d_DataMatrix", [I(250), I(20), I(1), I(4), I(4), I(200), I(0), I(0), I(0), C("N"), I(0),
                              S("ABC")])]),
    ("datamatrix sized", lambda l: l.datamatrix(1, 2, "LOT30", module=(5, 6), rows=16, columns=16, rotation=90,
                                                count=-3),
     [("K_Bar2d_DataMatrix", [I(1), I(2), I(2), I(5), I(6), I(200), I(0), I(16), I(16), C("C"), I(3),
                              S("LOT30")])]),
    ("pdf417", lambda l: l.pdf417(10, 300, "LOT-0001", count=1),
     [("K_Bar2d_PDF417_Ori", [I(10), I(300), I(1), I(2), I(6), C("F"), I(3), I(5), I(0), I(0), C("A"), I(1),
                              S("LOT-0001")])]),
    ("pdf417 truncated", lambda l: l.pdf417(1, 2, "X", narrow=1, wide=3, security=0, aspect=2, rows=3, columns=4,
                                           truncated=True, rotation=270),
     [("K_Bar2d_PDF417_Ori", [I(1), I(2), I(4), I(1), I(3), C("T"), I(0), I(2), I(3), I(4), C("N"), I(0),
                              S("X")])]),
    ("line", lambda l: l.line(2, 3, 100, 4),
     [("K_Draw_Line", [C("N"), I(2), I(3), I(100), I(4)])]),
    ("line overlay", lambda l: l.line(2, 3, 4, 100, overlay=True),
     [("K_Draw_Line", [C("A"), I(2), I(3), I(4), I(100)])]),
    ("box", lambda l: l.box(0, 0, 800, 600),
     [("K_Draw_Box", [C("N"), I(0), I(0), I(800), I(600), I(2), I(2)])]),
    ("box edges", lambda l: l.box(1, 2, 30, 40, thickness=5, side=7, overlay=True),
     [("K_Draw_Box", [C("A"), I(1), I(2), I(30), I(40), I(5), I(7)])]),
    ("ellipse", lambda l: l.ellipse(50, 200, 300, 120, thickness=4),
     [("K_Draw_Ellipse", [I(1), I(50), I(200), I(300), I(120), I(4), I(0), S("PE1")])]),
    ("ellipse filled, named, module B", lambda l: l.ellipse(5, 6, 30, 20, fill=True, name="DOT", module="B"),
     [("K_Draw_Ellipse", [I(2), I(5), I(6), I(30), I(20), I(2), I(1), S("DOT")])]),
    ("diagonals", lambda l: l.diagonal(50, 200, 300, 120).diagonal(50, 200, 300, 120, thickness=3, rising=True),
     [("K_Draw_Diagonal", [I(1), I(50), I(200), I(300), I(120), I(2), I(0), S("PD1")]),
      ("K_Draw_Diagonal", [I(1), I(50), I(200), I(300), I(120), I(3), I(1), S("PD2")])]),
    ("image", lambda l: l.image(40, 60, picture()),
     [("K_Get_Graphic_ColorBMP_HBitmap", [I(40), I(60), I(0), I(0), I(0), I(1), C("B"), S("PI1"),
                                          bitmap(PICTURE)])]),
    ("image scaled, turned, named", lambda l: l.image(1, 2, picture(), width=10, height=6, rotation=270,
                                                       name="LOGO", module="B"),
     [("K_Get_Graphic_ColorBMP_HBitmap", [I(1), I(2), I(10), I(6), I(1), I(2), C("B"), S("LOGO"),
                                          bitmap(PICTURE)])]),
    ("image turned a quarter counter-clockwise", lambda l: l.image(1, 2, picture(), rotation=90),
     [("K_Get_Graphic_ColorBMP_HBitmap", [I(1), I(2), I(0), I(0), I(3), I(1), C("B"), S("PI1"),
                                          bitmap(PICTURE)])]),
    ("image: transparent is white", lambda l: l.image(0, 0, see_through()),
     [("K_Get_Graphic_ColorBMP_HBitmap", [I(0), I(0), I(0), I(0), I(0), I(1), C("B"), S("PI1"),
                                          bitmap([[BLACK, WHITE, WHITE], [WHITE, WHITE, BLACK]])])]),
    ("truetype as the UTF-8 call gives it", lambda l: l.truetype(50, 100, "Grüße\n中文", size=36, rotation=270),
     [("K_Prn_Text_TrueType_Uni", [I(50), I(100), I(36), S("Liberation Sans"), I(2), I(400), I(0), I(0), I(0),
                                   S("PT1"), S("Grüße\r\n中文".encode()), I(3), I(1)])]),
    ("truetype attributes", lambda l: l.truetype(5, 6, "Bold", font="Liberation Serif", size=-40, weight=700,
                                                 italic=True, underline=True, strikeout=True, rotation=90,
                                                 name="T1", module="B"),
     [("K_Prn_Text_TrueType_Uni", [I(5), I(6), I(-40), S("Liberation Serif"), I(4), I(700), I(1), I(1), I(1),
                                   S("T1"), S("Bold".encode("utf-16-le") + b"\0\0"), I(1), I(2)])]),
    ("graphic", lambda l: l.graphic(7, 8, "LOGO"),
     [("K_Load_Graphic", [I(7), I(8), S("LOGO")])]),
    ("raw", lambda l: l.raw(b"\x02KI5\r\n"),
     [("K_WriteData", [I(0), S(b"\x02KI5\r\n"), ctypes.c_uint(6)])]),
]


@pytest.mark.parametrize("build, calls", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_builder_method_gives_the_stream_of_its_calls(direct: Any, build: Build, calls: list[Any]) -> None:
    label = lqrx.Label()
    assert build(label) is label
    assert_same_stream(lqrx.stream(label), direct.stream(calls + [PRINT]))


SETTINGS: list[tuple[str, dict[str, Any], list[tuple[str, list[Any]]]]] = [
    ("darkness and speed", {"darkness": 10, "speed": "C"},
     [("K_Set_Darkness", [I(10)]), ("K_Set_Speed", [C("C")])]),
    ("media", {"feed_speed": "B", "backfeed": 300, "gap": 5, "sensor": "continuous", "continuous_length": 400,
               "label_length": 600},
     [("K_Set_Feed", [C("B")]), ("K_Set_Backfeed", [I(300)]), ("K_Set_Gap", [I(5)]),
      ("K_Set_Sensor_Mode", [C("c"), I(400)]), ("K_Set_LabelVer", [I(600)])]),
    ("gap and mark sensors", {"sensor": "gap"}, [("K_Set_Sensor_Mode", [C("e"), I(0)])]),
    ("mark sensor", {"sensor": "mark"}, [("K_Set_Sensor_Mode", [C("r"), I(0)])]),
    ("start position", {"start_position": 10}, [("K_Set_Margin", [I(10), I(-1)])]),
    ("start position and margin", {"start_position": 10, "margin": 20}, [("K_Set_Margin", [I(10), I(20)])]),
    ("units", {"unit": "inch"}, [("K_Set_Unit", [C("n")])]),
    ("metric", {"unit": "metric"}, [("K_Set_Unit", [C("m")])]),
    ("print method", {"print_method": "transfer"}, [("K_Set_Syssetting", [I(2), I(9), I(0), I(0), I(0)])]),
    ("direct thermal", {"print_method": "direct"}, [("K_Set_Syssetting", [I(1), I(9), I(0), I(0), I(0)])]),
]


@pytest.mark.parametrize("settings, calls", [c[1:] for c in SETTINGS], ids=[c[0] for c in SETTINGS])
def test_settings_give_the_stream_of_their_calls(direct: Any, settings: dict[str, Any], calls: list[Any]) -> None:
    text = ("K_Prn_Text", [I(10), I(20), I(1), I(2), I(0), I(1), I(1), C("N"), I(0), S("ABC")])
    label = lqrx.Label(**settings).text(10, 20, "ABC")
    assert_same_stream(lqrx.stream(label), direct.stream(calls + [text, PRINT]))


def test_printer_label_takes_the_settings(direct: Any) -> None:
    with lqrx.Printer(lambda data: None) as printer:
        label = printer.label(darkness=3)
    assert_same_stream(lqrx.stream(label), direct.stream([("K_Set_Darkness", [I(3)]), PRINT]))


PRINTS: list[tuple[str, dict[str, Any], tuple[str, list[Any]]]] = [
    ("copies", {"copies": 3}, ("K_Print_Out", [I(1), I(1), I(3), I(1)])),
    ("amount and dot size", {"copies": 4, "amount": 2, "dot_width": 2, "dot_height": 3},
     ("K_Print_Out", [I(2), I(3), I(4), I(2)])),
    ("forms", {"forms": ["FRAME", "LOGO"]}, ("K_Print_Form", [I(1), I(1), I(1), I(1), S("FRAME,LOGO")])),
    ("a form with a comma in its name", {"forms": ["A,B"], "copies": 2},
     ("K_Print_Form", [I(1), I(1), I(2), I(1), S("A;,B")])),
]


@pytest.mark.parametrize("options, call", [c[1:] for c in PRINTS], ids=[c[0] for c in PRINTS])
def test_print_options_give_the_stream_of_their_call(direct: Any, options: dict[str, Any], call: Any) -> None:
    label = lqrx.Label().line(1, 2, 3, 4)
    copies = options.pop("copies", 1)
    assert_same_stream(lqrx.stream(label, copies, **options),
                       direct.stream([("K_Draw_Line", [C("N"), I(1), I(2), I(3), I(4)]), call]))


def test_a_label_prints_the_same_again_and_on_another_printer(direct: Any) -> None:
    label = lqrx.Label(darkness=4).text(1, 2, "A").barcode(3, 4, "123456")
    first = lqrx.stream(label)
    seen = []
    with lqrx.Printer(seen.append) as printer:
        printer.print(label)
        printer.print(label)
    assert seen == [first, first]


def test_the_package_leaves_the_threads_own_job_and_the_default_job_alone(direct: Any) -> None:
    lib = direct.lib
    mine = lib.K_Job_New()
    before = lib.K_Job_Select(mine)
    try:
        lqrx.stream(lqrx.Label().text(1, 1, "A"))
        with lqrx.Printer(io.BytesIO()) as printer:
            printer.print(lqrx.Label())
        assert lib.K_Job_Select(None) == mine  # still the thread's current job
        # The default job was never opened: printing on it needs an open.
        assert lib.K_Print_Out(1, 1, 1, 1) == lqrx.Status.PRINT_OUT_ARGUMENT
    finally:
        lib.K_Job_Select(before)
        lib.K_Job_Free(mine)
