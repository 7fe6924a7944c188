// The fuzz body of the NC reader and the block interpreter over a few hundred
// generated and mutated programs, so that builds without libFuzzer (and the
// sanitizer builds of CI) run it for a bounded time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/nc_interpreter_fuzz_body.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The config bytes go in front of the program text in one buffer. All seeds pass four of them, and
// Mutate relies on that length when it picks a place to edit.
Bytes Input(std::initializer_list<uint8_t> config, const std::string& program) {
    Bytes input(config);
    input.insert(input.end(), program.begin(), program.end());
    return input;
}

// Programs that use the words of every dialect, with the controller bytes
// that select it.
std::vector<Bytes> Seeds() {
    // M98 P5 finds its target in the same text, as O5 follows the M30. The OSP text calls O5 and
    // SUB but holds only O7, so there the calls name something the text does not contain.
    const std::string fanuc = "%\nO1000\nN10 G90 G17 G21 G40 G49 G80\nT0305 M06\nG54.1 P2\n"
                              "G0 X0 Y0 Z50. S1200 M03\nG43 H1 Z10.\nG01 Z-1. F100.\n"
                              "G02 X10. Y0 I5. J0\nG03 X0 Y0 R-5.\nG91 G02 X0 Y0 I5. Z-1.\n"
                              "G90 G18 G02 Z10. X0 K5.\nG17 G41 D1 X20.\nG40 X0\n"
                              "G81 X5. Y5. Z-5. R2. K3\nG83 Z-8. Q2. L0\nG80\nG04 P500\n"
                              "G10 L2 P1 X1.\nG10 L20 P194 Y2.\nG10 L10 P999 R5.\n"
                              "G28 X0 Y0\nG29 X1.\nG30 P3 Z1.\nG91.1 G68.2 X0 G51 X0 Y0 P2000\n"
                              "G50 G51.1 X5.\nG50.1 X5.\nG52 X5.\nG53 Z0\nG92 X0\n"
                              "M98 P5\nM98 <SUB>\nM198 P5\nM198 P7\n/2 G1 X3.\n(comment M00)\n"
                              "M01\nM29 S500\nG84 Z-5. F1.\nG6.2 X1. K0 R1.\nG132 X1. Q0\n"
                              "T=\"BALL6\"\nM99\nM30\nO5\nG1X5.\nM99\n%\n";
    const std::string osp = "G15 H1\nG16 H2 X1.\nG71 Z20.\nG83 X1. Z-5. K0.5 R1.\nNCYL\n"
                            "G274 Z-2.\nM53\nG80\nCALL O5\nCALL SUB\nRTS\nG04 F2.\nM02\n"
                            "O7\nG1 X1.\nRTS\n";
    const std::string heidenhain = "TOOL CALL 3 Z S3000\nG83 P01 2. P02 -20. P03 5. P05 100.\n"
                                   "G0 X1.\nM99\nI5. J0\nG02 X10. Y0\nG91 I-5.\nG90 G03 X0 Y0\n"
                                   "G41\nG40\nG04 P1500 ; comment\nQ-4.\n";
    // A text comes back under several sets of config bytes, so the same words also run with other
    // options and, for the first text, under another dialect. The last seed is no program at all:
    // control and high bytes without a single line end.
    return {
        Input({0x00, 0x00, 0x00, 0x00}, fanuc),
        Input({0x3c, 0x54, 0x0f, 0x98}, fanuc), // memory, check, PRE READ, replace, skip
        Input({0x04, 0x03, 0x02, 0x80}, fanuc),
        Input({0x01, 0x00, 0x00, 0x00}, osp),
        Input({0x05, 0xc7, 0x0b, 0x9f}, osp),
        Input({0x02, 0x00, 0x00, 0x00}, heidenhain),
        Input({0x3a, 0x08, 0x05, 0xc0}, heidenhain),
        Input({0x03, 0x04, 0x02, 0x40}, fanuc),                                     // SIEMENS
        Input({0x00, 0x00, 0x00, 0x20}, std::string(200, '\x11') + "\x7f\x80\x05"), // plug-in
    };
}

// Tokens the mutations splice in: words, fractions, limits and line ends.
const char* const kTokens[] = {
    "G02",         "G03",   "G91.1",      "G54.1 P", "G10 L20 P", "M98 P",  "M98 <", ">",    "M99",
    "RTS",         "CALL ", "TOOL CALL ", "T=\"",    "R-",        "I",      "J",     "K",    "P",
    "D-",          "H",     "F",          "(",       ")",         "/",      ";",     "\r\n", "\n",
    "99999999999", "-0",    ".",          "..",      "1e9",       "M30\nO", "%",
};

// Makes one to six edits on a copy of the seed. Insertions and cuts start behind the four config
// bytes, so these keep their place, and only the bit flip may change them. The loop stops when
// nothing but the config is left, because the modulo for the next position would then divide by
// zero.
Bytes Mutate(const Bytes& seed, std::mt19937& random) {
    Bytes out = seed;
    const int edits = 1 + int(random() % 6);
    for (int e = 0; e < edits && out.size() > 4; ++e) {
        const size_t at = 4 + random() % (out.size() - 4);
        switch (random() % 6) {
        case 0: // flip a bit, config bytes included
            out[random() % out.size()] ^= uint8_t(1u << (random() % 8));
            break;
        case 1: // a random byte
            out[at] = uint8_t(random());
            break;
        case 2: { // a token
            // The token may land in the middle of a word or number, which also yields broken words
            // that no list of tokens would contain.
            const std::string token = kTokens[random() % std::size(kTokens)];
            out.insert(out.begin() + long(at), token.begin(), token.end());
            break;
        }
        case 3: // cut the rest
            out.resize(at);
            break;
        case 4: // a long run without line end
            // Between 300 and 499 copies of one digit, to go beyond the length of any ordinary
            // line or number.
            out.insert(out.begin() + long(at), 300 + random() % 200, uint8_t('0' + random() % 10));
            break;
        default: { // repeat a piece
            const size_t length = std::min<size_t>(out.size() - at, 40);
            // The piece is copied out first, because a vector must not be given a range of its own
            // elements to insert: growing it can move the storage the range points to.
            Bytes piece(out.begin() + long(at), out.begin() + long(at + length));
            out.insert(out.begin() + long(at), piece.begin(), piece.end());
            break;
        }
        }
    }
    return out;
}

TEST(NcInterpreterFuzz, SeedsRunCleanly) {
    for (const Bytes& seed : Seeds())
        EXPECT_EQ(nc_fuzz::RunNcInterpreterFuzzInput(seed.data(), seed.size()), 0);
}

TEST(NcInterpreterFuzz, MutatedProgramsKeepTheRecordsInBounds) {
    // The fixed start value repeats the same inputs on every run, so a failure can be found again.
    // All inputs draw on one stream, so a change to the seeds, the tokens or the edits also
    // changes the inputs that come later.
    std::mt19937 random(20240611u);
    const std::vector<Bytes> seeds = Seeds();
    // With nine seeds, 360 rounds give each of them 40 mutations.
    for (int k = 0; k < 360; ++k) {
        const Bytes input = Mutate(seeds[size_t(k) % seeds.size()], random);
        EXPECT_EQ(nc_fuzz::RunNcInterpreterFuzzInput(input.data(), input.size()), 0);
    }
}

TEST(NcInterpreterFuzz, RandomBytesKeepTheRecordsInBounds) {
    std::mt19937 random(7u);
    for (int k = 0; k < 120; ++k) {
        // Sizes run from 4 to 603 bytes. The smallest input is config only, with an empty program
        // behind it.
        Bytes input(4 + random() % 600);
        for (uint8_t& b : input)
            b = uint8_t(random());
        EXPECT_EQ(nc_fuzz::RunNcInterpreterFuzzInput(input.data(), input.size()), 0);
    }
}

} // namespace
