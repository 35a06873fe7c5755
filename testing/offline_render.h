// What the speaker plays for a timeline, rendered to samples without a device.
#pragma once

#include <vector>

#include "console/sound.h"

namespace brivantelo::speaker {

// The samples (48 kHz, mono) of the model's sounds from model time 0 to `untilSeconds`,
// placed exactly as a device would play them after an idle start.
std::vector<float> renderOffline(const SoundTimeline& sound, double untilSeconds);

}  // namespace brivantelo::speaker
