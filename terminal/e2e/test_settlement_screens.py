#!/usr/bin/env python3
"""After a race in a terminal: the bankruptcy notices, then the game over screen or the cash
standings, and the way back to the menu."""


from tmuxlib import check, run_tests

NAMES = ["Ada", "Bruno", "Carla", "Dario"]


def on_forty_columns(text):
    """A text as the 40-column screen shows it: every cell two terminal columns wide."""
    return "".join(c + " " for c in text)


def test_players_who_lose_everything_are_dropped(start):
    game = start()
    game.open_registration()
    # Everyone stakes the whole cash on a different horse: at least three go broke.
    game.stake_everything(NAMES)
    game.wait_text_at(13, 23, on_forty_columns("Ha vinto "), 60)
    # The winner's name blinks: it is the reading taken in the visible half.
    readings = []
    game.wait_until("the winner's name", lambda: readings.append(game.text_at(13, 41, 28)) or
                    readings[-1].strip() != "")
    winner = readings[-1]

    # The first notice, on the result screen under the winner line.
    game.wait_text_at(16, 23, on_forty_columns("Mi dispiace per te,"), 15)
    game.wait_text_at(17, 5, on_forty_columns("ma i cavalli non sono il tuo forte."))
    game.wait_text_at(18, 15, on_forty_columns("Tornatene pure a casa."))
    check(on_forty_columns(",sei  al  verde   !!!!!!") in game.text_at(15, 15, 66),
          "the broke player's line on row 15", game)

    def settled():
        screen = "\n".join(game.lines())
        return (on_forty_columns("ECCEZIONALE") in screen or
                "su che cavallo punti" in screen)

    game.wait_until("the game over screen or the next betting", settled, 60)
    if on_forty_columns("ECCEZIONALE") in "\n".join(game.lines()):
        # Horse 5 won: nobody is left.
        check(winner.startswith(on_forty_columns("Turbo")), "horse 5 won", game)
        game.wait_text_at(7, 1, on_forty_columns("║ ECCEZIONALE ! SIETE TUTTI IN ROSSO !!║"))
        game.wait_text_at(15, 21, on_forty_columns("DATEVI ALL'EPICA !!!"), 10)
        game.press("x")
        game.wait_text_at(10, 15, "Premi:", 10)
        return

    # One player won six times the stake; the other three were dropped.
    row = game.text_at(2, 1, 20)
    check(row.split(" $")[0] in NAMES and "$ 3000" in row, "the winner's cash", game)
    game.type("0")
    game.press("Enter")
    game.wait_text_at(7, 20, "║     H O R S E               C A S H     ║", 10)
    game.wait_text_at(19, 1, "│ 3000$ │", 10)
    check(game.text_at(23, 1, 7).strip() == row.split(" $")[0], "the name under its frame", game)
    game.wait_text_at(23, 1, row.split(" $")[0], 10)
    game.press("x")
    game.wait_text_at(10, 15, "Premi:", 15)


def test_an_esc_sent_with_the_last_answer_skips_the_standings(start):
    game = start()
    game.open_registration()
    game.type("1")
    game.press("Enter")
    game.wait_text("COME TI CHIAMI GIOC.  1 ?")
    game.type("Ada")
    game.press("Enter")
    game.wait_text("Ada,su che cavallo punti (batti il numero)?")
    # Typed ahead in one burst: the game ends, and the Esc is in the buffer before the
    # standings read it, as in the window, although the decoder waits before it knows it.
    game.send_bytes(b"0\r\x1b")
    standings = []

    def menu():
        screen = "\n".join(game.lines())
        if "H O R S E" in screen:
            standings.append(screen)
        return game.text_at(10, 15, 6) == "Premi:"

    game.wait_until("the menu", menu, 20)
    check(not standings, "the standings were shown:\n" + "".join(standings[:1]), game)


if __name__ == "__main__":
    run_tests(globals())
