#!/usr/bin/env python3
"""The game where players really are: a stale display, a slow link, a small terminal, a
locale that is not UTF-8, a terminal that shows no UTF-8."""

import time

from tmuxlib import absent_display, check, run_tests

TITLE_PROMPT = (23, 27, "Premi un tasto per iniziare.")
INSTRUCTIONS_TITLE = "B R I V A N T E L O  -  I S T R U Z I O N I"


def to_menu(game):
    game.wait_text_at(*TITLE_PROMPT)
    game.press("x")
    game.wait_text_at(10, 15, "Premi:")


def leave(game):
    game.press("Escape")
    game.wait_until("the exit status", lambda: game.exit_status() is not None, 10)
    check(game.exit_status() == 0, "exit status %r" % game.exit_status(), game)
    # The pane's log has the restore a moment after the program ended.
    game.wait_until("the terminal given back", game.left_terminal_restored)


def test_a_display_named_but_not_there_plays_in_the_terminal(start):
    # tmux over SSH keeps the DISPLAY of a session long gone: the game must not run unseen,
    # and the note saying why stays on the terminal once the game has given it back.
    display = absent_display()
    game = start(args=(), keep_status=True, env=("DISPLAY=" + display, "WAYLAND_DISPLAY="))
    to_menu(game)
    note = "brivantelo: no window, DISPLAY %s does not answer: playing in the terminal" % display
    game.wait_until("the note on stderr in the pane's log",
                    lambda: note.encode() in game.output())
    leave(game)
    # The note follows the restore, so it may reach the pane's log a moment after it.
    game.wait_until("the note written again after the game",
                    lambda: game.output().rfind(note.encode()) > game.output().rfind(b"\x1b[?1049l"))
    game.wait_until("the note on the terminal", lambda: note in "\n".join(game.lines()))


def test_an_f1_split_by_a_slow_link_opens_the_instructions(start):
    # Over SSH the rest of F1 can come well after its Esc; an Esc in the menu would quit.
    for late in (0.03, 0.12):
        game = start()
        to_menu(game)
        game.send_bytes(b"\x1b")
        time.sleep(late)
        game.send_bytes(b"OP")
        game.wait_text_at(4, 17, INSTRUCTIONS_TITLE, 5)
        check(not game.dead, "the program ended", game)
        game.close()


def test_q_or_esc_leave_the_too_small_notice(start):
    for key in ("q", "Escape"):
        game = start(70, 20, keep_status=True)
        game.wait_text("q o Esc: esci (q or Esc: quit)")
        game.wait_text("servono 80 x 24, ora 70 x 20")
        game.press("C-c")
        game.press(key)
        game.wait_until("the exit status", lambda: game.exit_status() is not None, 10)
        check(game.exit_status() == 0, "%s: exit status %r" % (key, game.exit_status()), game)
        game.wait_until("%s: the terminal given back" % key, game.left_terminal_restored)
        game.close()


def test_a_locale_without_utf8_hears_of_ascii_after_the_game(start):
    for locale, told in (("C", True), ("C.UTF-8", False)):
        game = start(keep_status=True, env=("LANG=" + locale, "LC_ALL=" + locale))
        to_menu(game)
        leave(game)
        # Said after the terminal was given back, where it can be read; the pane's log has it
        # a moment after the program ended.
        if told:
            game.wait_until("the note after the restore", lambda: game.output().rfind(
                b"--charset=ascii") > game.output().rfind(b"\x1b[?1049l"))
        output = game.output()
        said = output.rfind(b"--charset=ascii") > output.rfind(b"\x1b[?1049l")
        check(said == told, "%s: the note %s" % (locale, "missing" if told else "shown"), game)
        game.close()


def test_ascii_writes_one_plain_character_per_cell(start):
    game = start(args=("--terminal", "--colors=256", "--charset=ascii"))
    game.wait_text_at(*TITLE_PROMPT)
    # The title's block letters are '#' now, and nothing beyond ASCII is ever written.
    game.wait_until("block letters as #", lambda: "#####" in game.screen(), 5)
    game.press("x")
    game.wait_text_at(10, 15, "Premi:")
    game.wait_text_at(5, 25, " $ ! $  B R I V A N T E L O  $ ! $ ")
    output = game.output()
    check(all(byte < 0x80 for byte in output), "a byte beyond ASCII was written", game)


if __name__ == "__main__":
    run_tests(globals())
