#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Each rule lists, for one library, its folders from the bottom up: a file may
include headers of its own folder and of the folders below it only. Files
beside the folders (the program's app/main.cpp) stand above them all.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
RULES = {
    "imagelib": ["frame", "formats", "services", "links"],
    "app": ["shell", "document", "playback", "arrange", "widgets", "menus", "dialogs", "rooms"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([A-Za-z0-9_]+)/')


def main() -> int:
    faults = []
    for library, order in RULES.items():
        rank = {folder: i for i, folder in enumerate(order)}
        for folder in order:
            for path in sorted((ROOT / library / folder).glob("*")):
                if path.suffix not in (".h", ".cpp"):
                    continue
                for number, line in enumerate(path.read_text().splitlines(), 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) in rank and rank[m.group(1)] > rank[folder]:
                        faults.append(f"{path.relative_to(ROOT)}:{number}: {folder}/ includes {m.group(1)}/")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
