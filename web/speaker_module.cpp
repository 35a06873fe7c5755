// The speaker's synthesiser as a WebAssembly module of its own, for the page's audio
// worklet: no imports, a few exports. Sample positions pass as doubles, exact far beyond
// any session's length.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "speaker/tone_synth.h"

namespace {

using brivantelo::speaker::Segment;
using brivantelo::speaker::ToneSynth;
using brivantelo::speaker::Voice;

// More than one render quantum of the worklet, and the most that is skipped at a time.
constexpr std::size_t largestRender = 1024;

std::optional<ToneSynth> synth;
float samples[largestRender];

}  // namespace

extern "C" {

__attribute__((export_name("speaker_create"))) void speakerCreate() {
    synth.emplace();
}

__attribute__((export_name("speaker_position"))) double speakerPosition() {
    return static_cast<double>(synth->position());
}

__attribute__((export_name("speaker_schedule"))) int speakerSchedule(double start, double end,
                                                                     double frequency,
                                                                     double voice) {
    const Segment segment{static_cast<std::int64_t>(start), static_cast<std::int64_t>(end),
                          frequency, voice != 0 ? Voice::Beep : Voice::Tone};
    if (!synth->hasRoom(segment.voice)) {
        return 0;
    }
    return synth->schedule(segment) ? 1 : 0;
}

__attribute__((export_name("speaker_render"))) const float* speakerRender(int count) {
    const auto n = static_cast<std::size_t>(count) < largestRender ? static_cast<std::size_t>(count)
                                                                   : largestRender;
    synth->render(samples, n);
    return samples;
}
}
