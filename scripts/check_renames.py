#!/usr/bin/env python3
"""Checks that every rename of a file goes through FileIo.

A rename that is not followed by a flush of its folder may be undone by a power cut, so src/common/FileIo
alone renames files (renameDurable, renameDurableNoReplace) and flushes the folders. Prints every other
rename call in src/, app/ and tools/ as file:line and exits 1 when there is one.

Usage: check_renames.py [ROOT]
"""

import os
import re
import sys

# rename(), renameat(), renameat2() under any qualifier, and Qt's QFile/QDir rename members.
CALL = re.compile(r"(?<![A-Za-z0-9_])(rename|renameat2?)\s*\(")
ALLOWED = {os.path.join("src", "common", "FileIo.cpp")}


def code_of(line):
    """The line without a // comment or the text of string literals."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    at = line.find("//")
    return line if at < 0 else line[:at]


def offences(root):
    found = []
    for top in ("src", "app", "tools"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root)
                if relative in ALLOWED:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        if CALL.search(code_of(line)):
                            found.append(f"{relative}:{number}: {line.strip()}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = offences(root)
    for line in found:
        print(line)
    if found:
        print("rename files through FileIo::renameDurable or FileIo::renameDurableNoReplace", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
