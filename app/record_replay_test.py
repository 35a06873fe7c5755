#!/usr/bin/env python3
"""A game recorded in a terminal and played back in one: the same race, winner and cash, and
the replay ends by itself; a viewer pauses, speeds up and takes over a replay, and sees how
in a status line where the terminal has room; files that are not recordings are refused."""

import os
import subprocess
import tempfile
import time

from tmuxlib import check, nearest_256, run_tests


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
    played = game.race_winner()
    game.wait_text("Ugo,su che cavallo punti (batti il numero)?", 20)
    game.type("0")
    game.press("Enter")
    cash = game.standing_cash()
    game.wait_text_at(10, 15, "Premi:", 15)
    game.press("Escape")
    game.wait_until("the end", lambda: game.exit_status() is not None, 10)
    check(game.exit_status() == 0, "exit status %s" % game.exit_status(), game)
    with open(path, encoding="utf-8") as recording:
        lines = recording.read().splitlines()
    check(lines[0] == "brivantelo-recording 2" and lines[-1].startswith("end "),
          "the recording: %r" % lines)

    # Keys typed during the replay reach nothing: one on the title would have moved the
    # random draws on, and the race would not be the same.
    replay = start(args=("--terminal", "--colors=256", "--replay=" + path), keep_status=True)
    replay.type("7")
    replayed = replay.race_winner()
    check(replayed == played, "not the recorded race: %r, not %r" % (replayed, played), replay)
    check(replay.standing_cash() == cash, "not the recorded cash", replay)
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


def test_files_that_are_not_recordings_are_refused_naming_the_line(start):
    game = start()  # only for the binary's path
    directory = tempfile.mkdtemp(prefix="brivantelo-recording-")
    whole = "brivantelo-recording 1\nstart 10:00:00.00\n500 x\n900 F2\nend 1000\n"
    cases = {
        "empty.txt": (b"", 1),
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



def test_a_killed_games_file_plays_to_its_last_key(start):
    game = start()  # only for the binary's path
    directory = tempfile.mkdtemp(prefix="brivantelo-recording-")
    path = os.path.join(directory, "cut.txt")
    # Killed after F2 in the menu, and with half a line written: that half is left out.
    with open(path, "w", encoding="utf-8") as recording:
        recording.write("brivantelo-recording 2\nstart 10:00:00.00\n500 x\n900 F2\n12")
    result = subprocess.run([game.binary, "--headless", "--replay=" + path],
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    check(result.returncode == 0, "exit status %d: %r" % (result.returncode, result.stderr))
    check(b"Quanti giocatori (1-4)?" in result.stdout, "not at its last key: %r" % result.stdout)
    replay = start(args=("--terminal", "--sound=off", "--replay=" + path), keep_status=True)
    replay.wait_text_at(10, 15, "Premi:")
    status = replay.wait_exit_status()
    check(status == 0, "exit status %s" % status)


# A game of one race, its keys as a player types them: one player, Ugo, 100 on horse 3, and
# the game ended after the race.
ONE_RACE_KEYS = ("x", "F2", "1", "Enter", "U", "g", "o", "Enter", "3", "Enter", "1", "0", "0",
                 "Enter", "Space", "0", "Enter")
STATUS_ROW = 29
HORSE_ROWS = (3, 8, 13, 18, 23)


def kept_game(binary, path):
    """A game of one race kept in `path`, played with no screen as fast as it goes."""
    with open(path, "w", encoding="utf-8") as recording:
        recording.write("brivantelo-recording 2\nstart 10:00:00.00\n")
    result = subprocess.run([binary, "--headless", "--continue=" + path],
                            input="\n".join(ONE_RACE_KEYS).encode(), capture_output=True,
                            timeout=60)
    check(result.returncode == 0, "the kept game: %d %r" % (result.returncode, result.stderr))
    with open(path, encoding="utf-8") as recording:
        return recording.read()


def horses(game):
    """The race's rows of horses (the screen framed from row 3 in 30 rows)."""
    lines = game.lines()
    return [lines[row - 1] if row - 1 < len(lines) else "" for row in HORSE_ROWS]


def status_line(game):
    lines = game.lines()
    return lines[STATUS_ROW - 1].strip() if len(lines) >= STATUS_ROW else ""


def test_a_replay_pauses_speeds_up_and_is_taken_over_into_a_new_recording(start):
    directory = tempfile.mkdtemp(prefix="brivantelo-recording-")
    kept_path = os.path.join(directory, "kept.txt")
    taken_path = os.path.join(directory, "taken.txt")
    kept = kept_game(start().binary, kept_path)
    game = start(rows=30, args=("--terminal", "--colors=256", "--sound=off",
                                "--replay=" + kept_path, "--record=" + taken_path),
                 keep_status=True)
    game.wait_until("the replay's status",
                    lambda: status_line(game).startswith("Replica 1× · "))
    check(status_line(game) == "Replica 1× · Spazio: pausa · +/-: velocità · Tab: gioca da qui "
          "· Esc: esci", "the status: %r" % status_line(game), game)
    column = game.lines()[STATUS_ROW - 1].index("R") + 1
    check(game.colors_at(STATUS_ROW, column) == (nearest_256(8), nearest_256(0)),
          "the status's colours %r" % (game.colors_at(STATUS_ROW, column),), game)
    # Under way: the horses have left.
    game.wait_text_at(5, 1, "1 ↑", 15)
    at_start = horses(game)
    game.wait_until("the horses to leave", lambda: horses(game) != at_start, 20)

    # Paused, the race stands still, the clock held; it goes on after Space again.
    game.press("Space")
    game.wait_until("the pause", lambda: "in pausa" in status_line(game), 5)
    paused = horses(game)
    held_until = time.monotonic() + 2
    while time.monotonic() < held_until:
        check(horses(game) == paused, "the race moved while paused", game)
        time.sleep(0.1)
    game.press("Space")
    game.wait_until("the pause to end", lambda: "in pausa" not in status_line(game), 5)
    game.wait_until("the race to go on", lambda: horses(game) != paused, 5)

    game.press("+")
    game.wait_until("2×", lambda: status_line(game).startswith("Replica 2× · "), 5)
    game.press("+")
    game.wait_until("4×", lambda: status_line(game).startswith("Replica 4× · "), 5)

    # Taken over: the status goes, and the keys are the game's.
    game.press("Tab")
    game.wait_until("the status to go", lambda: status_line(game) == "", 5)
    played, cash = game.finish_game(menu_row=12)

    with open(kept_path, encoding="utf-8") as recording:
        check(recording.read() == kept, "the replayed file changed")
    with open(taken_path, encoding="utf-8") as recording:
        taken = recording.read().splitlines()
    check(taken.count("brivantelo-recording 2") == 1 and taken[0] == "brivantelo-recording 2",
          "the new recording's head: %r" % taken[:2])
    check(taken[-1].startswith("end "), "the new recording ends %r" % taken[-1])
    check(taken[1] == kept.splitlines()[1], "not the kept game's start: %r" % taken[1])
    # A terminal with no room shows no status; the new recording replays whole.
    # At the pace played: the winner's screen stands a moment only.
    again = start(args=("--terminal", "--colors=256", "--sound=off", "--replay=" + taken_path),
                  keep_status=True)
    again.wait_text("Premi un tasto per farli partire.", 15)
    check(not any("Replica" in line for line in again.lines()), "a status with no room", again)
    winner = again.race_winner()
    check(winner == played, "the taken-over game's winner %r, not %r" % (winner, played), again)
    check(again.standing_cash() == cash, "not the taken-over game's cash", again)
    status = again.wait_exit_status(60)
    check(status == 0, "the replay's exit status %s" % status)


def test_the_replay_status_follows_the_charset_and_the_width(start):
    game = start()  # only for the binary's path
    directory = tempfile.mkdtemp(prefix="brivantelo-recording-")
    path = os.path.join(directory, "menu.txt")
    with open(path, "w", encoding="utf-8") as recording:
        recording.write("brivantelo-recording 2\nstart 10:00:00.00\n500 x\nend 600000\n")
    whole = "Replica 1× · Spazio: pausa · +/-: velocità · Tab: gioca da qui · Esc: esci"
    cases = (
        (80, 26, (), False, 26, whole),
        (80, 26, ("--charset=ascii",), False, 26,
         "Replica 1x . Spazio: pausa . +/-: velocita . Tab: gioca da qui . Esc: esci"),
        (100, 27, (), False, 27, whole),
        # Too long for 80 columns: its last part goes.
        (80, 30, (), True, 29,
         "Replica 1× · in pausa · Spazio: pausa · +/-: velocità · Tab: gioca da qui"),
    )
    for columns, rows, extra, pause, row, text in cases:
        replay = start(columns, rows, args=("--terminal", "--colors=256", "--sound=off",
                                            "--replay=" + path) + extra, keep_status=True)
        replay.wait_text("Premi:")
        if pause:
            replay.press("Space")
            replay.wait_text("in pausa")
        replay.wait_until("the status", lambda: replay.lines()[row - 1].strip() == text, 5)
        replay.press("Escape")
        status = replay.wait_exit_status()
        check(status == 0, "%d x %d: exit status %s" % (columns, rows, status))
        replay.close()


if __name__ == "__main__":
    run_tests(globals())
