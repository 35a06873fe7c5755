#!/usr/bin/env python3
"""A stop is no time: the game stopped with SIGSTOP and continued with SIGCONT goes on from
where it stopped, as a halted PC would, in a race (every step still to run is shown) and in
a timed notice (it stands the rest of its time). The game is stopped as the pane's own
process and as a job of a shell.

tmux continues at once a pane's own process that stops (it sends SIGCONT to every pane
process it sees stopped, unless by SIGTTIN or SIGTTOU), so a stop of the pane's own process
lasts only while tmux itself is held too; a shell's job stays stopped, and the shell takes
the terminal until `fg`."""

import os
import shutil
import signal
import time

from tmuxlib import Game, TestFailure, check, run_tests
import test_stops_and_continues as stops

ARGS = ("--terminal", "--colors=256", "--sound=off")
# How long each stop lasts: as long as the notice, so that a wait which counted the stop
# would be over at the continue.
STOP_SECONDS = 5
# The leftmost column a horse's first cell reaches before the race is won, and the most
# columns a step takes (16 pixels, four to a column).
LAST_COLUMN = 72
MOST_COLUMNS_A_STEP = 4
WINNER_LINE = "H a   v i n t o"
NAMES = ["Ada", "Bruno", "Carla", "Dario"]
# The bankruptcy notice's first comfort line, as the 40-column screen shows it.
NOTICE = "M i   d i s p i a c e   p e r   t e ,"


def process_state(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def wait_stopped(pid):
    """Waits for `pid` to stop, asking nothing of tmux (which may be held meanwhile)."""
    deadline = time.monotonic() + 10
    while process_state(pid) != "T":
        if time.monotonic() > deadline:
            raise TestFailure("the game did not stop")
        time.sleep(0.01)


class PaneProcess:
    """The game as the pane's own process. While it is stopped the tmux server is held too,
    so that it cannot continue the game before the test does."""

    def __init__(self, start):
        self.game = start(args=ARGS)
        self.server = int(self.game.tmux("display-message", "-p", "#{pid}").strip())

    def stop(self):
        self.stopped = self.game.pid
        os.kill(self.server, signal.SIGSTOP)
        try:
            os.kill(self.stopped, signal.SIGSTOP)
            wait_stopped(self.stopped)
        except BaseException:
            self.resume()
            raise

    def resume(self):
        os.kill(self.stopped, signal.SIGCONT)
        os.kill(self.server, signal.SIGCONT)


class ShellJob:
    """The game started from an interactive shell: a job of its own, which the shell sees
    stopped and, continued in the background, stops again at once on its terminal until
    `fg`. It is stopped by `stop_signal`: SIGSTOP, or SIGTSTP, which the game answers by
    giving the shell its terminal before it stops."""

    def __init__(self, start, stop_signal=signal.SIGSTOP):
        self.stop_signal = stop_signal
        self.binary = os.path.realpath(start().binary)
        self.game = Game(shutil.which("bash") or "/bin/bash",
                         args=("--norc", "--noprofile", "-i"),
                         env=("PS1='ready$ '", "HISTFILE=/dev/null"))
        self.game.wait_text("ready$")
        self.game.type("'%s' %s" % (self.binary, " ".join(ARGS)))
        self.game.press("Enter")

    def program_pid(self):
        with open("/proc/%d/task/%d/children" % (self.game.pid, self.game.pid)) as children:
            for child in children.read().split():
                # By its command line: the binary may be built anew while the game runs.
                with open("/proc/%s/cmdline" % child, "rb") as command:
                    if command.read().split(b"\0")[0] == self.binary.encode():
                        return int(child)
        raise TestFailure("the game is not running under the shell")

    def stop(self):
        self.stopped = self.program_pid()
        os.kill(self.stopped, self.stop_signal)
        wait_stopped(self.stopped)
        self.game.wait_text("Stopped")

    def resume(self):
        os.kill(self.stopped, signal.SIGCONT)
        self.game.type("fg")
        self.game.press("Enter")

    def close(self):
        self.game.close()


def stopped_in_a_race(started):
    """Stops the game in the middle of its race for STOP_SECONDS: every step still to run is
    shown after the continue, each as it comes, up to the winner's screen."""
    game = started.game
    stops.record_to_race(game)
    stops.first_race_screen(game, 10)
    shown = stops.running(game)
    started.stop()
    leader = max(column for column in stops.horses(shown) if column is not None)
    time.sleep(STOP_SECONDS)
    started.resume()
    frames = []
    deadline = time.monotonic() + 60
    while True:
        lines = game.lines()
        if WINNER_LINE in "\n".join(lines):
            break
        check(time.monotonic() < deadline, "no winner's screen after the continue", game)
        check("su che cavallo punti" not in "\n".join(lines), "the winner's screen was skipped",
              game)
        where = stops.horses(lines)
        if stops.on_course(lines) and where != (frames[-1] if frames else stops.horses(shown)):
            frames.append(where)
        time.sleep(0.02)
    steps = (LAST_COLUMN - leader) // MOST_COLUMNS_A_STEP
    print("      %d race steps shown after the continue, from column %d" %
          (len(frames), leader))
    check(len(frames) >= steps, "%d race steps shown after the continue, from column %d on: "
          "at least %d were still to run" % (len(frames), leader, steps), game)
    game.race_winner()


def stopped_in_a_notice(started):
    """Four players bet everything on four horses: at least three go broke. The game stopped
    just as the first notice shows: after the continue the notice stands the rest of its five
    seconds before the next screen."""
    game = started.game
    # Without the game's sound the notice is its wait alone, not its tones first.
    game.wait_text_at(23, 27, "Premi un tasto per iniziare.")
    game.press("x")
    game.wait_text_at(10, 15, "Premi:")
    game.press("s")
    game.wait_text("disattivo.")
    game.press("F2")
    game.wait_text("Quanti giocatori (1-4)?")
    game.stake_everything(NAMES)
    game.wait_text(NOTICE, 60)
    notice = game.lines()[14]
    started.stop()
    time.sleep(STOP_SECONDS)
    started.resume()
    # The screen drawn anew over what the shell wrote meanwhile.
    game.wait_until("the notice still there after the continue",
                    lambda: game.lines()[14] == notice, 10)
    continued = time.monotonic()
    # A wait that counted the stop would be over: the next notice or screen would come at
    # once. Its rest (a good four seconds) is watched for three.
    while time.monotonic() - continued < 3:
        lines = game.lines()
        check(lines[14] == notice, "the notice gave way %.1f s after the continue" %
              (time.monotonic() - continued), game)
        time.sleep(0.05)
    game.wait_until("the notice to give way", lambda: game.lines()[14] != notice, 15)


def test_a_stop_of_the_panes_own_process_in_a_race_goes_on_with_every_step(start):
    stopped_in_a_race(PaneProcess(start))


def test_a_stop_of_a_shells_job_in_a_race_goes_on_with_every_step(start):
    job = ShellJob(start)
    try:
        stopped_in_a_race(job)
    finally:
        job.close()


def test_a_stop_of_the_panes_own_process_in_a_notice_lets_it_stand_its_time(start):
    stopped_in_a_notice(PaneProcess(start))


def test_a_stop_of_a_shells_job_in_a_notice_lets_it_stand_its_time(start):
    job = ShellJob(start)
    try:
        stopped_in_a_notice(job)
    finally:
        job.close()


def test_a_suspend_of_a_shells_job_in_a_notice_lets_it_stand_its_time(start):
    job = ShellJob(start, signal.SIGTSTP)
    try:
        stopped_in_a_notice(job)
    finally:
        job.close()


if __name__ == "__main__":
    run_tests(globals())
