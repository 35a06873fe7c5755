#include "speaker/tone_synth.h"

#include <algorithm>
#include <cmath>

namespace brivantelo::speaker {
namespace {

// A one-pole high-pass at about 2 Hz: it takes out any offset that a cut-off wave leaves
// without bending the lowest tone (37 Hz) by much.
constexpr double dcBlockerPole = 1.0 - 2.0 * 3.14159265358979 * 2.0 / sampleRate;

constexpr double pi = 3.14159265358979323846;
constexpr int blepPhases = 64;
constexpr int halfWidth = ToneSynth::blepHalfWidth;

// A unit step as the band-limited speaker makes it: the integral of a Blackman-windowed
// sinc cut off at 42 % of the sample rate, tabulated at 1/64 sample from -16 to +16.
class BandLimitedStep {
  public:
    BandLimitedStep() {
        constexpr double cutoff = 0.42;
        constexpr int substeps = 16;
        constexpr double dt = 1.0 / (blepPhases * substeps);
        auto kernel = [](double t) {
            const double x = 2 * cutoff * t;
            const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(pi * x) / (pi * x);
            const double w = (t + halfWidth) / (2.0 * halfWidth);
            const double blackman = 0.42 - 0.5 * std::cos(2 * pi * w) + 0.08 * std::cos(4 * pi * w);
            return 2 * cutoff * sinc * blackman;
        };
        double sum = 0;
        table_[0] = 0;
        for (std::size_t j = 1; j < table_.size(); ++j) {
            for (int k = 0; k < substeps; ++k) {
                const double t =
                    -halfWidth + ((static_cast<double>(j) - 1) * substeps + k + 0.5) * dt;
                sum += kernel(t) * dt;
            }
            table_[j] = sum;
        }
        for (double& v : table_) {
            v /= sum;
        }
    }

    // The step's value at u samples after the edge, less the ideal step itself.
    double residual(double u) const {
        const double x = (u + halfWidth) * blepPhases;
        if (x <= 0) {
            return 0;
        }
        if (x >= static_cast<double>(table_.size() - 1)) {
            return 0;
        }
        const auto i = static_cast<std::size_t>(x);
        const double f = x - static_cast<double>(i);
        const double b = table_[i] + (table_[i + 1] - table_[i]) * f;
        return b - (u >= 0 ? 1.0 : 0.0);
    }

  private:
    std::array<double, 2 * halfWidth * blepPhases + 1> table_{};
};

const BandLimitedStep& bandLimitedStep() {
    static const BandLimitedStep step;
    return step;
}

float ramp(double x) {
    if (x >= 1.0) {
        return 1.0F;
    }
    if (x <= 0.0) {
        return 0.0F;
    }
    return static_cast<float>(x * x * (3.0 - 2.0 * x));
}

}  // namespace

double quantisedFrequency(double frequencyHz) {
    if (!(frequencyHz > 0)) {
        return 0;
    }
    const double divisor = std::clamp(std::round(timerClockHz / frequencyHz), 1.0, 65535.0);
    return timerClockHz / divisor;
}

std::int64_t sampleAt(double seconds) {
    return std::llround(seconds * sampleRate);
}

ToneSynth::ToneSynth(std::size_t capacityPerVoice)
    : tones_(std::max<std::size_t>(capacityPerVoice, 2)),
      beeps_(std::max<std::size_t>(capacityPerVoice, 2)) {}

bool ToneSynth::schedule(const Segment& segment) {
    return (segment.voice == Voice::Beep ? beeps_ : tones_).push(segment);
}

bool ToneSynth::hasRoom(Voice voice) const {
    return !(voice == Voice::Beep ? beeps_ : tones_).full();
}

bool ToneSynth::Track::push(const Segment& segment) {
    Segment s = segment;
    if (count_ > 0) {
        Segment& last = at(count_ - 1);
        if (s.voice == Voice::Beep && s.startSample <= last.endSample &&
            s.frequencyHz == last.frequencyHz) {
            last.endSample = std::max(last.endSample, s.endSample);
            return true;
        }
        // Sounds of one voice never overlap: a late one waits for the one before.
        s.startSample = std::max(s.startSample, last.endSample);
    }
    if (s.endSample <= s.startSample) {
        return true;
    }
    if (full()) {
        return false;
    }
    ring_[(head_ + count_) % ring_.size()] = s;
    ++count_;
    return true;
}

ToneSynth::Track::State ToneSynth::Track::next(std::int64_t n) {
    while (count_ > 0 && at(0).endSample <= n) {
        previousEnd_ = at(0).endSample;
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    if (count_ == 0 || at(0).startSample > n) {
        return {};
    }
    const Segment& s = at(0);
    State state;
    // A tone that follows another without a gap takes over its wave as it is; only a start
    // from silence or an end into silence is ramped, and the ramps stay inside the tone.
    const bool joinedBefore = previousEnd_ == s.startSample;
    const bool joinedAfter = count_ > 1 && at(1).startSample == s.endSample;
    const float attack =
        joinedBefore ? 1.0F : ramp((static_cast<double>(n - s.startSample) + 0.5) / rampSamples);
    const float release =
        joinedAfter ? 1.0F : ramp((static_cast<double>(s.endSample - n) - 0.5) / rampSamples);
    state.gate = std::min(attack, release);

    const double dt = s.frequencyHz / sampleRate;
    const double before = phase_;
    phase_ += dt;
    if (before < 0.5 && phase_ >= 0.5) {
        state.step = -2;
        state.edgeAge = (phase_ - 0.5) / dt;
    } else if (phase_ >= 1.0) {
        phase_ -= 1.0;
        state.step = 2;
        state.edgeAge = phase_ / dt;
    }
    level_ = phase_ < 0.5 ? 1.0F : -1.0F;
    state.level = level_;
    return state;
}

void ToneSynth::addEdge(std::int64_t n, double edgeAge, float height) {
    const BandLimitedStep& step = bandLimitedStep();
    const double edge = static_cast<double>(n) - edgeAge;
    for (std::int64_t k = n - blepHalfWidth; k <= n + blepHalfWidth; ++k) {
        pending_[static_cast<std::size_t>(k) % pending_.size()] +=
            height * static_cast<float>(step.residual(static_cast<double>(k) - edge));
    }
}

bool ToneSynth::silent() const {
    if (!tones_.empty() || !beeps_.empty() || std::fabs(lastOutput_) > 1e-6 || lastInput_ != 0) {
        return false;
    }
    return std::all_of(pending_.begin(), pending_.end(), [](float v) { return v == 0; });
}

void ToneSynth::render(float* out, std::size_t count) {
    // Most of the time nothing sounds: no need to run the oscillators for silence.
    if (silent()) {
        std::fill(out, out + count, 0.0F);
        lastOutput_ = 0;
        position_ += static_cast<std::int64_t>(count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t n = position_ + static_cast<std::int64_t>(i);
        // The wave is built this far ahead: every edge that shapes sample n is in by now.
        const std::int64_t m = n + blepHalfWidth;
        const Track::State tone = tones_.next(m);
        const Track::State beep = beeps_.next(m);
        // One speaker: a beep takes the place of the tone while it sounds.
        const float toneWeight = toneAmplitude * tone.gate * (1.0F - beep.gate);
        const float beepWeight = toneAmplitude * beep.gate;
        pending_[static_cast<std::size_t>(m) % pending_.size()] +=
            toneWeight * tone.level + beepWeight * beep.level;
        if (tone.step != 0 && toneWeight > 0) {
            addEdge(m, tone.edgeAge, toneWeight * tone.step);
        }
        if (beep.step != 0 && beepWeight > 0) {
            addEdge(m, beep.edgeAge, beepWeight * beep.step);
        }
        float& slot = pending_[static_cast<std::size_t>(n) % pending_.size()];
        const double mixed = slot;
        slot = 0;
        const double filtered = mixed - lastInput_ + dcBlockerPole * lastOutput_;
        lastInput_ = mixed;
        lastOutput_ = filtered;
        out[i] = static_cast<float>(filtered);
    }
    position_ += static_cast<std::int64_t>(count);
}

}  // namespace brivantelo::speaker
