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


# Pieces of the Italian texts, one or more in every screen of a game: none is left in English.
ITALIAN_PIECES = ("Premi", "tasto", "giocator", "cavall", "punti", "Suono", "attivo", "ISTR",
                  "Benvenut", "CHIAMI", "favore", "LISTA", "partenza", "Pronti", "Via!",
                  "vinto", "verde", "ROSSO", "ippica", "EPICA", "ARRIVO")


def shows_in_english(game, rows, timeout=10.0):
    """Waits for each (row, column, text) of a screen, then finds no Italian on it; the
    40-column screens put a blank after each character, so blanks are read past."""
    for row, column, text in rows:
        game.wait_text_at(row, column, text, timeout)
    screen = "".join(game.lines())
    left = [piece for piece in ITALIAN_PIECES
            if piece in screen or piece.replace(" ", "") in screen.replace(" ", "")]
    check(not left, "Italian on the screen: %r" % left, game)


def spaced(text):
    """A text of a 40-column screen as the terminal shows it, a blank after each character."""
    return " ".join(text)


ENGLISH_MENU = ((5, 25, MENU_BANNER), (10, 15, "Press:"), (14, 8, "F1   > for the rules."),
                (16, 8, "F2   > to play."), (18, 7, "Esc   > to leave."),
                (22, 7, "S   > sound on or off."), (23, 7, "Sound   > on.       "))
ENGLISH_HORSES = ("Furia d' oro", "Turbine", "Catorcione", "Speedy Gonzale", "Turbo Diesel")


def test_a_whole_game_in_english(start):
    game = start(args=("--terminal", "--colors=256", "--lang=en"), keep_status=True)
    shows_in_english(game, (
        (11, 36, "Off to the races"),
        (17, 23, "A betting game for one to four players."),
        (18, 16, "Five horses, one finish line and 500 $ apiece to start with"),
        (19, 4, "Pick your horse, bet with your head and follow the race all the way"),
        (20, 4, "to the post: the winners take home six times their stake. Good luck !"),
        (23, 27, "Press a key and let's begin.")))
    game.press("x")
    shows_in_english(game, ENGLISH_MENU)
    game.type("S")
    game.wait_text_at(23, 7, "Sound   > off.      ")
    game.type("s")
    shows_in_english(game, ENGLISH_MENU)

    game.press("F1")
    shows_in_english(game, (
        (4, 17, "B R I V A N T E L O  -  T H E   R U L E S"),
        (8, 13, "Welcome to the horse race that will have you trembling"),
        (9, 6, "right up to the very last stride !"),
        (12, 6, "please: invest it wisely !"),
        (17, 6, "the race !!!"),
        (20, 9, "N.B.: To stop the game, type '0' at any number question."),
        (23, 27, "Press any key to carry on.")))
    game.press("x")
    shows_in_english(game, ENGLISH_MENU)

    game.press("F2")
    game.wait_text_at(10, 14, "How many players (1-4)?")
    game.type("1")
    game.press("Enter")
    shows_in_english(game, ((10, 14, "How many players (1-4)? 1"),
                            (12, 10, "WHO ARE YOU, PLAYER 1 ?")))
    game.type("Ada")
    game.press("Enter")
    runners = tuple((8 + number, 29, "%d .  %s" % (number, horse))
                    for number, horse in enumerate(ENGLISH_HORSES, 1))
    shows_in_english(game, ((2, 1, "Ada $ 500 "), (7, 22, "--------- THE RUNNERS ---------"),
                            *runners, (17, 5, "Ada, which horse will you back (1-5)?")))
    game.type("1")
    game.press("Enter")
    game.wait_text_at(18, 5, "Ada, how much on Furia d' oro  ?")
    game.type("100")
    game.press("Enter")
    shows_in_english(game, (
        (14, 5, "The horses are under starter's orders. Press a key to let them go!"),
        (18, 5, "Ada, how much on Furia d' oro  ? 100")))

    # The race page, its text two terminal columns a cell: the countdown and the finish word
    # down the last column.
    game.press("Enter")
    finish = tuple((9 + n, 79, letter) for n, letter in enumerate("FINISH"))
    shows_in_english(game, ((1, 29, spaced("Ready ...")), *finish))
    shows_in_english(game, ((1, 29, spaced("Go !!!!!!!")), *finish))
    game.wait_text_at(13, 23, spaced("And it's "), 60)
    # The winner's name blinks: it is read in the visible half.
    game.wait_until("the winner's name", lambda: any(
        game.text_at(13, 23, 60).startswith(spaced("And it's " + horse))
        for horse in ENGLISH_HORSES))
    shows_in_english(game, ())
    # Back at the bets, with the stake lost or six times it won.
    shows_in_english(game, ((17, 5, "Ada, which horse will you back (1-5)?"),), 20)
    cash = game.text_at(2, 1, 11)
    check(cash in ("Ada $ 400  ", "Ada $ 1000 "), "cash after the race: %r" % cash, game)

    # 0 ends the game: the standings, and by themselves the menu, where Esc leaves.
    game.type("0")
    game.press("Enter")
    box = "│ %s$ │" % cash.split("$")[1].strip()
    shows_in_english(game, ((7, 20, "║     H O R S E               C A S H     ║"),
                            (19, 1, box), (23, 1, "Ada ")), 20)
    shows_in_english(game, ENGLISH_MENU, 60)
    game.press("Escape")
    status = game.wait_exit_status()
    check(status == 0, "exit status %s at the end" % status, game)


if __name__ == "__main__":
    run_tests(globals())
