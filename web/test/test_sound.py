#!/usr/bin/env python3
"""The page's sound in Chromium, in real time: what the audio worklet plays for a beep (a
refused character in the menu) and for the countdown and first steps of a race is the
speaker's offline render of the same tones, sample for sample, each placed where the
program put it on the audio context's frames."""
import array
import bisect
import math
import subprocess
import sys
import tempfile

import browser
import browser_driving as driving
import web_build

SAMPLE_RATE = 48000
# The worklet and the native render run the same code; what is left is the rounding of the
# two C libraries' sine and cosine in the synth's tables.
TOLERANCE = 1e-5
# Between two runs of sounds the DC blocker's fading tail of the one before is still there,
# a little more or less faded as the second run was tied to the audio clock a few samples
# later or earlier than the model's spacing.
GAP_TOLERANCE = 1e-4


def sample_at(seconds):
    # llround: halves away from zero.
    value = seconds * SAMPLE_RATE
    return int(math.floor(value + 0.5)) if value >= 0 else -int(math.floor(-value + 0.5))


def quantised(frequency):
    if not frequency > 0:
        return 0
    divisor = min(max(round(1193182 / frequency), 1), 65535)
    return 1193182 / divisor


def parse_timeline(text, since):
    events = []
    for line in text.splitlines():
        fields = line.split()
        if fields[0] == "T" and float(fields[1]) >= since:
            events.append(("T", float(fields[1]), float(fields[2]), float(fields[3])))
        elif fields[0] == "B" and float(fields[1]) >= since:
            events.append(("B", float(fields[1])))
    return events


def offline_render(reference, events):
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as timeline, \
            tempfile.NamedTemporaryFile(suffix=".f32") as out:
        for event in events:
            timeline.write(" ".join(event[:1]) + " " +
                           " ".join(repr(v) for v in event[1:]) + "\n")
        timeline.flush()
        subprocess.run([str(reference), "sound", timeline.name, out.name], check=True)
        samples = array.array("f")
        samples.frombytes(open(out.name, "rb").read())
        return samples


def placements(events, segments):
    """Each played sound's offset from its model time to its frame on the audio context."""
    tones = [e for e in events if e[0] == "T" and 0 < quantised(e[2]) < 20000]
    beeps = [e for e in events if e[0] == "B"]
    played = []
    for i in range(0, len(segments), 4):
        start, end, frequency, voice = segments[i:i + 4]
        queue = beeps if voice else tones
        if not queue:
            raise driving.Failure(f"a segment at frame {start} matches no sound of the model")
        event = queue.pop(0)
        if not voice and abs(frequency - quantised(event[2])) > 1e-6:
            raise driving.Failure(f"a segment of {frequency} Hz for a tone of {event[2]} Hz")
        played.append((int(start), int(end), int(start) - sample_at(event[1])))
    return played


def compare(name, captured, first_frame, played, offline):
    """Every captured sample against the offline render, through the offset of the sound
    it belongs to."""
    inside = [p for p in played if p[1] > first_frame and p[0] < first_frame + len(captured)]
    if not inside:
        raise driving.Failure(f"{name}: no sound was played while it was captured")
    # Sounds tied to the audio clock together (one offset) form a run; a frame belongs to
    # the run it is in, or to the nearer one between two.
    runs = []
    for start, end, offset in played:
        if runs and runs[-1][2] == offset:
            runs[-1][1] = max(runs[-1][1], end)
        else:
            runs.append([start, end, offset])
    boundaries = [(a[1] + b[0]) // 2 for a, b in zip(runs, runs[1:])]
    worst = {True: (0.0, None), False: (0.0, None)}
    loud = 0
    for k, value in enumerate(captured):
        frame = first_frame + k
        index = bisect.bisect_right(boundaries, frame)
        run = runs[index]

        def expected(run):
            return offline[frame - run[2]] if 0 <= frame - run[2] < len(offline) else 0.0

        sounding = run[0] - 16 <= frame < run[1] + 16
        error = abs(value - expected(run))
        if not sounding:
            # The page's game is recorded on a paced clock, so a stall of the page shows as
            # a later tie of the next run rather than a later model time: a sample between
            # two runs is the tail of the one before or the lead-in of the one after.
            for other in runs[max(index - 1, 0):index + 2]:
                error = min(error, abs(value - expected(other)))
        loud += abs(value) > 0.05
        if error > worst[sounding][0]:
            worst[sounding] = (error, frame)
    if loud < 100:
        raise driving.Failure(f"{name}: the capture is (nearly) silent")
    for sounding, tolerance in ((True, TOLERANCE), (False, GAP_TOLERANCE)):
        error, frame = worst[sounding]
        if error > tolerance:
            near = [p for p in played if abs(p[0] - frame) < 48000]
            print(f"sounds near frame {frame} (start, end, offset): {near}")
            where = "while a sound plays" if sounding else "between sounds"
            raise driving.Failure(f"{name}: {where}, the sample at frame {frame} is off by "
                                  f"{error:.3g}")
    print(f"ok: {name}: {len(inside)} sounds, {len(captured)} samples, largest difference "
          f"{worst[True][0]:.2g} while they play, {worst[False][0]:.2g} between them")


def capture(game, samples, action):
    """Starts a capture of the worklet's next `samples` output samples, runs `action`, and
    returns (samples, the frame of the first)."""
    game.evaluate(f"window.captured = null; brivantelo.captureAudio({samples})"
                  ".then(c => window.captured = c)")
    action()
    game.run_until("window.captured !== null", "the end of the capture",
                   limit_ms=samples * 1000 // SAMPLE_RATE + 20_000, step_ms=100)
    values = game.evaluate("Array.from(window.captured.captured)")
    first = game.evaluate("window.captured.from")
    return array.array("f", values), int(first)


def main():
    args = web_build.arguments(__doc__)
    root = web_build.build(args)
    chromium = browser.Chromium(["--autoplay-policy=no-user-gesture-required"])
    try:
        with browser.serve(root) as url:
            chromium.set_viewport(800, 600)
            game = driving.GamePage(chromium, url, virtual=False, reference=args.reference)
            game.run_until_key_wait()
            game.press("Enter")  # the first key starts the audio
            game.run_until("brivantelo.audioState() === 'running'", "running audio",
                           limit_ms=20_000)
            since = game.evaluate("brivantelo.modelSeconds()")
            game.run_until_text("per giocare.", key_wait=True)

            beep, beep_from = capture(game, SAMPLE_RATE // 2, lambda: game.type("€"))
            game.run_until_text("per giocare.", key_wait=True)

            game.press("F2")
            game.answer("1", "Anna", "3", "100")
            game.run_until_text("Premi un tasto per farli partire.", key_wait=True)
            race, race_from = capture(game, 6 * SAMPLE_RATE, lambda: game.type(" "))

            events = parse_timeline(game.evaluate("brivantelo.soundTimeline()"), since)
            played = placements(events, game.evaluate("brivantelo.segments()"))
            offline = offline_render(args.reference, events)
            compare("the beep of a refused key", beep, beep_from, played, offline)
            compare("the countdown and the race", race, race_from, played, offline)
    finally:
        chromium.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
