/*
 * Merges a timeline's tones and beeps by start time and passes them to a sink as segments on the
 * sample clock. One offset converts model time to samples; it is set anew only when the device has
 * reached the end of everything accepted so far. Progress is kept as absolute sound numbers, so a
 * call stopped by a full sink resumes at the refused sound.
 */
#include "speaker/timeline_follower.h"

#include <algorithm>

namespace brivantelo::speaker {

void TimelineFollower::placeAfterSilence(const SoundTimeline& sound, std::size_t tone,
                                         std::size_t beep, double nowSeconds,
                                         std::int64_t devicePosition, std::int64_t leadSamples) {
    double earliest = nowSeconds;
    if (tone < sound.tones().size()) {
        earliest = std::min(earliest, sound.tones()[tone].startSeconds);
    }
    if (beep < sound.beeps().size()) {
        earliest = std::min(earliest, sound.beeps()[beep]);
    }
    // With the device at 1000, a lead of 200 and the earliest time at sample 5000, the offset is
    // -3800, so that moment lands on 1200.
    offset_ = devicePosition + leadSamples - sampleAt(earliest);
}

bool TimelineFollower::handOn(double startSeconds, double endSeconds, double frequencyHz,
                              Voice voice, std::int64_t devicePosition, const Sink& sink) {
    Segment segment{offset_ + sampleAt(startSeconds), offset_ + sampleAt(endSeconds), frequencyHz,
                    voice};
    // A late sound loses its beginning; its end stays put, so later sounds keep their places.
    segment.startSample = std::max(segment.startSample, devicePosition);
    // A sound wholly in the past counts as handled, so the caller steps over it.
    if (segment.endSample <= segment.startSample) {
        return true;
    }
    if (!sink(segment)) {
        return false;
    }
    // A short beep can end before a longer tone accepted earlier, hence the maximum.
    scheduledEnd_ = std::max(scheduledEnd_, segment.endSample);
    return true;
}

bool TimelineFollower::follow(const SoundTimeline& sound, double nowSeconds,
                              std::int64_t devicePosition, std::int64_t leadSamples,
                              const Sink& sink) {
    const auto& tones = sound.tones();
    const auto& beeps = sound.beeps();
    // Sounds the timeline has forgotten ended long ago: they are not played any more.
    nextTone_ = std::max(nextTone_, sound.forgottenTones());
    nextBeep_ = std::max(nextBeep_, sound.forgottenBeeps());
    if (ignoreBeeps_) {
        nextBeep_ = sound.beepCount();
    }
    // Indices into what the timeline keeps.
    std::size_t tone = nextTone_ - sound.forgottenTones();
    std::size_t beep = nextBeep_ - sound.forgottenBeeps();
    const auto done = [&] {
        nextTone_ = sound.forgottenTones() + tone;
        nextBeep_ = sound.forgottenBeeps() + beep;
    };
    if (tone >= tones.size() && beep >= beeps.size()) {
        return true;
    }
    // The initial INT64_MIN makes the first sound take this path too.
    if (devicePosition >= scheduledEnd_) {
        placeAfterSilence(sound, tone, beep, nowSeconds, devicePosition, leadSamples);
    }
    const auto hand = [&](double startSeconds, double endSeconds, double frequencyHz, Voice voice) {
        return handOn(startSeconds, endSeconds, frequencyHz, voice, devicePosition, sink);
    };
    // Tones and beeps are handed on in the order they sound, so each voice's segments come
    // in order of their starts.
    while (tone < tones.size() || beep < beeps.size()) {
        // On equal starts the tone goes first.
        const bool toneFirst = beep >= beeps.size() ||
                               (tone < tones.size() && tones[tone].startSeconds <= beeps[beep]);
        if (toneFirst) {
            const ToneEvent& next = tones[tone];
            const double pitch = quantisedFrequency(next.frequencyHz);
            // Pitches outside the audible range, including the 0 given for non-positive
            // frequencies, are skipped without reaching the sink.
            if (pitch > 0 && pitch < highestAudibleHz &&
                !hand(next.startSeconds, next.endSeconds(), pitch, Voice::Tone)) {
                // The index still points at the refused tone, so the next call retries it.
                done();
                return false;
            }
            ++tone;
        } else {
            const double start = beeps[beep];
            if (!hand(start, start + beepSeconds, quantisedFrequency(beepFrequencyHz),
                      Voice::Beep)) {
                done();
                return false;
            }
            ++beep;
        }
    }
    done();
    return true;
}

}  // namespace brivantelo::speaker
