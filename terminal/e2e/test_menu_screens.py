#!/usr/bin/env python3
"""The title, the menu and the instructions as a player sees them in a terminal."""

import time

from tmuxlib import check, nearest_256, run_tests

MENU_BANNER = " $ ‼ $  B R I V A N T E L O  $ ‼ $ "
INSTRUCTIONS_TITLE = "B R I V A N T E L O  -  I S T R U Z I O N I"


def to_menu(start, **options):
    game = start(**options)
    game.wait_text_at(23, 27, "Premi un tasto per iniziare.")
    check(game.colors_at(23, 27) == (nearest_256(14), nearest_256(2)), "title prompt colours",
          game)
    game.press("F2")  # on the title any key, F2 too, only leads to the menu
    game.wait_text_at(5, 25, MENU_BANNER)
    return game


def test_the_menu_shows_its_lines_in_their_colours(start):
    game = to_menu(start)
    game.wait_text_at(10, 15, "Premi:")
    for row, column, text in ((14, 8, "F1   > per le istruzioni."), (16, 8, "F2   > per giocare."),
                              (18, 7, "Esc   > per uscire."),
                              (22, 7, "S   > (dis)abilita il suono."),
                              (23, 7, "Suono   > attivo.   ")):
        game.wait_text_at(row, column, text)
    # Background 14 shows as 6, as the PC shows it.
    check(game.colors_at(14, 8) == (nearest_256(10), nearest_256(6)), "key name colours", game)
    check(game.colors_at(14, 12) == (nearest_256(10), nearest_256(4)), "key text colours", game)
    # Background 9 all around.
    check(game.colors_at(2, 2)[1] == nearest_256(1), "menu background", game)


def test_the_banner_blinks(start):
    game = to_menu(start)
    seen = set()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and len(seen) < 2:
        seen.add(game.text_at(5, 33, 5))
        time.sleep(0.04)
    check(seen == {"B R I", "     "}, "blink states seen: %r" % seen, game)
    check(game.colors_at(5, 33)[1] == nearest_256(4), "banner background", game)


def test_s_switches_the_sound_and_back(start):
    game = to_menu(start)
    game.type("S")
    game.wait_text_at(23, 7, "Suono   > disattivo.")
    game.type("s")
    game.wait_text_at(23, 7, "Suono   > attivo.   ")
    game.type("x")
    time.sleep(0.2)
    game.wait_text_at(23, 7, "Suono   > attivo.   ")


def test_f1_from_every_terminal_opens_the_instructions(start):
    game = to_menu(start)
    ways = (("tmux's own F1", lambda: game.press("F1")),
            ("the Linux console", lambda: game.send_bytes(b"\x1b[[A")),
            ("rxvt", lambda: game.send_bytes(b"\x1b[11~")),
            ("the kitty protocol", lambda: game.send_bytes(b"\x1b[P")),
            ("Ctrl+Z, character 26", lambda: game.press("C-z")))
    for name, press in ways:
        press()
        try:
            game.wait_text_at(4, 17, INSTRUCTIONS_TITLE, 5)
        except Exception as failure:
            raise AssertionError("F1 as %s: %s" % (name, failure))
        game.wait_text_at(23, 27, "Premi un tasto per continuare.")
        check(game.colors_at(10, 30)[1] == nearest_256(4), "instructions background", game)
        game.press("F2")
        game.wait_text_at(5, 25, MENU_BANNER)
        game.wait_text_at(23, 7, "Suono")


def test_the_instructions_read_as_written(start):
    game = to_menu(start)
    game.press("F1")
    game.wait_text_at(8, 13, "Benvenuti alla corsa   dei  cavalli  che vi fará   tremare")
    game.wait_text_at(9, 1, "     fino all'ultimo !")
    game.wait_text_at(12, 1, "     500 $.Cercate di investirli bene !")
    game.wait_text_at(20, 9, "N.B.: Per interrompere il gioco premi '0' in un input numerico.")


if __name__ == "__main__":
    run_tests(globals())
