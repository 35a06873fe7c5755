#!/usr/bin/env python3
"""Holds every edge between folders against the table of layers: each include of a project
header (in quotes or angle brackets, from the root or relative to the file) and each link
between the build's targets.

usage: check_layers.py SOURCE_DIR [LINKS_FILE]

A folder may use its own code and that of the folders in its row below. Its tests (files
named *_test.cpp, targets named *_tests) may use the same and testing/ besides. Test
support, benchmarks and fuzz targets may use any layer. LINKS_FILE, written when the build
is configured, holds one target a line: its name, its folder, then the targets it links.
"""
import os
import pathlib
import re
import sys

ALLOWED = {
    "console": set(),
    "recording": {"console"},
    "game": {"console"},
    "betting": {"game", "console"},
    "race": {"game", "console"},
    "settlement": {"game", "console"},
    "flow": {"betting", "race", "settlement", "game", "console"},
    "speaker": {"console"},
    "frame": {"console"},
    "headless": {"console"},
    "terminal": {"console", "speaker"},
    "window": {"console", "speaker", "frame"},
    "web": {"console", "recording", "speaker", "frame"},
    "app": {"flow", "recording", "terminal", "window", "web", "frame", "headless", "console"},
    # Build-time tools: the code page table, the glyphs, the sprite.
    "tools": {"console", "game"},
}
TESTS = "testing"
# Test support, benchmarks and fuzz targets sit above every layer.
ANYTHING = {TESTS, "bench", "fuzz"}
SKIPPED = {"build", "dist"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def allowed(folder, test):
    if folder in ANYTHING:
        return set(ALLOWED) | ANYTHING
    return ALLOWED.get(folder, set()) | {folder} | ({TESTS} if test else set())


def sources(root):
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        if (path.suffix in {".h", ".cpp"} and relative.parts[0] not in SKIPPED and
                not any(part.startswith(".") for part in relative.parts)):
            yield relative


def included_folder(root, relative, bracket, name):
    """The project folder that `#include <name>` or `#include "name"` in `relative` reads, or
    None for a header from outside the project."""
    candidates = [pathlib.Path(name)]
    if bracket == '"':
        # As the compiler looks: beside the file first, then on the include path (the root).
        candidates.insert(0, relative.parent / name)
    for candidate in candidates:
        resolved = pathlib.Path(os.path.normpath(candidate))
        if resolved.parts and resolved.parts[0] != ".." and (root / resolved).is_file():
            return resolved.parts[0]
    return None


def include_problems(root):
    for relative in sources(root):
        folder = relative.parts[0]
        test = relative.stem.endswith("_test")
        lines = (root / relative).read_text(encoding="utf-8").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = included_folder(root, relative, match.group(1), match.group(2))
            if target is not None and target not in allowed(folder, test):
                what = "tests of " if test else ""
                yield f"{relative}:{number}: {what}{folder}/ may not include {target}/: {line.strip()}"


def link_problems(links_file):
    targets = {}
    for line in pathlib.Path(links_file).read_text(encoding="utf-8").splitlines():
        name, folder, *linked = line.split()
        targets[name] = (folder, linked)
    for name, (folder, linked) in sorted(targets.items()):
        for dependency in sorted({re.sub(r"^\$<LINK_ONLY:(.*)>$", r"\1", d) for d in linked}):
            if dependency not in targets:
                continue  # a library from outside the project
            target = targets[dependency][0]
            if target not in allowed(folder, name.endswith("_tests")):
                yield f"{name} in {folder}/ may not link {dependency} of {target}/"


def main():
    root = pathlib.Path(sys.argv[1])
    folders = {p.parts[0] for p in sources(root) if len(p.parts) > 1}
    unknown = sorted(folders - ALLOWED.keys() - ANYTHING)
    problems = [f"{folder}/ has no row in the table of layers" for folder in unknown]
    problems += list(include_problems(root))
    if len(sys.argv) > 2:
        problems += list(link_problems(sys.argv[2]))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("every include and every link follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
