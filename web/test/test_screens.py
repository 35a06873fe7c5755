#!/usr/bin/env python3
"""The game's screens in Chromium: the menu, the instructions, the betting, the course and
the result look exactly as the window's renderer draws them; a 0 typed at a question ends
the game (through an exception across suspended frames); Esc in the menu ends the program."""
import sys

import browser
import browser_driving as driving
import web_build

READER = "document.getElementById('screen-text').textContent"


def main():
    args = web_build.arguments(__doc__)
    root = web_build.build(args)
    if args.reference is None:
        sys.exit("--reference is needed")
    chromium = browser.Chromium()
    try:
        with browser.serve(root) as url:
            chromium.set_viewport(800, 600)
            game = driving.GamePage(chromium, url, reference=args.reference)
            game.run_until_key_wait()
            game.press("Enter")
            game.run_until_text("per giocare.", key_wait=True)
            game.check_picture("menu")

            game.press("F1")
            game.run_until_text("I S T R U Z I O N I", key_wait=True)
            game.check_picture("instructions")
            game.type(" ")

            game.run_until_text("per giocare.", key_wait=True)
            game.press("F2")
            game.answer("1", "Anna")
            game.run_until_key_wait()
            game.check_picture("betting")
            game.answer("3", "100")

            game.run_until_text("Premi un tasto per farli partire.", key_wait=True)
            game.type(" ")
            game.run_until_text("Pronti ...")
            game.check_picture("course")

            game.run_until_text("Ha vinto")
            game.check_picture("result")
            # The live region holds the text drawn on the race's page.
            game.run_until(f"{READER}.includes('Ha vinto')", "the result in the live region")

            # The next race's first question: 0 ends the game, with the cash standings.
            game.run_until_key_wait()
            game.answer("0")
            game.run_until_text("H O R S E", key_wait=True)
            game.type(" ")
            game.run_until_text("per giocare.", key_wait=True)
            print("ok: 0 at a question ends the game, the standings show, the menu follows")

            game.press("Escape")
            game.run_until("brivantelo.ended()", "the end of the program")
            if chromium.evaluate("document.getElementById('ended').hidden"):
                raise driving.Failure("the ended page offers no way to start again")
            print("ok: Esc in the menu ends the program; the page offers to start again")
    finally:
        chromium.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
