#!/usr/bin/env python3
"""Games kept and played back in Chromium. A game saved with "Salva la partita" plays back
from a #replay= link to the same winner and cash and ends by itself; a link to what is not
a recording is refused with a line on the page. The game under way is kept on the device:
after a reload, a closed tab, or a page frozen and discarded, the page goes on with it on the
same screen and cash; "Nuova partita" starts at the title and keeps the old game aside; a
finished game is not gone on with; one the page cannot read is kept aside for download, or,
the storage being full, offered for download where it is until the player removes it;
where the storage is refused the game plays, and says it is not kept. A replay shows itself
and its controls, which taps drive: pause (the clock held), speed, and "Gioca da qui", which
takes the game over into the player's own kept game, the one kept before set aside. A game
the native program stopped plays back dropped on the page, and goes on from its end. Prints
the sizes of the recordings of a one-race and a ten-race game and of their links."""
import base64
import json
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import zlib


import browser
import browser_driving as driving
import web_build

GAME_KEY = "brivantelo-game"
STATUS = "document.getElementById('replay-status').textContent"
BAR_SHOWN = "!document.getElementById('replay-bar').hidden"
NOTES = "(document.getElementById('page-notes') || {innerText: ''}).innerText"


def packed(text):
    """A recording as a link carries it: raw deflate, base64url."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = compressor.compress(text.encode()) + compressor.flush()
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


def winner(game):
    game.run_until("brivantelo.screenText().includes('Ha vinto')", "the winner", step_ms=250)
    return re.search(r"Ha vinto [^\n]*", game.screen()).group(0).strip()


def register(game, name):
    """From the title, one player called `name`; the betting asks them."""
    game.run_until_key_wait()
    game.press("Enter")
    game.run_until_text("per giocare.", key_wait=True)
    game.press("F2")
    game.answer("1", name)
    game.run_until_text(f"{name},su che cavallo punti", key_wait=True)


def race(game, name, horse="3", stake="10"):
    """A bet, the race, and the next question; returns the winner."""
    game.answer(horse, stake)
    won, _ = run_race(game)
    game.run_until_text(f"{name},su che cavallo punti", key_wait=True)
    return won


def run_race(game):
    """From the horses at the start: the winner, and the seconds from the key to the start
    of the run (the countdown, the same in every race)."""
    game.run_until_text("Premi un tasto per farli partire.", key_wait=True)
    started = game.evaluate("performance.now()")
    game.type(" ")
    game.run_until_text("Via !!!!!!")
    countdown = (game.evaluate("performance.now()") - started) / 1000
    return winner(game), countdown


def play(game, races):
    """One player, Ugo, stakes 10 $ on horse 3 in each race until broke or `races` are run,
    then ends the game; returns the winners and the cash at the end."""
    register(game, "Ugo")
    winners = [race(game, "Ugo") for _ in range(races)]
    cash = cash_of(game.screen(), "Ugo")
    game.answer("0")
    game.run_until_text("C A S H")
    game.run_until_text("per giocare.", key_wait=True)
    return winners, cash


def cash_of(screen, name):
    return re.search(rf"{name} \$ *(\d+)", screen).group(1)


def downloaded(chromium, directory, selector="#replay-buttons button"):
    chromium.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=str(directory))
    chromium.evaluate(f"document.querySelector({json.dumps(selector)}).click()")
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        files = [f for f in directory.iterdir() if f.suffix == ".txt"]
        if files:
            return files[0].read_text(encoding="utf-8")
        time.sleep(0.1)
    raise driving.Failure("no download")


def stored(chromium):
    return chromium.evaluate(f"localStorage.getItem({GAME_KEY!r})")


def kept_aside(chromium):
    return chromium.evaluate("Object.keys(localStorage).filter((key) => key.startsWith("
                             "'brivantelo-aside-')).sort().map((key) => localStorage.getItem(key))")


def key_lines(text):
    return [line for line in text.splitlines() if re.match(r"\d+ ", line)]


def last_line(text):
    return text.rstrip("\n").split("\n")[-1]


def click(chromium, label):
    chromium.evaluate(f"document.querySelector('button[aria-label={json.dumps(label)}]').click()")


def tap(chromium, selector):
    chromium.tap(*chromium.centre(selector))


def wait_for(chromium, condition, what, seconds=60):
    """Real time: until the JavaScript `condition` holds."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            if chromium.evaluate(condition):
                return
        except browser.ProtocolError:
            pass  # the page is being replaced
        if time.monotonic() > deadline:
            raise driving.Failure(f"no {what} in {seconds} s; the page shows:\n"
                                  f"{chromium.evaluate('document.body.innerText')}")
        time.sleep(0.05)


# --- Links and downloads.

REFUSED = (
    # (what the link or file holds, the note naming its line, in Italian)
    (b"una partita\n", "riga 1: non \u00e8 una partita registrata di Brivantelo"),
    (b"brivantelo-recording 9\nstart 10:00:00.00\n500 x\n",
     "riga 1: versione \u00ab9\u00bb sconosciuta (questa pagina legge dalla 1 alla 2)"),
    (b"brivantelo-recording 2\nstart 10:00:00.00\n500 x\n400 y\n",
     "riga 4: il tempo torna indietro"),
    (b"brivantelo-recording 2\nstart 10:00:00.00\n500 x\n600 Space\n700 F2\n800 1\n"
     b"900 Gizmo\n", "riga 7: tasto sconosciuto \u00abGizmo\u00bb"),
    # A key name of control characters is quoted escaped and short.
    (b"brivantelo-recording 2\nstart 10:00:00.00\n500 \x1b]0;PWNED\x07\x1b[2J" +
     b"x" * 5000 + b"\n", "riga 3: tasto sconosciuto \u00ab\\x1b]0;PWNED\\x07\\x1b[2Jx\u2026"),
    # Not UTF-8 at line 3.
    (b"brivantelo-recording 2\nstart 10:00:00.00\n500 \xff\xfe\n",
     "riga 3: non \u00e8 testo UTF-8"),
)


def packed_bytes(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    return base64.urlsafe_b64encode(compressor.compress(data) + compressor.flush()).decode() \
        .rstrip("=")


def drop(chromium, name, data):
    """Drops a file of `data` (bytes) named `name` on the page."""
    chromium.evaluate(f"""(() => {{
        const bytes = Uint8Array.from(atob({json.dumps(base64.b64encode(data).decode())}),
                                      (c) => c.charCodeAt(0));
        const files = new DataTransfer();
        files.items.add(new File([bytes], {json.dumps(name)}));
        window.dispatchEvent(new DragEvent('drop', {{dataTransfer: files, cancelable: true}}));
    }})()""")


NOTE = "document.getElementById('replay-note')"


def refused_links(url, directory):
    """Each refusal names the link or the file and its line, in Italian, and nothing of it
    is played: the title waits for a key of the player's own."""
    for data, line in REFUSED + ((b"!!", None),):
        for way in ("link", "file"):
            if line is None and way == "file":
                continue
            chromium = browser.Chromium()
            try:
                if way == "link":
                    fragment = "#replay=" + ("!!" if line is None else packed_bytes(data))
                    expected = "Il link: non porta una partita leggibile" if line is None \
                        else f"Il link, {line}"
                    game = driving.GamePage(chromium, url + fragment)
                else:
                    game = driving.GamePage(chromium, url)
                    game.run_until_key_wait()
                    drop(chromium, "partita.txt", data)
                    expected = f"partita.txt, {line}"
                game.run_until(f"!{NOTE}.hidden && {NOTE}.textContent !== ''",
                               f"the refusal of the {way} of {data[:40]!r}")
                shown = game.evaluate(f"{NOTE}.textContent")
                # A line ending in "…" is the start of a short one.
                short = expected.endswith("\u2026") and shown.startswith(expected[:-2]) and \
                    len(shown) < 120 and not re.search(r"[\x00-\x1f\x7f]", shown)
                if shown != expected and not short:
                    raise driving.Failure(f"{way} of {data[:60]!r}: {shown!r}, wanted "
                                          f"{expected!r}")
                game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
            finally:
                chromium.close()
    print("ok: links and dropped files that are not whole recordings are refused in Italian, "
          "naming the link or the file and the line")


def replayed_links(url, directory):
    sizes = []
    for races in (1, 10):
        chromium = browser.Chromium()
        try:
            game = driving.GamePage(chromium, url)
            winners, cash = play(game, races)
            folder = pathlib.Path(directory) / str(races)
            folder.mkdir()
            text = downloaded(chromium, folder)
            # The game is under way at the menu: the download says where it stands.
            if not text.startswith("brivantelo-recording 2\n") or \
                    not re.search(r"\nstop \d+ closed\n$", text):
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


# --- The game kept on the device.

def kept_through_reload_tab_and_discard(url, directory):
    chromium = browser.Chromium()
    try:
        game = driving.GamePage(chromium, url)
        register(game, "Anna")
        game.answer("3", "100")
        _, first_countdown = run_race(game)
        # A bet half typed: the screen to come back to.
        question = "Anna,su che cavallo punti (batti il numero)? "
        game.run_until_text(question, key_wait=True)
        game.type("2")
        game.run_until_text(question + "2", key_wait=True)
        shown = game.screen()
        cash = cash_of(shown, "Anna")
        for leaving, then in (("a reload", "4"), ("a closed tab", "5"), ("a discarded tab", None)):
            if leaving == "a reload":
                game = driving.GamePage(chromium, url)
            else:
                if leaving == "a discarded tab":
                    # Frozen in the background, as a phone does, and then thrown away.
                    chromium.page("Page.setWebLifecycleState", state="frozen")
                chromium.new_tab()
                game = driving.GamePage(chromium, url)
            game.run_until_key_wait()
            if game.screen() != shown:
                raise driving.Failure(f"after {leaving} the page shows\n{game.screen()}\n"
                                      f"instead of\n{shown}")
            kept = stored(chromium)
            if not re.fullmatch(r"stop \d+ closed", last_line(kept)):
                raise driving.Failure(f"after {leaving} the kept game ends with "
                                      f"{last_line(kept)!r}")
            print(f"ok: after {leaving} the game goes on at the same screen, Anna with "
                  f"{cash} $")
            if then is not None:
                # The game goes on from there, and is kept on.
                game.press("Backspace")
                game.type(then)
                game.run_until_text(question + then, key_wait=True)
                shown = game.screen()
        # Gone on with far into its model time, the game keeps the page's pace: the next
        # race's countdown takes the time the first one's did.
        game.type("\n100\n")
        _, countdown = run_race(game)
        if abs(countdown - first_countdown) > 0.5:
            raise driving.Failure(f"the countdown of a game gone on with took {countdown:.2f} "
                                  f"s, the first {first_countdown:.2f} s")
        print(f"ok: the countdown of a race of the game gone on with takes {countdown:.2f} s, "
              f"as the first did")
    finally:
        chromium.close()


def new_game_finished_and_unreadable(url, directory):
    chromium = browser.Chromium()
    try:
        game = driving.GamePage(chromium, url)
        register(game, "Eva")
        game.type("4")
        game.run_until_text("? 4", key_wait=True)
        unfinished = stored(chromium)
        click(chromium, "Nuova partita")
        game.run_until("!brivantelo.screenText().includes('Eva')", "a new game")
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        if kept_aside(chromium) != [unfinished] or stored(chromium) is not None:
            raise driving.Failure(f"after Nuova partita: aside {kept_aside(chromium)}, kept "
                                  f"{stored(chromium)!r}")
        offered = chromium.evaluate("document.querySelectorAll('#aside-games .page-note')"
                                    ".length")
        if offered != 1:
            raise driving.Failure(f"{offered} games offered for download")
        game = driving.GamePage(chromium, url)
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        print("ok: Nuova partita gives the title, and again after a reload; the game under "
              "way is kept aside and offered")

        # A game left from the menu has ended: the page starts at the title.
        game.press("Enter")
        game.run_until_text("per giocare.", key_wait=True)
        game.press("Escape")
        game.run_until("brivantelo.ended()", "the end of the program")
        if not last_line(stored(chromium)).startswith("end "):
            raise driving.Failure(f"the finished game is kept as {stored(chromium)!r}")
        game = driving.GamePage(chromium, url)
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        print("ok: a finished game is not gone on with: the page starts at the title")

        # A game of a later version, which this page cannot read.
        later = "brivantelo-recording 3\nstart 10:00:00.00\n120 F2\nstop 300 closed\n"
        chromium.evaluate(f"localStorage.setItem({GAME_KEY!r}, {json.dumps(later)})")
        game = driving.GamePage(chromium, url)
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        game.run_until(f"{NOTES}.includes('non si può riprendere')", "the note")
        if later not in kept_aside(chromium) or stored(chromium) not in (None, later):
            raise driving.Failure(f"the unreadable game: aside {kept_aside(chromium)}, kept "
                                  f"{stored(chromium)!r}")
        # Played on, the new game takes the place, and the old one stays aside.
        game.press("Enter")
        game.run_until_text("per giocare.", key_wait=True)
        if later not in kept_aside(chromium) or "\n" not in stored(chromium):
            raise driving.Failure("the new game did not take the unreadable one's place")
        folder = pathlib.Path(directory) / "aside"
        folder.mkdir()
        newest = "#aside-games .page-note button[aria-label='Scarica']"
        if downloaded(chromium, folder, newest) != later:
            raise driving.Failure("the download is not the game kept aside")
        print("ok: a game of a later version is kept aside, with a note, and downloads whole")
    finally:
        chromium.close()


def storage_full_of_unreadable(url, directory):
    chromium = browser.Chromium()
    try:
        # Nearly all the storage's room: the unreadable game cannot be copied aside.
        unreadable = "x" * 5_000_000
        game = driving.GamePage(chromium, url)
        chromium.evaluate(f"localStorage.setItem({GAME_KEY!r}, 'x'.repeat({len(unreadable)}))")
        game = driving.GamePage(chromium, url)
        game.run_until(f"{NOTES}.includes('memoria del browser è piena')", "the note")
        if "non si può conservare" in chromium.evaluate(NOTES):
            raise driving.Failure("the page says the storage does not work")
        offer = "#page-notes > .page-note:has(button[aria-label='Scarica'])"
        removal = f"{offer} button[aria-label='Elimina']"
        game.press("Enter")
        game.run_until_text("per giocare.", key_wait=True)
        if stored(chromium) != unreadable or \
                not chromium.evaluate(f"document.querySelector({json.dumps(removal)}).hidden"):
            raise driving.Failure("the unreadable game was dropped, or offered for removal "
                                  "before its download")
        folder = pathlib.Path(directory) / "full"
        folder.mkdir()
        if downloaded(chromium, folder, f"{offer} button[aria-label='Scarica']") != unreadable:
            raise driving.Failure("the download is not the unreadable game")
        chromium.evaluate(f"document.querySelector({json.dumps(removal)}).click()")
        game.run_until(f"(localStorage.getItem({GAME_KEY!r}) || '').startsWith("
                       f"'brivantelo-recording 2\\n')", "the new game kept")
        if not key_lines(stored(chromium)):
            raise driving.Failure(f"the new game is kept as {stored(chromium)!r}")
        print("ok: with the storage full, the unreadable game is offered for download where "
              "it is, and once removed the new game is kept in its place")
    finally:
        chromium.close()


REFUSING_STORAGE = """
Storage.prototype.setItem = function() {
  throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
};
"""


def storage_refused(url, directory):
    chromium = browser.Chromium()
    try:
        chromium.page("Page.addScriptToEvaluateOnNewDocument", source=REFUSING_STORAGE)
        game = driving.GamePage(chromium, url)
        game.run_until(f"{NOTES}.includes('non si può conservare')", "the note")
        register(game, "Lia")
        game.answer("2", "50")
        game.run_until_text("Premi un tasto per farli partire.", key_wait=True)
        game.type(" ")
        winner(game)
        game = driving.GamePage(chromium, url)
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        print("ok: with the storage refused the game plays through a race, and a note says "
              "it is not kept")
    finally:
        chromium.close()


# --- Replays a viewer drives.

def viewer_controls(url, directory):
    chromium = browser.Chromium()
    try:
        chromium.set_viewport(800, 600)
        game = driving.GamePage(chromium, url)
        register(game, "Ugo")
        race(game, "Ugo")
        # The game to watch: one race and the next question.
        watched = chromium.evaluate("brivanteloReplay.recording()")
        click(chromium, "Nuova partita")
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        register(game, "Eva")
        # The game kept as the page left it, read from another page of the site.
        chromium.navigate(url + "manifest.json")
        game.run_until("location.pathname.endsWith('manifest.json') && "
                       "document.readyState === 'complete'", "another page of the site")
        own = stored(chromium)
        if not last_line(own).startswith("stop "):
            raise driving.Failure(f"the game left is kept as {own!r}")

        # Real time: Chromium holds touches back while virtual time is paused.
        chromium.new_tab()
        chromium.set_viewport(800, 600)
        replay = driving.GamePage(chromium, url + "#replay=" + packed(watched), virtual=False)
        wait_for(chromium, f"{BAR_SHOWN} && {STATUS}.startsWith('Replica 1×')", "the replay bar")
        if stored(chromium) != own:
            raise driving.Failure("opening a link changed the game kept")

        # In the race the model's clock moves at every step of the horses.
        wait_for(chromium, "brivantelo.modelSeconds() > 4", "the horses running")
        going = replay.evaluate("brivantelo.modelSeconds()")
        time.sleep(1.0)
        if replay.evaluate("brivantelo.modelSeconds()") <= going:
            raise driving.Failure(f"the replay's clock stands still at {going}: "
                                  f"{chromium.evaluate(STATUS)!r}\n{replay.screen()}")

        tap(chromium, "#replay-bar button[aria-label='Pausa']")
        wait_for(chromium, f"{STATUS}.includes('in pausa')", "the pause")
        held = replay.evaluate("brivantelo.modelSeconds()")
        time.sleep(1.0)
        if replay.evaluate("brivantelo.modelSeconds()") != held:
            raise driving.Failure("the clock went on in a paused replay")
        # A tap on the picture lets it go on, and another pauses it again; no key of the game.
        tap(chromium, "#picture")
        wait_for(chromium, f"!{STATUS}.includes('in pausa')", "the replay going on")
        tap(chromium, "#picture")
        wait_for(chromium, f"{STATUS}.includes('in pausa')", "the pause by a tap")
        tap(chromium, "#replay-bar button[aria-label='Riprendi']")
        wait_for(chromium, f"!{STATUS}.includes('in pausa')", "the replay going on")
        print(f"ok: paused, the replay's clock holds at {held:.3f} s; taps on the picture "
              "resume and pause it")

        tap(chromium, "#replay-bar button[aria-label='Più veloce']")
        wait_for(chromium, f"{STATUS}.startsWith('Replica 2×')", "twice the speed")
        model, real = replay.evaluate("brivantelo.modelSeconds()"), time.monotonic()
        time.sleep(2.0)
        pace = (replay.evaluate("brivantelo.modelSeconds()") - model) / (time.monotonic() - real)
        if pace < 1.5:
            raise driving.Failure(f"at 2x the model's clock went {pace:.2f} times as fast")
        tap(chromium, "#replay-bar button[aria-label='Più lenta']")
        wait_for(chromium, f"{STATUS}.startsWith('Replica 1×')", "the speed again")
        print(f"ok: + plays the replay faster ({pace:.2f}x the page's clock), - slower")

        # Paused again mid-race, and taken over from there.
        tap(chromium, "#replay-bar button[aria-label='Pausa']")
        wait_for(chromium, f"{STATUS}.includes('in pausa')", "the pause")
        if "Ha vinto" in replay.screen():
            raise driving.Failure("the replay came to its end before it was taken over")
        tap(chromium, "#replay-bar button[aria-label='Gioca da qui']")
        wait_for(chromium, f"!{BAR_SHOWN}", "the bar gone")
        replay.run_until_text("Ugo,su che cavallo punti", key_wait=True)
        taken = stored(chromium)
        if taken is None or key_lines(taken) != key_lines(watched):
            raise driving.Failure(f"taken over, the game kept is {taken!r}; watched "
                                  f"{watched!r}")
        if own not in kept_aside(chromium):
            raise driving.Failure("the player's own game was not kept aside")
        # Live: a tap on an on-screen key is the game's, and kept.
        tap(chromium, "#touch-keys button[data-key='2']")
        replay.run_until_text("Ugo,su che cavallo punti (batti il numero)? 2", key_wait=True)
        if key_lines(stored(chromium))[-1].split(" ")[1] != "2":
            raise driving.Failure(f"the key played live is not kept: {stored(chromium)!r}")
        print("ok: Gioca da qui takes the game over; it is kept whole, the game kept before "
              "set aside")
    finally:
        chromium.close()


# --- Hostile recordings: each is refused at once with one short note, and the page, with
# its memory bounded, plays on.

def deflated_link(parts, repeat):
    """A #replay= fragment of `parts` (bytes) deflated, the middle one `repeat` times."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = compressor.compress(parts[0])
    for _ in range(repeat):
        data += compressor.compress(parts[1])
    data += compressor.compress(parts[2]) + compressor.flush()
    return "#replay=" + base64.urlsafe_b64encode(data).decode().rstrip("=")


HEADER = b"brivantelo-recording 2\nstart 10:00:00.00\n1000 "
MIB = 1 << 20
# (what it is, its link or the megabytes of a random file dropped)
HOSTILE = (
    ("a link of a 30 MiB key name", (HEADER, b"A" * MIB, b"\n"), 30),
    ("a link of a 100 MiB key name", (HEADER, b"A" * MIB, b"\n"), 100),
    ("a link of 1 GiB of zeros", (b"", bytes(16 * MIB), b""), 64),
    ("a random file of 0.9 MB", 0.9, None),
    ("a random file of 3 MB", 3, None),
    ("a random file of 10 MB", 10, None),
    ("a random file of 100 MB", 100, None),
)

# The moment the note first says something, in the page's time.
NOTE_WATCH = """
window.noteShownMs = null;
new MutationObserver(() => {
  const note = document.getElementById('replay-note');
  if (window.noteShownMs === null && note && !note.hidden && note.textContent !== '') {
    window.noteShownMs = performance.now();
  }
}).observe(document, {subtree: true, childList: true, characterData: true, attributes: true});
"""

RANDOM_FILE = """((megabytes) => {
  const chunk = crypto.getRandomValues(new Uint8Array(65536));
  return new File(new Array(Math.round(megabytes * 16)).fill(chunk), 'rumore.bin');
})"""

DROP_FILE = """(() => {
  const files = new DataTransfer();
  files.items.add(window.hostileFile);
  window.droppedAtMs = performance.now();
  window.dispatchEvent(new DragEvent('drop', {dataTransfer: files, cancelable: true}));
})()"""


def renderers(chromium):
    return [process["id"] for process in
            chromium.call("SystemInfo.getProcessInfo")["processInfo"]
            if process["type"] == "renderer"]


def renderer_memory_mib(chromium, field="VmHWM"):
    """The browser's renderers' highest resident memory (VmHWM) since they started or since
    `forget_peaks`, or what they hold now (VmRSS), in MiB: the largest of them."""
    most = 0
    for pid in renderers(chromium):
        try:
            status = pathlib.Path(f"/proc/{pid}/status").read_text()
        except OSError:
            continue
        found = re.search(field + r":\s+(\d+) kB", status)
        if found:
            most = max(most, int(found.group(1)) // 1024)
    return most


def renderer_peak_mib(chromium):
    return renderer_memory_mib(chromium)


def forget_peaks(chromium):
    """From now on the peaks are counted afresh (where the system lets the test do so);
    returns what the renderers hold now, in MiB."""
    for pid in renderers(chromium):
        try:
            pathlib.Path(f"/proc/{pid}/clear_refs").write_text("5")
        except OSError:
            pass
    return renderer_memory_mib(chromium, "VmRSS")


def hostile_inputs(url, directory):
    chromium = browser.Chromium()
    try:
        game = driving.GamePage(chromium, url, virtual=False)
        game.run_until_key_wait()
        baseline = renderer_peak_mib(chromium)
    finally:
        chromium.close()
    print(f"   a page of its own: renderer peak {baseline} MiB")
    for what, payload, repeat in HOSTILE:
        chromium = browser.Chromium()
        try:
            chromium.page("Page.addScriptToEvaluateOnNewDocument", source=NOTE_WATCH)
            if repeat is None:
                game = driving.GamePage(chromium, url, virtual=False)
                game.run_until_key_wait()
                # The test's own file is made first: its bytes are not the page's.
                chromium.evaluate(f"window.hostileFile = {RANDOM_FILE}({payload})")
                # From what the renderer holds with the file made.
                start = forget_peaks(chromium)
                chromium.evaluate(DROP_FILE)
                since = "the drop"
            else:
                fragment = deflated_link(payload, repeat)
                what += f" ({len(fragment) // 1000} KB)"
                game = driving.GamePage(chromium, url + fragment, virtual=False)
                chromium.evaluate("window.droppedAtMs = 0")
                since = "the navigation"
                start = baseline
            game.run_until("window.noteShownMs !== null", f"the note of {what}", limit_ms=30_000)
            took = game.evaluate("window.noteShownMs - window.droppedAtMs")
            note = game.evaluate(f"{NOTE}.textContent")
            game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
            game.press("Enter")
            game.run_until_text("per giocare.", key_wait=True)
            grew = renderer_peak_mib(chromium) - start
            if "troppo lungo" not in note and "non porta una partita" not in note and \
                    "riga" not in note or len(note) > 120:
                raise driving.Failure(f"{what}: the note {note!r}")
            if took > 1000 or grew > 100:
                raise driving.Failure(f"{what}: the note after {took:.0f} ms, the renderer "
                                      f"grew by {grew} MiB at most")
            print(f"ok: {what}: {note!r} {took:.0f} ms after {since}; the renderer grew by "
                  f"{grew} MiB at most; the game plays on")
        finally:
            chromium.close()


def byte_order_mark(url, directory, native):
    """A recording with a byte order mark: the page takes it as the native program does."""
    if native is None:
        print("skipped: no native program to compare a byte order mark with")
        return
    data = b"\xef\xbb\xbfbrivantelo-recording 2\nstart 10:00:00.00\n500 Space\n"
    path = pathlib.Path(directory) / "bom.txt"
    path.write_bytes(data)
    played = subprocess.run([str(native), "--headless", f"--replay={path}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env={"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"},
                            timeout=60).returncode == 0
    chromium = browser.Chromium()
    try:
        game = driving.GamePage(chromium, url + "#replay=" + packed_bytes(data))
        game.run_until(f"{BAR_SHOWN} || ({NOTE} && !{NOTE}.hidden)", "a replay or a refusal")
        if chromium.evaluate(BAR_SHOWN) != played:
            raise driving.Failure(f"the native program {'plays' if played else 'refuses'} a "
                                  "recording with a byte order mark, the page does not")
        print(f"ok: a recording with a byte order mark is {'played' if played else 'refused'} "
              "by the page as by the native program")
    finally:
        chromium.close()


NATIVE_KEYS = "Space F2 1 Enter U g o Enter 3 Enter 1 0 0 Enter".split()


def native_recording(url, directory, native):
    if native is None:
        print("skipped: no native program to record a game with")
        return
    path = pathlib.Path(directory) / "nativa.txt"
    path.write_text("brivantelo-recording 2\nstart 10:00:00.00\n")
    environment = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
    subprocess.run([str(native), "--headless", f"--continue={path}"], check=True,
                   input="\n".join(NATIVE_KEYS) + "\n", text=True, stdout=subprocess.DEVNULL,
                   env=environment, timeout=60)
    text = path.read_text()
    if not re.search(r"\nstop \d+ input-ended\n$", text):
        raise driving.Failure(f"the native program's recording: {text!r}")
    chromium = browser.Chromium()
    try:
        chromium.set_viewport(800, 600)
        game = driving.GamePage(chromium, url, virtual=False)
        chromium.evaluate(f"""(() => {{
            const files = new DataTransfer();
            files.items.add(new File([{json.dumps(text)}], 'nativa.txt'));
            window.dispatchEvent(new DragEvent('drop', {{dataTransfer: files, cancelable: true}}));
        }})()""")
        # It plays back, and ends where the native game stopped.
        wait_for(chromium, f"{BAR_SHOWN} && {STATUS}.includes('Replica finita')",
                 "the end of the replay")
        tap(chromium, "#replay-bar button[aria-label='Gioca da qui']")
        game.run_until_text("Premi un tasto per farli partire.", key_wait=True)
        if "Ugo $ 500" not in game.screen() or "? 100" not in game.screen():
            raise driving.Failure(f"gone on from the native game:\n{game.screen()}")
        tap(chromium, "#picture")
        game.run_until_text("Pronti ...")
        kept = stored(chromium)
        native_keys = key_lines(text)
        # The game as played back, its keys at their times, and the key played on.
        if kept.splitlines()[:2] != text.splitlines()[:2] or \
                key_lines(kept)[:len(native_keys)] != native_keys or \
                key_lines(kept)[len(native_keys)].split(" ")[1] != "Space":
            raise driving.Failure(f"the game kept: {kept!r}")
        print("ok: a game the native program stopped plays back dropped on the page, goes on "
              "from its end, and is kept")

        # And the page's game goes on in the native program: the same race, the same cash.
        game.run_until_text("Ugo,su che cavallo punti", key_wait=True)
        cash_line = game.row(2).strip()
        from_page = pathlib.Path(directory) / "dalla-pagina.txt"
        from_page.write_text(kept)
        shown = subprocess.run([str(native), "--headless", f"--continue={from_page}"],
                               check=True, input="", text=True, capture_output=True,
                               env=environment, timeout=60).stdout
        native_cash = shown.split("\n")[1].strip()
        if native_cash != cash_line or "Ugo,su che cavallo punti" not in shown:
            raise driving.Failure(f"the page's game gone on natively shows {native_cash!r}, "
                                  f"the page {cash_line!r}:\n{shown}")
        print(f"ok: the page's game goes on in the native program to the same cash "
              f"({cash_line})")
    finally:
        chromium.close()


def main():
    args = web_build.arguments(__doc__)
    root = web_build.build(args)
    native = web_build.native_program(args)
    with browser.serve(root) as url, tempfile.TemporaryDirectory() as directory:
        for check in (refused_links, replayed_links, kept_through_reload_tab_and_discard,
                      new_game_finished_and_unreadable, storage_full_of_unreadable, storage_refused,
                      viewer_controls, hostile_inputs):
            started = time.monotonic()
            check(url, directory)
            print(f"   ({check.__name__}: {time.monotonic() - started:.1f} s)")
        native_recording(url, directory, native)
        byte_order_mark(url, directory, native)
    return 0


if __name__ == "__main__":
    sys.exit(main())
