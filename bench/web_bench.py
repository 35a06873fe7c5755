#!/usr/bin/env python3
"""The browser page's figures, printed: the size of what a visitor downloads (raw and
gzip), the time from navigation to the first frame, the CPU of the browser's processes
while the menu and a still screen wait, beside the bare canvas pages that are this
browser's floor, and the time from a key to its frame. Real time throughout.

usage: web_bench.py [--build-dir DIR] [--no-build]   (builds with the web preset first)
"""
import gzip
import os
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "testing"))

import browser  # noqa: E402
import browser_driving as driving  # noqa: E402
import web_build  # noqa: E402

LOADS = 9
CPU_RUNS = 5
CPU_SECONDS = 30
# The audio context rests after two silent seconds; the figure is taken after that.
SETTLE_SECONDS = 5
KEYS = 40
# The bare pages (bare-canvas.html beside this file): a canvas the size of the window that
# does nothing, and one that redraws a text row at the blink rate.
ANCHORS = pathlib.Path(__file__).resolve().parent
MENU_TARGET = 1.25
STILL_TARGET = 1.5


def sizes(site):
    """Everything the page as shipped downloads and caches."""
    print("download (raw / gzip -9):")
    total_raw = total_gzip = 0
    for path in sorted(site.iterdir()):
        data = path.read_bytes()
        packed = len(gzip.compress(data, 9))
        total_raw += len(data)
        total_gzip += packed
        print(f"  {path.name:20} {len(data) / 1024:7.1f} KB  {packed / 1024:7.1f} KB")
    print(f"  everything           {total_raw / 1024:7.1f} KB  {total_gzip / 1024:7.1f} KB"
          "   (target < 300 KB gzip)")


def first_frames(url):
    times = []
    for _ in range(LOADS):
        chromium = browser.Chromium()
        try:
            chromium.set_viewport(1024, 768)
            game = driving.GamePage(chromium, url, virtual=False)
            times.append(game.evaluate("brivantelo.figures.firstFrameMs"))
        finally:
            chromium.close()
    print(f"navigation to first frame: median {statistics.median(times):.1f} ms, "
          f"min {min(times):.1f}, max {max(times):.1f} over {LOADS} fresh browsers "
          "(target < 100 ms)")


def process_tree(root):
    """The browser and every process it started."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_seconds(pids):
    ticks = 0
    for pid in pids:
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        ticks += int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def cpu_percent(chromium):
    """The browser's CPU over CPU_SECONDS, in % of a core, after it settled."""
    time.sleep(SETTLE_SECONDS)
    pids = process_tree(chromium.process.pid)
    before, started = cpu_seconds(pids), time.monotonic()
    time.sleep(CPU_SECONDS)
    return 100 * (cpu_seconds(pids) - before) / (time.monotonic() - started)


def bare_cpu(chromium, anchors_url, mode):
    chromium.navigate(f"{anchors_url}bare-canvas.html?mode={mode}&fill=1")
    deadline = time.monotonic() + 30
    while not chromium.evaluate("typeof anchor !== 'undefined' && anchor.framesPut > 0"):
        if time.monotonic() > deadline:
            raise driving.Failure(f"the bare {mode} page drew nothing")
        time.sleep(0.05)
    return cpu_percent(chromium)


def page_cpu(chromium, url):
    """The menu's CPU and the still instructions' CPU."""
    game = driving.GamePage(chromium, url, virtual=False)
    game.run_until_key_wait()
    game.press("Enter")
    game.run_until_text("per giocare.", key_wait=True)
    menu = cpu_percent(chromium)
    game.press("F1")
    game.run_until_text("I S T R U Z I O N I", key_wait=True)
    still = cpu_percent(chromium)
    return menu, still


def cpu_beside_floor(url, anchors_url):
    """Our page and the bare pages in the same browser, one after the other, CPU_RUNS times."""
    figures = {"menu": [], "still": [], "blink": [], "static": []}
    chromium = browser.Chromium()
    try:
        chromium.set_viewport(1024, 768)
        for _ in range(CPU_RUNS):
            menu, still = page_cpu(chromium, url)
            figures["menu"].append(menu)
            figures["still"].append(still)
            figures["blink"].append(bare_cpu(chromium, anchors_url, "blink"))
            figures["static"].append(bare_cpu(chromium, anchors_url, "static"))
    finally:
        chromium.close()
    median = {name: statistics.median(values) for name, values in figures.items()}
    print(f"browser CPU at 1024 x 768, % of a core, median of {CPU_RUNS} runs of "
          f"{CPU_SECONDS} s over the whole process tree:")
    for name, what in (("menu", "the menu (its blinking text)"),
                       ("blink", "the bare canvas redrawing a row at the blink rate"),
                       ("still", "the still instructions"),
                       ("static", "the bare canvas doing nothing")):
        runs = " ".join(f"{v:.2f}" for v in figures[name])
        print(f"  {what:52} {median[name]:5.2f}   ({runs})")
    for ours, floor, target in (("menu", "blink", MENU_TARGET), ("still", "static", STILL_TARGET)):
        ratio = median[ours] / median[floor] if median[floor] > 0 else float("inf")
        print(f"  {ours} / bare {floor}: {ratio:.2f}x (target <= {target}x)")


def key_latency(url):
    chromium = browser.Chromium()
    try:
        chromium.set_viewport(1024, 768)
        game = driving.GamePage(chromium, url, virtual=False)
        game.run_until_key_wait()
        game.press("Enter")
        game.run_until_text("per giocare.", key_wait=True)

        # Typed characters of a name: each one is echoed, so each gives a frame.
        game.press("F2")
        game.answer("2")
        game.run_until_key_wait()
        game.evaluate("brivantelo.figures.keyToFrameMs.length = 0;"
                      "brivantelo.figures.keyToNextFrameMs.length = 0")
        for i in range(KEYS):
            if i % 8 == 7:
                game.press("Backspace")
            else:
                game.type("abcdefg"[i % 8])
            time.sleep(0.1)
        for what, figure in (("the picture on the canvas", "keyToFrameMs"),
                             ("the browser's next frame", "keyToNextFrameMs")):
            latencies = game.evaluate(f"brivantelo.figures.{figure}")
            print(f"key to frame: median {statistics.median(latencies):.2f} ms, 90th "
                  f"percentile {sorted(latencies)[int(len(latencies) * 0.9)]:.2f} ms over "
                  f"{len(latencies)} keys (from the key event to {what}; target < 20 ms)")
    finally:
        chromium.close()


def main():
    args = web_build.arguments(__doc__)
    site = web_build.build(args)
    sizes(web_build.shipped_site(site))
    with browser.serve(site) as url, browser.serve(ANCHORS) as anchors_url:
        first_frames(url)
        cpu_beside_floor(url, anchors_url)
        key_latency(url)
    return 0


if __name__ == "__main__":
    sys.exit(main())
