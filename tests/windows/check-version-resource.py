#!/usr/bin/python3
"""Reads back the version resource of a Windows executable and checks it.

usage: check-version-resource.py EXE NAME VERSION
"""
import sys

import pefile


def version_resource(path):
    pe = pefile.PE(path)
    strings = {}
    for file_info in getattr(pe, "FileInfo", None) or []:
        for entry in file_info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    for key, value in table.entries.items():
                        strings[key.decode()] = value.decode()
    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    fixed_version = None
    if fixed is not None:
        fixed_version = "%d.%d.%d.%d" % (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                                         fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)
    return strings, fixed_version


def main():
    path, name, version = sys.argv[1:4]
    strings, fixed_version = version_resource(path)
    numbers = (version.split(".") + ["0", "0", "0"])[:4]
    expected = {
        "FileVersion": version,
        "ProductVersion": version,
        "FileDescription": name,
        "ProductName": name,
    }
    problems = ["%s is %r, not %r" % (key, strings.get(key), value)
                for key, value in expected.items() if strings.get(key) != value]
    if fixed_version != ".".join(numbers):
        problems.append("fixed file version is %s, not %s" % (fixed_version, ".".join(numbers)))
    for problem in problems:
        print("FAIL: %s: %s" % (path, problem))
    if not problems:
        print("version resource of %s: %s %s, fixed %s, company %r"
              % (path, name, version, fixed_version, strings.get("CompanyName")))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
