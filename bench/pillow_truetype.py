#!/usr/bin/python3
"""The side-by-side figure for bench_truetype: Pillow (with its HarfBuzz
layout, raqm) rendering the same texts in the same face at the same cell
height to a one-bit image and encoding it as PCX.

    bench/pillow_truetype.py [rounds]

Needs Debian's python3-pil (run with /usr/bin/python3 so that Debian's
Pillow is the one found). Prints the time per round of each case in
microseconds.
"""
import io
import subprocess
import sys
import timeit

from PIL import Image, ImageDraw, ImageFont, features

CELL = 48  # the cell height that bench_truetype asks for
ONE_LINE = "Shipping label 1234567890 ABCDEFG"
THREE_LINES = "Shipping label\n1234567890\nABCDEFG"


def face_file(name):
    out = subprocess.run(["fc-match", "-f", "%{file}", name], check=True, capture_output=True, text=True)
    return out.stdout


def font_for_cell(path):
    # Pillow's size is the em; the library's positive height is the cell
    # (Windows ascent plus descent). Scale the em so that the cells agree.
    probe = ImageFont.truetype(path, 1000, layout_engine=ImageFont.Layout.RAQM)
    ascent, descent = probe.getmetrics()
    em = round(CELL * 1000 / (ascent + descent))
    return ImageFont.truetype(path, em, layout_engine=ImageFont.Layout.RAQM)


def render(font, text, turned):
    draw_probe = ImageDraw.Draw(Image.new("1", (1, 1)))
    left, top, right, bottom = draw_probe.multiline_textbbox((0, 0), text, font=font, spacing=0)
    width = (right + 7) // 8 * 8
    image = Image.new("1", (width, bottom + 1), 1)
    ImageDraw.Draw(image).multiline_text((0, 0), text, font=font, fill=0, spacing=0)
    if turned:
        image = image.transpose(Image.Transpose.ROTATE_270)
    out = io.BytesIO()
    image.save(out, "PCX")
    return out.getvalue()


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    if not features.check("raqm"):
        print("pillow_truetype: Pillow has no raqm layout here", file=sys.stderr)
        return 1
    font = font_for_cell(face_file("Times New Roman"))
    for name, text, turned in (("OneLine", ONE_LINE, False), ("ThreeLinesTurned", THREE_LINES, True)):
        render(font, text, turned)
        seconds = min(timeit.repeat(lambda: render(font, text, turned), number=rounds, repeat=3))
        print(f"Pillow_{name}: {seconds / rounds * 1e6:.0f} us")
    return 0


if __name__ == "__main__":
    sys.exit(main())
