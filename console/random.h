// The random generator behind `random` and `randomize`.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace brivantelo {

// The generator behind `random`: a 24-bit linear congruential one, so that every value is
// a multiple of 2^-24 and exact in single precision. Tests can queue values to come first.
class RandomGenerator {
  public:
    float next();
    void reseed(double seed);
    void script(std::initializer_list<float> values);
    void scriptOne(float value);

  private:
    unsigned state_ = 0x50000;
    std::vector<float> scripted_;
    std::size_t scriptedNext_ = 0;
};

}  // namespace brivantelo
