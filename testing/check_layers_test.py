#!/usr/bin/env python3
"""The layer check catches each way of going up a layer: an include in angle brackets, a
relative include, a test of a lower layer including a higher one, and a link upward."""
import pathlib
import sys
import tempfile

import check_layers

# A tree of a few layers that follows the table, and the edges planted into it one by one.
TREE = {
    "console/canvas.h": "#pragma once\n",
    "game/game_state.h": '#include "console/canvas.h"\n',
    "flow/main_flow.h": '#include "game/game_state.h"\n',
    "race/race.cpp": '#include "game/game_state.h"\n#include "console/canvas.h"\n',
    "race/race_test.cpp": '#include "race/race.h"\n#include "testing/driver.h"\n',
    "race/race.h": "#pragma once\n#include <vector>\n",
    "console/canvas_test.cpp": '#include "console/canvas.h"\n#include "testing/driver.h"\n',
    "testing/driver.h": '#include "flow/main_flow.h"\n',
}
LINKS = ("brivantelo_console console\n"
         "brivantelo_game game brivantelo_console\n"
         "brivantelo_race race brivantelo_game brivantelo_console\n"
         "brivantelo_flow flow brivantelo_race brivantelo_game\n"
         "brivantelo_race_tests race brivantelo_race brivantelo_testing GTest::gtest_main\n"
         "brivantelo_testing testing brivantelo_flow $<LINK_ONLY:util>\n")
PLANTED = [
    ("an include in angle brackets", "race/race.cpp", "#include <flow/main_flow.h>\n", None),
    ("a relative include", "race/race.cpp", '#include "../flow/main_flow.h"\n', None),
    ("a console test including game/", "console/canvas_test.cpp",
     '#include "game/game_state.h"\n', None),
    ("a link of race to flow", None, None, "brivantelo_race race brivantelo_flow\n"),
]


def problems(files, links):
    with tempfile.TemporaryDirectory() as directory:
        root = pathlib.Path(directory)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        (root / "links.txt").write_text(links)
        return (list(check_layers.include_problems(root)) +
                list(check_layers.link_problems(root / "links.txt")))


def main():
    failures = 0
    found = problems(TREE, LINKS)
    if found:
        failures += 1
        print(f"FAIL: the tree that follows the layers is refused: {found}")
    for what, file, line, link in PLANTED:
        files = dict(TREE)
        if file:
            files[file] += line
        found = problems(files, LINKS + (link or ""))
        if found:
            print(f"ok: {what} is refused: {found[0]}")
        else:
            failures += 1
            print(f"FAIL: {what} passes the check")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
