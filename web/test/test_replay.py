#!/usr/bin/env python3
"""Games kept and played back in Chromium: a game saved with "Salva la partita" plays back
from a #replay= link to the same winner and cash and ends by itself; a link to what is not
a recording is refused with a line on the page. Prints the sizes of the recordings of a
one-race and a ten-race game and of their links."""
import base64
import pathlib
import re
import sys
import tempfile
import time
import zlib


import browser
import browser_driving as driving
import web_build


def packed(text):
    """A recording as a link carries it: raw deflate, base64url."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = compressor.compress(text.encode()) + compressor.flush()
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


def winner(game):
    game.run_until("brivantelo.screenText().includes('Ha vinto')", "the winner", step_ms=250)
    return re.search(r"Ha vinto [^\n]*", game.screen()).group(0).strip()


def play(game, races):
    """One player, Ugo, stakes 10 $ on horse 3 in each race until broke or `races` are run,
    then ends the game; returns the winners and the cash at the end."""
    game.run_until_key_wait()
    game.press("Enter")
    game.run_until_text("per giocare.", key_wait=True)
    game.press("F2")
    game.answer("1", "Ugo")
    winners = []
    for _ in range(races):
        game.answer("3", "10")
        game.run_until_text("Premi un tasto per farli partire.", key_wait=True)
        game.type(" ")
        winners.append(winner(game))
        game.run_until_text("su che cavallo punti", key_wait=True)
    cash = re.search(r"Ugo \$ *(\d+)", game.screen()).group(1)
    game.answer("0")
    game.run_until_text("C A S H")
    game.run_until_text("per giocare.", key_wait=True)
    return winners, cash


def downloaded(chromium, directory):
    chromium.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=str(directory))
    chromium.evaluate("document.querySelector('#replay-buttons button').click()")
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        files = [f for f in directory.iterdir() if f.suffix == ".txt"]
        if files:
            return files[0].read_text(encoding="utf-8")
        time.sleep(0.1)
    raise driving.Failure("no download")


def main():
    args = web_build.arguments(__doc__)
    root = web_build.build(args)
    with browser.serve(root) as url, tempfile.TemporaryDirectory() as directory:
        for fragment, line in (("#replay=" + packed("una partita\n"),
                                "#replay:1: not a brivantelo recording"),
                               ("#replay=" + packed("brivantelo-recording 1\n"
                                                    "start 10:00:00.00\n500 x\n"),
                                "#replay:4: cut short: no end line"),
                               ("#replay=!!", "#replay:1: not a recording")):
            chromium = browser.Chromium()
            try:
                game = driving.GamePage(chromium, url + fragment)
                game.run_until("document.getElementById('replay-note').textContent !== ''",
                               "the refusal")
                shown = game.evaluate("document.getElementById('replay-note').textContent")
                if shown != line:
                    raise driving.Failure(f"{fragment}: {shown!r}, wanted {line!r}")
                # Nothing of it is played: the title waits for a key of the player's own.
                game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
            finally:
                chromium.close()
        print("ok: links to what is not a whole recording are refused with their line")
        sizes = []
        for races in (1, 10):
            chromium = browser.Chromium()
            try:
                game = driving.GamePage(chromium, url)
                winners, cash = play(game, races)
                folder = pathlib.Path(directory) / str(races)
                folder.mkdir()
                text = downloaded(chromium, folder)
                if not text.startswith("brivantelo-recording 1\n") or "\nend " not in text:
                    raise driving.Failure(f"the download: {text!r}")
                link = url + "#replay=" + packed(text)
                page_link = chromium.evaluate("brivanteloReplay.link()", await_promise=True)
                sizes.append((races, len(text.encode()), len(link), len(page_link)))

                # A fresh load: from the game's own address, the link would only move to its
                # fragment.
                chromium.navigate("about:blank")
                replay = driving.GamePage(chromium, link)
                for expected in winners:
                    if winner(replay) != expected:
                        raise driving.Failure(f"replayed {winner(replay)!r}, played {expected!r}")
                    replay.run_until("!brivantelo.screenText().includes('Ha vinto')",
                                     "the next bet", step_ms=250)
                replay.run_until_text("C A S H")
                replay.run_until_text(f"│ {cash}$ │")
                replay.run_until("brivantelo.ended()", "the end of the replay")
                print(f"ok: {races} race(s) replayed from a link: {winners[-1]}, {cash} $ left")
            finally:
                chromium.close()

        for races, recording, link, page_link in sizes:
            print(f"   {races} race(s): recording {recording} bytes, link {link} characters "
                  f"(the page's own: {page_link})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
