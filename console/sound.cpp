#include "console/sound.h"

#include <algorithm>

namespace brivantelo {

namespace {

// Forgetting waits until this many sounds can go at once, so that it costs next to nothing.
constexpr std::size_t forgetBatch = 256;

// How many sounds at the front of `sounds` ended before `beforeSeconds`, or 0 when fewer than
// a batch did. Sounds end in the order they start, so one look at the batch's last sound
// tells, and a timeline with a batch not yet old costs one comparison per new sound.
template <typename Sounds, typename End>
std::size_t endedBefore(const Sounds& sounds, double beforeSeconds, End end) {
    if (sounds.size() < forgetBatch || !(end(sounds[forgetBatch - 1]) < beforeSeconds)) {
        return 0;
    }
    std::size_t count = forgetBatch;
    while (count < sounds.size() && end(sounds[count]) < beforeSeconds) {
        ++count;
    }
    return count;
}

}  // namespace

double SoundTimeline::startOfNext(double nowSeconds) const {
    return std::max(nowSeconds, endSeconds_);
}

void SoundTimeline::forgetOld(double nowSeconds) {
    const double before = nowSeconds - soundMemorySeconds;
    if (tones_.size() >= forgetBatch) {
        const std::size_t old =
            endedBefore(tones_, before, [](const ToneEvent& tone) { return tone.endSeconds(); });
        if (old >= forgetBatch) {
            tones_.erase(tones_.begin(), tones_.begin() + static_cast<std::ptrdiff_t>(old));
            forgottenTones_ += old;
        }
    }
    if (beeps_.size() >= forgetBatch) {
        const std::size_t old =
            endedBefore(beeps_, before, [](double beep) { return beep + beepSeconds; });
        if (old >= forgetBatch) {
            beeps_.erase(beeps_.begin(), beeps_.begin() + static_cast<std::ptrdiff_t>(old));
            forgottenBeeps_ += old;
        }
    }
}

void SoundTimeline::forgetEndedBy(double seconds) {
    const std::size_t tones =
        endedBefore(tones_, seconds, [](const ToneEvent& tone) { return tone.endSeconds(); });
    tones_.erase(tones_.begin(), tones_.begin() + static_cast<std::ptrdiff_t>(tones));
    forgottenTones_ += tones;
    const std::size_t beeps =
        endedBefore(beeps_, seconds, [](double beep) { return beep + beepSeconds; });
    beeps_.erase(beeps_.begin(), beeps_.begin() + static_cast<std::ptrdiff_t>(beeps));
    forgottenBeeps_ += beeps;
}

void SoundTimeline::addBeep(double nowSeconds) {
    forgetOld(nowSeconds);
    beeps_.push_back(nowSeconds);
}

const ToneEvent& SoundTimeline::addTone(double nowSeconds, double frequencyHz,
                                        double durationSeconds) {
    forgetOld(nowSeconds);
    const double start = startOfNext(nowSeconds);
    tones_.push_back({start, frequencyHz, durationSeconds});
    endSeconds_ = start + durationSeconds;
    return tones_.back();
}

void SoundTimeline::addSilence(double nowSeconds, double durationSeconds) {
    endSeconds_ = startOfNext(nowSeconds) + durationSeconds;
}

}  // namespace brivantelo
