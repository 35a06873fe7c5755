#!/usr/bin/env python3
"""The terminal front end itself: bell, Ctrl+Break, signals, restore, size, the border."""

import os
import shutil
import signal
import subprocess
import time

from tmuxlib import Game, check, nearest_256, run_tests

TITLE_PROMPT = (23, 27, "Premi un tasto per iniziare.")


def test_without_a_terminal_the_program_says_so_and_exits_2(start):
    game = start()  # only for the binary's path
    result = subprocess.run([game.binary, "--terminal"], stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=10)
    check(result.returncode == 2, "exit status %d" % result.returncode)
    check(len(result.stderr.strip().split("\n")) == 1, "error: %r" % result.stderr)


def test_ctrl_c_only_beeps_and_the_game_goes_on(start):
    game = start()
    game.wait_text_at(*TITLE_PROMPT)
    bells = game.bells()
    game.press("C-c")
    game.wait_until("a bell", lambda: game.bells() > bells, 5)
    game.signal(signal.SIGINT)
    game.wait_until("a second bell", lambda: game.bells() > bells + 1, 5)
    check(not game.dead, "the program ended", game)
    game.press("x")
    game.wait_text_at(10, 15, "Premi:")


def test_every_deadly_signal_gives_the_terminal_back(start):
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGABRT,
                   signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL):
        game = start()
        game.wait_text_at(*TITLE_PROMPT)
        check(game.info("#{alternate_on}") == "1", "the game is not on the alternate screen")
        game.signal(number)
        game.wait_dead()
        game.wait_until("%s: the terminal given back" % signal.Signals(number).name,
                        game.left_terminal_restored)
        game.close()


def raw(game):
    """Whether the pane's terminal is raw: no line editing, no echo, no signal keys."""
    settings = subprocess.run(["stty", "-a", "-F", game.info("#{pane_tty}")],
                              capture_output=True, text=True).stdout.split()
    return all(flag in settings for flag in ("-icanon", "-echo", "-isig"))


def test_a_stop_no_shell_can_take_leaves_the_game_playing(start):
    # The game is the pane's own process: nobody above it could give it the terminal back.
    game = start()
    game.wait_text_at(*TITLE_PROMPT)
    given_back = game.output().count(b"\x1b[?1049l")
    game.signal(signal.SIGTSTP)
    game.press("x")
    game.wait_text_at(10, 15, "Premi:")
    check(game.info("#{alternate_on}") == "1", "the game left its screen", game)
    check(raw(game), "the terminal is not raw", game)
    check(game.output().count(b"\x1b[?1049l") == given_back, "the terminal was given back",
          game)


def test_a_stop_from_a_shell_gives_it_the_terminal_and_fg_takes_it_back(start):
    game = start()  # only for the binary's path
    shell = Game(shutil.which("bash") or "/bin/bash", args=("--norc", "--noprofile", "-i"),
                 env=("PS1='ready$ '", "HISTFILE=/dev/null"))
    try:
        shell.wait_text("ready$")
        shell.type("'%s' --terminal --colors=256" % game.binary)
        shell.press("Enter")
        shell.wait_text_at(*TITLE_PROMPT)
        children = "/proc/%d/task/%d/children" % (shell.pid, shell.pid)
        with open(children) as listed:
            (pid,) = [int(child) for child in listed.read().split()]

        def state():
            with open("/proc/%d/stat" % pid) as stat:
                return stat.read().rsplit(")", 1)[1].split()[0]

        os.kill(pid, signal.SIGTSTP)
        shell.wait_until("the game to stop", lambda: state() == "T", 5)
        shell.wait_until("the main screen", lambda: shell.info("#{alternate_on}") == "0", 5)
        shell.type("fg")
        shell.press("Enter")
        shell.wait_until("the game's screen", lambda: shell.info("#{alternate_on}") == "1", 5)
        shell.wait_text_at(*TITLE_PROMPT)
        shell.press("x")
        shell.wait_text_at(10, 15, "Premi:")
        check(raw(shell), "the terminal is not raw", shell)
    finally:
        shell.close()


def test_esc_in_the_menu_ends_the_program_cleanly(start):
    game = start(keep_status=True)
    game.wait_text_at(*TITLE_PROMPT)
    game.press("x")
    game.wait_text_at(10, 15, "Premi:")
    game.press("Escape")
    game.wait_until("the exit status", lambda: game.exit_status() is not None, 10)
    check(game.exit_status() == 0, "exit status %r" % game.exit_status(), game)
    game.wait_until("the terminal given back", game.left_terminal_restored)


def test_a_small_terminal_waits_until_it_is_resized(start):
    game = start(60, 20)
    game.wait_text("Terminale troppo piccolo")
    game.wait_text("servono 80 x 24, ora 60 x 20")
    game.resize(70, 30)
    game.wait_text("ora 70 x 30")
    game.resize(80, 25)
    game.wait_text_at(*TITLE_PROMPT)
    # Smaller again in the middle of the game, and back.
    game.press("x")
    game.wait_text_at(10, 15, "Premi:")
    game.resize(79, 25)
    game.wait_text("Terminale troppo piccolo")
    game.resize(80, 25)
    game.wait_text_at(10, 15, "Premi:")


def test_a_larger_terminal_frames_the_screen_in_the_border_colour(start):
    game = start(90, 29)
    # The screen stands in the middle: two rows and five columns in.
    game.wait_text_at(TITLE_PROMPT[0] + 2, TITLE_PROMPT[1] + 5, TITLE_PROMPT[2])
    # The title's border colour is 10, light green; the frame is one row and two columns.
    border = nearest_256(10)
    for row, column in ((2, 4), (2, 87), (28, 4), (28, 87), (15, 5)):
        check(game.colors_at(row, column)[1] == border, "no border at %d,%d: %r" %
              (row, column, game.colors_at(row, column)), game)
    check(game.colors_at(1, 1)[1] is None, "the frame is too wide", game)


def test_waiting_for_a_key_costs_next_to_no_cpu(start):
    game = start()
    game.wait_text_at(*TITLE_PROMPT)
    time.sleep(0.5)
    before = game.cpu_seconds()
    time.sleep(3)
    used = (game.cpu_seconds() - before) / 3
    print("      cpu while waiting for a key: %.2f %% of a core" % (100 * used))
    check(used < 0.02, "%.1f %% of a core" % (100 * used))


if __name__ == "__main__":
    run_tests(globals())
