#include "console/random.h"

#include <cstdint>
#include <cstring>

namespace brivantelo {
namespace {

constexpr unsigned stateMask = 0xFFFFFF;

// SplitMix64's finaliser: spreads every bit of a seed over the generator's state.
std::uint64_t mix(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

}  // namespace

float RandomGenerator::next() {
    if (scriptedNext_ < scripted_.size()) {
        return scripted_[scriptedNext_++];
    }
    state_ = (state_ * 0xFD43FDu + 0xC39EC3u) & stateMask;
    return static_cast<float>(state_) / static_cast<float>(stateMask + 1);
}

void RandomGenerator::reseed(double seed) {
    // The seed's bits as they are (memcpy, as not every standard library has bit_cast yet).
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    state_ = static_cast<unsigned>(mix(bits) & stateMask);
}

void RandomGenerator::script(std::initializer_list<float> values) {
    for (const float value : values) {
        scriptOne(value);
    }
}

void RandomGenerator::scriptOne(float value) {
    scripted_.push_back(value);
}

}  // namespace brivantelo
