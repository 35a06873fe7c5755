// Turns the model's sound timeline into segments on the sample clock, a few at a time, as
// the program adds tones and beeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "console/sound.h"
#include "speaker/tone_synth.h"

namespace brivantelo::speaker {

class TimelineFollower {
  public:
    using Sink = std::function<bool(const Segment&)>;

    // Hands every tone and beep added since the last call to `sink`, in order. While the
    // speaker is idle (`devicePosition` has passed everything handed on), model time is tied
    // afresh to the sample clock so that `nowSeconds` plays `leadSamples` from now; within
    // a run of sounds the tie holds, so they keep their exact spacing. A sound whose place
    // has already passed starts at once. Returns false if the sink was full (the rest is
    // handed on at the next call).
    bool follow(const SoundTimeline& sound, double nowSeconds, std::int64_t devicePosition,
                std::int64_t leadSamples, const Sink& sink);

    // Whether the timeline holds sounds not yet handed on.
    bool hasPending(const SoundTimeline& sound) const {
        return nextTone_ < sound.toneCount() || (!ignoreBeeps_ && nextBeep_ < sound.beepCount());
    }

    // From now on beeps are passed over: someone else rings them.
    void ignoreBeeps() { ignoreBeeps_ = true; }

    // Where the last sound handed on ends, on the sample clock.
    std::int64_t scheduledEnd() const { return scheduledEnd_; }

  private:
    // After a silence, the next sound is placed `leadSamples` ahead of the device.
    void placeAfterSilence(const SoundTimeline& sound, std::size_t tone, std::size_t beep,
                           double nowSeconds, std::int64_t devicePosition,
                           std::int64_t leadSamples);
    // One sound handed to `sink` as a segment from the device's position on; false when the
    // sink has no room.
    bool handOn(double startSeconds, double endSeconds, double frequencyHz, Voice voice,
                std::int64_t devicePosition, const Sink& sink);

    // Numbers of the next sounds to hand on, counted from the timeline's first sound ever.
    std::size_t nextTone_ = 0;
    std::size_t nextBeep_ = 0;
    bool ignoreBeeps_ = false;
    std::int64_t offset_ = 0;
    std::int64_t scheduledEnd_ = INT64_MIN;
};

}  // namespace brivantelo::speaker
