"""Labels drawn by the virtual printer (lqrx.preview), read back with zxing-cpp."""

from __future__ import annotations

from typing import Any, Callable

import pytest
from PIL import Image

import lqrx

zxingcpp = pytest.importorskip("zxingcpp")  # Debian: python3-zxing-cpp


def read(image: Image.Image) -> set[tuple[str, str]]:
    return {(r.format.name, r.text) for r in zxingcpp.read_barcodes(image.convert("L"))}


# (label, the symbols read from its picture)
SYMBOLS: list[tuple[str, Callable[[], lqrx.Label], set[tuple[str, str]]]] = [
    ("Code 128, QR Code and EAN-13 with text and a box", lambda: lqrx.Label()
     .box(0, 0, 812, 500, thickness=4)
     .barcode(20, 20, "LQRX0001", height=80)
     .qr(400, 20, "https://example.com/label?id=7", module=5)
     .barcode(20, 200, "400638133393", symbology="ean13")
     .text(20, 350, "Hello", font=3)
     .truetype(300, 300, "Grüße", size=40),
     {("Code128", "LQRX0001"), ("QRCode", "https://example.com/label?id=7"), ("EAN13", "4006381333931")}),
    ("Code 39 turned a quarter", lambda: lqrx.Label().barcode(300, 40, "CODE-39", symbology="code39", narrow=2,
                                                               wide=5, height=60, rotation=90),
     {("Code39", "CODE-39")}),
    ("QR Code of UTF-8 text, chosen by the printer", lambda: lqrx.Label().qr(50, 50, "Grüße 中文", module=6,
                                                                              model=None, error=None),
     {("QRCode", "Grüße 中文")}),
    ("Data Matrix", lambda: lqrx.Label().datamatrix(100, 100, "LOT30", module=5), {("DataMatrix", "LOT30")}),
    ("PDF417", lambda: lqrx.Label().pdf417(40, 40, "PDF417 LABEL", narrow=3, wide=9, columns=3),
     {("PDF417", "PDF417 LABEL")}),
]


@pytest.mark.parametrize("make, symbols", [s[1:] for s in SYMBOLS], ids=[s[0] for s in SYMBOLS])
def test_the_preview_shows_the_labels_symbols(make: Callable[[], lqrx.Label], symbols: Any) -> None:
    pictures = lqrx.preview(make())
    assert len(pictures) == 1
    picture = pictures[0]
    assert (picture.info["lqrx_notes"], picture.info["lqrx_status"]) == ([], 0)
    assert picture.mode == "1" and picture.width == 812
    assert read(picture) == symbols


def test_copies_count_on_from_picture_to_picture() -> None:
    label = lqrx.Label().barcode(20, 20, "LQRX0098", count=1).qr(400, 20, "ITEM09", count=1)
    pictures = lqrx.preview(label, 3)
    assert [read(p) for p in pictures] == [{("Code128", "LQRX%04d" % n), ("QRCode", "ITEM%02d" % (n - 89))}
                                           for n in (98, 99, 100)]


def test_a_stream_previews_as_its_label_and_at_300_dpi() -> None:
    label = lqrx.Label().barcode(20, 20, "STREAM1")
    [from_label] = lqrx.preview(label)
    [from_stream] = lqrx.preview(lqrx.stream(label))
    assert from_stream.tobytes() == from_label.tobytes()
    assert round(from_label.info["dpi"][0]) == 203
    [at_300] = lqrx.preview(label, dpi=300, width=600)
    assert (round(at_300.info["dpi"][0]), at_300.width) == (300, 600)
    assert read(at_300) == {("Code128", "STREAM1")}


def test_the_picture_shows_the_pillow_image_placed() -> None:
    # A 16 x 8 picture: black left half, grey right half (R + G + B >= 383 is white).
    picture = Image.new("RGB", (16, 8), (0, 0, 0))
    picture.paste((128, 128, 128), (8, 0, 16, 8))
    [shown] = lqrx.preview(lqrx.Label().image(40, 20, picture, width=32, height=16))
    ink = shown.convert("L").point(lambda v: 255 if v == 0 else 0)
    assert ink.getbbox() == (40, 20, 40 + 16, 20 + 16)


def test_what_the_printer_does_not_understand_is_noted() -> None:
    pictures = lqrx.preview(lqrx.stream(lqrx.Label().line(0, 0, 10, 10)) + b"\x02Qjunk\r\n"
                            + lqrx.stream(lqrx.Label().line(0, 0, 20, 20)))
    assert len(pictures) == 2
    picture = pictures[1]
    assert picture.info["lqrx_status"] == 3
    assert picture.info["lqrx_notes"] and picture.info["lqrx_notes"][0].startswith("offset ")


@pytest.mark.parametrize("options", [{"dpi": 250}, {"width": -1}, {"width": 16385}, {"max_pictures": 0},
                                     {"max_pictures": 10001}])
def test_preview_options_out_of_range_are_refused(options: Any) -> None:
    with pytest.raises(ValueError):
        lqrx.preview(b"", **options)


def test_a_notebook_shows_the_labels_first_picture() -> None:
    import io

    label = lqrx.Label().barcode(20, 20, "NOTE0001", count=1)
    shown = Image.open(io.BytesIO(label._repr_png_()))
    assert shown.convert("1").tobytes() == lqrx.preview(label)[0].tobytes()
    assert read(shown) == {("Code128", "NOTE0001")}


def test_an_empty_stream_draws_nothing() -> None:
    assert lqrx.preview(b"") == []


def test_pictures_beyond_the_limit_are_not_drawn() -> None:
    pictures = lqrx.preview(lqrx.Label().line(0, 0, 5, 5), 5, max_pictures=2)
    assert len(pictures) == 2
    assert pictures[0].info["lqrx_status"] == 5
    assert "3 pictures beyond the 2 of the stream not drawn" in pictures[0].info["lqrx_notes"]


def ink(picture: Image.Image) -> Image.Image:
    """The black part of a picture, cropped to it."""
    black = picture.convert("L").point(lambda v: 255 if v == 0 else 0)
    return black.crop(black.getbbox())


def arrow() -> Image.Image:
    image = Image.new("RGB", (60, 30), (255, 255, 255))
    image.paste((0, 0, 0), (0, 10, 50, 20))
    image.paste((0, 0, 0), (40, 0, 50, 30))
    return image


# Every kind of object turns as Pillow's Image.rotate turns: degrees counter-clockwise.
TURNED: list[tuple[str, Callable[[lqrx.Label, int], Any]]] = [
    ("text", lambda l, r: l.text(300, 300, "AB_", font=3, rotation=r)),
    ("barcode", lambda l, r: l.barcode(300, 300, "AB12", height=40, readable=False, rotation=r)),
    ("QR Code", lambda l, r: l.qr(300, 300, "TURN", rotation=r)),
    ("TrueType text", lambda l, r: l.truetype(300, 300, "AB_", size=40, rotation=r)),
    ("picture", lambda l, r: l.image(300, 300, arrow(), rotation=r)),
]


@pytest.mark.parametrize("place", [t[1] for t in TURNED], ids=[t[0] for t in TURNED])
@pytest.mark.parametrize("rotation", [90, 180, 270])
def test_rotations_are_degrees_counter_clockwise(place: Callable[[lqrx.Label, int], Any], rotation: int) -> None:
    upright = ink(lqrx.preview(place(lqrx.Label(), 0))[0]).rotate(rotation, expand=True)
    turned = ink(lqrx.preview(place(lqrx.Label(), rotation))[0])
    assert turned.size == upright.size
    assert turned.tobytes() == upright.tobytes()
