// The entry point every fuzz target defines: libFuzzer calls it with each input, and the
// regression runner with each input kept from an earlier find.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// An invariant that must hold for every input: a broken one ends the run with a message, so
// that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                       \
    do {                                                            \
        if (!(condition)) {                                         \
            brivantelo::fuzz::fail(#condition, __FILE__, __LINE__); \
        }                                                           \
    } while (false)

namespace brivantelo::fuzz {
[[noreturn]] void fail(const char* condition, const char* file, int line);
}  // namespace brivantelo::fuzz
