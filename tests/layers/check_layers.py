#!/usr/bin/env python3
"""Checks that the folders of src/ include each other one way only.

    check_layers.py ROOT             checks ROOT/src and ROOT/tools
    check_layers.py --self-test DIR  checks the planted faults under DIR

The library's folders are layered, each one including only its own folder
and the layers below it:

    platform <- frame <- {commands, symbols, graphics} <- text

(the three in the middle do not include each other). The port library
(port) and the virtual printer (emulator, and tools/ for its program) stand
beside the library: port includes only port, emulator only emulator, tools
only emulator. Every folder may include the public headers of include/.

Every include that breaks the rule is named with its file and line, and so
is every cycle among the folders. The exit status is 1 when anything was
found.
"""

import os
import re
import sys

LAYERS = {"platform": 0, "frame": 1, "commands": 2, "symbols": 2, "graphics": 2, "text": 3}
# The folders a folder beside the library may include, its own one aside.
BESIDE = {"port": set(), "emulator": set(), "tools": {"emulator"}}
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def allowed(source, target):
    """Whether a file of folder `source` may include one of folder `target`."""
    if source == target:
        return True
    if source in LAYERS and target in LAYERS:
        return LAYERS[target] < LAYERS[source]
    if source in BESIDE:
        return target in BESIDE[source]
    return False


def rule_of(folder):
    if folder in LAYERS:
        below = sorted(f for f, rank in LAYERS.items() if rank < LAYERS[folder])
        return "%s includes only %s" % (folder, ", ".join([folder] + below))
    return "%s includes only %s" % (folder, ", ".join([folder] + sorted(BESIDE.get(folder, ()))))


def folder_includes(root):
    """(source folder, target folder, file, line, included name) for every
    include of a file under src/ or tools/ that names a folder of src/."""
    src = os.path.join(root, "src")
    folders = set(LAYERS) | set(BESIDE)
    found = []
    tops = [(os.path.join(src, d), d) for d in sorted(os.listdir(src)) if os.path.isdir(os.path.join(src, d))]
    if os.path.isdir(os.path.join(root, "tools")):
        tops.append((os.path.join(root, "tools"), "tools"))
    for top, folder in tops:
        for base, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(base, name)
                shown = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, text in enumerate(f, 1):
                        m = INCLUDE.match(text)
                        if not m:
                            continue
                        included = m.group(1)
                        first = included.split("/", 1)[0]
                        if "/" in included and first in folders | set(os.listdir(src)):
                            found.append((folder, first, shown, number, included))
    return found


def cycles(edges):
    """The cycles of the folder graph `edges` (folder -> {folder: example}),
    each as its list of folders, the first one repeated at the end."""
    result = []
    seen = set()
    for start in sorted(edges):
        # A cycle is reported once, from its smallest folder.
        stack = [(start, [start])]
        while stack:
            node, path = stack.pop()
            for nxt in sorted(edges.get(node, {}), reverse=True):
                if nxt == start:
                    key = frozenset(path)
                    if key not in seen:
                        seen.add(key)
                        result.append(path + [start])
                elif nxt > start and nxt not in path:
                    stack.append((nxt, path + [nxt]))
    return result


def check(root):
    problems = []
    edges = {}
    for source, target, path, line, included in folder_includes(root):
        if source == target:
            continue
        edges.setdefault(source, {}).setdefault(target, (path, line, included))
        if not allowed(source, target):
            problems.append("%s:%d: includes %s, but %s" % (path, line, included, rule_of(source)))
    for cycle in cycles(edges):
        steps = []
        for a, b in zip(cycle, cycle[1:]):
            path, line, included = edges[a][b]
            steps.append("%s:%d includes %s" % (path, line, included))
        problems.append("folder cycle %s: %s" % (" -> ".join(cycle), "; ".join(steps)))
    return problems


def self_test(directory):
    """The planted faults of the fixture are all found, each with its file and line."""
    expected = [
        "src/graphics/records.h:3: includes commands/head.h, but graphics includes only graphics, frame, platform",
        "src/commands/head.h:4: includes graphics/records.h, but commands includes only commands, frame, platform",
        "src/platform/raster.cpp:2: includes frame/state.h, but platform includes only platform",
        "src/port/io.cpp:3: includes platform/files.h, but port includes only port",
        "src/emulator/reader.cpp:2: includes frame/state.h, but emulator includes only emulator",
        "folder cycle commands -> graphics -> commands: src/commands/head.h:4 includes graphics/records.h; "
        "src/graphics/records.h:3 includes commands/head.h",
        "folder cycle frame -> platform -> frame: ",
    ]
    problems = check(directory)
    missing = [e for e in expected if not any(p.startswith(e) for p in problems)]
    for p in problems:
        print("found: " + p)
    for e in missing:
        print("not found: " + e)
    allowed_ones = [p for p in problems if "text/" in p or "symbols/" in p]
    for p in allowed_ones:
        print("reported an allowed include: " + p)
    return 1 if missing or allowed_ones else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--self-test":
        return self_test(argv[2])
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print("%d include(s) break the layers of src/" % len(problems))
        return 1
    print("the folders of src/ include each other one way")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
