// The block container of compressed buffers with LZMS blocks from wimlib:
// writing (LZMS where it helps, stored blocks where it does not) and reading
// with every size checked against the input before it is trusted.
#include "platform/compression.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <wimlib.h>
#include <zlib.h>

int gCompressionFailCountdown = -1;

namespace {

constexpr size_t kPayloadSizeOffset = 0;
constexpr size_t kBlockChecksumOffset = 4;
constexpr size_t kHeaderChecksumOffset = 24;
constexpr size_t kUncompressedSizeOffset = 8;
constexpr size_t kBlockSizeOffset = 16;
constexpr size_t kHeaderSizeOffset = 4;
constexpr size_t kAlgorithmOffset = 5;
constexpr size_t kReservedOffset = 6;

struct CompressorDeleter {
    void operator()(wimlib_compressor* c) const { wimlib_free_compressor(c); }
};
struct DecompressorDeleter {
    void operator()(wimlib_decompressor* d) const { wimlib_free_decompressor(d); }
};
using CompressorPtr = std::unique_ptr<wimlib_compressor, CompressorDeleter>;
using DecompressorPtr = std::unique_ptr<wimlib_decompressor, DecompressorDeleter>;

void PutLe(uint8_t* at, uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        at[k] = uint8_t(value >> (8 * k));
}

uint64_t GetLe(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k)
        value = (value << 8) | at[k];
    return value;
}

// zlib's CRC-32 of a whole span, fed in pieces that fit its length type.
uint32_t Crc32(const uint8_t* data, size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt piece = uInt(std::min<size_t>(size, 1u << 30));
        crc = crc32(crc, data, piece);
        data += piece;
        size -= piece;
    }
    return uint32_t(crc);
}

// Sizes of one container's layout: with checksums or without.
struct ContainerLayout {
    size_t headerBytes = kCompressionHeaderBytes;
    size_t blockHeaderBytes = kCompressionBlockHeaderBytes;
    bool checksums = true;
};

// One tick of the test countdown; false when this compression is to fail.
bool CompressionAllowed() {
    if (gCompressionFailCountdown < 0) return true;
    if (gCompressionFailCountdown == 0) {
        gCompressionFailCountdown = -1;
        return false;
    }
    --gCompressionFailCountdown;
    return true;
}

// The whole container into out; false when the compressor cannot be made.
// May throw std::bad_alloc (caught by the caller).
bool BuildContainer(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    const size_t blockBytes = size_t(kCompressionBlockBytes);
    out.assign(kCompressionHeaderBytes, 0);
    std::memcpy(out.data(), kCompressionSignature, sizeof kCompressionSignature);
    out[kHeaderSizeOffset] = uint8_t(kCompressionHeaderBytes);
    out[kAlgorithmOffset] = kCompressionAlgorithmLzms;
    PutLe(out.data() + kUncompressedSizeOffset, size, 8);
    PutLe(out.data() + kBlockSizeOffset, blockBytes, 8);
    PutLe(out.data() + kHeaderChecksumOffset, Crc32(out.data(), kHeaderChecksumOffset), 4);
    if (size == 0) return true;

    // The compressor's memory follows its block size: no larger than the data.
    const size_t compressorBlock = std::min(size, blockBytes);
    wimlib_compressor* raw = nullptr;
    if (wimlib_create_compressor(WIMLIB_COMPRESSION_TYPE_LZMS, compressorBlock, 0, &raw) != 0)
        return false;
    CompressorPtr compressor(raw);

    std::vector<uint8_t> packed(compressorBlock);
    for (size_t done = 0; done < size;) {
        const size_t length = std::min(blockBytes, size - done);
        const uint8_t* block = data + done;
        // Only a strictly smaller LZMS form is kept: a payload of the block's
        // own length means a stored block.
        size_t packedLength = 0;
        if (length > 1)
            packedLength =
                wimlib_compress(block, length, packed.data(), length - 1, compressor.get());
        const size_t at = out.size();
        const size_t payload = packedLength ? packedLength : length;
        out.resize(at + kCompressionBlockHeaderBytes + payload);
        PutLe(out.data() + at + kPayloadSizeOffset, payload, 4);
        const uint8_t* stored = packedLength ? packed.data() : block;
        PutLe(out.data() + at + kBlockChecksumOffset, Crc32(stored, payload), 4);
        std::memcpy(out.data() + at + kCompressionBlockHeaderBytes, stored, payload);
        done += length;
    }
    return true;
}

// Header fields of a container: the block count and sizes, or a kDecompress code.
int CheckHeader(const uint8_t* data, size_t size, uint64_t maxOutput, ContainerLayout& layout,
                uint64_t& total, uint64_t& blockBytes, uint64_t& blocks) {
    if (size < kCompressionPlainHeaderBytes) return kDecompressBadHeader;
    if (std::memcmp(data, kCompressionSignature, sizeof kCompressionSignature) != 0)
        return kDecompressBadHeader;
    // The header size tells the layout: checksums, or a file written without them.
    if (data[kHeaderSizeOffset] == kCompressionPlainHeaderBytes) {
        layout =
            ContainerLayout{kCompressionPlainHeaderBytes, kCompressionPlainBlockHeaderBytes, false};
    } else if (data[kHeaderSizeOffset] == kCompressionHeaderBytes) {
        layout = ContainerLayout{};
        if (size < kCompressionHeaderBytes) return kDecompressBadHeader;
        if (GetLe(data + kHeaderChecksumOffset, 4) != Crc32(data, kHeaderChecksumOffset))
            return kDecompressCorrupt;
    } else {
        return kDecompressBadHeader;
    }
    if (data[kAlgorithmOffset] != kCompressionAlgorithmLzms ||
        GetLe(data + kReservedOffset, 2) != 0)
        return kDecompressBadHeader;
    total = GetLe(data + kUncompressedSizeOffset, 8);
    blockBytes = GetLe(data + kBlockSizeOffset, 8);
    if (blockBytes == 0 || blockBytes > kCompressionMaxBlockBytes) return kDecompressBadHeader;
    if (total > maxOutput) return kDecompressTooLarge;
    blocks = total / blockBytes + (total % blockBytes != 0);
    // Every block needs its block header and one payload byte at least.
    const uint64_t room = size - layout.headerBytes;
    if (blocks > room / (layout.blockHeaderBytes + 1)) return kDecompressCorrupt;
    return 1;
}

// Expands the blocks into out, which grows one block at a time (never by
// what the header alone promises). May throw std::bad_alloc.
int ExpandBlocks(const uint8_t* data, size_t size, const ContainerLayout& layout, uint64_t total,
                 uint64_t blockBytes, uint64_t blocks, std::vector<uint8_t>& out) {
    DecompressorPtr decompressor;
    size_t at = layout.headerBytes;
    for (uint64_t k = 0; k < blocks; ++k) {
        const uint64_t done = k * blockBytes;
        const size_t length = size_t(std::min(blockBytes, total - done));
        if (size - at < layout.blockHeaderBytes) return kDecompressCorrupt;
        const uint64_t payload = GetLe(data + at + kPayloadSizeOffset, 4);
        const uint64_t checksum = layout.checksums ? GetLe(data + at + kBlockChecksumOffset, 4) : 0;
        at += layout.blockHeaderBytes;
        if (payload == 0 || payload > length || payload > size - at) return kDecompressCorrupt;
        const uint8_t* source = data + at;
        if (layout.checksums && Crc32(source, size_t(payload)) != checksum)
            return kDecompressCorrupt;
        out.resize(size_t(done) + length);
        uint8_t* target = out.data() + done;
        if (payload == length) {
            std::memcpy(target, source, length);
        } else {
            if (!decompressor) {
                wimlib_decompressor* raw = nullptr;
                if (wimlib_create_decompressor(WIMLIB_COMPRESSION_TYPE_LZMS, size_t(blockBytes),
                                               &raw) != 0)
                    return 0;
                decompressor.reset(raw);
            }
            if (wimlib_decompress(source, size_t(payload), target, length, decompressor.get()) != 0)
                return kDecompressCorrupt;
        }
        at += size_t(payload);
    }
    return at == size ? 1 : kDecompressCorrupt;
}

} // namespace

int CompressBuffer(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    out.clear();
    if (!CompressionAllowed()) return 0;
    bool built = false;
    try {
        built = BuildContainer(data, size, out);
    } catch (const std::bad_alloc&) {
        built = false;
    }
    if (!built) {
        out.clear();
        out.shrink_to_fit();
        return 0;
    }
    return 1;
}

int DecompressBuffer(const uint8_t* data, size_t size, uint64_t maxOutput,
                     std::vector<uint8_t>& out) {
    out.clear();
    ContainerLayout layout;
    uint64_t total = 0, blockBytes = 0, blocks = 0;
    int result = CheckHeader(data, size, maxOutput, layout, total, blockBytes, blocks);
    if (result == 1) {
        try {
            result = ExpandBlocks(data, size, layout, total, blockBytes, blocks, out);
        } catch (const std::bad_alloc&) {
            result = 0;
        }
    }
    if (result != 1) {
        out.clear();
        out.shrink_to_fit();
    }
    return result;
}

void ResetCompression() {
    gCompressionFailCountdown = -1;
}
