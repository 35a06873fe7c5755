"""Playing the page like a player: wait for a screen, press keys, compare what is shown."""
import base64
import subprocess
import tempfile
import time

import browser


class Failure(AssertionError):
    pass


class GamePage:
    """The page in a browser, in virtual time (`virtual`) or in real time."""

    def __init__(self, chromium, url, virtual=True, reference=None):
        self.browser = chromium
        self.virtual = virtual
        self.reference = reference
        if virtual:
            chromium.start_virtual_time()
        chromium.navigate(url)
        self.run_until("typeof brivantelo !== 'undefined' && brivantelo.figures.framesPut > 0",
                       "the first frame")

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def screen(self):
        return self.evaluate("brivantelo.screenText()")

    def row(self, number):
        return self.screen().split("\n")[number - 1]

    def waiting_for_key(self):
        return self.evaluate("brivantelo.waitingForKey()")

    def pass_time(self, milliseconds):
        if self.virtual:
            self.browser.advance(milliseconds)
        else:
            time.sleep(milliseconds / 1000)

    def run_until(self, condition, what, limit_ms=120_000, step_ms=50):
        """Lets time pass until the JavaScript `condition` holds."""
        passed = 0
        while not self.evaluate(condition):
            if passed >= limit_ms:
                screen = self.evaluate(
                    "typeof brivantelo === 'undefined' ? '' : brivantelo.screenText()")
                raise Failure(f"no {what} after {limit_ms} ms; the screen:\n{screen}")
            self.pass_time(step_ms)
            passed += step_ms

    def run_until_text(self, text, limit_ms=120_000, key_wait=False):
        condition = f"brivantelo.screenText().includes({text!r})"
        if key_wait:
            condition += " && brivantelo.waitingForKey()"
        self.run_until(condition, repr(text), limit_ms)

    def run_until_key_wait(self, limit_ms=120_000):
        self.run_until("brivantelo.waitingForKey()", "wait for a key", limit_ms)

    def press(self, name):
        browser.press(self.browser, name)

    def type(self, text):
        browser.type_text(self.browser, text)

    def answer(self, *answers):
        for text in answers:
            self.run_until_key_wait()
            self.type(text + "\n")

    # --- Pictures.

    def reference_picture(self, dump):
        """What the native renderer and scaler make of a display the canvas shows."""
        with tempfile.NamedTemporaryFile(suffix=".dump") as dump_file, \
                tempfile.NamedTemporaryFile(suffix=".rgb") as picture:
            dump_file.write(dump)
            dump_file.flush()
            subprocess.run([str(self.reference), "frame", dump_file.name, picture.name],
                           check=True)
            data = open(picture.name, "rb").read()
        width = int.from_bytes(dump[48:52], "little")
        height = int.from_bytes(dump[52:56], "little")
        return width, height, data

    def canvas_and_display(self):
        """The canvas's size on the page in device pixels, its pixels (width, height, rows of RGB
        bytes) and the display it shows, read in one turn of the page: no frame of the
        browser's is waited for, which paused virtual time may hold back."""
        page, canvas, pixels, dump = self.evaluate("""(() => {
            const canvas = document.getElementById('screen');
            const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width,
                                                              canvas.height).data;
            const rgb = new Uint8Array(rgba.length / 4 * 3);
            for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
                rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
            }
            let text = '';
            for (let i = 0; i < rgb.length; i += 0x8000) {
                text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            }
            const box = canvas.getBoundingClientRect();
            return [[Math.round(box.width * devicePixelRatio),
                     Math.round(box.height * devicePixelRatio)],
                    [canvas.width, canvas.height], btoa(text), brivantelo.displayDump()];
        })()""")
        data = base64.b64decode(pixels)
        stride = canvas[0] * 3
        rows = [data[y * stride:(y + 1) * stride] for y in range(canvas[1])]
        return tuple(page), (canvas[0], canvas[1], rows), base64.b64decode(dump)

    def check_picture(self, name):
        """The canvas's backing store is its size on the page, and holds the native picture,
        pixel for pixel."""
        page, (shot_width, shot_height, rows), dump = self.canvas_and_display()
        width, height, reference = self.reference_picture(dump)
        if (shot_width, shot_height) != (width, height) or page != (width, height):
            raise Failure(f"{name}: the canvas is {page[0]} x {page[1]} device pixels on the page, "
                          f"its backing store "
                          f"{shot_width} x {shot_height}, its picture {width} x {height}")
        stride = width * 3
        wrong = 0
        first = None
        for y, row in enumerate(rows):
            expected = reference[y * stride:(y + 1) * stride]
            if row != expected:
                for x in range(width):
                    if row[x * 3:x * 3 + 3] != expected[x * 3:x * 3 + 3]:
                        wrong += 1
                        if first is None:
                            first = (x, y, row[x * 3:x * 3 + 3].hex(),
                                     expected[x * 3:x * 3 + 3].hex())
        if wrong:
            raise Failure(f"{name}: {wrong} pixels differ from the native picture; the first "
                          f"at {first[:2]}: {first[2]} instead of {first[3]}")
        print(f"ok: {name} ({width} x {height}) is the native picture")
