#!/usr/bin/env python3
"""A recorded game stopped in the middle of a race from outside: killed, its terminal hung up
(the pane closed, or SIGHUP), or SIGTERM. Its recording says how, its replay plays to where
it stopped and ends by itself, --continue shows at once the screen it stopped at and plays
on, and the file is then one whole game that replays to the same winner and cash."""

import os
import re
import signal
import tempfile
import time

from tmuxlib import TestFailure, check, run_tests

START_MESSAGE = "Premi un tasto per farli partire."
BETTING_PROMPT = "Ugo,su che cavallo punti (batti il numero)?"
# The rows (from 0) the horses run on, on the race page shown in cells at 80 x 25.
HORSE_ROWS = (0, 5, 10, 15, 20)
ARGS = ("--terminal", "--colors=256", "--sound=off")
# What a game continued must not show again: the title and the betting before the race.
EARLIER_SCREENS = (b"Premi un tasto per iniziare", b"su che cavallo punti")
# The block elements a horse is drawn in.
HORSE_CELLS = set("▀▄█▌▐▖▗▘▙▚▛▜▝▞▟")


def record_to_race(game):
    """One player bets on a horse; the start message stands a second before the race."""
    game.open_registration()
    for keys in ("1", "Ugo"):
        game.type(keys)
        game.press("Enter")
    game.wait_text(BETTING_PROMPT)
    game.type("3")
    game.press("Enter")
    game.wait_text("Ugo,quanto punti su")
    game.type("100")
    game.press("Enter")
    game.wait_text(START_MESSAGE)
    # The replay of a game stopped at the start shows the message as long as it stood.
    time.sleep(1)
    game.press("Space")


def on_course(lines):
    return len(lines) > 22 and lines[2].startswith("1 ↑") and lines[22].startswith("5 ↑ 1 0 0")


def horses(lines):
    """Where each horse is: the column of its first cell on its row."""
    where = []
    for row in HORSE_ROWS:
        line = lines[row] if row < len(lines) else ""
        where.append(next((i for i, c in enumerate(line[:78]) if c in HORSE_CELLS), None))
    return where


def running(game):
    """Waits until the horses are under way; the screen then, seen just after a step, so that
    the next step (0.44 s on) is well after the stop that follows."""
    start = horses(game.lines())
    game.wait_until("the horses to leave", lambda: horses(game.lines()) != start, 20)
    deadline = time.monotonic() + 10
    looked, seen = time.monotonic(), game.lines()
    while time.monotonic() < deadline:
        time.sleep(0.02)
        before, shown = looked, seen
        looked, seen = time.monotonic(), game.lines()
        if horses(seen) != horses(shown) and looked - before < 0.15:
            return seen
    raise TestFailure("no step seen as it came; the screen:\n" + game.screen())


def first_race_screen(game, limit):
    """The first race screen the game shows, and how long after its start it came."""
    started = time.monotonic()
    seen = []
    game.wait_until("the race", lambda: seen.append(game.lines()) or on_course(seen[-1]), limit)
    return seen[-1], time.monotonic() - started


def read_lines(path):
    with open(path, encoding="utf-8") as recording:
        return recording.read().splitlines()


class Stopped:
    """A game recorded, then stopped by `stop` in the middle of its race: how it ended, what
    it kept, what it showed."""

    def __init__(self, start, stop, status, stop_word):
        self.start = start
        self.stop_word = stop_word
        directory = tempfile.mkdtemp(prefix="brivantelo-stopped-")
        self.path = os.path.join(directory, "game.txt")
        game = start(args=ARGS + ("--record=" + self.path,), keep_status=True)
        self.game = game
        record_to_race(game)
        # The screens a continued game must not show are there to be seen in the output.
        for earlier in EARLIER_SCREENS:
            game.wait_until("%r in the output as written" % earlier,
                            lambda: earlier in game.output())
        self.at_start, _ = first_race_screen(game, 10)
        self.last_shown = running(game)
        stop(game)
        ended = game.wait_exit_status()
        check(ended == status, "exit status %s, not %s" % (ended, status))
        self.kept = read_lines(self.path)
        check(self.kept[0] == "brivantelo-recording 2" and self.kept[1].startswith("start "),
              "the recording's head: %r" % self.kept[:2])
        if stop_word is None:
            check(re.fullmatch(r"\d+ Space", self.kept[-1]) is not None,
                  "a killed game's file ends with its last key: %r" % self.kept[-1])
        else:
            check(re.fullmatch(r"stop \d+ " + stop_word, self.kept[-1]) is not None,
                  "the file ends with %r" % self.kept[-1])

    def replays_to_the_stop(self):
        """Played back, it ends by itself where it stopped: a killed game at its last key,
        with the start message on the screen and the race never begun."""
        # The start message stands a second; a race stopped later goes by faster.
        speed = "1" if self.stop_word is None else "4"
        replay = self.start(args=ARGS + ("--replay=" + self.path, "--speed=" + speed),
                            keep_status=True)
        if self.stop_word is None:
            replay.wait_text(START_MESSAGE)
        else:
            first_race_screen(replay, 15)
        ended = replay.wait_exit_status(20)
        check(ended == 0, "the replay's exit status %s" % ended)
        if self.stop_word is None:
            check("↑".encode() not in replay.output(), "the replay went on into the race")

    def continues(self):
        """Continued, the game shows at once the screen it stopped at: the race at its start
        after the last key of a killed one, the race as it stopped for the others. What came
        before is never shown. The game, continued, is returned."""
        continued = self.start(args=ARGS + ("--continue=" + self.path,), keep_status=True)
        shown, after = first_race_screen(continued, 10)
        check(after <= 0.5, "the screen it stopped at came after %.2f s" % after, continued)
        if self.stop_word is None:
            check([line[:24] for line in shown] == [line[:24] for line in self.at_start],
                  "not the race at its start:\n%s\nbut\n%s" %
                  ("\n".join(shown), "\n".join(self.at_start)))
        else:
            check(shown == self.last_shown, "not the screen it stopped at:\n%s\nbut\n%s" %
                  ("\n".join(shown), "\n".join(self.last_shown)))
        output = continued.output()
        for earlier in EARLIER_SCREENS:
            check(earlier not in output, "the continued game showed %r" % earlier)
        return continued

    def plays_on_and_replays_whole(self, continued):
        """The continued game played to its end: the file is one whole game, and its replay
        has the winner and cash of the two halves."""
        played = continued.finish_game()
        whole = read_lines(self.path)
        check(whole[:len(self.kept)] == self.kept, "the kept game was not kept whole")
        check(whole.count("brivantelo-recording 2") == 1 and
              sum(line.startswith("start ") for line in whole) == 1,
              "not one header: %r" % whole[:3])
        check(re.fullmatch(r"end \d+", whole[-1]) is not None, "the file ends %r" % whole[-1])
        check(len(whole) > len(self.kept) + 1, "nothing was added after the stop")
        times = [int(line.split()[0 if line[0].isdigit() else 1]) for line in whole[2:]]
        check(times == sorted(times), "times go back: %r" % whole)
        # At the pace played: the winner's screen stands a moment only.
        again = self.start(args=ARGS + ("--replay=" + self.path,), keep_status=True)
        winner = again.race_winner()
        check(winner == played[0], "the whole game's winner %r, not %r" % (winner, played[0]),
              again)
        cash = again.standing_cash()
        check(cash == played[1], "the whole game's cash %s, not %s" % (cash, played[1]), again)
        ended = again.wait_exit_status(30)
        check(ended == 0, "the whole replay's exit status %s" % ended)


def test_a_killed_game_continues_from_its_last_key(start):
    stopped = Stopped(start, lambda game: game.signal_program(signal.SIGKILL),
                      128 + signal.SIGKILL, None)
    stopped.replays_to_the_stop()
    stopped.plays_on_and_replays_whole(stopped.continues())


def test_a_game_whose_pane_is_closed_says_hangup_and_continues(start):
    stopped = Stopped(start, lambda game: game.kill_pane(), 128 + signal.SIGHUP, "hangup")
    stopped.replays_to_the_stop()
    stopped.plays_on_and_replays_whole(stopped.continues())


def test_a_game_sent_sigterm_says_terminated_gives_the_terminal_back_and_continues(start):
    stopped = Stopped(start, lambda game: game.signal_program(signal.SIGTERM),
                      128 + signal.SIGTERM, "terminated")
    stopped.game.wait_until("the terminal given back", stopped.game.left_terminal_restored)
    stopped.replays_to_the_stop()
    stopped.plays_on_and_replays_whole(stopped.continues())


def test_a_game_sent_sighup_says_hangup_gives_the_terminal_back_and_continues(start):
    stopped = Stopped(start, lambda game: game.signal_program(signal.SIGHUP),
                      128 + signal.SIGHUP, "hangup")
    stopped.game.wait_until("the terminal given back", stopped.game.left_terminal_restored)
    stopped.continues()


if __name__ == "__main__":
    run_tests(globals())
