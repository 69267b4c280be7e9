#!/usr/bin/python3
"""Checks that Windows programs and plugin modules import only Windows' own DLLs.

usage: check-imports.py FILE...
A DLL of the compiler's runtime (libstdc++-6.dll, libgcc_s_seh-1.dll,
libwinpthread-1.dll) or of a library (zlib1.dll) would be missing on a
musician's machine.
"""
import sys

import pefile

WINDOWS_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll", "d3d11.dll", "dwrite.dll",
    "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll",
    "oleaut32.dll", "opengl32.dll", "rpcrt4.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll", "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll",
}


def main():
    status = 0
    for path in sys.argv[1:]:
        pe = pefile.PE(path, fast_load=True)
        pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
        imported = sorted(entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
        foreign = [dll for dll in imported if dll not in WINDOWS_DLLS]
        if foreign:
            print("FAIL: %s imports %s" % (path, ", ".join(foreign)))
            status = 1
        else:
            print("%s imports only Windows' own DLLs (%d)" % (path, len(imported)))
    return status


if __name__ == "__main__":
    sys.exit(main())
