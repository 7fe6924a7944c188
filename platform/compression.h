// LZMS compression of whole buffers in a block container, the stand-in for
// the buffer mode of the compression interface (DMFZ workpiece files). LZMS
// itself comes from wimlib; the container is ours.
//
// Container layout, every number little-endian:
//   offset  0, 4 bytes  signature 0A 51 E5 C0; its first byte, 0x0A, is how a
//                       compressed workpiece file is recognised
//   offset  4, 1 byte   header size h: 28 with checksums (what we write),
//                       24 without (files of earlier versions)
//   offset  5, 1 byte   algorithm, 5 (LZMS)
//   offset  6, 2 bytes  0
//   offset  8, 8 bytes  uncompressed size n
//   offset 16, 8 bytes  block size b (1 to kCompressionMaxBlockBytes)
//   offset 24, 4 bytes  with checksums: CRC-32 of bytes 0 to 23
//   offset h            ceil(n / b) blocks in order (none when n is 0), each
//                       covering b bytes of the data, the last one the rest:
//                         4 bytes  payload size p, 1 to the block's data size
//                         4 bytes  with checksums: CRC-32 of the p bytes below
//                         p bytes  the block's data as it is when p equals its
//                                  data size (a stored block), else its LZMS form
// Nothing follows the last block. The reader checks every field, size and
// checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint8_t kCompressionSignature[4] = {0x0A, 0x51, 0xE5, 0xC0};
inline constexpr size_t kCompressionHeaderBytes = 28;
inline constexpr size_t kCompressionPlainHeaderBytes = 24; // without checksums
inline constexpr uint8_t kCompressionAlgorithmLzms = 5;
inline constexpr size_t kCompressionBlockHeaderBytes = 8;
inline constexpr size_t kCompressionPlainBlockHeaderBytes = 4; // without checksums
// Block size of what we write: wimlib's LZMS compressor needs about ten times
// its block size in memory, so a middling block keeps large files cheap.
inline constexpr uint64_t kCompressionBlockBytes = uint64_t(1) << 20;
// Largest block size the reader accepts (the largest LZMS block that other
// LZMS implementations handle).
inline constexpr uint64_t kCompressionMaxBlockBytes = uint64_t(1) << 26;

// Results of DecompressBuffer besides 1 (done) and 0 (memory short).
inline constexpr int kDecompressBadHeader = -1; // signature, sizes or algorithm not ours
inline constexpr int kDecompressTooLarge = -2;  // more data than the caller accepts
inline constexpr int kDecompressCorrupt = -3;   // a block, the length or a checksum is wrong

// Test hook: n >= 0 makes the (n+1)-th following CompressBuffer fail; -1 (the
// start value) is off.
extern int gCompressionFailCountdown;

// Compresses size bytes into one container in out (replacing its contents).
// Blocks that LZMS does not make smaller are stored. Returns 1, or 0 when
// the compressor or memory is not to be had (out is then empty).
int CompressBuffer(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Expands one container of size bytes into out (replacing its contents),
// refusing before any allocation a container that promises more than
// maxOutput bytes. Returns 1, 0 when memory is short, or a kDecompress code
// (out is then empty).
int DecompressBuffer(const uint8_t* data, size_t size, uint64_t maxOutput,
                     std::vector<uint8_t>& out);

// Puts the test hook back (tests).
void ResetCompression();
