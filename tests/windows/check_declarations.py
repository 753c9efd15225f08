#!/usr/bin/env python3
"""The C# and Visual Basic declarations of examples/windows/ against the list
of exports: every export declared once, by the name the DLL exports it under
(a C++ function by its GCC symbol, as EntryPoint or Alias), nothing more, each
with as many arguments as the export takes (on 32-bit Windows every argument
is 4 bytes, so the list's byte count / 4), stdcall from lqrx.dll.

    check_declarations.py LIST CSHARP VISUALBASIC
"""
import re
import sys


def read_list(path):
    exports = {}
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        name, size = fields[0], int(fields[1])
        cxx = next((f[4:] for f in fields[2:] if f.startswith("cxx=")), None)
        exports[name] = (size // 4, cxx)
    return exports


def count(params):
    params = params.strip()
    return 0 if not params else len(params.split(","))


def csharp(path):
    text = open(path, encoding="utf-8").read()
    found, faults = [], []
    dll = re.search(r'const string Dll = "([^"]*)"', text)
    if not dll or dll.group(1) != "lqrx.dll":
        faults.append(f"{path}: the DllImport library is not lqrx.dll")
    pattern = re.compile(r"\[DllImport\(([^\]]*)\)\]\s*public static extern [\w\[\]]+ (\w+)\(([^)]*)\);")
    for m in pattern.finditer(text):
        attribute, method, params = m.groups()
        if "CallingConvention = CallingConvention.StdCall" not in attribute:
            faults.append(f"{path}: {method} is not declared stdcall")
        entry = re.search(r'EntryPoint = "([^"]+)"', attribute)
        found.append((method, entry.group(1) if entry else method, count(params)))
    if len(re.findall(r"^\s*public static extern ", text, re.MULTILINE)) != len(found):
        faults.append(f"{path}: a declaration has a form this check does not read")
    return found, faults


def visual_basic(path):
    text = open(path, encoding="utf-8").read().replace(" _\n", " ")
    found, faults = [], []
    # (One statement a line once the continuations are joined; an argument
    # may be an array, "As Byte()".)
    pattern = re.compile(r'Public Declare Ansi (?:Function|Sub) (\w+) Lib "([^"]+)"(?:\s+Alias "([^"]+)")?\s*\((.*)\)(?: As \w+)?$',
                         re.MULTILINE)
    for m in pattern.finditer(text):
        method, dll, alias, params = m.groups()
        if dll != "lqrx.dll":
            faults.append(f"{path}: {method} is declared from {dll}")
        found.append((method, alias or method, count(params)))
    if len(re.findall(r"^\s*Public Declare ", text, re.MULTILINE)) != len(found):
        faults.append(f"{path}: a declaration has a form this check does not read")
    return found, faults


def compare(path, exports, found):
    faults = []
    seen = set()
    for method, entry, arguments in found:
        if method not in exports:
            faults.append(f"{path}: {method} is declared but not an export")
            continue
        if method in seen:
            faults.append(f"{path}: {method} is declared twice")
        seen.add(method)
        expected_arguments, cxx = exports[method]
        if entry != (cxx or method):
            faults.append(f"{path}: {method} is looked up as {entry}, the DLL exports {cxx or method}")
        if arguments != expected_arguments:
            faults.append(f"{path}: {method} takes {expected_arguments} arguments, declared with {arguments}")
    for name in exports:
        if name not in seen:
            faults.append(f"{path}: {name} is not declared")
    return faults


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    exports = read_list(sys.argv[1])
    faults = []
    for path, reader in ((sys.argv[2], csharp), (sys.argv[3], visual_basic)):
        found, read_faults = reader(path)
        faults += read_faults + compare(path, exports, found)
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print(f"{len(exports)} exports declared in both files")


if __name__ == "__main__":
    main()
