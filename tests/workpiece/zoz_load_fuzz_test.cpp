// The fuzz bodies of the ZOZ and DMFZ loader and of the DMFZ container over a
// few hundred mutated files each (so that builds without libFuzzer run them):
// valid files of every variant, plain and compressed, containers with and
// without checksums, with bits, bytes, header fields and lengths changed.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/dmfz_container_fuzz_body.h"
#include "fuzz/zoz_load_fuzz_body.h"
#include "platform/compression.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Valid files to mutate: the fixtures and saved grids of every variant.
std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds;
    const std::string data = std::string(VELMOR_TEST_DATA) + "/workpiece/";
    for (const char* name :
         {"coded_3x2_level3.zoz", "flat_float_level2.zoz", "placed_float_level1.zoz"})
        seeds.push_back(ReadBytes(data + name));
    for (int variant = 0; variant < 6; ++variant) {
        ResetWorkpieceGrid();
        EXPECT_EQ(DefineStockGrid(Vec3{1.0, -2.0, -3.0}, Vec3{4.0, 2.0, 1.0}, 0.5), 1);
        if (variant % 2) {
            for (int k = 0; k < gWorkpieceGrid.cellCount; ++k) {
                gWorkpieceGrid.heights[k] = float(-3.0 + (k % 9) * 0.4);
                gWorkpieceGrid.attributes[k] = uint8_t(k);
                gWorkpieceGrid.lineNumbers[k] = k;
            }
            gWorkpieceGrid.surfaceState = 2;
        }
        gIniSettings.saveLevel = variant / 2 + 1;
        gIniSettings.valueTypeInt = variant >= 3;
        Bytes image;
        EXPECT_EQ(SaveWorkpieceImage(image), 1);
        seeds.push_back(image);
    }
    gIniSettings = IniSettings{};
    ResetWorkpieceGrid();
    return seeds;
}

// Changes one thing: a bit, a byte, a header field, the length.
void Mutate(Bytes& b, std::mt19937& random) {
    const int32_t interesting[] = {0, 1, 2, -1, 5, 65536, 0x7FFFFFFF, int32_t(0x80000000)};
    const size_t fields[] = {112, 116, 120, 124, 132, 136, 140, 144, 148, 152, 156};
    auto pick = [&](size_t n) { return size_t(random() % (n ? n : 1)); };
    switch (random() % 6) {
    case 0:
        if (!b.empty()) b[pick(b.size())] ^= uint8_t(1u << (random() % 8));
        break;
    case 1:
        if (!b.empty()) b[pick(b.size())] = uint8_t(random());
        break;
    case 2: {
        const size_t at = fields[pick(std::size(fields))];
        if (at + 4 <= b.size()) {
            const int32_t v = interesting[pick(std::size(interesting))];
            std::memcpy(b.data() + at, &v, 4);
        }
        break;
    }
    case 3:
        b.resize(pick(b.size() + 1));
        break;
    case 4:
        b.insert(b.end(), pick(16) + 1, uint8_t(random()));
        break;
    default: {
        // A double field of the header (pitch, scale, placement) to an odd value.
        const double odd[] = {0.0, -1.0, 1e-300, 1e300, std::numeric_limits<double>::quiet_NaN()};
        const size_t at = 16 + 8 * pick(15);
        if (at + 8 <= b.size()) std::memcpy(b.data() + at, &odd[pick(std::size(odd))], 8);
        break;
    }
    }
}

TEST(ZozLoadFuzzTest, MutatedFilesNeverBreakTheLoader) {
    const std::vector<Bytes> seeds = Seeds();
    std::mt19937 random(20240611);
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        Bytes input = seeds[random() % seeds.size()];
        const int mutations = int(random() % 4);
        for (int m = 0; m < mutations; ++m)
            Mutate(input, random);
        // A third go in a compressed container: the mutated content, or a
        // mutated container.
        if (round % 3 == 1) {
            Bytes packed;
            ASSERT_EQ(CompressBuffer(input.data(), input.size(), packed), 1);
            if (round % 2) Mutate(packed, random);
            input = packed;
        }
        SCOPED_TRACE(round);
        zoz_fuzz::RunZozLoadFuzzInput(input.data(), input.size());
        if (OpenWorkpieceImage(input.data(), input.size()) && LoadOpenedWorkpiece() == 1) ++loaded;
        ResetWorkpieceGrid();
    }
    ResetZozFile();
    ResetAxisSwing();
    // The mutations leave enough files whole for the deep paths to run.
    EXPECT_GT(loaded, 50);
}

// A container without checksums, as earlier versions wrote it: one stored block.
Bytes PlainContainer(const Bytes& data) {
    Bytes b(kCompressionPlainHeaderBytes, 0);
    std::memcpy(b.data(), kCompressionSignature, 4);
    b[4] = uint8_t(kCompressionPlainHeaderBytes);
    b[5] = kCompressionAlgorithmLzms;
    const uint64_t fields[2] = {data.size(), data.size() ? data.size() : 1};
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 8; ++k)
            b[size_t(8 + 8 * f + k)] = uint8_t(fields[f] >> (8 * k));
    if (!data.empty()) {
        for (int k = 0; k < 4; ++k)
            b.push_back(uint8_t(data.size() >> (8 * k)));
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

// Changes one thing of a container: a bit, a byte, a header field, the length.
void MutateContainer(Bytes& b, std::mt19937& random) {
    const size_t fields[] = {4, 5, 6, 8, 16, 24, 28, 32};
    const uint64_t interesting[] = {0, 1, 24, 28, 0xFFFFFFFF, uint64_t(1) << 40};
    auto pick = [&](size_t n) { return size_t(random() % (n ? n : 1)); };
    switch (random() % 5) {
    case 0:
        if (!b.empty()) b[pick(b.size())] ^= uint8_t(1u << (random() % 8));
        break;
    case 1:
        if (!b.empty()) b[pick(b.size())] = uint8_t(random());
        break;
    case 2: {
        const size_t at = fields[pick(std::size(fields))];
        const uint64_t v = interesting[pick(std::size(interesting))];
        for (size_t k = 0; k < 4 && at + k < b.size(); ++k)
            b[at + k] = uint8_t(v >> (8 * k));
        break;
    }
    case 3:
        b.resize(pick(b.size() + 1));
        break;
    default:
        b.insert(b.end(), pick(16) + 1, uint8_t(random()));
        break;
    }
}

TEST(DmfzContainerFuzzTest, MutatedContainersNeverBreakTheReader) {
    // Containers of the ZOZ seeds: as we write them, and without checksums.
    std::vector<Bytes> seeds;
    for (const Bytes& zoz : Seeds()) {
        Bytes packed;
        ASSERT_EQ(CompressBuffer(zoz.data(), zoz.size(), packed), 1);
        seeds.push_back(packed);
        seeds.push_back(PlainContainer(zoz));
    }
    std::mt19937 random(20261219);
    int expanded = 0;
    for (int round = 0; round < 400; ++round) {
        Bytes input = seeds[random() % seeds.size()];
        const int mutations = int(random() % 3);
        for (int m = 0; m < mutations; ++m)
            MutateContainer(input, random);
        SCOPED_TRACE(round);
        dmfz_fuzz::RunDmfzContainerFuzzInput(input.data(), input.size());
        zoz_fuzz::RunZozLoadFuzzInput(input.data(), input.size());
        Bytes out;
        if (DecompressBuffer(input.data(), input.size(), dmfz_fuzz::kOutputLimit, out) == 1)
            ++expanded;
    }
    ResetZozFile();
    ResetAxisSwing();
    // Unmutated seeds and harmless changes keep the deep paths running.
    EXPECT_GT(expanded, 50);
}

} // namespace
