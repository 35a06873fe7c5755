#!/usr/bin/env python3
"""The browser page's figures, printed: the size of what a visitor downloads (raw and
gzip), the time from navigation to the first frame, the CPU of the browser's processes
while the menu waits, and the time from a key to its frame. Real time throughout.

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
CPU_SECONDS = 30
# The audio context rests after two silent seconds; the figure is taken after that.
SETTLE_SECONDS = 5
KEYS = 40


def sizes(site):
    print("download (raw / gzip -9):")
    total_raw = total_gzip = 0
    for name in ("brivantelo.wasm", "brivantelo.js", "speaker_synth.wasm",
                 "speaker_worklet.js", "index.html"):
        data = (site / name).read_bytes()
        packed = len(gzip.compress(data, 9))
        total_raw += len(data)
        total_gzip += packed
        print(f"  {name:20} {len(data) / 1024:7.1f} KB  {packed / 1024:7.1f} KB")
    main = sum(len((site / n).read_bytes()) for n in ("brivantelo.wasm", "brivantelo.js"))
    main_gzip = sum(len(gzip.compress((site / n).read_bytes(), 9))
                    for n in ("brivantelo.wasm", "brivantelo.js"))
    print(f"  .wasm + .js          {main / 1024:7.1f} KB  {main_gzip / 1024:7.1f} KB"
          "   (target < 300 KB gzip)")
    print(f"  everything           {total_raw / 1024:7.1f} KB  {total_gzip / 1024:7.1f} KB")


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


def measure_cpu(chromium, game, what):
    time.sleep(SETTLE_SECONDS)
    pids = process_tree(chromium.process.pid)
    before, started = cpu_seconds(pids), time.monotonic()
    frames = game.evaluate("brivantelo.figures.framesPut")
    time.sleep(CPU_SECONDS)
    used = cpu_seconds(pids) - before
    wall = time.monotonic() - started
    drawn = game.evaluate("brivantelo.figures.framesPut") - frames
    print(f"browser CPU while {what} waits for a key: {100 * used / wall:.2f} % of a core over "
          f"{wall:.0f} s, {len(pids)} processes, {drawn / wall:.2f} frames/s (target < 2 %)")


def menu_cpu_and_latency(url):
    chromium = browser.Chromium()
    try:
        chromium.set_viewport(1024, 768)
        game = driving.GamePage(chromium, url, virtual=False)
        game.run_until_key_wait()
        game.press("Enter")
        game.run_until_text("per giocare.", key_wait=True)
        measure_cpu(chromium, game, "the menu (its blinking text drawn 3.75 times a second)")
        game.press("F1")
        game.run_until_text("I S T R U Z I O N I", key_wait=True)
        measure_cpu(chromium, game, "the instructions (a still screen)")
        game.type(" ")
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
    sizes(site)
    with browser.serve(site) as url:
        first_frames(url)
        menu_cpu_and_latency(url)
    return 0


if __name__ == "__main__":
    sys.exit(main())
