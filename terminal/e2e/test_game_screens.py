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


if __name__ == "__main__":
    run_tests(globals())
