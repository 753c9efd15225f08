#!/usr/bin/env python3
"""Pillow doing the work of bench_pictures, for comparison: open the BMP file,
scale (nearest neighbour) or turn it, threshold it to one bit without
dithering, encode it as PCX. Usage: pillow_pictures.py FOLDER, where FOLDER
holds the photo812.bmp and photo3000.bmp that bench_pictures kept."""
import io
import statistics
import sys
import time

from PIL import Image


def download(path, size=None, clockwise=False):
    picture = Image.open(path)
    picture.load()
    if size:
        picture = picture.resize(size, Image.Resampling.NEAREST)
    if clockwise:
        picture = picture.transpose(Image.Transpose.ROTATE_270)
    picture = picture.convert("1", dither=Image.Dither.NONE)
    out = io.BytesIO()
    picture.save(out, "PCX")
    return out.getbuffer().nbytes


def median_ms(work, seconds=3.0):
    for _ in range(3):
        work()
    times = []
    start = time.perf_counter()
    while time.perf_counter() - start < seconds or len(times) < 10:
        t = time.perf_counter()
        work()
        times.append(time.perf_counter() - t)
    return statistics.median(times) * 1000


def main():
    folder = sys.argv[1]
    cases = [
        ("ColorBmp_812x1218", lambda: download(f"{folder}/photo812.bmp")),
        ("ColorBmpEx_812x1218_TwiceRotated",
         lambda: download(f"{folder}/photo812.bmp", (1624, 2436), True)),
        ("ColorBmp_3000x3000", lambda: download(f"{folder}/photo3000.bmp")),
    ]
    for name, work in cases:
        print(f"Pillow_{name} {median_ms(work):.2f} ms")


if __name__ == "__main__":
    main()
