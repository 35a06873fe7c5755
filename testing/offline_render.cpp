/*
 * Turns a sound timeline into samples by letting a follower schedule its segments on a synth,
 * which then renders them in one call.
 */
#include "testing/offline_render.h"

#include "speaker/timeline_follower.h"
#include "speaker/tone_synth.h"

namespace brivantelo::speaker {

std::vector<float> renderOffline(const SoundTimeline& sound, double untilSeconds) {
    ToneSynth synth(sound.tones().size() + sound.beeps().size() + 2);
    TimelineFollower follower;
    follower.follow(sound, 0.0, 0, 0, [&](const Segment& s) { return synth.schedule(s); });
    const std::int64_t count = sampleAt(untilSeconds);
    // A negative count becomes 0, as the cast would make it a huge size.
    std::vector<float> samples(static_cast<std::size_t>(count > 0 ? count : 0));
    synth.render(samples.data(), samples.size());
    return samples;
}

}  // namespace brivantelo::speaker
