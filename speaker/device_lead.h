// How far ahead of a sound device sounds are placed.
#pragma once

#include <algorithm>
#include <cstdint>

#include "speaker/tone_synth.h"

namespace brivantelo::speaker {

// How far ahead of what the device has taken sounds that start "now" are placed, for a device
// with buffers of `bufferSamples`: at least 40 ms for a feeder held up now and then (a busy
// display, a loaded machine) and at least the four buffers a sound server fills at once when
// the device starts, and one buffer more for the callback under way. A fast run of tones,
// each added as the one before starts, then always finds the next in place.
constexpr std::int64_t leadSamplesFor(int bufferSamples) {
    return std::max<std::int64_t>(sampleRate / 25, 4 * std::int64_t{bufferSamples}) + bufferSamples;
}

}  // namespace brivantelo::speaker
