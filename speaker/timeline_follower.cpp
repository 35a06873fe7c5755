#include "speaker/timeline_follower.h"

#include <algorithm>

namespace brivantelo::speaker {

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
    if (devicePosition >= scheduledEnd_) {
        double earliest = nowSeconds;
        if (tone < tones.size()) {
            earliest = std::min(earliest, tones[tone].startSeconds);
        }
        if (beep < beeps.size()) {
            earliest = std::min(earliest, beeps[beep]);
        }
        offset_ = devicePosition + leadSamples - sampleAt(earliest);
    }
    auto hand = [&](double startSeconds, double endSeconds, double frequencyHz, Voice voice) {
        Segment segment{offset_ + sampleAt(startSeconds), offset_ + sampleAt(endSeconds),
                        frequencyHz, voice};
        segment.startSample = std::max(segment.startSample, devicePosition);
        if (segment.endSample <= segment.startSample) {
            return true;
        }
        if (!sink(segment)) {
            return false;
        }
        scheduledEnd_ = std::max(scheduledEnd_, segment.endSample);
        return true;
    };
    // Tones and beeps are handed on in the order they sound, so each voice's segments come
    // in order of their starts.
    while (tone < tones.size() || beep < beeps.size()) {
        const bool toneFirst = beep >= beeps.size() ||
                               (tone < tones.size() && tones[tone].startSeconds <= beeps[beep]);
        if (toneFirst) {
            const ToneEvent& next = tones[tone];
            const double pitch = quantisedFrequency(next.frequencyHz);
            if (pitch > 0 && pitch < highestAudibleHz &&
                !hand(next.startSeconds, next.endSeconds(), pitch, Voice::Tone)) {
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
