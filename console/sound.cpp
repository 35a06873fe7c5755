#include "console/sound.h"

#include <algorithm>

namespace brivantelo {

double SoundTimeline::startOfNext(double nowSeconds) const {
    return std::max(nowSeconds, endSeconds_);
}

const ToneEvent& SoundTimeline::addTone(double nowSeconds, double frequencyHz,
                                        double durationSeconds) {
    const double start = startOfNext(nowSeconds);
    tones_.push_back({start, frequencyHz, durationSeconds});
    endSeconds_ = start + durationSeconds;
    return tones_.back();
}

void SoundTimeline::addSilence(double nowSeconds, double durationSeconds) {
    endSeconds_ = startOfNext(nowSeconds) + durationSeconds;
}

}  // namespace brivantelo
