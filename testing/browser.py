"""Chromium, headless, driven over the DevTools protocol on a pipe (standard library only).

The page under test is served from a build of the web preset by a local HTTP server; the
tests press keys, let virtual or real time pass, and read the page's hooks and the pixels
of its canvas. No call waits on a frame of the browser's own (a screenshot would), which
paused virtual time holds back.
"""
import contextlib
import functools
import http.server
import json
import os
import queue
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class ProtocolError(RuntimeError):
    pass


class Chromium:
    """One headless browser; `session` talks to the one page it opens."""

    def __init__(self, extra_flags=()):
        path = find_chromium()
        if path is None:
            skip("chromium is not installed")
        self.profile = tempfile.mkdtemp(prefix="brivantelo-chromium-")
        flags = [
            "--headless=new",
            "--remote-debugging-pipe",
            "--disable-gpu",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-extensions",
            "--mute-audio",
            f"--user-data-dir={self.profile}",
            *extra_flags,
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()

        def descriptors():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        # Headless: no display of the shell that ran the tests is the browser's.
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.process = subprocess.Popen([path, *flags, "about:blank"], preexec_fn=descriptors,
                                        pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        env=environment)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._next_id = 0
        self._describing = False
        self._lock = threading.Lock()
        self._replies = {}
        self._reply_ready = threading.Condition(self._lock)
        self.events = queue.Queue()
        self._listeners = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.target = None
        self.session = None
        self._open_tab()

    def _open_tab(self):
        """A new tab of about:blank, which `session` then talks to; returns the old tab."""
        old = self.target
        self.target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=self.target,
                                 flatten=True)["sessionId"]
        self.page("Page.enable")
        self.page("Runtime.enable")
        return old

    def new_tab(self, timeout=30):
        """Closes the page's tab, as a player closes it, and opens a blank one in its place
        once it has gone (two pages of one game at once are another matter)."""
        old = self._open_tab()
        self.call("Target.closeTarget", targetId=old)
        deadline = time.monotonic() + timeout
        while any(target["targetId"] == old
                  for target in self.call("Target.getTargets")["targetInfos"]):
            if time.monotonic() > deadline:
                raise ProtocolError(f"the closed tab is still there after {timeout} s")
            time.sleep(0.05)

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self._lock:
                    self._replies[None] = True
                    self._reply_ready.notify_all()
                return
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                if "id" in message:
                    with self._lock:
                        self._replies[message["id"]] = message
                        self._reply_ready.notify_all()
                else:
                    self.events.put(message)

    def call(self, method, session=None, timeout=30, **params):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._replies:
                if None in self._replies:
                    raise ProtocolError(f"the browser closed during {method}")
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._reply_ready.wait(left)
            reply = self._replies.pop(ident, None)
        if reply is None:
            raise ProtocolError(f"no answer to {method} in {timeout} s; {self._shown()}")
        if "error" in reply:
            raise ProtocolError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def _shown(self):
        """What the page shows, for a failure's message; asked briefly, once."""
        if self._describing:
            return "the page was not asked what it shows"
        self._describing = True
        try:
            return "the page showed:\n" + str(self.evaluate(
                "typeof brivantelo !== 'undefined' && brivantelo.screenText ? "
                "brivantelo.screenText() : document.body.innerText", timeout=5))
        except ProtocolError as error:
            return f"the page did not say what it shows ({error})"
        finally:
            self._describing = False

    def page(self, method, timeout=30, **params):
        return self.call(method, session=self.session, timeout=timeout, **params)

    def wait_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise ProtocolError(f"no {method} in {timeout} s; {self._shown()}")
            try:
                event = self.events.get(timeout=left)
            except queue.Empty:
                continue
            if event.get("method") == method:
                return event.get("params", {})

    def close(self):
        with contextlib.suppress(Exception):
            self.call("Browser.close", timeout=5)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    # --- The page.

    def evaluate(self, expression, await_promise=False, timeout=30):
        result = self.page("Runtime.evaluate", timeout=timeout, expression=expression,
                           returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise ProtocolError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def tap(self, x, y):
        """A finger's tap at (x, y) CSS pixels, as a touch screen gives it."""
        self.page("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.page("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def centre(self, selector):
        """The middle of the element `selector` names, in CSS pixels."""
        return self.evaluate(f"(b => [b.x + b.width / 2, b.y + b.height / 2])(document"
                             f".querySelector({json.dumps(selector)}).getBoundingClientRect())")

    def set_viewport(self, width, height, scale=1):
        self.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=False)

    def start_virtual_time(self):
        """From now on time passes only in `advance`; none passes while the test looks."""
        self.page("Emulation.setVirtualTimePolicy", policy="pause")

    def advance(self, milliseconds):
        """Lets `milliseconds` of virtual time pass (the page runs at full speed meanwhile)."""
        self.page("Emulation.setVirtualTimePolicy", policy="pauseIfNetworkFetchesPending",
                  budget=milliseconds)
        self.wait_event("Emulation.virtualTimeBudgetExpired")

    def navigate(self, url):
        self.page("Page.navigate", url=url)

    def key(self, key, code=None, text=None, modifiers=0, key_code=0):
        """One key press as the keyboard gives it: keyDown (with its text) and keyUp."""
        params = {"key": key, "code": code or "", "modifiers": modifiers,
                  "windowsVirtualKeyCode": key_code}
        down = dict(params, type="keyDown" if text else "rawKeyDown")
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.page("Input.dispatchKeyEvent", **down)
        self.page("Input.dispatchKeyEvent", **dict(params, type="keyUp"))

# Keys by their DOM names: (key, code, windows key code, text).
NAMED_KEYS = {
    "F1": ("F1", "F1", 112, None),
    "F2": ("F2", "F2", 113, None),
    "F11": ("F11", "F11", 122, None),
    "Escape": ("Escape", "Escape", 27, None),
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Backspace": ("Backspace", "Backspace", 8, None),
    "Pause": ("Pause", "Pause", 19, None),
}


def press(browser, name):
    key, code, key_code, text = NAMED_KEYS[name]
    browser.key(key, code, text, key_code=key_code)


def type_text(browser, text):
    for character in text:
        if character == "\n":
            press(browser, "Enter")
            continue
        code = f"Key{character.upper()}" if character.isascii() and character.isalpha() else (
            f"Digit{character}" if character.isdigit() else "")
        key_code = ord(character.upper()) if character.isascii() and character.isalnum() else 0
        browser.key(character, code, character, key_code=key_code)


# --- Serving the build.

class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


@contextlib.contextmanager
def serve(directory):
    """Serves `directory` on a free port of 127.0.0.1; yields the page's address."""
    handler = functools.partial(_QuietHandler, directory=directory)
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()
