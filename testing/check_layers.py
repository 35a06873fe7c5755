#!/usr/bin/env python3
"""Holds every include between folders of the shipped code against the allowed edges.

usage: check_layers.py SOURCE_DIR

A folder may include its own headers and those of the folders listed for it below; tests,
test support and benchmarks are not shipped and may include anything.
"""
import pathlib
import re
import sys

ALLOWED = {
    "console": set(),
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
    "web": {"console", "speaker", "frame"},
    "app": {"flow", "terminal", "window", "web", "headless", "console"},
    # Build-time tools: the code page table, the glyphs, the sprite.
    "tools": {"console", "game"},
}
NOT_SHIPPED = {"testing", "bench", "fuzz", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_0-9]+)/')


def shipped_sources(root):
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        if path.suffix not in {".h", ".cpp"} or relative.parts[0] in NOT_SHIPPED:
            continue
        if relative.parts[0].startswith(".") or path.stem.endswith("_test"):
            continue
        yield relative


def wrong_edges(root):
    for relative in shipped_sources(root):
        folder = relative.parts[0]
        lines = (root / relative).read_text(encoding="utf-8").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target != folder and target not in ALLOWED.get(folder, set()):
                yield f"{relative}:{number}: {folder}/ may not include {target}/: {line.strip()}"


def main():
    root = pathlib.Path(sys.argv[1])
    unknown = sorted({p.parts[0] for p in shipped_sources(root)} - ALLOWED.keys())
    problems = [f"{folder}/ has no entry in the table of layers" for folder in unknown]
    problems += list(wrong_edges(root))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
