#!/usr/bin/env python3
"""A game played in a terminal: registration, bets, the race on the page, the result."""

import time

from tmuxlib import check, run_tests


def to_first_bet(start, name="Anna", **options):
    game = start(**options)
    game.open_registration()
    game.type("1")
    game.press("Enter")
    game.wait_text("COME TI CHIAMI GIOC.  1 ?")
    game.type(name)
    game.press("Enter")
    game.wait_text(name + ",su che cavallo punti (batti il numero)?")
    return game


def test_a_pasted_line_end_is_not_enter(start):
    game = start()
    game.open_registration()
    game.tmux("set-buffer", "1\n")
    game.tmux("paste-buffer", "-p", "-t", "game")
    game.wait_text("Quanti giocatori (1-4)? 1")
    # The cursor stands where the next typed character goes.
    prompt = "Quanti giocatori (1-4)? 1"
    row = next(n for n, line in enumerate(game.lines()) if prompt in line)
    column = game.lines()[row].index(prompt) + len(prompt)
    game.wait_until("the cursor after the answer",
                    lambda: game.info("#{cursor_flag} #{cursor_y} #{cursor_x}") ==
                    "1 %d %d" % (row, column), 5)
    time.sleep(0.3)
    check("COME TI CHIAMI" not in "\n".join(game.lines()), "the paste ended the line", game)
    game.press("Enter")
    game.wait_text("COME TI CHIAMI GIOC.  1 ?")


def test_keys_typed_fast_after_alt_with_a_key_are_kept(start):
    game = start()
    game.open_registration()
    for alt in ("M-X", "M-["):
        game.press(alt)
        # A key every 50 ms, as a quick typist types.
        for key in "123":
            time.sleep(0.05)
            game.type(key)
        game.wait_text("Quanti giocatori (1-4)? 123", 5)
        game.press("BSpace", "BSpace", "BSpace")
        game.wait_until("the answer cleared",
                        lambda: "(1-4)? 1" not in "\n".join(game.lines()), 5)


def test_a_race_runs_on_the_page_and_its_winner_is_named(start):
    game = to_first_bet(start)
    game.type("2")
    game.press("Enter")
    game.wait_text("Anna,quanto punti su")
    game.type("100")
    game.press("Enter")
    game.wait_text_at(14, 5, "I cavalli sono sulla linea di partenza.Premi un tasto per farli "
                             "partire.")
    game.press("Enter")
    # The page as cells: text cells as text, two columns per cell of the page.
    game.wait_text_at(1, 29, "P r o n t i   . . .")
    game.wait_text_at(23, 1, "5 ↑ 1 0 0   2 0 0")
    check(game.text_at(10, 5, 3) == "   " and game.text_at(10, 8, 1) == "│",
          "the first distance marker", game)
    # A terminal made too small stops the clock: the countdown waits for it.
    game.resize(79, 25)
    game.wait_text("Terminale troppo piccolo")
    time.sleep(3.5)
    game.resize(80, 25)
    game.wait_text_at(1, 29, "P r o n t i   . . .", 1)
    game.wait_text_at(1, 29, "V i a   ! ! ! ! ! !", 5)
    # The winner, on the 40-column screen drawn two columns a cell.
    game.wait_text_at(13, 23, "H a   v i n t o ", 60)
    game.wait_text("Anna,su che cavallo punti (batti il numero)?", 15)
    # 0 ends the game: the standings, then the menu.
    game.type("0")
    game.press("Enter")
    game.wait_text_at(10, 15, "Premi:", 60)


def test_a_terminal_of_24_rows_plays_showing_rows_1_to_24(start):
    # The same game in a pane of 25 rows and in one of 24: the short one shows every cell of
    # the tall one's rows 1 to 24, with its colours.
    tall, short = start(80, 25), start(80, 24)

    def each(action):
        for game in (tall, short):
            action(game)

    def same_rows(what):
        # Blinking cells agree once both panes are in the same half of the blink.
        short.wait_until("%s as rows 1 to 24 of 25" % what,
                         lambda: short.cells()[:24] == tall.cells()[:24], 15)

    each(lambda g: g.wait_text_at(23, 27, "Premi un tasto per iniziare."))
    same_rows("the title")
    each(lambda g: g.press("x"))
    each(lambda g: g.wait_text_at(10, 15, "Premi:"))
    same_rows("the menu")
    each(lambda g: g.press("F2"))
    each(lambda g: g.wait_text("Quanti giocatori (1-4)?"))
    each(lambda g: (g.type("4"), g.press("Enter")))
    for number, name in enumerate(("Anna", "Bruno", "Carla", "Dario"), 1):
        each(lambda g: g.wait_text("COME TI CHIAMI GIOC.  %d ?" % number))
        each(lambda g: (g.type(name), g.press("Enter")))
    for number, name in enumerate(("Anna", "Bruno", "Carla", "Dario"), 1):
        each(lambda g: g.wait_text(name + ",su che cavallo punti (batti il numero)?"))
        each(lambda g: (g.type(str(number)), g.press("Enter")))
    for name in ("Anna", "Bruno", "Carla", "Dario"):
        each(lambda g: g.wait_text(name + ",quanto punti su"))
        same_rows("%s's stake question" % name)
        each(lambda g: (g.type("10"), g.press("Enter")))
    # The fourth stake, on row 24, scrolled the betting screen up by a row.
    each(lambda g: g.wait_text_at(14, 5, "I cavalli sono sulla linea di partenza."))
    short.wait_text_at(23, 5, "Dario,quanto punti su Speedy Gonzale? 10")
    same_rows("the start message")
    each(lambda g: g.press("Enter"))
    each(lambda g: g.wait_text_at(1, 29, "P r o n t i   . . ."))
    same_rows("the course at the start")
    short.wait_text_at(23, 1, "5 ↑ 1 0 0   2 0 0")
    short.wait_text_at(13, 23, "H a   v i n t o ", 60)
    short.wait_text("Anna,su che cavallo punti (batti il numero)?", 15)
    check("Terminale troppo piccolo" not in short.output().decode("utf-8", "replace"),
          "the notice was shown", short)


if __name__ == "__main__":
    run_tests(globals())
