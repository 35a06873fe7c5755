#!/usr/bin/env python3
"""The page as a product in Chromium, in real time: played on an emulated phone by taps and
its own keyboard; read as text through its live region; its end and its start again; its
favicon, manifest and icons; offline after a first visit; names on every button; the page
the web preset ships carries no test hooks, and opened from a file it says how to serve it."""
import json
import sys
import time


import browser
import browser_driving as driving
import web_build

READER = "document.getElementById('screen-text').textContent"
HOOK_EXPORTS = ("_brivantelo_screen_text", "_brivantelo_waiting_for_key",
                "_brivantelo_display_dump", "_brivantelo_sound_timeline",
                "_brivantelo_model_seconds")


def wait_for(chromium, condition, what, seconds=60, await_promise=False):
    """Waits until the JavaScript `condition` holds, through navigations."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            if chromium.evaluate(condition, await_promise=await_promise):
                return
        except browser.ProtocolError:
            pass  # the page is being replaced
        if time.monotonic() > deadline:
            raise driving.Failure(f"no {what} in {seconds} s; the live region reads:\n"
                                  f"{chromium.evaluate(READER)}")
        time.sleep(0.05)


def wait_for_reader(chromium, text):
    wait_for(chromium, f"{READER}.includes({text!r})", f"{text!r} in the live region")


def tap(chromium, x, y):
    chromium.page("Input.synthesizeTapGesture", x=x, y=y, gestureSourceType="touch")


def centre(chromium, selector):
    return chromium.evaluate(f"(b => [b.x + b.width / 2, b.y + b.height / 2])(document"
                             f".querySelector({selector!r}).getBoundingClientRect())")


def tap_key(chromium, key):
    tap(chromium, *centre(chromium, f'#touch-keys button[data-key="{key}"]'))


def tap_picture(chromium):
    tap(chromium, *centre(chromium, "#picture"))


def phone(url):
    chromium = browser.Chromium()
    try:
        chromium.page("Emulation.setDeviceMetricsOverride", width=390, height=844,
                      deviceScaleFactor=3, mobile=True)
        chromium.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        game = driving.GamePage(chromium, url, virtual=False)
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        wait_for_reader(chromium, "Premi un tasto per iniziare.")
        tap_picture(chromium)
        game.run_until_text("per giocare.", key_wait=True)
        wait_for_reader(chromium, "per giocare")
        print("ok: a tap on the title opens the menu; the live region reads both")

        layout = chromium.evaluate("""(() => {
            const picture = document.getElementById('screen').getBoundingClientRect();
            const buttons = [...document.querySelectorAll('#touch-keys button, #controls button')];
            const keys = [...document.querySelectorAll('#touch-keys button')];
            return {width: innerWidth, picture: [picture.width, picture.bottom],
                    smallest: Math.min(...buttons.map(b => Math.min(b.offsetWidth,
                                                                    b.offsetHeight))),
                    highestKey: Math.min(...keys.map(b => b.getBoundingClientRect().top))};
        })()""")
        if layout["picture"][0] != layout["width"]:
            raise driving.Failure(f"the picture is {layout['picture'][0]} px wide on a "
                                  f"{layout['width']} px screen")
        if layout["smallest"] < 44:
            raise driving.Failure(f"a key is {layout['smallest']} CSS px")
        if layout["highestKey"] < layout["picture"][1]:
            raise driving.Failure(f"a key at {layout['highestKey']} stands over the picture "
                                  f"(down to {layout['picture'][1]})")
        print("ok: the picture spans the width, the keys (>= 44 x 44) stand under it")

        tap_key(chromium, "F2")
        # The player count: typed on the phone's keyboard, ended by the on-screen Enter. The
        # name: a slip erased by the keyboard's Backspace, ended by its Enter.
        for typing, answer, end in ((["1"], "1", lambda: tap_key(chromium, "Enter")),
                                    (["Annx", None, "a"], "Anna",
                                     lambda: browser.press(chromium, "Enter"))):
            game.run_until_key_wait()
            tap_picture(chromium)
            wait_for(chromium, "document.activeElement.id === 'typing'", "the text field")
            for text in typing:
                if text is None:
                    chromium.evaluate("document.execCommand('delete')")
                else:
                    chromium.page("Input.insertText", text=text)
            game.run_until(f"brivantelo.screenText().includes({answer!r}) && "
                           "!brivantelo.screenText().includes('Annx')", repr(answer))
            wait_for_reader(chromium, answer)
            end()
        # Registered: the betting asks Anna.
        game.run_until_text("Anna,su che cavallo punti", key_wait=True)
        print("ok: F2 starts a game; taps and the phone's keyboard (Backspace and Enter too) "
              "answer and register Anna")
    finally:
        chromium.close()


def desktop(url):
    chromium = browser.Chromium()
    try:
        chromium.set_viewport(1024, 768)
        game = driving.GamePage(chromium, url, virtual=False)
        if chromium.evaluate("document.title") != "Brivantelo":
            raise driving.Failure(f"the title is {chromium.evaluate('document.title')!r}")
        unnamed = chromium.evaluate("[...document.querySelectorAll('button')]"
                                    ".filter(b => !b.getAttribute('aria-label')).length")
        if unnamed:
            raise driving.Failure(f"{unnamed} buttons have no name")
        icons = chromium.evaluate("""(async () => {
            const size = async (href) => {
                const image = await createImageBitmap(await (await fetch(href)).blob());
                return image.width + 'x' + image.height;
            };
            const link = document.querySelector('link[rel=manifest]').href;
            const manifest = await (await fetch(link)).json();
            const sizes = [await size(document.querySelector('link[rel=icon]').href)];
            for (const icon of manifest.icons) {
                const found = await size(new URL(icon.src, link).href);
                sizes.push(found === icon.sizes ? found : 'wrong ' + found);
            }
            return sizes;
        })()""", await_promise=True)
        if icons[0] == "0x0" or not {"192x192", "512x512"} <= set(icons[1:]):
            raise driving.Failure(f"favicon and manifest icons: {icons}")
        print(f"ok: the title, a name on every button, the favicon ({icons[0]}) and the "
              f"manifest's icons {icons[1:]}")

        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        game.press("Enter")
        game.run_until_text("per giocare.", key_wait=True)
        wait_for_reader(chromium, "per giocare")
        # The menu's blinking line changes no text: the live region stays as it is.
        chromium.evaluate("window.readerChanges = 0; new MutationObserver(() => "
                          "++window.readerChanges).observe(document.getElementById("
                          "'screen-text'), {childList: true, characterData: true, subtree: true})")
        game.run_until("brivantelo.figures.framesPut >= " +
                       str(chromium.evaluate("brivantelo.figures.framesPut") + 4),
                       "four blinks of the menu", limit_ms=10_000)
        if chromium.evaluate("window.readerChanges"):
            raise driving.Failure("the menu's blinks changed the live region")
        game.press("Escape")
        game.run_until("brivantelo.ended()", "the end of the program")
        notice = chromium.evaluate("(e => e.hidden ? '' : e.innerText)("
                                   "document.getElementById('ended'))")
        if "Il programma è terminato." not in notice:
            raise driving.Failure(f"the end shows {notice!r}")
        wait_for_reader(chromium, "Il programma è terminato.")
        game.press("Enter")
        game.run_until_text("Premi un tasto per iniziare.", key_wait=True)
        wait_for_reader(chromium, "Premi un tasto per iniziare.")
        print("ok: blinks leave the live region alone; Esc at the menu shows the end text; "
              "Enter brings the title back")

        wait_for(chromium, "navigator.serviceWorker.getRegistration().then(r => "
                           "!!r && !!r.active && r.active.state === 'activated')",
                 "an active service worker", await_promise=True)
        chromium.page("Network.enable")
        chromium.page("Network.emulateNetworkConditions", offline=True, latency=0,
                      downloadThroughput=-1, uploadThroughput=-1)
        chromium.page("Page.reload", ignoreCache=False)
        wait_for(chromium, "typeof brivantelo !== 'undefined' && "
                           "brivantelo.screenText().includes('Premi un tasto per iniziare.')",
                 "the title offline")
        print("ok: a service worker is active; offline, a reload shows the title")
    finally:
        chromium.close()


def shipped(site):
    chromium = browser.Chromium()
    try:
        chromium.set_viewport(800, 600)
        with browser.serve(site) as url:
            chromium.navigate(url)
            wait_for_reader(chromium, "Premi un tasto per iniziare.")
            found = chromium.evaluate(
                f"[typeof window.brivantelo !== 'undefined' ? 'brivantelo' : '', "
                f"...{json.dumps(HOOK_EXPORTS)}.filter(name => name in Module)].join(' ')")
            if found.strip():
                raise driving.Failure(f"the shipped page has test hooks: {found}")
        code = (site / "brivantelo.js").read_text()
        for name in ("keyToFrameMs", "segmentLog", "displayDump"):
            if name in code:
                raise driving.Failure(f"the shipped page's code holds {name}")
        print("ok: the shipped page reads as text and carries no test hooks")

        chromium.navigate((site / "index.html").resolve().as_uri())
        wait_for(chromium, "document.getElementById('status').textContent.includes("
                           "'server web')", "the notice of a page opened from a file")
        notice = chromium.evaluate("document.getElementById('status').textContent")
        if "python3 -m http.server" not in notice or "./run web" in notice.split("(")[0]:
            raise driving.Failure(f"opened from a file, the page says {notice!r}")
        print("ok: opened from a file, the page says in Italian it must be served over http, "
              "by any static server")
    finally:
        chromium.close()


def main():
    args = web_build.arguments(__doc__)
    site = web_build.build(args)
    with browser.serve(site) as url:
        for check in (phone, desktop):
            started = time.monotonic()
            check(url)
            print(f"   ({check.__name__}: {time.monotonic() - started:.1f} s)")
    shipped(web_build.shipped_site(site))
    return 0


if __name__ == "__main__":
    sys.exit(main())
