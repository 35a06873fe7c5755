#include "speaker/timeline_follower.h"

#include <algorithm>

namespace brivantelo::speaker {

bool TimelineFollower::follow(const SoundTimeline& sound, double nowSeconds,
                              std::int64_t devicePosition, std::int64_t leadSamples,
                              const Sink& sink) {
    const auto& tones = sound.tones();
    const auto& beeps = sound.beeps();
    if (ignoreBeeps_) {
        nextBeep_ = beeps.size();
    }
    if (nextTone_ >= tones.size() && nextBeep_ >= beeps.size()) {
        return true;
    }
    if (devicePosition >= scheduledEnd_) {
        double earliest = nowSeconds;
        if (nextTone_ < tones.size()) {
            earliest = std::min(earliest, tones[nextTone_].startSeconds);
        }
        if (nextBeep_ < beeps.size()) {
            earliest = std::min(earliest, beeps[nextBeep_]);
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
    while (nextTone_ < tones.size() || nextBeep_ < beeps.size()) {
        const bool toneFirst =
            nextBeep_ >= beeps.size() ||
            (nextTone_ < tones.size() && tones[nextTone_].startSeconds <= beeps[nextBeep_]);
        if (toneFirst) {
            const ToneEvent& tone = tones[nextTone_];
            const double pitch = quantisedFrequency(tone.frequencyHz);
            if (pitch > 0 && pitch < highestAudibleHz &&
                !hand(tone.startSeconds, tone.endSeconds(), pitch, Voice::Tone)) {
                return false;
            }
            ++nextTone_;
        } else {
            const double start = beeps[nextBeep_];
            if (!hand(start, start + beepSeconds, quantisedFrequency(beepFrequencyHz),
                      Voice::Beep)) {
                return false;
            }
            ++nextBeep_;
        }
    }
    return true;
}

}  // namespace brivantelo::speaker
