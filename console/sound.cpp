#include "console/sound.h"

#include <algorithm>
#include <cmath>

namespace brivantelo {

namespace {

// Forgetting waits until this many sounds can go at once, so that it costs next to nothing.
constexpr std::size_t forgetBatch = 256;

// How many sounds at the front of `sounds` ended before `beforeSeconds`, or 0 when fewer than
// `batch` did. Sounds end in the order they start, so one look at the batch's last sound
// tells, and a timeline with a batch not yet old costs one comparison per new sound.
template <typename Sounds, typename End>
std::size_t endedBefore(const Sounds& sounds, double beforeSeconds, End end, std::size_t batch) {
    if (sounds.size() < batch || !(end(sounds[batch - 1]) < beforeSeconds)) {
        return 0;
    }
    std::size_t count = batch;
    while (count < sounds.size() && end(sounds[count]) < beforeSeconds) {
        ++count;
    }
    return count;
}

// Drops the sounds at the front that ended before `beforeSeconds`, when at least `batch` did,
// counting them in `forgotten`.
template <typename Sounds, typename End>
void forgetEnded(Sounds& sounds, std::size_t& forgotten, double beforeSeconds, End end,
                 std::size_t batch) {
    const std::size_t old = endedBefore(sounds, beforeSeconds, end, batch);
    sounds.erase(sounds.begin(), sounds.begin() + static_cast<std::ptrdiff_t>(old));
    forgotten += old;
}

constexpr auto toneEnd = [](const ToneEvent& tone) { return tone.endSeconds(); };
constexpr auto beepEnd = [](double beep) { return beep + beepSeconds; };

}  // namespace

double SoundTimeline::startOfNext(double nowSeconds) const {
    return std::max(nowSeconds, endSeconds_);
}

void SoundTimeline::forgetOld(double nowSeconds) {
    const double before = nowSeconds - soundMemorySeconds;
    forgetEnded(tones_, forgottenTones_, before, toneEnd, forgetBatch);
    forgetEnded(beeps_, forgottenBeeps_, before, beepEnd, forgetBatch);
}

void SoundTimeline::forgetEndedBy(double seconds) {
    // Every one, however few: "by" includes a sound ending just then.
    const double before = std::nextafter(seconds, seconds + 1);
    forgetEnded(tones_, forgottenTones_, before, toneEnd, 1);
    forgetEnded(beeps_, forgottenBeeps_, before, beepEnd, 1);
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
