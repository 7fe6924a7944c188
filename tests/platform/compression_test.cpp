// The LZMS block container: round trips of data of every kind and size,
// containers made by hand without checksums (stored and LZMS blocks, as
// earlier versions wrote them), refusal of every broken header, size and
// block without reading past the input, and of every flipped bit of a
// container with checksums.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <wimlib.h>
#include <zlib.h>

#include "platform/compression.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The largest uint64_t, passed where a test wants the caller's size limit never to be the reason
// for a refusal.
constexpr uint64_t kNoLimit = ~uint64_t(0);

// Reads a little-endian field by starting at its last byte and shifting up: the bytes 39 30 (hex)
// give 0x30, then 0x3039, which is 12345. Indexing is unchecked, so the caller must know that the
// field lies inside b.
uint64_t GetLe(const Bytes& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = (v << 8) | b[at + size_t(k)];
    return v;
}

// Writes the low bytes of v, lowest first, and drops whatever does not fit the width. A failed
// ASSERT_LE returns from this helper only, so the calling test is marked failed but keeps running.
void PutLe(Bytes& b, size_t at, uint64_t v, int bytes) {
    ASSERT_LE(at + size_t(bytes), b.size());
    for (int k = 0; k < bytes; ++k)
        b.at(at + size_t(k)) = uint8_t(v >> (8 * k));
}

// A container header written by hand, without checksums.
Bytes Header(uint64_t total, uint64_t blockBytes) {
    // The zero fill matters: bytes 6 and 7 are not set below, and the reader refuses a container
    // whose reserved field is nonzero.
    Bytes b(kCompressionPlainHeaderBytes, 0);
    std::memcpy(b.data(), kCompressionSignature, 4);
    b[4] = uint8_t(kCompressionPlainHeaderBytes);
    b[5] = kCompressionAlgorithmLzms;
    PutLe(b, 8, total, 8);
    PutLe(b, 16, blockBytes, 8);
    return b;
}

// Adds a 4-byte payload size and then the payload. No form flag is written: a payload as long as
// its block's data counts as stored, a shorter one as LZMS.
void AppendBlock(Bytes& container, const Bytes& payload) {
    const size_t at = container.size();
    container.resize(at + 4);
    PutLe(container, at, payload.size(), 4);
    container.insert(container.end(), payload.begin(), payload.end());
}

// The seed fixes the sequence, so a failing case fails again with the same bytes.
Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes b(n);
    for (auto& x : b)
        x = uint8_t(random());
    return b;
}

// Text-like data that LZMS shrinks well.
Bytes RepetitiveBytes(size_t n) {
    const std::string phrase = "G01 X12.500 Y-3.250 Z-0.100 F1200\n";
    Bytes b(n);
    // The phrase is 34 bytes long, and every 4096 bytes the shift steps through 0, 1 and 2. At k =
    // 4096 the phrase index is 16, so '2' becomes '3'. Long inputs thus stay compressible without
    // being one plain repetition.
    for (size_t k = 0; k < n; ++k)
        b[k] = uint8_t(phrase[k % phrase.size()] + (k / 4096) % 3);
    return b;
}

// LZMS form of a block made directly through wimlib (not through our writer).
Bytes LzmsPayload(const Bytes& data) {
    wimlib_compressor* c = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(wimlib_create_compressor(WIMLIB_COMPRESSION_TYPE_LZMS, data.size(), 0, &c), 0);
    Bytes out(data.size());
    // The output room is one byte less than the input, so wimlib returns 0 unless the result is
    // strictly shorter; a full-length payload would be read as stored. The data must not be empty,
    // or the subtraction would wrap.
    const size_t n = wimlib_compress(data.data(), data.size(), out.data(), out.size() - 1, c);
    wimlib_free_compressor(c);
    EXPECT_GT(n, 0u);
    out.resize(n);
    return out;
}

struct NamedBytes {
    const char* name;
    Bytes data;
};

// Resets on both sides of each test, because the failure countdown is a global that would
// otherwise outlive the test that set it.
class CompressionTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetCompression(); }
    void TearDown() override { ResetCompression(); }
};

TEST_F(CompressionTest, RoundTripsAndBlockForms) {
    const size_t block = size_t(kCompressionBlockBytes);
    struct Case {
        const char* name;
        Bytes data;
        bool allStored; // every block incompressible
        bool noneStored;
    };
    // The empty case has no blocks, so both flags hold for it. One byte has to be stored, since no
    // nonempty payload is shorter.
    const Case cases[] = {
        {"empty", {}, true, true},
        {"one byte", {0x41}, true, false},
        {"short text", RepetitiveBytes(300), false, true},
        {"exactly one block", RepetitiveBytes(block), false, true},
        {"blocks and a remainder", RepetitiveBytes(2 * block + 12345), false, true},
        {"random, stored", RandomBytes(block + 777, 7), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes packed, back;
        ASSERT_EQ(CompressBuffer(c.data.data(), c.data.size(), packed), 1);
        ASSERT_GE(packed.size(), kCompressionHeaderBytes);
        EXPECT_EQ(std::memcmp(packed.data(), kCompressionSignature, 4), 0);
        EXPECT_EQ(packed[4], kCompressionHeaderBytes);
        EXPECT_EQ(packed[5], kCompressionAlgorithmLzms);
        EXPECT_EQ(GetLe(packed, 8, 8), c.data.size());
        EXPECT_EQ(GetLe(packed, 16, 8), kCompressionBlockBytes);
        // The header checksum covers the 24 bytes before it, so it does not include itself.
        EXPECT_EQ(GetLe(packed, 24, 4), crc32(0, packed.data(), 24));

        // Walk the blocks: each payload is stored (its block's size) or smaller.
        size_t at = kCompressionHeaderBytes, done = 0;
        bool anyStored = false, anyPacked = false;
        // Two positions advance together: done counts original bytes and at counts container
        // bytes. Only the last block may be shorter than the block size.
        while (done < c.data.size()) {
            const size_t length = std::min(block, c.data.size() - done);
            const size_t payload = size_t(GetLe(packed, at, 4));
            // Fatal checks, because this size decides how far the checksum and memcmp read and
            // where the next block is looked for.
            ASSERT_GE(payload, 1u);
            ASSERT_LE(payload, length);
            EXPECT_EQ(GetLe(packed, at + 4, 4),
                      crc32(0, packed.data() + at + kCompressionBlockHeaderBytes, uInt(payload)));
            (payload == length ? anyStored : anyPacked) = true;
            if (payload == length) {
                EXPECT_EQ(std::memcmp(packed.data() + at + kCompressionBlockHeaderBytes,
                                      c.data.data() + done, length),
                          0);
            }
            at += kCompressionBlockHeaderBytes + payload;
            done += length;
        }
        // The walk must end exactly at the container's end, with no bytes left over.
        EXPECT_EQ(at, packed.size());
        if (c.allStored) {
            EXPECT_FALSE(anyPacked);
        }
        if (c.noneStored) {
            EXPECT_FALSE(anyStored);
        }

        ASSERT_EQ(DecompressBuffer(packed.data(), packed.size(), kNoLimit, back), 1);
        EXPECT_EQ(back, c.data);
    }
}

TEST_F(CompressionTest, ReadsContainersMadeByHand) {
    const Bytes text = RepetitiveBytes(5000);
    const Bytes noise = RandomBytes(700, 3);

    // One stored block.
    Bytes stored = Header(noise.size(), 1024);
    // The block size is 1024 but only 700 bytes remain, so the block's length is 700 and an equal
    // payload means stored.
    AppendBlock(stored, noise);
    // One LZMS block.
    Bytes packed = Header(text.size(), 8192);
    AppendBlock(packed, LzmsPayload(text));
    // Two blocks of a smaller block size: LZMS, then the stored rest.
    Bytes both = text;
    both.insert(both.end(), noise.begin(), noise.end());
    // With a block size of 5000 the first block ends where the text does, leaving the 700 noise
    // bytes as a short last block.
    Bytes mixed = Header(both.size(), text.size());
    AppendBlock(mixed, LzmsPayload(text));
    AppendBlock(mixed, noise);

    const struct {
        const char* name;
        const Bytes& container;
        const Bytes& expected;
    } cases[] = {{"stored", stored, noise}, {"lzms", packed, text}, {"mixed", mixed, both}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        ASSERT_EQ(DecompressBuffer(c.container.data(), c.container.size(), kNoLimit, out), 1);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(CompressionTest, RefusesBrokenContainers) {
    const Bytes text = RepetitiveBytes(5000);
    Bytes good = Header(text.size(), 8192);
    AppendBlock(good, LzmsPayload(text));
    const size_t blockAt = kCompressionPlainHeaderBytes;
    const size_t payloadAt = blockAt + kCompressionPlainBlockHeaderBytes;

    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t limit;
        int expected;
    };
    // Each call patches a fresh copy, so a case differs from the good container in one field only.
    auto edited = [&](size_t at, uint64_t value, int width) {
        Bytes b = good;
        PutLe(b, at, value, width);
        return b;
    };
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes scrambled = good;
    // Only payload bytes change, so header and size word still pass and the LZMS decoder itself
    // gets the bad input. Since 31x + 7 never equals x modulo 256, every payload byte differs.
    for (size_t k = payloadAt; k < scrambled.size(); ++k)
        scrambled[k] = uint8_t(scrambled[k] * 31 + 7);
    // A tiny file promising a terabyte in the largest blocks.
    Bytes promise = Header(uint64_t(1) << 40, kCompressionMaxBlockBytes);
    AppendBlock(promise, {1, 2, 3});

    // Payload sizes are held to the block's real length, so 5001 is refused although the block
    // size is 8192. Raising the total to 13192 calls for a second block that is not there.
    const Case cases[] = {
        {"empty", {}, kNoLimit, kDecompressBadHeader},
        {"short header", Bytes(good.begin(), good.begin() + 23), kNoLimit, kDecompressBadHeader},
        {"signature", edited(1, 0x52, 1), kNoLimit, kDecompressBadHeader},
        {"header size", edited(4, 25, 1), kNoLimit, kDecompressBadHeader},
        {"algorithm", edited(5, 4, 1), kNoLimit, kDecompressBadHeader},
        {"reserved", edited(6, 1, 2), kNoLimit, kDecompressBadHeader},
        {"block size 0", edited(16, 0, 8), kNoLimit, kDecompressBadHeader},
        {"block size too large", edited(16, kCompressionMaxBlockBytes + 1, 8), kNoLimit,
         kDecompressBadHeader},
        {"over the caller's limit", good, text.size() - 1, kDecompressTooLarge},
        {"no blocks", Header(text.size(), 8192), kNoLimit, kDecompressCorrupt},
        {"truncated payload", Bytes(good.begin(), good.end() - 1), kNoLimit, kDecompressCorrupt},
        {"truncated size word", Bytes(good.begin(), good.begin() + 26), kNoLimit,
         kDecompressCorrupt},
        {"payload size 0", edited(blockAt, 0, 4), kNoLimit, kDecompressCorrupt},
        {"payload beyond the block", edited(blockAt, text.size() + 1, 4), kNoLimit,
         kDecompressCorrupt},
        {"payload beyond the file", edited(blockAt, good.size(), 4), kNoLimit, kDecompressCorrupt},
        {"trailing byte", trailing, kNoLimit, kDecompressCorrupt},
        {"more data than blocks", edited(8, text.size() + 8192, 8), kNoLimit, kDecompressCorrupt},
        {"huge promise", promise, kNoLimit, kDecompressCorrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts nonempty, so the check below proves that a refusal clears the output.
        Bytes out = {9, 9};
        EXPECT_EQ(DecompressBuffer(c.bytes.data(), c.bytes.size(), c.limit, out), c.expected);
        EXPECT_TRUE(out.empty());
    }
    // A scrambled LZMS payload never reads out of bounds (ASan); it expands
    // to something of the promised length or is refused.
    Bytes out;
    const int result = DecompressBuffer(scrambled.data(), scrambled.size(), kNoLimit, out);
    // Both results are allowed because this form carries no checksum that would reveal the damage.
    EXPECT_TRUE(result == 1 || result == kDecompressCorrupt);
    EXPECT_EQ(out.size(), result == 1 ? text.size() : 0u);
}

TEST_F(CompressionTest, EveryFlippedBitOfAChecksummedContainerIsRefused) {
    // An LZMS block and a stored block; the header and every block carry a CRC-32.
    const NamedBytes cases[] = {{"lzms", RepetitiveBytes(300)}, {"stored", RandomBytes(40, 5)}};
    for (const NamedBytes& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes packed, out;
        ASSERT_EQ(CompressBuffer(c.data.data(), c.data.size(), packed), 1);
        // Shows that the untouched container is accepted, so the refusals below come from the flip
        // alone.
        ASSERT_EQ(DecompressBuffer(packed.data(), packed.size(), kNoLimit, out), 1);
        int accepted = 0;
        for (size_t bit = 0; bit < 8 * packed.size(); ++bit) {
            Bytes flipped = packed;
            // Bit 13, for example, is byte 1 with mask 0x20. The loop also reaches the size words
            // and the checksums themselves.
            flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
            if (DecompressBuffer(flipped.data(), flipped.size(), kNoLimit, out) == 1) ++accepted;
        }
        EXPECT_EQ(accepted, 0);
    }
}

TEST_F(CompressionTest, InjectedFailureLeavesNothing) {
    const Bytes text = RepetitiveBytes(1000);
    Bytes packed = {1};
    // A countdown of 1 lets one call through, fails the second and is then spent, so the third
    // works again. The failing call finds packed holding the first result and must empty it.
    gCompressionFailCountdown = 1;
    EXPECT_EQ(CompressBuffer(text.data(), text.size(), packed), 1);
    EXPECT_EQ(CompressBuffer(text.data(), text.size(), packed), 0);
    EXPECT_TRUE(packed.empty());
    EXPECT_EQ(CompressBuffer(text.data(), text.size(), packed), 1);
}

} // namespace
