#!/usr/bin/env python3
"""Input the page must survive in Chromium: key storms during waits and the race, Ctrl+C
and Pause as Ctrl+Break, Ctrl+Z as the character 26 (the instructions at the menu), a hidden
(frozen) tab, a resized and zoomed window, audio that the browser blocks, and the on-screen
keys of a touch screen. The game goes on and nothing hangs. Prints the race's step period
in the page, in real time."""
import re
import statistics
import sys
import time

import browser
import browser_driving as driving
import web_build


def start(url, reference, virtual=True, viewport=(800, 600), flags=(), before_load=None):
    chromium = browser.Chromium(list(flags))
    chromium.set_viewport(*viewport)
    if before_load:
        chromium.page("Page.addScriptToEvaluateOnNewDocument", source=before_load)
    return chromium, driving.GamePage(chromium, url, virtual=virtual, reference=reference)


def to_menu(game):
    game.run_until_key_wait()
    game.press("Enter")
    game.run_until_text("per giocare.", key_wait=True)


def to_race(game, name="Anna"):
    game.press("F2")
    game.answer("1", name, "3", "100")
    game.run_until_text("Premi un tasto per farli partire.", key_wait=True)
    game.type(" ")
    game.run_until_text("Pronti ...")


def beeps(game):
    return game.evaluate("brivantelo.soundTimeline()").count("B ")


def key_storms(url, reference):
    chromium, game = start(url, reference)
    try:
        to_menu(game)
        # Keys the menu does not take, a flood of them: the keyboard buffer stays bounded.
        for _ in range(300):
            chromium.key("x", "KeyX", "x", key_code=88)
        game.pass_time(500)
        game.run_until_text("per giocare.", key_wait=True)
        to_race(game, "Storm")
        # Keys while the horses run change nothing of the race.
        for _ in range(100):
            chromium.key("5", "Digit5", "5", key_code=53)
            browser.press(chromium, "Enter")
        game.run_until("brivantelo.screenText().includes('Ha vinto')", "the winner",
                       step_ms=250)
        print("ok: key storms in the menu and during the race; the race ends with its winner")
    finally:
        chromium.close()


def breaks(url, reference):
    chromium, game = start(url, reference)
    try:
        to_menu(game)
        before = beeps(game)
        chromium.key("c", "KeyC", None, modifiers=2, key_code=67)  # Ctrl+C
        browser.press(chromium, "Pause")
        game.run_until(f"brivantelo.soundTimeline().split('B ').length - 1 >= {before + 2}",
                       "the beeps of Ctrl+C and Pause", limit_ms=5000)
        game.type("€")  # not in the code page: refused with a beep
        game.run_until(f"brivantelo.soundTimeline().split('B ').length - 1 >= {before + 3}",
                       "the beep of a refused character", limit_ms=5000)
        game.pass_time(500)
        if beeps(game) != before + 3:
            raise driving.Failure(f"{beeps(game) - before} beeps for two breaks and a refusal")
        browser.press(chromium, "F11")  # full screen, where the browser allows it
        game.pass_time(200)
        game.run_until_text("per giocare.", key_wait=True)
        print("ok: Ctrl+C and Pause beep as Ctrl+Break, a refused character beeps, F11 is "
              "the page's")
    finally:
        chromium.close()


def ctrl_z(url, reference):
    chromium, game = start(url, reference)
    try:
        to_menu(game)
        # The text field has the focus, as on a phone at a question: it must not take Ctrl+Z
        # as undo.
        chromium.evaluate("document.getElementById('typing').focus(); window.kept = [];"
                          "window.addEventListener('keydown', (e) => e.code === 'KeyZ' && "
                          "kept.push(e.defaultPrevented))")
        for kind in ("rawKeyDown", "keyDown"):
            params = {"key": "z", "code": "KeyZ", "modifiers": 2, "windowsVirtualKeyCode": 90}
            chromium.page("Input.dispatchKeyEvent", type=kind, **params)
            chromium.page("Input.dispatchKeyEvent", type="keyUp", **params)
            game.run_until_text("I S T R U Z I O N I", key_wait=True)
            game.type(" ")
            game.run_until_text("per giocare.", key_wait=True)
        kept = chromium.evaluate("window.kept")
        field = chromium.evaluate("document.getElementById('typing').value")
        if kept != [True, True] or field != ".":
            raise driving.Failure(f"Ctrl+Z reached the browser: kept from it {kept}, the text "
                                  f"field holds {field!r}")
        recording = chromium.evaluate("brivanteloReplay.recording()")
        # Ctrl+Z gives the character F1 gives: the recording names it F1.
        if len(re.findall(r"\n\d+ F1\n", recording)) != 2:
            raise driving.Failure(f"the recording of two Ctrl+Z:\n{recording}")
        print("ok: Ctrl+Z, as rawKeyDown and keyDown, opens the instructions at the menu, is "
              "kept from the text field, and is recorded as F1")
    finally:
        chromium.close()


def race_steps(url, reference):
    # Real time: the page's own pace.
    chromium, game = start(url, reference, virtual=False)
    try:
        to_menu(game)
        to_race(game, "Passo")
        game.run_until_text("Via !!!!!!")
        first = game.evaluate("brivantelo.figures.frameTimes.length")
        game.run_until("brivantelo.screenText().includes('Ha vinto')", "the winner",
                       step_ms=250)
        frames = game.evaluate(f"brivantelo.figures.frameTimes.slice({first})")
        # A step is a frame at a new model time; the frames of the winner's text are left out.
        steps = [page for (page, model), (_, before) in zip(frames[1:], frames)
                 if model > before]
        periods = [later - earlier for earlier, later in zip(steps, steps[1:])]
        if len(periods) < 10:
            raise driving.Failure(f"{len(periods)} steps in the race: {frames}")
        median = statistics.median(periods)
        print(f"ok: the race steps every {median:.2f} ms in the page (median of {len(periods)}, "
              f"{min(periods):.1f} to {max(periods):.1f}); the model's is 439.56 ms")
        if abs(median - 439.56) > 20:
            raise driving.Failure(f"the race's step period is {median:.2f} ms")
    finally:
        chromium.close()


def hidden_tab(url, reference):
    # Real time: a frozen page gets no timers at all, then all of them late.
    chromium, game = start(url, reference, virtual=False)
    try:
        to_menu(game)
        to_race(game, "Frozen")
        game.run_until_text("Via !!!!!!")
        before = game.evaluate("brivantelo.modelSeconds()")
        frozen = time.monotonic()
        chromium.page("Page.setWebLifecycleState", state="frozen")
        time.sleep(3)
        chromium.page("Page.setWebLifecycleState", state="active")
        game.pass_time(1000)
        slept = time.monotonic() - frozen
        went_on = game.evaluate("brivantelo.modelSeconds()") - before
        # Model time goes on from the wait's deadline, not by the time the tab slept.
        if not 0 < went_on < slept - 1.5:
            raise driving.Failure(f"model time jumped by {went_on:.2f} s over a page frozen "
                                  f"for {slept:.2f} s")
        frames = game.evaluate("brivantelo.figures.framesPut")
        game.run_until(f"brivantelo.figures.framesPut >= {frames + 3}", "the race going on",
                       limit_ms=10_000)
        print(f"ok: a page frozen for {slept:.1f} s moved model time by {went_on:.2f} s; the "
              "race goes on step by step")
    finally:
        chromium.close()


def resized(url, reference):
    # Real time: a new size reaches the page with the browser's next frame, which paused
    # virtual time holds back.
    chromium, game = start(url, reference, virtual=False)
    try:
        to_menu(game)
        game.press("F1")
        game.run_until_text("I S T R U Z I O N I", key_wait=True)
        for width, height, scale in ((800, 600, 1), (700, 500, 1.5), (1000, 650, 1),
                                     (640, 480, 2), (333, 251, 1.25)):
            chromium.set_viewport(width, height, scale)
            # The canvas takes the page less the panel of the page's controls, beside or
            # under it, in device pixels.
            game.run_until(f"innerWidth === {width} && devicePixelRatio === {scale} && "
                           "(c => (b => c.width === Math.round(b.width * devicePixelRatio) && "
                           "c.height === Math.round(b.height * devicePixelRatio) && "
                           f"(b.width === {width} || b.height === {height}))("
                           "c.getBoundingClientRect()))(document.getElementById('screen'))",
                           "the canvas at its new size", limit_ms=20_000)
            game.check_picture(f"instructions at {width} x {height}, x{scale}")
    finally:
        chromium.close()


BLOCKED_AUDIO = """
window.AudioContext = class {
  constructor() { this.state = 'suspended'; this.currentTime = 0; this.sampleRate = 48000;
                  this.audioWorklet = {addModule: () => new Promise(() => {})}; }
  resume() { return Promise.reject(new Error('blocked')); }
};
"""


def blocked_audio(url, reference):
    chromium, game = start(url, reference, before_load=BLOCKED_AUDIO)
    try:
        to_menu(game)
        game.type("€")
        to_race(game, "Muto")
        game.run_until("brivantelo.screenText().includes('Ha vinto')", "the winner",
                       step_ms=250)
        state = game.evaluate("brivantelo.audioState()")
        if state == "running":
            raise driving.Failure("the blocked audio runs")
        print(f"ok: with the audio blocked ({state}) the game plays on through a race")
    finally:
        chromium.close()


def touch_keys(url, reference):
    # Real time: Chromium holds touches back while virtual time is paused.
    chromium, game = start(url, reference, virtual=False)
    try:
        game.run_until_key_wait()
        if game.evaluate("getComputedStyle(document.getElementById('touch-keys')).display") \
                != "none":
            raise driving.Failure("the on-screen keys show with a keyboard and a mouse")
        chromium.page("Input.dispatchTouchEvent", type="touchStart",
                      touchPoints=[{"x": 400, "y": 300}])
        chromium.page("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        game.pass_time(100)
        if game.evaluate("getComputedStyle(document.getElementById('touch-keys')).display") \
                == "none":
            raise driving.Failure("the on-screen keys do not show after a touch")

        def tap(key):
            box = game.evaluate(
                f"(b => [b.x + b.width / 2, b.y + b.height / 2])(document.querySelector("
                f"'#touch-keys button[data-key=\"{key}\"]').getBoundingClientRect())")
            chromium.page("Input.dispatchTouchEvent", type="touchStart",
                          touchPoints=[{"x": box[0], "y": box[1]}])
            chromium.page("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            game.pass_time(100)

        tap("Enter")
        game.run_until_text("per giocare.", key_wait=True)
        tap("F1")
        game.run_until_text("I S T R U Z I O N I", key_wait=True)
        tap("Enter")
        game.run_until_text("per giocare.", key_wait=True)
        tap("F2")
        game.run_until_key_wait()
        tap("1")
        tap("Enter")
        game.run_until_key_wait()
        if "1" not in game.screen():
            raise driving.Failure("the on-screen digit did not reach the question")
        # A key of the keyboard hides the row again.
        game.type("Z")
        game.pass_time(100)
        if game.evaluate("getComputedStyle(document.getElementById('touch-keys')).display") \
                != "none":
            raise driving.Failure("the on-screen keys stay with a keyboard in use")
        print("ok: the on-screen keys appear at a touch, play the title, the menu and the questions, and "
              "go at a key of the keyboard")
    finally:
        chromium.close()


def main():
    args = web_build.arguments(__doc__)
    root = web_build.build(args)
    with browser.serve(root) as url:
        for check in (key_storms, breaks, ctrl_z, hidden_tab, race_steps, resized, blocked_audio,
                      touch_keys):
            started = time.monotonic()
            check(url, args.reference)
            print(f"   ({check.__name__}: {time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
