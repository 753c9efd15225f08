#!/usr/bin/env python3
"""Runs the stream program of every build and compares the streams byte for byte.

  compare_streams.py --work DIR --native PROGRAM [--windows-build DIR]... [--wine WINE]
  compare_streams.py --self-test

The Linux program gives the reference streams, the BMP file it saved and
the messages it received, in each of the three message languages (its
streams the same in all three); each Windows build's lqrx_stream_program.exe
(run under Wine, in the prefix named by WINEPREFIX or else in a private one
under DIR that is started and stopped here) must write the same bytes. A difference is shown at its first byte: the offset, the
record (line) it lies in on both sides and the bytes around it in hex.
Exit 0 when every stream is identical, 1 on a difference or a failed run
(the Linux one included), 77 (skipped) when the Linux program or every
Windows one is missing.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys

PROGRAM_EXE = "lqrx_stream_program.exe"
# What the program writes, compared in turn; all but the messages are the
# same in every language.
MESSAGES = "messages.txt"
OUTPUTS = ("stream.prn", "second.prn", "saved.bmp", MESSAGES)
RUN_SECONDS = 300
CONTEXT = 32  # bytes shown on each side of a difference


def escape(data):
    out = []
    for b in data:
        if b == 0x0D:
            out.append("\\r")
        elif b == 0x0A:
            out.append("\\n")
        elif b == 0x5C:
            out.append("\\\\")
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\x%02X" % b)
    return out


def record_bounds(data, offset):
    """The line holding offset: from behind the LF before it up to its own LF,
    at most CONTEXT bytes on each side of offset. Also whether it was cut."""
    start = data.rfind(b"\n", 0, offset) + 1
    end = data.find(b"\n", offset)
    end = len(data) if end < 0 else end + 1
    cut_start, cut_end = max(start, offset - CONTEXT), min(end, offset + CONTEXT)
    return cut_start, cut_end, cut_start > start, cut_end < end


def last_command(data, offset):
    """The head of the last command line (STX first) that begins before offset."""
    at = data.rfind(b"\x02", 0, offset + 1)
    while at > 0 and data[at - 1] != 0x0A:
        at = data.rfind(b"\x02", 0, at)
    if at < 0:
        return None
    end = data.find(b"\r", at)
    end = min(end if end >= 0 else len(data), at + 40)
    return at, "".join(escape(data[at:end]))


def show_side(name, data, offset):
    start, end, cut_before, cut_after = record_bounds(data, offset)
    line = data.count(b"\n", 0, offset) + 1
    pieces = escape(data[start:end])
    lead = "..." if cut_before else ""
    marker = len(lead) + sum(len(p) for p in pieces[: offset - start])
    lines = ["  %s (%d bytes), line %d, from offset %d:" % (name, len(data), line, start),
             "    " + lead + "".join(pieces) + ("..." if cut_after else ""),
             "    " + " " * marker + "^"]
    lo = max(0, offset - 16)
    hexed = " ".join(("[%02X]" if i == offset else "%02X") % data[i] for i in range(lo, min(len(data), offset + 16)))
    lines.append("    hex from offset %d: %s" % (lo, hexed if offset < len(data) else hexed + " (end)"))
    command = last_command(data, offset)
    if command:
        lines.append("    in the command at offset %d: %s" % command)
    return "\n".join(lines)


def first_difference(a, b):
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            return i
    return n if len(a) != len(b) else None


def describe(reference_name, reference, other_name, other):
    """None when identical, else the readable report of the first difference."""
    at = first_difference(reference, other)
    if at is None:
        return None
    report = ["%s and %s differ first at offset %d (0x%X)" % (reference_name, other_name, at, at)]
    if at == min(len(reference), len(other)):
        shorter = other_name if len(other) < len(reference) else reference_name
        report.append("  %s ends there" % shorter)
    report.append(show_side(reference_name, reference, at))
    report.append(show_side(other_name, other, at))
    return "\n".join(report)


def self_test():
    """The comparison shown differences planted in a stream: each must be
    reported at its offset, with both sides; an identical copy must pass."""
    stream = b"\x02L\r\nD11\r\n121100000200010ABC\r\n\x02IAPlogo\r\n" + bytes(range(256)) + b"\r\nQ0001\r\nE\r\n"
    changed = bytearray(stream)
    changed[70] ^= 0x01
    cases = [
        ("identical", stream, None),
        ("a changed byte in a picture", bytes(changed), 70),
        ("a cut stream", stream[:25], 25),
        ("a longer stream", stream + b"\x02L\r\n", len(stream)),
        ("a changed first byte", b"\x03" + stream[1:], 0),
        ("empty", b"", 0),
    ]
    failed = 0
    for name, other, want in cases:
        report = describe("reference", stream, "other", other)
        if want is None:
            ok = report is None
        else:
            ok = (report is not None and ("differ first at offset %d " % want) in report
                  and "  reference (%d bytes)" % len(stream) in report and "  other (%d bytes)" % len(other) in report)
        if not ok:
            failed += 1
            print("%s: wrong report:\n%s" % (name, report))
    print("self-test: %d of %d cases right" % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


# The three message languages: the Linux library reads the language from
# these variables, Wine gives the Windows program the same user interface
# language. The streams must not depend on it.
LANGUAGES = [
    ("en", {"LANGUAGE": "en_US", "LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}),
    ("zh_TW", {"LANGUAGE": "zh_TW", "LC_ALL": "zh_TW.UTF-8", "LANG": "zh_TW.UTF-8"}),
    ("zh_CN", {"LANGUAGE": "zh_CN", "LC_ALL": "zh_CN.UTF-8", "LANG": "zh_CN.UTF-8"}),
]


def run(command, folder, env, name, language):
    env = dict(os.environ if env is None else env)
    env.update(language)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    # The output goes to a file, not a pipe: services that Wine starts on the
    # way outlive the program and would hold a pipe open.
    log_path = os.path.join(os.path.dirname(os.path.normpath(folder)), name + ".log")
    with open(log_path, "wb") as log:
        try:
            done = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                  stderr=subprocess.STDOUT, timeout=RUN_SECONDS)
        except subprocess.TimeoutExpired:
            print("%s: no end within %d s" % (name, RUN_SECONDS))
            return None
    with open(log_path, "rb") as log:
        output = log.read().decode("utf-8", "replace").strip()
    if done.returncode != 0:
        print("%s: exit status %d\n%s" % (name, done.returncode, output))
        return None
    files = {}
    for output_name in OUTPUTS:
        try:
            with open(os.path.join(folder, output_name), "rb") as f:
                files[output_name] = f.read()
        except OSError as e:
            print("%s: no %s: %s" % (name, output_name, e))
            return None
    return files


class Wine:
    """The Wine environment: the caller's prefix when WINEPREFIX is set (its
    server already running), else a private prefix started here."""

    def __init__(self, wine, work):
        self.wine = wine
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.setdefault("WINEDEBUG", "-all")
        self.env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
        self.own = "WINEPREFIX" not in os.environ
        if self.own:
            self.env["WINEPREFIX"] = os.path.join(work, "wine-prefix")
            os.makedirs(self.env["WINEPREFIX"], exist_ok=True)
            quiet = dict(env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, timeout=RUN_SECONDS)
            subprocess.run(["wineserver", "-p"], check=True, **quiet)
            subprocess.run(self.wine + ["wineboot", "-i"], **quiet)

    def close(self):
        if self.own:
            subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--work")
    parser.add_argument("--native")
    parser.add_argument("--windows-build", action="append", default=[])
    parser.add_argument("--wine", default="wine", help="the command that runs a Windows program (may hold options)")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.work or not args.native:
        parser.error("--work and --native are needed")

    if not os.path.isfile(args.native):
        print("skipped: no Linux build of the stream program at %s (scripts/test.sh builds it)" % args.native)
        return 77
    builds = [(os.path.basename(os.path.normpath(d)), os.path.join(d, PROGRAM_EXE)) for d in args.windows_build]
    present = [(name, exe) for name, exe in builds if os.path.isfile(exe)]
    for name, exe in builds:
        if (name, exe) not in present:
            print("no Windows program at %s" % exe)

    # The Linux runs check every call even when there is nothing to compare.
    os.makedirs(args.work, exist_ok=True)
    failed = False
    references = {}
    for language, variables in LANGUAGES:
        name = "linux-" + language
        files = run([os.path.abspath(args.native)], os.path.join(args.work, name), None, name, variables)
        if files is None:
            return 1
        references[language] = files
        print("%s: %s" % (name, ", ".join("%s %d bytes" % (n, len(files[n])) for n in OUTPUTS)))
        for output_name in (n for n in OUTPUTS if n != MESSAGES):
            report = describe("linux-en/" + output_name, references["en"][output_name],
                              name + "/" + output_name, files[output_name])
            if report:
                print(report)
                failed = True
    if not present:
        print("skipped: no Windows build of the stream program (scripts/test-windows.sh builds them)")
        return 1 if failed else 77
    wine_command = shlex.split(args.wine)
    wine = Wine(wine_command, args.work)
    try:
        for build, exe in present:
            differs = False
            for language, variables in LANGUAGES:
                name = build + "-" + language
                files = run(wine_command + [os.path.abspath(exe)], os.path.join(args.work, name), wine.env, name,
                            variables)
                if files is None:
                    failed = True
                    continue
                for output_name in OUTPUTS:
                    report = describe("linux-%s/%s" % (language, output_name), references[language][output_name],
                                      name + "/" + output_name, files[output_name])
                    if report:
                        print(report)
                        differs = True
                    else:
                        print("%s/%s: identical" % (name, output_name))
            if differs:
                failed = True
                # Two builds of different sources differ for no fault of either.
                older, newer = sorted([(os.path.getmtime(exe), exe), (os.path.getmtime(args.native), args.native)])
                print("note: %s was built before %s; when the sources changed in between, rebuild it first"
                      % (older[1], newer[1]))
    finally:
        wine.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
