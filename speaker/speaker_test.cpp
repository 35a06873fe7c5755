#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "console/canvas.h"
#include "console/machine.h"
#include "speaker/device_lead.h"
#include "speaker/private/spsc_queue.h"
#include "speaker/speaker.h"
#include "speaker/timeline_follower.h"
#include "speaker/tone_synth.h"
#include "testing/offline_render.h"
#include "testing/test_environment.h"

namespace brivantelo::speaker {
namespace {

using Samples = std::vector<float>;

std::int64_t at(double seconds) {
    return sampleAt(seconds);
}

// The pitch of a stretch of samples, from its sign changes.
double measuredHz(const Samples& s, std::int64_t from, std::int64_t to) {
    int changes = 0;
    std::int64_t first = -1;
    std::int64_t last = -1;
    for (std::int64_t i = from + 1; i < to; ++i) {
        const bool before = s[static_cast<std::size_t>(i - 1)] >= 0;
        const bool now = s[static_cast<std::size_t>(i)] >= 0;
        if (before != now) {
            if (first < 0) {
                first = i;
            } else {
                ++changes;
            }
            last = i;
        }
    }
    if (changes == 0) {
        return 0;
    }
    return changes / 2.0 / (static_cast<double>(last - first) / sampleRate);
}

double peakOf(const Samples& s, std::int64_t from, std::int64_t to) {
    double peak = 0;
    for (std::int64_t i = from; i < to; ++i) {
        peak = std::max(peak, std::fabs(double{s[static_cast<std::size_t>(i)]}));
    }
    return peak;
}

double largestStep(const Samples& s, std::int64_t from, std::int64_t to) {
    double step = 0;
    for (std::int64_t i = std::max<std::int64_t>(from, 1); i < to; ++i) {
        step = std::max(step, std::fabs(double{s[static_cast<std::size_t>(i)]} -
                                        s[static_cast<std::size_t>(i - 1)]));
    }
    return step;
}

// Stretches where the speaker sounds: runs above a small level, joined across the quiet
// instants of the wave's own zero crossings.
struct Span {
    std::int64_t start;
    std::int64_t end;
};
std::vector<Span> soundingSpans(const Samples& s, float level = 0.05F, int bridge = 200) {
    std::vector<Span> spans;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(s.size()); ++i) {
        if (std::fabs(s[static_cast<std::size_t>(i)]) < level) {
            continue;
        }
        if (!spans.empty() && i - spans.back().end <= bridge) {
            spans.back().end = i + 1;
        } else {
            spans.push_back({i, i + 1});
        }
    }
    return spans;
}

Samples renderTone(double frequencyHz, double seconds) {
    SoundTimeline sound;
    sound.addTone(0, frequencyHz, seconds);
    return renderOffline(sound, seconds + 0.05);
}

TEST(Pitch, IsTheTimerDivisorsPitch) {
    EXPECT_DOUBLE_EQ(quantisedFrequency(1047), timerClockHz / 1140);
    EXPECT_DOUBLE_EQ(quantisedFrequency(800), timerClockHz / 1491);
    EXPECT_DOUBLE_EQ(quantisedFrequency(37), timerClockHz / 32248);
    EXPECT_DOUBLE_EQ(quantisedFrequency(32767), timerClockHz / 36);
}

// Every tone from the lowest the game may ask for to beyond what 48 kHz can carry: the
// right pitch, centred on zero and under half of full scale; ultrasonic ones stay silent
// rather than folding back as audible whistles.
TEST(Synth, PlaysEveryPitchCleanly) {
    struct Case {
        double requestedHz;
        bool audible;
    };
    const Case cases[] = {{37, true},     {55, true},     {100, true},    {440, true},
                          {800, true},    {1047, true},   {1760, true},   {4000, true},
                          {8000, true},   {12000, true},  {16000, true},  {20000, true},
                          {23000, false}, {24000, false}, {30000, false}, {32767, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requestedHz);
        const Samples s = renderTone(c.requestedHz, 1.0);
        const std::int64_t from = at(0.1);
        const std::int64_t to = at(0.9);
        if (!c.audible) {
            EXPECT_LT(peakOf(s, 0, static_cast<std::int64_t>(s.size())), 1e-6);
            continue;
        }
        const double expected = quantisedFrequency(c.requestedHz);
        EXPECT_NEAR(measuredHz(s, from, to), expected, expected * 0.002 + 0.1);
        EXPECT_LE(peakOf(s, 0, static_cast<std::int64_t>(s.size())), 0.5);
        if (c.requestedHz <= 16000) {
            EXPECT_GT(peakOf(s, from, to), 0.3);
        }
        double sum = 0;
        for (std::int64_t i = from; i < to; ++i) {
            sum += s[static_cast<std::size_t>(i)];
        }
        EXPECT_LT(std::fabs(sum / static_cast<double>(to - from)), 0.01);
    }
}

// The level of one frequency in a stretch of samples (Hann-windowed), relative to full scale.
double levelAt(const Samples& s, std::int64_t from, std::int64_t to, double hz) {
    const double pi = 3.14159265358979;
    double re = 0;
    double im = 0;
    double windowSum = 0;
    const double n = static_cast<double>(to - from);
    for (std::int64_t i = from; i < to; ++i) {
        const double k = static_cast<double>(i - from);
        const double w = 0.5 - 0.5 * std::cos(2 * pi * k / n);
        const double x = s[static_cast<std::size_t>(i)] * w;
        re += x * std::cos(2 * pi * hz * k / sampleRate);
        im -= x * std::sin(2 * pi * hz * k / sampleRate);
        windowSum += w;
    }
    return 2 * std::hypot(re, im) / windowSum;
}

// A square wave's upper harmonics fold back below the Nyquist limit as tones that are no
// harmonics at all; band-limiting keeps those far below the fundamental.
TEST(Synth, HarmonicsDoNotFoldBack) {
    for (const double requested : {5000.0, 3100.0, 7000.0}) {
        SCOPED_TRACE(requested);
        const double f0 = quantisedFrequency(requested);
        const Samples s = renderTone(requested, 1.0);
        const double fundamental = levelAt(s, at(0.1), at(0.9), f0);
        double worst = 0;
        for (int harmonic = 3; harmonic < 40; harmonic += 2) {
            double alias = std::fmod(harmonic * f0, double{sampleRate});
            if (alias > sampleRate / 2.0) {
                alias = sampleRate - alias;
            }
            if (std::fabs(harmonic * f0 - alias) < 1) {
                continue;  // a true harmonic, below the limit
            }
            worst = std::max(worst, levelAt(s, at(0.1), at(0.9), alias));
        }

        EXPECT_LT(20 * std::log10(worst / fundamental), -60.0);
    }
}

// Where one tone gives way to another, or to silence, the wave moves no more in one sample
// than it does inside a steady tone: nothing clicks.
TEST(Synth, NoClickAtToneBoundaries) {
    SoundTimeline sound;
    const double pitches[] = {37, 1760, 440, 1047, 37, 262, 4000, 55};
    double now = 0.05;
    for (const double hz : pitches) {
        sound.addTone(now, hz, 0.5 / ticksPerSecond);  // contiguous half ticks
    }
    now = sound.endSeconds() + 0.1;
    for (const double hz : pitches) {
        sound.addTone(now, hz, 0.3);
        now += 0.35;  // separate tones with gaps between
    }
    const Samples s = renderOffline(sound, now + 0.1);

    double steady = 0;
    for (const ToneEvent& tone : sound.tones()) {
        steady = std::max(steady,
                          largestStep(s, at(tone.startSeconds) + 100, at(tone.endSeconds()) - 100));
    }
    for (const ToneEvent& tone : sound.tones()) {
        SCOPED_TRACE(tone.startSeconds);
        for (const double edge : {tone.startSeconds, tone.endSeconds()}) {
            EXPECT_LE(largestStep(s, at(edge) - 60, at(edge) + 60), steady + 1e-3);
        }
    }
    // From silence and into silence the wave fades in and out over a millisecond.
    const ToneEvent& alone = sound.tones().back();
    EXPECT_LT(largestStep(s, at(alone.startSeconds) - 5, at(alone.startSeconds) + 5), 0.05);
    EXPECT_LT(largestStep(s, at(alone.endSeconds()) - 5, at(alone.endSeconds()) + 5), 0.05);
}

// Many short tones in a row: every boundary lands on the sample of its exact time, so the
// whole run is as long as the timeline says, within one sample.
TEST(Follower, LongSequencesDoNotDrift) {
    SoundTimeline sound;
    for (int i = 0; i < 20000; ++i) {
        sound.addTone(0, i % 2 == 0 ? 440 : 660, 0.5 / ticksPerSecond);
    }
    std::vector<Segment> segments;
    TimelineFollower follower;
    ASSERT_TRUE(follower.follow(sound, 0, 0, 0, [&](const Segment& s) {
        segments.push_back(s);
        return true;
    }));
    ASSERT_EQ(segments.size(), 20000U);
    const double exactSamples = 20000 * 0.5 / ticksPerSecond * sampleRate;
    std::int64_t summed = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        summed += segments[i].endSample - segments[i].startSample;
        if (i > 0) {
            ASSERT_EQ(segments[i].startSample, segments[i - 1].endSample) << i;
        }
        // 1318.68 samples each: the lengths alternate so that no error builds up.
        ASSERT_NEAR(static_cast<double>(segments[i].endSample),
                    (static_cast<double>(i) + 1) * 0.5 / ticksPerSecond * sampleRate, 0.5);
    }
    EXPECT_NEAR(static_cast<double>(summed), exactSamples, 1.0);
}

// A device that has gone quiet takes the next sound at the lead from where it is; within a
// run of sounds the spacing of model time is kept even while the device moves on; a
// sound handed over too late starts at once.
TEST(Follower, TiesModelTimeToTheDevice) {
    SoundTimeline sound;
    TimelineFollower follower;
    std::vector<Segment> got;
    auto sink = [&](const Segment& s) {
        got.push_back(s);
        return true;
    };
    sound.addTone(10.0, 440, 0.5);
    follower.follow(sound, 10.0, 5000, 1024, sink);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0].startSample, 6024);
    EXPECT_EQ(got[0].endSample, 6024 + 24000);

    sound.addTone(10.2, 660, 0.5);  // queued behind the first: starts at 10.5
    follower.follow(sound, 10.2, 15000, 1024, sink);
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[1].startSample, got[0].endSample);

    sound.addBeep(20.0);  // long after both: the device is idle again
    follower.follow(sound, 20.0, 900000, 1024, sink);
    ASSERT_EQ(got.size(), 3U);
    EXPECT_EQ(got[2].voice, Voice::Beep);
    EXPECT_EQ(got[2].startSample, 901024);
    EXPECT_EQ(got[2].endSample - got[2].startSample, at(beepSeconds));

    sound.addBeep(20.01);  // its place (901504) has passed when the device is at 901600
    follower.follow(sound, 20.01, 901600, 1024, sink);
    ASSERT_EQ(got.size(), 4U);
    EXPECT_EQ(got[3].startSample, 901600);
}

// A device that fills its first buffers at once (as sound servers ask), then takes one
// buffer at a time, run against the follower as a front end feeds it: the next tone of a run
// is added when the one before starts, and handed on at a service point up to
// `feederLateSeconds` later. Counts the runs (of `runs`) with a dropout: a place inside the
// run that the device took before a tone was there.
struct BurstyDevice {
    // Buffers taken at once when it starts.
    int firstBuffers = 4;
    int bufferSamples = 512;
    // How fast the device's clock runs against the program's.
    double rate = 1.0;
    double feederLateSeconds = 0.002;
    // Held until the first sound is handed over; else running from its opening, and the
    // first position read is from before its first buffers.
    bool openedPaused = true;
};

int runsWithDropouts(const BurstyDevice& device, std::int64_t leadSamples, int runs) {
    constexpr int tones = 204;  // the bankruptcy sweep: 4 × 51 tones of 8.2 ms
    constexpr double toneSeconds = 0.15 / ticksPerSecond;
    std::uint32_t random = 12345;
    auto jitter = [&] {
        random = random * 1664525U + 1013904223U;
        return static_cast<double>(random >> 8) / static_cast<double>(1U << 24);
    };
    int spoiled = 0;
    for (int run = 0; run < runs; ++run) {
        SoundTimeline sound;
        TimelineFollower follower;
        const double start = 100.0 + run * 10.0;
        const std::int64_t openedAt = 1000000LL * run;
        const std::int64_t first = std::int64_t{device.firstBuffers} * device.bufferSamples;
        bool dropout = false;
        std::int64_t lastEnd = -1;
        sound.addTone(start, 400, toneSeconds);
        for (int k = 0; k < tones; ++k) {
            const double now =
                start + k * toneSeconds + (k == 0 ? 0 : jitter() * device.feederLateSeconds);
            if (k + 1 < tones) {
                sound.addTone(start + k * toneSeconds, 401 + k, toneSeconds);
            }
            // What the device has taken by now: its first buffers, then one buffer at a time.
            const double since = (now - start) * device.rate * sampleRate;
            const std::int64_t buffers =
                (static_cast<std::int64_t>(since) + device.bufferSamples - 1) /
                device.bufferSamples;
            const std::int64_t taken = openedAt + first + buffers * device.bufferSamples;
            const std::int64_t seen = k == 0 ? openedAt : taken;
            follower.follow(sound, now, seen, leadSamples, [&](const Segment& s) {
                dropout =
                    dropout || s.startSample < taken || (lastEnd >= 0 && s.startSample > lastEnd);
                lastEnd = s.endSample;
                return true;
            });
        }
        spoiled += dropout ? 1 : 0;
    }
    return spoiled;
}

// A device that takes several buffers at once, or a feeder held up now and then, must find
// each tone of a fast run already in place: no run of 20 has a hole.
TEST(Follower, FastRunsHaveNoDropoutsOnBurstyDevices) {
    struct Case {
        const char* what;
        BurstyDevice device;
    };
    const Case cases[] = {
        {"four buffers at once", {4, 512, 1.0, 0.002, true}},
        {"three buffers at once, a feeder late by 10 ms", {3, 512, 1.0, 0.010, true}},
        {"one at a time, a feeder late by 30 ms", {1, 512, 1.0, 0.030, true}},
        {"four buffers of 1024 at once", {4, 1024, 1.0, 0.002, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runsWithDropouts(c.device, leadSamplesFor(c.device.bufferSamples), 20), 0);
    }
    if (std::getenv("BRIVANTELO_DROPOUT_FIGURES") != nullptr) {
        for (const Case& c : cases) {
            BurstyDevice unpaused = c.device;
            unpaused.openedPaused = false;
            std::printf(
                "%s: runs of 20 with a dropout: two buffers' lead, running from opening %d; "
                "the lead for the buffers, held until fed %d\n",
                c.what, runsWithDropouts(unpaused, 2 * c.device.bufferSamples, 20),
                runsWithDropouts(c.device, leadSamplesFor(c.device.bufferSamples), 20));
        }
    }
}

// Where the terminal's bell rings the beeps, the speaker hands on only the tones.
TEST(Follower, PassesOverBeepsRungElsewhere) {
    SoundTimeline sound;
    TimelineFollower follower;
    follower.ignoreBeeps();
    std::vector<Segment> got;
    auto sink = [&](const Segment& s) {
        got.push_back(s);
        return true;
    };
    sound.addBeep(1.0);
    sound.addTone(1.0, 440, 0.5);
    sound.addBeep(1.2);
    follower.follow(sound, 1.2, 0, 1024, sink);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0].voice, Voice::Tone);
}

// A beep sounds over a tone in the tone's place, at 800 Hz, then the tone goes on.
TEST(Synth, BeepTakesOverTheSpeaker) {
    SoundTimeline sound;
    sound.addTone(0, 440, 1.0);
    sound.addBeep(0.3);
    const Samples s = renderOffline(sound, 1.1);
    EXPECT_NEAR(measuredHz(s, at(0.05), at(0.29)), quantisedFrequency(440), 1.0);
    EXPECT_NEAR(measuredHz(s, at(0.32), at(0.54)), quantisedFrequency(800), 2.0);
    EXPECT_NEAR(measuredHz(s, at(0.57), at(0.95)), quantisedFrequency(440), 1.0);
    EXPECT_LE(peakOf(s, 0, static_cast<std::int64_t>(s.size())), 0.5);
}

// The game's two tunes, played by the model's tune language and rendered: every note in its
// place, at its pitch, sounding 7/8 of its length.
TEST(Synth, PlaysBothTunesNoteForNote) {
    struct Note {
        double hz;  // 0 for a pause
        int length;
    };
    constexpr double c = 1047, d = 1175, e = 1319, f = 1397, g = 1568, a = 1760;
    struct Tune {
        const char* music;
        std::vector<Note> notes;
    };
    const Tune tunes[] = {
        {"p10l8gp12ggl5gl10efgefgefl1g",
         {{0, 10},
          {g, 8},
          {0, 12},
          {g, 8},
          {g, 8},
          {g, 5},
          {e, 10},
          {f, 10},
          {g, 10},
          {e, 10},
          {f, 10},
          {g, 10},
          {e, 10},
          {f, 10},
          {g, 1}}},
        {"l8ggeagp16l4el8fdl2c",
         {{g, 8}, {g, 8}, {e, 8}, {a, 8}, {g, 8}, {0, 16}, {e, 4}, {f, 8}, {d, 8}, {c, 2}}},
    };
    for (const Tune& tune : tunes) {
        SCOPED_TRACE(tune.music);
        Machine machine;
        Canvas canvas(machine);
        canvas.playTune(tune.music);
        const Samples s = renderOffline(machine.sound, machine.sound.endSeconds() + 0.1);
        const std::vector<Span> spans = soundingSpans(s);

        std::vector<Note> sounded;
        std::copy_if(tune.notes.begin(), tune.notes.end(), std::back_inserter(sounded),
                     [](const Note& n) { return n.hz > 0; });
        ASSERT_EQ(spans.size(), sounded.size());
        double t = 0;
        std::size_t k = 0;
        for (const Note& note : tune.notes) {
            const double length = 2.0 / note.length;
            if (note.hz > 0) {
                SCOPED_TRACE(k);
                const Span& span = spans[k++];
                // The ramps take about a millisecond at each end.
                EXPECT_NEAR(static_cast<double>(span.start), t * sampleRate, rampSamples);
                EXPECT_NEAR(static_cast<double>(span.end), (t + length * 7 / 8) * sampleRate,
                            rampSamples);
                EXPECT_NEAR(measuredHz(s, span.start + 200, span.end - 200),
                            quantisedFrequency(note.hz), 2.0);
            }
            t += length;
        }
        EXPECT_NEAR(machine.sound.endSeconds(), t, 1e-9);
    }
}

TEST(Queue, CarriesEveryValueAcrossThreadsInOrder) {
    SpscQueue<std::int64_t, 64> queue;
    constexpr std::int64_t count = 200000;
    std::thread producer([&] {
        for (std::int64_t i = 0; i < count;) {
            if (queue.push(i)) {
                ++i;
            } else {
                std::this_thread::yield();
            }
        }
    });
    std::int64_t expected = 0;
    while (expected < count) {
        if (auto value = queue.front()) {
            ASSERT_EQ(*value, expected);
            queue.pop();
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_FALSE(queue.front());
}

// Over SSH the sound device is the remote machine's: the bell is the default there; a choice
// made on the command line stands everywhere.
TEST(SoundOutputChoice, OverSshTheBell) {
    struct Case {
        SoundOutput asked;
        const char* connection;
        const char* tty;
        SoundOutput expected;
    };
    const Case cases[] = {
        {SoundOutput::Auto, nullptr, nullptr, SoundOutput::Speaker},
        {SoundOutput::Auto, "10.0.0.1 50000 10.0.0.2 22", nullptr, SoundOutput::Bell},
        {SoundOutput::Auto, nullptr, "/dev/pts/3", SoundOutput::Bell},
        {SoundOutput::Auto, "", "", SoundOutput::Speaker},
        {SoundOutput::Speaker, "10.0.0.1 50000 10.0.0.2 22", "/dev/pts/3", SoundOutput::Speaker},
        {SoundOutput::Off, nullptr, nullptr, SoundOutput::Off},
        {SoundOutput::Bell, nullptr, nullptr, SoundOutput::Bell},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseSoundOutput(c.asked, c.connection, c.tty), c.expected);
    }
}

#if BRIVANTELO_SPEAKER_HAS_SDL
// What a speaker opened on SDL's disk driver plays while `play` runs with it: the driver
// writes the device's samples to a file, 48 kHz float mono as we ask, so no conversion
// happens. Without its delay it runs far ahead of real time; `play` is handed a wait until
// the file holds that many seconds.
template <typename Play>
Samples recordThroughDisk(const std::string& name, Play play) {
    const std::string file = testing::TempDir() + name + "_" + std::to_string(getpid()) + ".raw";
    const auto recorded = [&](double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto wanted = static_cast<std::uintmax_t>(seconds * sampleRate) * sizeof(float);
        std::error_code error;
        while (std::filesystem::file_size(file, error) < wanted || error) {
            ASSERT_LT(std::chrono::steady_clock::now(), until)
                << "the device did not play " << seconds << " s";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    {
        const test::TestEnvironment environment{{"SDL_AUDIODRIVER", "disk"},
                                                {"SDL_DISKAUDIOFILE", file.c_str()},
                                                {"SDL_DISKAUDIODELAY", "0"}};
        auto device = Speaker::open();
        EXPECT_TRUE(device->hasDevice());
        play(*device, recorded);
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    Samples s(bytes.size() / sizeof(float));
    std::memcpy(s.data(), bytes.data(), s.size() * sizeof(float));
    std::remove(file.c_str());
    return s;
}

// The recording holds one sound of `seconds` at `frequencyHz`.
void expectOneSound(const Samples& s, double seconds, double frequencyHz) {
    const std::vector<Span> spans = soundingSpans(s);
    ASSERT_EQ(spans.size(), 1U);
    EXPECT_NEAR(static_cast<double>(spans[0].end - spans[0].start), seconds * sampleRate,
                2 * rampSamples);
    EXPECT_NEAR(measuredHz(s, spans[0].start + 200, spans[0].end - 200),
                quantisedFrequency(frequencyHz), 2.0);
}

// The real device path: the tone reaches it at its pitch.
TEST(Device, PlaysThroughSdl) {
    const Samples s =
        recordThroughDisk("brivantelo_speaker_disk", [](Speaker& device, const auto& recorded) {
            Machine machine;
            machine.sound.addTone(0, 1047, 0.3);
            device.follow(machine);
            recorded(0.6);
        });
    expectOneSound(s, 0.3, 1047);
}

// The sound libraries' complaints (ALSA without a sound card prints a line for each device it
// probes) never reach stderr: they would land on the terminal or in the user's log.
TEST(Device, OpeningIsQuiet) {
    const std::string file =
        testing::TempDir() + "brivantelo_speaker_stderr_" + std::to_string(getpid()) + ".txt";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int capture = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    dup2(capture, STDERR_FILENO);
    close(capture);
    {
        Machine machine;
        machine.sound.addTone(0, 1047, 0.05);
        auto device = Speaker::open();
        device->follow(machine);
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(file);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    std::remove(file.c_str());
    EXPECT_EQ(said, "");
}

// A device silent for a while is closed, and the next sound opens it again: the disk driver
// starts its file afresh then, so the file holds the second sound alone, at its pitch.
TEST(Device, ClosesWhenSilentAndOpensForTheNextSound) {
    const Samples s =
        recordThroughDisk("brivantelo_speaker_reopen", [](Speaker& device, const auto& recorded) {
            Machine machine;
            machine.sound.addTone(0, 1047, 0.1);
            device.follow(machine);
            // Once the disk device is past the tone and two silent seconds, the next call
            // closes it.
            recorded(2.5);
            device.follow(machine);
            machine.clock.advanceTo(10);
            machine.sound.addTone(10, 1568, 0.2);
            device.follow(machine);
            recorded(0.6);
        });
    expectOneSound(s, 0.2, 1568);
}
#endif

}  // namespace
}  // namespace brivantelo::speaker
