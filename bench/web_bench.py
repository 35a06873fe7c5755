#!/usr/bin/env python3
"""The browser page's figures, printed: the size of what a visitor downloads (raw and
gzip), the time from navigation to the first frame beside the bare static page's, the CPU of
the browser's processes while a race runs, the menu and a still screen wait, beside the bare
canvas pages that are this browser's floor, the page's wakeups, the canvas area put per race
step, and the time from a key to its frame. Real time throughout; each figure the median of
rounds that alternate ours with its reference.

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
CPU_SECONDS = 15
# The audio context rests after two silent seconds; the figure is taken after that.
SETTLE_SECONDS = 3
# A race runs for about fifteen seconds; its CPU is taken over this much of it.
RACE_SECONDS = 8
KEYS = 40
# The bare pages (bare-canvas.html beside this file): a canvas the size of the window that
# does nothing, and one that redraws a text row at the blink rate.
ANCHORS = pathlib.Path(__file__).resolve().parent
RACE_TARGET = 1.5
MENU_TARGET = 1.15
STILL_TARGET = 1.2
FIRST_FRAME_TARGET = 1.3
AREA_TARGET = 10
# Counts, in the page, the timers that fire (each a wake of the page) and the canvas area each
# task puts (a race step is one task: the program runs from one sleep to the next).
COUNTING = """
(() => {
  const counts = {wakes: 0, steps: []};
  window.benchCounts = counts;
  const setTimer = window.setTimeout;
  window.setTimeout = function(callback, ...rest) {
    return setTimer.call(this, function(...args) {
      ++counts.wakes;
      return callback.apply(this, args);
    }, ...rest);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  let step = null;
  CanvasRenderingContext2D.prototype.putImageData = function(image, dx, dy, ...dirty) {
    const area = dirty.length === 4 ? dirty[2] * dirty[3] : image.width * image.height;
    if (step === null) {
      step = {area: 0, canvas: this.canvas.width * this.canvas.height};
      counts.steps.push(step);
      setTimer(() => { step = null; }, 0);
      if (counts.steps.length > 5000) {
        counts.steps.splice(0, 1000);
      }
    }
    step.area += area;
    return put.call(this, image, dx, dy, ...dirty);
  };
})();
"""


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


def first_frame(url, bare):
    chromium = browser.Chromium()
    try:
        chromium.set_viewport(1024, 768)
        if bare:
            chromium.navigate(f"{url}bare-canvas.html?mode=static&fill=1")
            deadline = time.monotonic() + 30
            while not chromium.evaluate("typeof anchor !== 'undefined' && "
                                        "anchor.firstFrameMs !== null"):
                if time.monotonic() > deadline:
                    raise driving.Failure("the bare static page drew nothing")
                time.sleep(0.01)
            return chromium.evaluate("anchor.firstFrameMs")
        game = driving.GamePage(chromium, url, virtual=False)
        return game.evaluate("brivantelo.figures.firstFrameMs")
    finally:
        chromium.close()


def first_frames(url, anchors_url):
    """Navigation to the first frame, ours and the bare static page's in turn, each in a
    fresh browser."""
    ours, bare = [], []
    for _ in range(LOADS):
        ours.append(first_frame(url, False))
        bare.append(first_frame(anchors_url, True))
    ratio = statistics.median(ours) / statistics.median(bare)
    print(f"navigation to first frame, median of {LOADS} alternating fresh browsers: "
          f"{statistics.median(ours):.1f} ms (min {min(ours):.1f}, max {max(ours):.1f}); "
          f"bare static page {statistics.median(bare):.1f} ms; "
          f"{ratio:.2f}x (target <= {FIRST_FRAME_TARGET}x)")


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


def cpu_percent(chromium, seconds=CPU_SECONDS, settle=SETTLE_SECONDS):
    """The browser's CPU over `seconds`, in % of a core, after it settled; and the page's
    timer wakes per second meanwhile, where it counts them."""
    time.sleep(settle)
    pids = process_tree(chromium.process.pid)
    count = "typeof benchCounts === 'undefined' ? 0 : benchCounts.wakes"
    wakes = chromium.evaluate(count)
    before, started = cpu_seconds(pids), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - started
    return (100 * (cpu_seconds(pids) - before) / elapsed,
            (chromium.evaluate(count) - wakes) / elapsed)


def bare_cpu(chromium, anchors_url, mode):
    chromium.navigate(f"{anchors_url}bare-canvas.html?mode={mode}&fill=1")
    deadline = time.monotonic() + 30
    while not chromium.evaluate("typeof anchor !== 'undefined' && anchor.framesPut > 0"):
        if time.monotonic() > deadline:
            raise driving.Failure(f"the bare {mode} page drew nothing")
        time.sleep(0.05)
    return cpu_percent(chromium)[0]


def page_cpu(url):
    """The race's CPU and its area put per step, then the menu's and the still instructions'
    CPU and wakes, in a fresh browser (the page keeps its game from one load to the next)."""
    chromium = browser.Chromium()
    try:
        chromium.set_viewport(1024, 768)
        chromium.page("Page.addScriptToEvaluateOnNewDocument", source=COUNTING)
        game = driving.GamePage(chromium, url, virtual=False)
        game.run_until_key_wait()
        game.press("Enter")
        game.run_until_text("per giocare.", key_wait=True)
        menu, menu_wakes = cpu_percent(chromium)
        game.press("F1")
        game.run_until_text("I S T R U Z I O N I", key_wait=True)
        still, still_wakes = cpu_percent(chromium)
        game.type(" ")
        game.run_until_text("per giocare.", key_wait=True)
        game.press("F2")
        game.answer("1", "Anna", "3", "100")
        game.run_until_text("Premi un tasto per farli partire.", key_wait=True)
        game.type(" ")
        game.run_until_text("Via")
        game.evaluate("benchCounts.steps.length = 0")
        race, _ = cpu_percent(chromium, RACE_SECONDS, 0.5)
        steps = game.evaluate("benchCounts.steps.map((s) => 100 * s.area / s.canvas)")
        area = statistics.median(steps) if steps else float("nan")
        return {"race": race, "menu": menu, "still": still, "menu_wakes": menu_wakes,
                "still_wakes": still_wakes, "area": area, "area_max": max(steps, default=0)}
    finally:
        chromium.close()


def cpu_beside_floor(url, anchors_url):
    """Our page and the bare pages, one after the other, CPU_RUNS times."""
    figures = {name: [] for name in ("race", "menu", "still", "menu_wakes", "still_wakes",
                                     "area", "area_max", "blink", "static")}
    for _ in range(CPU_RUNS):
        for name, value in page_cpu(url).items():
            figures[name].append(value)
        chromium = browser.Chromium()
        try:
            chromium.set_viewport(1024, 768)
            figures["blink"].append(bare_cpu(chromium, anchors_url, "blink"))
            figures["static"].append(bare_cpu(chromium, anchors_url, "static"))
        finally:
            chromium.close()
    median = {name: statistics.median(values) for name, values in figures.items()}
    print(f"browser CPU at 1024 x 768, % of a core, median of {CPU_RUNS} alternating runs "
          f"({CPU_SECONDS} s, a race {RACE_SECONDS} s) over the whole process tree:")
    for name, what in (("race", "a race running"),
                       ("menu", "the menu (its blinking text)"),
                       ("blink", "the bare canvas redrawing a row at the blink rate"),
                       ("still", "the still instructions"),
                       ("static", "the bare canvas doing nothing")):
        runs = " ".join(f"{v:.2f}" for v in figures[name])
        print(f"  {what:52} {median[name]:5.2f}   ({runs})")
    for ours, floor, target in (("race", "blink", RACE_TARGET), ("menu", "blink", MENU_TARGET),
                                ("still", "static", STILL_TARGET)):
        ratio = median[ours] / median[floor] if median[floor] > 0 else float("inf")
        print(f"  {ours} / bare {floor}: {ratio:.2f}x (target <= {target}x)")
    print(f"page wakes per second: the menu {median['menu_wakes']:.2f} (the terminal's: 3.75), "
          f"the still instructions {median['still_wakes']:.2f} (target: none while nothing "
          "changes)")
    print(f"canvas put per race step: median {median['area']:.1f} % of the canvas, largest "
          f"{median['area_max']:.1f} % (target <= {AREA_TARGET} %)")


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
        first_frames(url, anchors_url)
        cpu_beside_floor(url, anchors_url)
        key_latency(url)
    return 0


if __name__ == "__main__":
    sys.exit(main())
