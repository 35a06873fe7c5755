#!/usr/bin/env python3
"""The page's language control in Chromium. The page starts in Italian in a browser set to
English; the control, which names the language it switches to, turns the next screens to
English by a tap (and the text field keeps the focus through it), stays English after a
reload, and turns them back to Italian; from the keyboard it switches too, and the keys are
the game's again after it. Where the storage takes nothing it still switches for the visit.
At 390 x 844, 844 x 390 and 1280 x 800, with either name on it, it stands clear of the
screen's character area and in view."""
import sys

import browser
import browser_driving as driving
import test_phone
import web_build

CONTROL = "#language"
LABEL = "document.getElementById('language').textContent"
STORED = "localStorage.getItem('brivantelo-language')"
FOCUS = test_phone.FOCUS
# Every call into the storage refused, as a browser that keeps nothing does.
REFUSING_STORAGE = """
for (const name of ['getItem', 'setItem', 'removeItem']) {
  Storage.prototype[name] = function() {
    throw new DOMException('The storage is refused.', 'SecurityError');
  };
}
"""


def check_clear(game, size):
    """The control is shown, in view, and meets none of the screen's character area."""
    found = test_phone.layout(game)
    left, top, right, bottom = found["frame"]
    control = game.evaluate(f"(b => [b.left, b.top, b.right, b.bottom])(document"
                            f".querySelector({CONTROL!r}).getBoundingClientRect())")
    label = game.evaluate(LABEL)
    name = f"{size[0]} x {size[1]}, {label!r}"
    if control[2] - control[0] < 1 or control[3] - control[1] < 1 or control[0] < 0 or \
            control[1] < 0 or control[2] > size[0] + 0.5 or control[3] > size[1] + 0.5:
        raise driving.Failure(f"{name}: the control at {control} is not in view")
    if control[0] < right - 0.5 and control[2] > left + 0.5 and \
            control[1] < bottom - 0.5 and control[3] > top + 0.5:
        raise driving.Failure(f"{name}: the control at {control} meets the screen's "
                              f"characters at {found['frame']}")
    print(f"ok: {name}: the control {[round(v) for v in control]} clear of the screen's "
          f"characters {[round(v) for v in found['frame']]}")


def expect_label(game, label):
    game.run_until(f"{LABEL} === {label!r}", f"the control reading {label!r}")


def english_browser(chromium):
    """A browser whose own language is English, before the page is opened."""
    agent = chromium.call("Browser.getVersion")["userAgent"]
    chromium.page("Emulation.setUserAgentOverride", userAgent=agent, acceptLanguage="en-US")
    chromium.page("Emulation.setLocaleOverride", locale="en-US")


def phone(url):
    """Taps at 390 x 844, in real time (Chromium holds touches back in virtual time)."""
    size = (390, 844, 3, True)
    chromium = browser.Chromium()
    try:
        english_browser(chromium)
        game = test_phone.open_page(chromium, url, size, virtual=False)
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        if not game.evaluate("navigator.language.startsWith('en')"):
            raise driving.Failure(f"the browser's language is "
                                  f"{game.evaluate('navigator.language')!r}")
        expect_label(game, "English")
        check_clear(game, size)
        test_phone.tap(chromium, *chromium.centre(CONTROL))
        expect_label(game, "Italiano")
        check_clear(game, size)
        if game.evaluate(STORED) != "en":
            raise driving.Failure(f"English is kept as {game.evaluate(STORED)!r}")
        test_phone.tap_picture(chromium)
        game.run_until_text("F2   > to play.", key_wait=True)
        if "Press:" not in game.screen():
            raise driving.Failure(f"the menu after English was chosen:\n{game.screen()}")
        print("ok: in a browser set to English the page starts in Italian; a tap on "
              "'English' shows the next screen, the menu, in English")

        # The game goes on after a reload, at its menu, in English.
        game = test_phone.open_page(chromium, url, size, virtual=False)
        game.run_until_text("F2   > to play.", key_wait=True)
        expect_label(game, "Italiano")
        test_phone.tap_key(chromium, "F2")
        game.run_until_text("How many players", key_wait=True)
        test_phone.tap_picture(chromium)
        game.run_until(f"{FOCUS} === 'typing'", "the text field focused by a tap")
        # The focus is looked at once the tap's mouse events, its click the last, are over.
        game.evaluate(f"window.controlClicks = 0; document.querySelector({CONTROL!r})"
                      f".addEventListener('click', () => ++window.controlClicks)")
        test_phone.tap(chromium, *chromium.centre(CONTROL))
        expect_label(game, "English")
        game.run_until("window.controlClicks > 0", "the click after the tap")
        if game.evaluate(FOCUS) != "typing" or game.evaluate(STORED) != "it":
            raise driving.Failure(f"after a tap on 'Italiano' the focus is on "
                                  f"{game.evaluate(FOCUS)!r}, the storage holds "
                                  f"{game.evaluate(STORED)!r}")
        # 0 ends the game: the menu comes again, in Italian.
        chromium.page("Input.insertText", text="0")
        test_phone.tap_key(chromium, "Enter")
        game.run_until_text("Premi:", key_wait=True)
        if "F2   > per giocare." not in game.screen():
            raise driving.Failure(f"the menu after Italian was chosen:\n{game.screen()}")
        print("ok: after a reload the menu is English; a tap on 'Italiano' at a question "
              "leaves the focus in the text field, and the next screen is Italian")
    finally:
        chromium.close()


def sideways_without_storage(url):
    """At 844 x 390 the storage refuses everything: the control switches for the visit."""
    size = (844, 390, 3, True)
    chromium = browser.Chromium()
    try:
        chromium.page("Page.addScriptToEvaluateOnNewDocument", source=REFUSING_STORAGE)
        game = test_phone.open_page(chromium, url, size, virtual=False)
        game.run_until_key_wait()
        expect_label(game, "English")
        check_clear(game, size)
        test_phone.tap(chromium, *chromium.centre(CONTROL))
        expect_label(game, "Italiano")
        check_clear(game, size)
        if game.evaluate("brivanteloPage.language()") != "en":
            raise driving.Failure("with the storage refused the page did not keep English")
        print("ok: with the storage refused a tap still switches the control for the visit")
    finally:
        chromium.close()


def desktop(url):
    """At 1280 x 800, from the keyboard, in virtual time."""
    size = (1280, 800, 1, False)
    chromium = browser.Chromium()
    try:
        game = test_phone.open_page(chromium, url, size)
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        check_clear(game, size)
        # Enter at the title, then Space at the menu; the keys after it are the game's.
        for key, label, then, shown in (("Enter", "Italiano", " ", "F2   > to play."),
                                        (" ", "English", "F2", "Quanti giocatori")):
            game.evaluate(f"document.querySelector({CONTROL!r}).focus()")
            if key == " ":
                game.type(key)
            else:
                game.press(key)
            expect_label(game, label)
            check_clear(game, size)
            if game.evaluate(FOCUS) != "screen":
                raise driving.Failure(f"after the control the focus is on "
                                      f"{game.evaluate(FOCUS)!r}")
            if then == " ":
                game.type(then)
            else:
                game.press(then)
            game.run_until_text(shown, key_wait=True)
        print("ok: Enter and Space on the focused control switch it, and the next screen "
              "follows; the keys after it are the game's")
    finally:
        chromium.close()


def main():
    args = web_build.arguments(__doc__)
    root = web_build.build(args)
    with browser.serve(root) as url:
        for check in (phone, sideways_without_storage, desktop):
            check(url)
    return 0


if __name__ == "__main__":
    sys.exit(main())
