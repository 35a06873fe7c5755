#!/usr/bin/env python3
"""The page on phones, tablets and desktops in Chromium. At every size of a table (phones
with touch and three device pixels to the CSS pixel), on the title, the bet screen with a
note shown, and in the race, no control or note meets the screen's character area (the
largest 4:3 in the canvas, which the program fills with the screen), and nothing scrolls.
Upright on a touch screen, the picture spans the width at the top, the keys (at least 48 px
high) fill the width under it and the page's controls are under them; on its side, the
picture takes the whole height at 4:3 and the keys (at least 44 px) stand beside it. Taps
sent as a phone sends them (touchStart and touchEnd, with the mouse events that follow):
one tap where any key will do is one key; at a question the text field keeps the focus,
also through a tap on an on-screen key, and what is typed reaches the game; the field asks
for digits or for plain letters. A #replay= link says it is a replay, a tap pauses it and
another lets it go on, and its end offers to play it again or to start a new game.
Screenshots of the bet screen and the race upright and on its side go to --shots."""
import argparse
import base64
import json
import pathlib
import re
import sys
import time
import zlib

import browser
import browser_driving as driving
import web_build

# (width, height, device pixel ratio, touch)
SIZES = (
    (360, 640, 3, True),
    (390, 844, 3, True),
    (412, 915, 3, True),
    (844, 390, 3, True),
    (768, 1024, 1, False),
    (1024, 768, 1, False),
    (1280, 800, 1, False),
)

# The screen's character area in CSS pixels: the frame the program draws, the largest 4:3 in
# the canvas's device pixels, centred (frame/presentation.cpp); then what of the page's own
# is shown and meets it, and the layout's figures.
LAYOUT = """(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const ratio = devicePixelRatio;
    const lines = Math.max(1, Math.min(canvas.height, Math.round(canvas.width * 3 / 4)));
    const width = Math.min(canvas.width, Math.round(lines * 4 / 3));
    const frame = {left: box.left + Math.floor((canvas.width - width) / 2) / ratio,
                   top: box.top + Math.floor((canvas.height - lines) / 2) / ratio};
    frame.right = frame.left + width / ratio;
    frame.bottom = frame.top + lines / ratio;
    const shown = (element) => element.getClientRects().length > 0 &&
        getComputedStyle(element).visibility !== 'hidden';
    const meets = [];
    const parts = document.querySelectorAll(
        'button, .page-note, #page-notes > *, #replay-bar, #replay-bar span, #status, #controls');
    for (const element of parts) {
        if (!shown(element)) continue;
        const r = element.getBoundingClientRect();
        if (r.width > 0 && r.height > 0 && r.left < frame.right - 0.5 &&
            r.right > frame.left + 0.5 && r.top < frame.bottom - 0.5 &&
            r.bottom > frame.top + 0.5) {
            meets.push((element.id || element.getAttribute('aria-label') ||
                        element.className || element.tagName) + ' ' +
                       JSON.stringify([r.left, r.top, r.right, r.bottom]));
        }
    }
    const rect = (selector) => {
        const r = document.querySelector(selector).getBoundingClientRect();
        return [r.left, r.top, r.right, r.bottom];
    };
    const keys = [...document.querySelectorAll('#touch-keys button')].filter(shown)
        .map((b) => b.getBoundingClientRect());
    const controls = [...document.querySelectorAll('#controls button')].filter(shown)
        .map((b) => b.getBoundingClientRect());
    return {meets, frame: [frame.left, frame.top, frame.right, frame.bottom],
            picture: rect('#picture'), view: [innerWidth, innerHeight],
            scrolls: document.scrollingElement.scrollHeight > innerHeight + 1 ||
                     document.scrollingElement.scrollWidth > innerWidth + 1,
            touch: document.body.classList.contains('touch'),
            keys: keys.length === 0 ? null :
                {least: Math.min(...keys.map((k) => k.height)),
                 narrowest: Math.min(...keys.map((k) => k.width)),
                 left: Math.min(...keys.map((k) => k.left)),
                 right: Math.max(...keys.map((k) => k.right)),
                 top: Math.min(...keys.map((k) => k.top)),
                 bottom: Math.max(...keys.map((k) => k.bottom))},
            controls: controls.length === 0 ? null :
                {top: Math.min(...controls.map((k) => k.top)),
                 bottom: Math.max(...controls.map((k) => k.bottom)),
                 right: Math.max(...controls.map((k) => k.right))}};
})()"""


def layout(game):
    return game.evaluate(LAYOUT)


def check_layout(game, size, where):
    width, height, _, touch = size
    found = layout(game)
    name = f"{width} x {height}, {where}"
    if found["meets"]:
        raise driving.Failure(f"{name}: over the screen's characters {found['frame']}: "
                              f"{found['meets']}")
    if found["scrolls"]:
        raise driving.Failure(f"{name}: the page scrolls")
    if found["controls"] is None or found["controls"]["bottom"] > height + 0.5:
        raise driving.Failure(f"{name}: the controls are not all in view: {found['controls']}")
    if touch:
        keys, picture, controls = found["keys"], found["picture"], found["controls"]
        if not found["touch"] or keys is None:
            raise driving.Failure(f"{name}: no on-screen keys on a touch screen")
        if width < height:
            if picture[0] != 0 or picture[1] != 0 or abs(picture[2] - width) > 0.5 or \
                    abs((picture[3] - picture[1]) - width * 3 / 4) > 1:
                raise driving.Failure(f"{name}: the picture is at {picture}, not the width "
                                      "at the top at 4:3")
            if keys["least"] < 48 or keys["top"] < picture[3] or \
                    keys["right"] - keys["left"] < width - 16:
                raise driving.Failure(f"{name}: the keys {keys} under the picture {picture}")
            if controls["top"] < keys["bottom"]:
                raise driving.Failure(f"{name}: the controls {controls} are not under the "
                                      f"keys {keys}")
        else:
            if abs(picture[3] - picture[1] - height) > 0.5 or \
                    abs((picture[2] - picture[0]) - height * 4 / 3) > 1:
                raise driving.Failure(f"{name}: the picture is at {picture}, not the whole "
                                      "height at 4:3")
            if keys["least"] < 44 or keys["narrowest"] < 44 or keys["left"] < picture[2]:
                raise driving.Failure(f"{name}: the keys {keys} beside the picture {picture}")
        return found
    return found


def open_page(chromium, url, size, virtual=True):
    width, height, ratio, touch = size
    chromium.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=touch)
    if touch:
        chromium.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    return driving.GamePage(chromium, url, virtual=virtual)


def shoot(chromium, shots, name):
    if shots is None:
        return
    shots.mkdir(parents=True, exist_ok=True)
    data = chromium.page("Page.captureScreenshot", format="png")["data"]
    (shots / f"{name}.png").write_bytes(base64.b64decode(data))


class Player:
    """Plays the page as its device does: a phone by taps, its keys and its own keyboard (in
    real time: Chromium holds touches back while virtual time is paused), a desktop by the
    keyboard (in virtual time)."""

    def __init__(self, chromium, url, size):
        self.chromium = chromium
        self.touch = size[3]
        self.game = open_page(chromium, url, size, virtual=not self.touch)

    def any_key(self):
        if self.touch:
            tap_picture(self.chromium)
        else:
            self.game.type(" ")

    def menu_key(self, key):
        if self.touch:
            tap_key(self.chromium, key)
        else:
            self.game.press(key)

    def answer(self, *answers):
        for text in answers:
            self.game.run_until_key_wait()
            if not self.touch:
                self.game.type(text + "\n")
                continue
            keys = key_count(self.game)
            if text.isdigit():
                for digit in text:
                    tap_key(self.chromium, digit)
            else:
                tap_picture(self.chromium)
                self.game.run_until(f"{FOCUS} === 'typing'", "the text field")
                self.chromium.page("Input.insertText", text=text)
            tap_key(self.chromium, "Enter")
            # Each character and the Enter are keys the game took.
            self.game.run_until(f"(brivanteloReplay.recording().match(/\\n\\d+ /g) || [])"
                                f".length >= {keys + len(text) + 1}", f"the answer {text!r}")


def sizes(url, shots):
    """Every size of the table, on the title, the bet screen with a note and in the race."""
    for size in SIZES:
        chromium = browser.Chromium()
        try:
            player = Player(chromium, url, size)
            game = player.game
            game.run_until_key_wait()
            check_layout(game, size, "title")
            player.any_key()
            game.run_until_text("per giocare.", key_wait=True)
            player.menu_key("F2")
            player.answer("2", "Marta", "Nico")
            game.run_until_text("Marta,su che cavallo punti", key_wait=True)
            width, height = size[:2]
            if size[:2] in ((390, 844), (844, 390)):
                orientation = "verticale" if width < height else "orizzontale"
                shoot(chromium, shots, f"{orientation}-scommesse")
            # Notes of the page's in the panel: one that says what a button did, and more
            # than there is room for (games kept aside, each with its buttons).
            chromium.evaluate("""(() => {
                const note = document.getElementById('replay-note');
                note.hidden = false;
                note.textContent = 'Link copiato.';
                for (let i = 0; i < 6; ++i) {
                    const line = document.createElement('div');
                    line.className = 'page-note extra-note';
                    line.innerHTML = '<span>Partita messa da parte il 5/1/2027 alle 10:0' + i +
                                     '.</span><button aria-label="Scarica">Scarica</button>';
                    document.getElementById('page-notes').appendChild(line);
                }
            })()""")
            found = check_layout(game, size, "bet screen with notes")
            chromium.evaluate("document.getElementById('replay-note').hidden = true; "
                              "document.querySelectorAll('.extra-note').forEach((n) => "
                              "n.remove())")
            player.answer("3", "5", "100", "50")
            game.run_until_text("Premi un tasto per farli partire.", key_wait=True)
            player.any_key()
            game.run_until_text("Pronti ...")
            check_layout(game, size, "race")
            game.run_until_text("Via !!!!!!")
            if size[:2] in ((390, 844), (844, 390)):
                shoot(chromium, shots, f"{orientation}-corsa")
            keys = found["keys"]
            print(f"ok: {width} x {height}: nothing over the screen's characters "
                  f"{[round(v) for v in found['frame']]}"
                  + (f"; keys {keys['narrowest']:.0f} x {keys['least']:.0f} px or larger"
                     if keys else ""))
        finally:
            chromium.close()


def tap(chromium, x, y):
    """A finger's tap, as a phone gives it: touchStart, touchEnd, then the browser's own
    mouse events of the tap (mousedown, mouseup, click)."""
    chromium.tap(x, y)


def tap_key(chromium, key):
    tap(chromium, *chromium.centre(f'#touch-keys button[data-key="{key}"]'))


def tap_picture(chromium):
    tap(chromium, *chromium.centre("#picture"))


FOCUS = "document.activeElement && document.activeElement.id"
FIELD = ("(t => [t.inputMode, t.getAttribute('autocapitalize'), t.getAttribute('autocorrect'),"
         " t.spellcheck])(document.getElementById('typing'))")


def key_count(game):
    return len(re.findall(r"\n\d+ ", game.evaluate("brivanteloReplay.recording()")))


def taps(url, shots):
    # Real time: Chromium holds touches back while virtual time is paused.
    chromium = browser.Chromium()
    try:
        game = open_page(chromium, url, (390, 844, 3, True), virtual=False)
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        before = key_count(game)
        tap_picture(chromium)
        game.run_until_text("per giocare.", key_wait=True)
        time.sleep(0.5)
        if key_count(game) != before + 1:
            raise driving.Failure(f"a tap at the title gave {key_count(game) - before} keys")
        print("ok: a tap where any key will do is one key")

        tap_key(chromium, "F2")
        game.run_until_text("Quanti giocatori", key_wait=True)
        tap_picture(chromium)
        game.run_until(f"{FOCUS} === 'typing'", "the text field focused by a tap")
        time.sleep(0.3)
        if chromium.evaluate(FOCUS) != "typing":
            raise driving.Failure(f"after a tap the focus is on {chromium.evaluate(FOCUS)!r}")
        number = chromium.evaluate(FIELD)
        told = chromium.evaluate("Module._brivantelo_wait_kind()")
        chromium.page("Input.insertText", text="1")
        game.run_until_text("Quanti giocatori (1-4)? 1", key_wait=True)
        # An on-screen key leaves the focus, and the phone's keyboard, where they are.
        tap_key(chromium, "Enter")
        game.run_until_text("COME TI CHIAMI", key_wait=True)
        time.sleep(0.3)
        if chromium.evaluate(FOCUS) != "typing":
            raise driving.Failure(f"after a tap on a key the focus is on "
                                  f"{chromium.evaluate(FOCUS)!r}")
        tap_picture(chromium)
        time.sleep(0.3)
        if chromium.evaluate(FOCUS) != "typing":
            raise driving.Failure(f"after a tap at COME TI CHIAMI the focus is on "
                                  f"{chromium.evaluate(FOCUS)!r}")
        name = chromium.evaluate(FIELD)
        # The phone's keyboard takes the lower half of the screen: the page shrinks to what
        # is left, and the picture with the question stays in view above it, whole.
        chromium.page("Emulation.setDeviceMetricsOverride", width=390, height=400,
                      deviceScaleFactor=3, mobile=True)
        game.run_until("document.body.classList.contains('keyboard-open')",
                       "the page fitted above the phone's keyboard")
        above = layout(game)
        if above["frame"][3] > 400.5 or above["frame"][1] < 0 or above["meets"] or \
                chromium.evaluate(FOCUS) != "typing":
            raise driving.Failure(f"with the keyboard open the screen is at {above['frame']}, "
                                  f"under {above['meets']}, the focus on "
                                  f"{chromium.evaluate(FOCUS)!r}")
        chromium.page("Input.insertText", text="Ugo")
        game.run_until_text("Ugo", key_wait=True)
        chromium.page("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter",
                      windowsVirtualKeyCode=13, text="\r")
        chromium.page("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter",
                      windowsVirtualKeyCode=13)
        game.run_until_text("Ugo,su che cavallo punti", key_wait=True)
        # The keyboard closed: the keys come back under the picture.
        chromium.page("Emulation.setDeviceMetricsOverride", width=390, height=844,
                      deviceScaleFactor=3, mobile=True)
        game.run_until("!document.body.classList.contains('keyboard-open') && "
                       "document.body.classList.contains('touch')", "the keys back")
        if name != ["text", "off", "off", False]:
            raise driving.Failure(f"at the name the field asks for {name}")
        # The number of players is a number question: the field asks for digits.
        if told != 3 or number[0] != "numeric":
            raise driving.Failure(f"at the number of players the program tells {told} and "
                                  f"the field asks for {number}")
        print("ok: after taps (touchStart, touchEnd and the mouse events) at the questions "
              "the text field keeps the focus, also through an on-screen key, and the typed "
              "text reaches the game; with the phone's keyboard open the question stays in "
              f"view; the name asks for {name[0]} letters without capitals "
              "or corrections; the number of players for digits")
    finally:
        chromium.close()


REPLAYED = ("brivantelo-recording 2\nstart 10:00:00.00\n1000 Space\n2500 F1\n"
            "stop 4500 closed\n")
STATUS = "document.getElementById('replay-status').textContent"


def replay(url, shots):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = base64.urlsafe_b64encode(compressor.compress(REPLAYED.encode()) +
                                      compressor.flush()).decode().rstrip("=")
    for size in ((390, 844, 3, True), (844, 390, 3, True)):
        replay_at(url, packed, size)


def replay_at(url, packed, size):
    chromium = browser.Chromium()
    try:
        game = open_page(chromium, url + "#replay=" + packed, size, virtual=False)
        game.run_until(f"document.body.classList.contains('replaying') && "
                       f"{STATUS}.startsWith('Replica')", "the replay shown as one")
        check_layout_replay(game)
        tap_picture(chromium)
        game.run_until(f"{STATUS}.includes('in pausa')", "the pause by a tap")
        held = game.evaluate("brivantelo.modelSeconds()")
        time.sleep(1)
        if game.evaluate("brivantelo.modelSeconds()") != held:
            raise driving.Failure("a paused replay's clock went on")
        tap_picture(chromium)
        game.run_until(f"!{STATUS}.includes('in pausa')", "the replay going on by a tap")
        game.run_until(f"{STATUS}.startsWith('Replica finita')", "the end of the replay")
        again = "#replay-bar button[aria-label='Rivedi']"
        fresh = "#replay-bar button[aria-label='Inizia una nuova partita']"
        if not game.evaluate(f"[{json.dumps(again)}, {json.dumps(fresh)}].every((s) => "
                             "document.querySelector(s).getClientRects().length > 0)"):
            raise driving.Failure("the end of the replay offers no way to see it again or to "
                                  "start a new game")
        check_layout_replay(game)
        tap(chromium, *chromium.centre(again))
        game.run_until(f"{STATUS}.startsWith('Replica 1')", "the replay played again")
        game.run_until_text("I S T R U Z I O N I")
        print(f"ok: {size[0]} x {size[1]}: a #replay= link says it is a replay; taps on the "
              "picture pause it and let it go on; its end offers to see it again (which plays "
              "it again) or a new game")
    finally:
        chromium.close()


def check_layout_replay(game):
    """A replay's bar and the controls (the keys give way to them) stand clear of the
    screen's characters, all in view."""
    found = layout(game)
    if found["meets"] or found["scrolls"] or found["controls"] is None or \
            found["controls"]["bottom"] > found["view"][1] + 0.5:
        raise driving.Failure(f"a replay's bar or controls over the screen or out of view: "
                              f"{found['meets']}, the controls {found['controls']}")


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--shots", type=pathlib.Path)
    known, rest = parser.parse_known_args()
    sys.argv = [sys.argv[0], *rest]
    args = web_build.arguments(__doc__)
    root = web_build.build(args)
    with browser.serve(root) as url:
        for check in (sizes, taps, replay):
            started = time.monotonic()
            check(url, known.shots)
            print(f"   ({check.__name__}: {time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
