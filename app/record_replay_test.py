#!/usr/bin/env python3
"""A game recorded in a terminal and played back in one: the same race, winner and cash, and
the replay ends by itself; files that are not whole recordings are refused."""

import os
import re
import subprocess
import tempfile

from tmuxlib import check, run_tests


def on_forty_columns(text):
    """A text as the 40-column screen shows it: every cell two terminal columns wide."""
    return "".join(c + " " for c in text)


def winner(game):
    """Follows one race from the start message: the winner's name."""
    game.wait_text_at(13, 23, on_forty_columns("Ha vinto "), 60)
    # The winner's name blinks: it is the reading taken in the visible half.
    readings = []
    game.wait_until("the winner's name", lambda: readings.append(game.text_at(13, 41, 28)) or
                    readings[-1].strip() != "")
    return readings[-1]


def standing_cash(game):
    """The cash in the standings' frame."""
    game.wait_text("C A S H", 20)
    found = []
    game.wait_until("the cash frame", lambda: found.extend(
        re.findall(r"│ *(\d+)\$ │", "\n".join(game.lines()))) or found, 10)
    return found[0]


def test_a_recorded_game_plays_back_to_the_same_winner_and_cash_and_ends(start):
    directory = tempfile.mkdtemp(prefix="brivantelo-recording-")
    path = os.path.join(directory, "game.txt")
    game = start(args=("--terminal", "--colors=256", "--record=" + path), keep_status=True)
    game.open_registration()
    for keys in ("1", "Ugo"):
        game.type(keys)
        game.press("Enter")
    game.wait_text("Ugo,su che cavallo punti (batti il numero)?")
    game.type("3")
    game.press("Enter")
    game.wait_text("Ugo,quanto punti su")
    game.type("100")
    game.press("Enter")
    game.wait_text("Premi un tasto per farli partire.")
    game.press("Space")
    played = winner(game)
    game.wait_text("Ugo,su che cavallo punti (batti il numero)?", 20)
    game.type("0")
    game.press("Enter")
    cash = standing_cash(game)
    game.wait_text_at(10, 15, "Premi:", 15)
    game.press("Escape")
    game.wait_until("the end", lambda: game.exit_status() is not None, 10)
    check(game.exit_status() == 0, "exit status %s" % game.exit_status(), game)
    with open(path, encoding="utf-8") as recording:
        lines = recording.read().splitlines()
    check(lines[0] == "brivantelo-recording 1" and lines[-1].startswith("end "),
          "the recording: %r" % lines)

    # Keys typed during the replay reach nothing: one on the title would have moved the
    # random draws on, and the race would not be the same.
    replay = start(args=("--terminal", "--colors=256", "--replay=" + path), keep_status=True)
    replay.type("7")
    replayed = winner(replay)
    check(replayed == played, "not the recorded race: %r, not %r" % (replayed, played), replay)
    check(standing_cash(replay) == cash, "not the recorded cash", replay)
    replay.wait_until("the replay to end by itself", lambda: replay.exit_status() is not None,
                      30)
    check(replay.exit_status() == 0, "exit status %s" % replay.exit_status(), replay)


def test_esc_stops_a_replay_and_speed_plays_it_faster(start):
    directory = tempfile.mkdtemp(prefix="brivantelo-recording-")
    path = os.path.join(directory, "game.txt")
    # Ten minutes in the menu.
    with open(path, "w", encoding="utf-8") as recording:
        recording.write("brivantelo-recording 1\nstart 10:00:00.00\n500 x\nend 600000\n")
    game = start(args=("--terminal", "--replay=" + path), keep_status=True)
    game.wait_text_at(10, 15, "Premi:", 10)
    game.press("Escape")
    game.wait_until("the end", lambda: game.exit_status() is not None, 10)
    check(game.exit_status() == 0, "exit status %s" % game.exit_status(), game)
    fast = start(args=("--terminal", "--replay=" + path, "--speed=100"), keep_status=True)
    fast.wait_until("the end", lambda: fast.exit_status() is not None, 60)
    check(fast.exit_status() == 0, "exit status %s" % fast.exit_status(), fast)


def test_files_that_are_not_whole_recordings_are_refused_naming_the_line(start):
    game = start()  # only for the binary's path
    directory = tempfile.mkdtemp(prefix="brivantelo-recording-")
    whole = "brivantelo-recording 1\nstart 10:00:00.00\n500 x\n900 F2\nend 1000\n"
    cases = {
        "empty.txt": (b"", 1),
        "cut.txt": (whole[:-len("end 1000\n")].encode(), 5),
        "garbage.txt": (bytes(range(256)) * 3, 1),
        "version.txt": (whole.replace("recording 1", "recording 9").encode(), 1),
        "backwards.txt": (whole.replace("900 F2", "400 F2").encode(), 4),
        "unknown.txt": (whole.replace("900 F2", "900 F13").encode(), 4),
    }
    for name, (content, line) in cases.items():
        path = os.path.join(directory, name)
        with open(path, "wb") as recording:
            recording.write(content)
        for front_end in ("--terminal", "--headless"):
            result = subprocess.run([game.binary, front_end, "--replay=" + path],
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
            stderr = result.stderr.decode()
            check(result.returncode == 2, "%s: exit status %d" % (name, result.returncode))
            check(stderr.count("\n") == 1 and stderr.startswith("brivantelo: %s:%d: " % (path, line)),
                  "%s: %r" % (name, stderr))
            check(result.stdout == b"", "%s: the game started" % name)
    result = subprocess.run([game.binary, "--record=" + os.path.join(directory, "no", "x.txt")],
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    check(result.returncode == 2 and result.stderr.decode().count("\n") == 1,
          "an unwritable recording: %d %r" % (result.returncode, result.stderr))


if __name__ == "__main__":
    run_tests(globals())
