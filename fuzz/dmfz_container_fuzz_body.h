// The body of the DMFZ container fuzz target, shared by the libFuzzer entry
// point and the GoogleTest that runs it over mutated containers: any bytes go
// through the container reader, which must give exactly the size the header
// promises or nothing; the same bytes as data must compress and expand back
// unchanged, and a flipped bit of what we wrote must be refused.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/compression.h"

namespace dmfz_fuzz {

// Containers promising more than this are refused, so that one input cannot
// ask for gigabytes.
inline constexpr uint64_t kOutputLimit = uint64_t(1) << 22;
// Offset of the uncompressed size in the container header.
inline constexpr size_t kTotalOffset = 8;

// Stops the run on a broken invariant (a finding for the fuzzer, a crash for the test).
inline void Require(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "dmfz fuzz: requirement of line %d broken\n", line);
    std::abort();
}

inline uint64_t PromisedSize(const uint8_t* data) {
    uint64_t value = 0;
    for (int k = 7; k >= 0; --k)
        value = (value << 8) | data[kTotalOffset + size_t(k)];
    return value;
}

// One input: read as a container, then written as one and checked.
inline int RunDmfzContainerFuzzInput(const uint8_t* data, size_t size) {
    // 1. The bytes as a container.
    std::vector<uint8_t> out;
    const int result = DecompressBuffer(data, size, kOutputLimit, out);
    Require(result == 1 || result == 0 || result == kDecompressBadHeader ||
            result == kDecompressTooLarge || result == kDecompressCorrupt);
    if (result == 1)
        Require(size >= kCompressionPlainHeaderBytes && out.size() == PromisedSize(data));
    else
        Require(out.empty());

    // 2. The bytes as data: written, read back unchanged.
    std::vector<uint8_t> packed, back;
    Require(CompressBuffer(data, size, packed) == 1);
    Require(DecompressBuffer(packed.data(), packed.size(), ~uint64_t(0), back) == 1);
    Require(back.size() == size && (size == 0 || std::equal(back.begin(), back.end(), data)));

    // 3. One bit of the written container flipped, at a place the input picks.
    uint64_t pick = 1469598103934665603ull;
    for (size_t k = 0; k < size; ++k)
        pick = (pick ^ data[k]) * 1099511628211ull;
    const size_t bit = size_t(pick % (8 * packed.size()));
    packed[bit / 8] ^= uint8_t(1u << (bit % 8));
    Require(DecompressBuffer(packed.data(), packed.size(), ~uint64_t(0), back) != 1);
    return 0;
}

} // namespace dmfz_fuzz
