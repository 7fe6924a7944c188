// ZOZ files: the writer over any stdio stream (a file being replaced, or a
// memory image for compression), the header check that every reader runs
// before the grid changes, the plain and heights-only readers, the
// axis-swing reader and the match test.
#include "workpiece/io/zoz_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <sys/stat.h>

#include "platform/compression.h"
#include "platform/file_replace.h"
#include "platform/system_info.h"
#include "platform/text_file.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/workpiece_grid.h"

static_assert(std::endian::native == std::endian::little,
              "ZOZ files are little-endian and written from memory as they are");

ZozFileState gZozFileState;
int64_t gZozLoadCellLimit = std::numeric_limits<int32_t>::max();
int gZozWriteFailErrno = 0;

namespace {

constexpr long kZozPlacementOffset = 16;
constexpr long kZozSizesOffset = 112;
constexpr int kPlacementDoubles = 12;
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr int32_t kTrailerFirst = 0;
constexpr int32_t kTrailerSecond = 1;
// Extra-bytes values as written: heights only, attributes, attributes and line numbers.
constexpr int32_t kExtraNone = 0;
constexpr int32_t kExtraAttributes = 1;
constexpr int32_t kExtraLineNumbers = 5;
// Chunk sizes of a retried write after a first call that wrote nothing.
constexpr size_t kIntChunkWords = 100;
constexpr size_t kByteChunkBytes = 400;
// The match test's tolerance on the origin (mm).
constexpr double kOriginMatchTolerance = 0.001;
// Start values of the top height of a load and of the axis-swing box.
constexpr double kNoTopZ = -99999.0;
constexpr double kBoxStart = 9999999.0;
// Slack of the axis-swing rasteriser at a segment's ends, in pitches: turned
// points that should fall on a grid line may miss it by a rounding.
constexpr double kRasterSlack = 1e-7;

// What the fixed header of the open file says, once checked.
struct ZozHeader {
    Vec3 origin;
    int32_t nx = 0, ny = 0;
    int64_t cells = 0;
    double pitch = 0.0;
    double scale = 0.0; // 0.0: float heights
    int32_t extra = 0;
    int32_t flat = 0;
    bool attributes = false;  // extra of 1 and up
    bool lineNumbers = false; // extra above 1
};

// Reader state between the calls of one load.
struct ZozReader {
    std::vector<uint8_t> image; // the expanded or copied file while open
    uint64_t length = 0;        // bytes of the open file
    int headerValid = 0;
    ZozHeader header;
    // Axis-swing pass 1 for pass 2.
    int swingPending = 0;
    double swingFloor = 0.0;     // the lowest turned point: the new floor
    double swingFileFloor = 0.0; // the floor the file gives
    Vec3 swingBoxMin, swingBoxMax;
};

ZozReader gZozReader;

// ---- Little-endian fields -------------------------------------------------

template <typename T> T Field(const uint8_t* bytes, long offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

template <typename T> void PutField(uint8_t* bytes, long offset, T value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

// ---- Height coding -------------------------------------------------------

// A stored 4-byte value as a height: the float itself, or code * scale as a
// float product.
float DecodeHeight(int32_t word, double scale) {
    if (scale == 0.0) return std::bit_cast<float>(word);
    return float(word) * float(scale);
}

// Rounds half away from zero into an int32; false when out of range.
bool RoundToCode(double value, bool positive, int32_t& code) {
    value += positive ? 0.5 : -0.5;
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    code = int32_t(value);
    return true;
}

// ---- Writing -------------------------------------------------------------

// One write of the writer: the test hook may refuse it.
size_t WriteElements(const void* data, size_t size, size_t count, FILE* file) {
    if (gZozWriteFailErrno != 0) {
        errno = gZozWriteFailErrno;
        return 0;
    }
    return std::fwrite(data, size, count, file);
}

int WriteArrayChunked(const void* data, size_t size, size_t count, FILE* file, size_t firstChunk) {
    const uint8_t* at = static_cast<const uint8_t*>(data);
    size_t left = count;
    if (left == 0) return 1;
    // The whole array first; the rest in chunks no larger than what got through.
    size_t written = WriteElements(at, size, left, file);
    size_t chunk = written > 0 ? written : firstChunk;
    for (;;) {
        at += written * size;
        left -= written;
        if (left == 0) return 1;
        const size_t ask = std::min(chunk, left);
        written = WriteElements(at, size, ask, file);
        if (written == 0) return 0;
        if (written < ask) chunk = written;
    }
}

// Resource shortage (the platform's "no system resources") or a plain write error.
int SaveFailureFromErrno() {
    return errno == ENOMEM || errno == ENOBUFS ? kZozSaveResourcesShort : 0;
}

// Extra bytes per cell for the save level: 1 heights only, 2 with attributes,
// 3 with line numbers too while they are kept. A level from a saver plug-in
// outside 1-3 writes attributes and line numbers while they are kept, so the
// header always says what the body holds.
int32_t ExtraForSaveLevel(int level, int keepLineNumbers) {
    if (level == 1) return kExtraNone;
    if (level == 2 || !keepLineNumbers) return kExtraAttributes;
    return kExtraLineNumbers;
}

// The whole file to a stream. 1, 0 or kZozSaveResourcesShort.
int WriteWorkpieceStream(FILE* file) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (g.surfaceState == 0 || !g.heights || !g.attributes || g.cellCount <= 0 ||
        int64_t(g.nx) * g.ny != g.cellCount) {
        errno = EINVAL;
        return 0;
    }
    const bool coded = gIniSettings.valueTypeInt != 0;
    const float scale = gZozFileState.ZozZScale;
    if (coded && (!std::isfinite(scale) || scale == 0.0f)) {
        errno = EINVAL;
        return 0;
    }
    const double inverse = coded ? 1.0 / double(scale) : 0.0;
    const int32_t extra = ExtraForSaveLevel(gIniSettings.saveLevel, g.keepLineNumbers);
    const int32_t flat = g.surfaceState == 1 ? 1 : 0;
    const size_t cells = size_t(g.cellCount);
    const int32_t* lines = g.keepLineNumbers ? g.lineNumbers : nullptr;

    // Heights of cell k as stored: the float's bits, or its code.
    auto storedHeight = [&](size_t k, int32_t& word) {
        const float h = g.heights[k];
        if (!coded) {
            word = std::bit_cast<int32_t>(h);
            return true;
        }
        return RoundToCode(double(h) * inverse, h > 0.0f, word);
    };

    // 2-3. Tag, placement, sizes, version, pitches, scale, extra, flat flag.
    uint8_t header[kZozHeaderBytes] = {};
    std::memcpy(header, kZozTag, 16);
    double placement[kPlacementDoubles] = {1, 0, 0, 0, 1, 0, 0, 0, 1, g.origin.x, g.origin.y, 0.0};
    std::memcpy(header + kZozPlacementOffset, placement, sizeof placement);
    PutField<int32_t>(header, kZozSizesOffset, g.nx);
    PutField<int32_t>(header, kZozSizesOffset + 4, g.ny);
    PutField<int32_t>(header, kZozSizesOffset + 8, kZozVersion);
    PutField<double>(header, kZozPitchOffset, g.pitch);
    PutField<double>(header, kZozPitchOffset + 8, g.pitch);
    PutField<double>(header, kZozPitchOffset + 16, coded ? double(scale) : 0.0);
    PutField<int32_t>(header, kZozPitchOffset + 24, extra);
    PutField<int32_t>(header, kZozPitchOffset + 28, flat);
    if (!WriteByteArrayChunked(header, sizeof header, file)) return SaveFailureFromErrno();

    if (flat) {
        // 4. A flat block: the values of cell 0.
        int32_t word = 0;
        if (!storedHeight(0, word)) {
            errno = ERANGE;
            return 0;
        }
        const int32_t line = lines ? lines[0] : 0;
        if (!WriteIntArrayChunked(&word, 1, file) ||
            (extra >= 1 && !WriteByteArrayChunked(g.attributes, 1, file)) ||
            (extra > 1 && !WriteIntArrayChunked(&line, 1, file)))
            return SaveFailureFromErrno();
    } else {
        // 5. A general surface: heights (coded row by row), attributes, line numbers.
        if (!coded) {
            if (!WriteIntArrayChunked(g.heights, cells, file)) return SaveFailureFromErrno();
        } else {
            std::vector<int32_t> localRow;
            int32_t* row = g.FileRowBuffer;
            if (!row || g.capacityNx < g.nx) {
                localRow.resize(size_t(g.nx));
                row = localRow.data();
            }
            for (int32_t j = 0; j < g.ny; ++j) {
                for (int32_t i = 0; i < g.nx; ++i) {
                    if (!storedHeight(size_t(j) * size_t(g.nx) + size_t(i), row[i])) {
                        errno = ERANGE;
                        return 0;
                    }
                }
                if (!WriteIntArrayChunked(row, size_t(g.nx), file)) return SaveFailureFromErrno();
            }
        }
        if (extra >= 1 && !WriteByteArrayChunked(g.attributes, cells, file))
            return SaveFailureFromErrno();
        if (extra > 1) {
            if (lines) {
                if (!WriteIntArrayChunked(lines, cells, file)) return SaveFailureFromErrno();
            } else {
                const std::vector<int32_t> zeros(size_t(g.nx), 0);
                for (int32_t j = 0; j < g.ny; ++j)
                    if (!WriteIntArrayChunked(zeros.data(), zeros.size(), file))
                        return SaveFailureFromErrno();
            }
        }
    }

    // 6. Trailer: the floor coded by division, or as a float.
    int32_t trailer[3] = {kTrailerFirst, kTrailerSecond, 0};
    if (coded) {
        if (!RoundToCode(g.origin.z / double(scale), g.origin.z > 0.0, trailer[2])) {
            errno = ERANGE;
            return 0;
        }
    } else {
        trailer[2] = std::bit_cast<int32_t>(float(g.origin.z));
    }
    if (!WriteIntArrayChunked(trailer, 3, file)) return SaveFailureFromErrno();
    return 1;
}

// A write-only stream appending to a byte vector.
ssize_t AppendToImage(void* cookie, const char* data, size_t size) {
    auto* image = static_cast<std::vector<uint8_t>*>(cookie);
    try {
        image->insert(image->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return 0;
    }
    return ssize_t(size);
}

// ---- Reading -------------------------------------------------------------

bool ReadExact(void* data, size_t size) {
    FILE* file = gZozFileState.WorkpieceFileHandle;
    return file && (size == 0 || std::fread(data, 1, size, file) == size);
}

bool SeekTo(long offset) {
    FILE* file = gZozFileState.WorkpieceFileHandle;
    return file && std::fseek(file, offset, SEEK_SET) == 0;
}

bool Skip(uint64_t bytes) {
    FILE* file = gZozFileState.WorkpieceFileHandle;
    if (!file) return false;
    // Seek in steps that fit a long.
    while (bytes > 0) {
        const uint64_t step = std::min<uint64_t>(bytes, uint64_t(std::numeric_limits<long>::max()));
        if (std::fseek(file, long(step), SEEK_CUR) != 0) return false;
        bytes -= step;
    }
    return true;
}

// Bytes per cell of the body beyond its height.
uint64_t ExtraBytesPerCell(const ZozHeader& h) {
    return (h.attributes ? 1 : 0) + (h.lineNumbers ? 4 : 0);
}

// The origin by the placement rule: the identity's X, Y, Z, or else the
// translation column of the 3x4 matrix.
Vec3 PlacementOrigin(const uint8_t* bytes) {
    double placement[kPlacementDoubles];
    std::memcpy(placement, bytes + kZozPlacementOffset, sizeof placement);
    const bool identity = std::equal(placement, placement + 9, kIdentity);
    return identity ? Vec3{placement[9], placement[10], placement[11]}
                    : Vec3{placement[3], placement[7], placement[11]};
}

// Checks the fixed header against itself and the file length; fills h.
int CheckHeader(const uint8_t* bytes, uint64_t length, ZozHeader& h) {
    h.origin = PlacementOrigin(bytes);
    h.nx = Field<int32_t>(bytes, kZozSizesOffset);
    h.ny = Field<int32_t>(bytes, kZozSizesOffset + 4);
    h.pitch = Field<double>(bytes, kZozPitchOffset + 8);
    h.scale = Field<double>(bytes, kZozPitchOffset + 16);
    h.extra = Field<int32_t>(bytes, kZozPitchOffset + 24);
    h.flat = Field<int32_t>(bytes, kZozPitchOffset + 28);
    h.attributes = h.extra >= 1;
    h.lineNumbers = h.extra > 1;

    // Sizes: at least 2 points each, a cell count within int32 (the grid's own guard).
    if (h.nx < 2 || h.ny < 2) return kZozBrokenData;
    h.cells = int64_t(h.nx) * int64_t(h.ny);
    if (h.cells > std::numeric_limits<int32_t>::max()) return kZozBrokenData;
    // Pitch, placement and scale must give finite coordinates and heights.
    if (!std::isfinite(h.pitch) || !(h.pitch > 0.0)) return kZozBrokenData;
    if (!std::isfinite(h.origin.x) || !std::isfinite(h.origin.y)) return kZozBrokenData;
    if (!std::isfinite(h.origin.x + double(h.nx - 1) * h.pitch) ||
        !std::isfinite(h.origin.y + double(h.ny - 1) * h.pitch))
        return kZozBrokenData;
    if (!std::isfinite(h.scale)) return kZozBrokenData;
    const double floatMax = double(std::numeric_limits<float>::max());
    if (h.scale != 0.0 && (!(std::fabs(h.scale) <= floatMax) || float(h.scale) == 0.0f))
        return kZozBrokenData;
    if (h.flat != 0 && h.flat != 1) return kZozBrokenData;
    // The length the header promises, exactly.
    const uint64_t perCell = 4 + ExtraBytesPerCell(h);
    const uint64_t body = h.flat ? perCell : uint64_t(h.cells) * perCell;
    if (length != uint64_t(kZozHeaderBytes) + body + uint64_t(kZozTrailerBytes))
        return kZozBrokenData;
    if (h.cells > gZozLoadCellLimit) return kZozNoMemory;
    return 1;
}

// Reads the 32 bytes from the pitch and checks them against the header; sets
// the coded-input state. The file is then at the body.
bool ReadBodyPreamble(const ZozHeader& h) {
    uint8_t bytes[kZozHeaderBytes - kZozPitchOffset];
    if (!SeekTo(kZozPitchOffset) || !ReadExact(bytes, sizeof bytes)) return false;
    if (Field<double>(bytes, 8) != h.pitch || Field<double>(bytes, 16) != h.scale ||
        Field<int32_t>(bytes, 24) != h.extra || Field<int32_t>(bytes, 28) != h.flat)
        return false;
    if (h.scale != 0.0) {
        gZozFileState.ZozZScale = float(h.scale);
        gZozFileState.ZozCodedInput = 1;
    } else {
        gZozFileState.ZozCodedInput = 0;
    }
    return true;
}

// Reads one stored height.
bool ReadHeight(const ZozHeader& h, float& height) {
    int32_t word = 0;
    if (!ReadExact(&word, sizeof word)) return false;
    height = DecodeHeight(word, h.scale);
    return std::isfinite(height);
}

// Reads a row of n heights, decoded, through a row of words.
bool ReadHeightRow(const ZozHeader& h, int32_t* words, float* out, int32_t n) {
    if (!ReadExact(words, size_t(n) * sizeof(int32_t))) return false;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = DecodeHeight(words[i], h.scale);
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

// The floor from the trailer.
bool ReadFloor(const ZozHeader& h, double& floorZ) {
    int32_t trailer[3];
    if (!ReadExact(trailer, sizeof trailer)) return false;
    const float value = DecodeHeight(trailer[2], h.scale);
    floorZ = value;
    return std::isfinite(value);
}

// The pitch of a load into the grid, with the cutting geometry for it.
void TakePitch(double pitch) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.pitch = pitch;
    g.cellArea = pitch * pitch;
    ActivateTool(ActiveToolNumber(), 0, pitch);
}

// Widens the box by a point.
void Widen(Vec3& boxMin, Vec3& boxMax, const double p[3]) {
    boxMin.x = std::min(boxMin.x, p[0]);
    boxMin.y = std::min(boxMin.y, p[1]);
    boxMin.z = std::min(boxMin.z, p[2]);
    boxMax.x = std::max(boxMax.x, p[0]);
    boxMax.y = std::max(boxMax.y, p[1]);
    boxMax.z = std::max(boxMax.z, p[2]);
}

// The four corners of the file's grid at height z, turned, widen the box.
void WidenByCorners(const ZozHeader& h, double z, Vec3& boxMin, Vec3& boxMax) {
    const double x1 = h.origin.x + double(h.nx - 1) * h.pitch;
    const double y1 = h.origin.y + double(h.ny - 1) * h.pitch;
    const double corners[4][2] = {
        {h.origin.x, h.origin.y}, {x1, h.origin.y}, {h.origin.x, y1}, {x1, y1}};
    for (const auto& c : corners) {
        double p[3] = {c[0], c[1], z};
        RotateAboutImportCentre(p);
        Widen(boxMin, boxMax, p);
    }
}

// Grid points along a line of the new grid: count of them, the heights at
// index k are cell(k) = base[k * stride].
struct RasterLine {
    float* base = nullptr;
    int64_t stride = 1;
    int32_t count = 0;
    double pitch = 1.0;
};

// Raises the grid points of a line that lie under the segment from (a, za) to
// (b, zb), with a < b, to the segment's height there.
void RasterSegment(const RasterLine& line, double a, double za, double b, double zb) {
    const double slack = kRasterSlack * line.pitch;
    const double first = std::ceil((a - slack) / line.pitch);
    const double last = std::floor((b + slack) / line.pitch);
    if (!(last >= 0.0) || !(first <= double(line.count - 1))) return;
    const int32_t k0 = int32_t(std::max(first, 0.0));
    const int32_t k1 = int32_t(std::min(last, double(line.count - 1)));
    for (int32_t k = k0; k <= k1; ++k) {
        const double t = std::clamp((double(k) * line.pitch - a) / (b - a), 0.0, 1.0);
        const float z = float(za + (zb - za) * t);
        float& cell = line.base[int64_t(k) * line.stride];
        cell = std::max(cell, z);
    }
}

// A point of a cross-section outline after the turn: its coordinate along
// the line (from the box minimum) and its height.
struct OutlinePoint {
    double along = 0.0;
    double z = 0.0;
};

// Turns (x, y, z) and keeps the coordinate along the swing's line: X for a
// swing about Y, Y for a swing about X.
OutlinePoint TurnOutlinePoint(double x, double y, double z) {
    double p[3] = {x, y, z};
    RotateAboutImportCentre(p);
    if (gAxisSwing.axis == 1) return {p[0] - gZozReader.swingBoxMin.x, p[2]};
    return {p[1] - gZozReader.swingBoxMin.y, p[2]};
}

// Rasterises the outline segment from p to q when it runs forward.
void RasterOutlineSegment(const RasterLine& line, const OutlinePoint& p, const OutlinePoint& q) {
    if (q.along > p.along) RasterSegment(line, p.along, p.z, q.along, q.z);
}

} // namespace

// ---- Writer ----------------------------------------------------------------

int WriteIntArrayChunked(const void* data, size_t count, FILE* file) {
    return WriteArrayChunked(data, sizeof(int32_t), count, file, kIntChunkWords);
}

int WriteByteArrayChunked(const void* data, size_t count, FILE* file) {
    return WriteArrayChunked(data, 1, count, file, kByteChunkBytes);
}

int SaveWorkpieceFile(const char* path) {
    // 1. A new file beside the target; the target itself is untouched until the rename.
    FileReplacement replacement;
    if (!BeginFileReplacement(path, replacement)) return SaveFailureFromErrno();
    // 2-6. The whole file.
    const int result = WriteWorkpieceStream(replacement.stream);
    if (result != 1) {
        AbandonFileReplacement(replacement);
        return result;
    }
    // 7. Flushed, synced and renamed over the target.
    if (!CommitFileReplacement(replacement)) return SaveFailureFromErrno();
    return 1;
}

int SaveWorkpieceImage(std::vector<uint8_t>& image) {
    image.clear();
    cookie_io_functions_t functions = {};
    functions.write = AppendToImage;
    FILE* stream = fopencookie(&image, "wb", functions);
    if (!stream) return SaveFailureFromErrno();
    int result = WriteWorkpieceStream(stream);
    const int saved = errno;
    if (std::fclose(stream) != 0 && result == 1) result = SaveFailureFromErrno();
    if (result != 1) {
        errno = saved;
        image.clear();
    }
    return result;
}

// ---- Open and close -------------------------------------------------------

namespace {

// Opens the reader's image as the handle.
FILE* OpenReaderImage() {
    ZozReader& r = gZozReader;
    r.length = r.image.size();
    if (r.image.empty()) {
        gZozFileState.openResult = kZozBrokenData;
        return nullptr;
    }
    FILE* file = fmemopen(r.image.data(), r.image.size(), "rb");
    if (!file) {
        gZozFileState.openResult = kZozNoMemory;
        return nullptr;
    }
    gZozFileState.WorkpieceFileHandle = file;
    gZozFileState.openResult = 1;
    return file;
}

// Expands compressed content into the reader's image and opens it.
FILE* OpenCompressedContent(const uint8_t* data, size_t size) {
    const int result = ExpandZozContent(data, size, gZozReader.image);
    if (result != 1) {
        // A promise beyond the memory (or any grid a load takes) is memory over.
        gZozFileState.openResult =
            result == 0 || result == kDecompressTooLarge ? kZozNoMemory : kZozDecompressFailed;
        return nullptr;
    }
    gZozFileState.openedCompressed = 1;
    return OpenReaderImage();
}

} // namespace

int ExpandZozContent(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    // No file a load could take is longer than the largest grid it takes.
    uint64_t maxBytes = uint64_t(kZozHeaderBytes) + uint64_t(kZozTrailerBytes) +
                        9 * uint64_t(std::max<int64_t>(gZozLoadCellLimit, 0));
    // Nor may the expansion promise more than the memory available.
    uint64_t available = 0;
    if (gGridAvailableMemoryOverride >= 0)
        maxBytes = std::min(maxBytes, uint64_t(gGridAvailableMemoryOverride));
    else if (QueryAvailableMemory(available))
        maxBytes = std::min(maxBytes, available);
    // The caller reports a failure through the load's result.
    return DecompressBuffer(data, size, maxBytes, out);
}

FILE* OpenWorkpieceFile(const char* path) {
    CloseWorkpieceFile();
    FILE* file = OpenRegularFileForReading(path);
    if (!file) {
        gZozFileState.openResult = kZozCannotOpen;
        return nullptr;
    }
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        gZozFileState.openResult = kZozCannotOpen;
        return nullptr;
    }
    const int first = std::fgetc(file);
    if (first == kCompressedFileMark) {
        // Compressed content is read whole and expanded in memory.
        std::vector<uint8_t> packed;
        bool read = true;
        try {
            packed.resize(size_t(st.st_size));
            std::rewind(file);
            read = std::fread(packed.data(), 1, packed.size(), file) == packed.size();
        } catch (const std::bad_alloc&) {
            std::fclose(file);
            gZozFileState.openResult = kZozNoMemory;
            return nullptr;
        }
        std::fclose(file);
        if (!read) {
            gZozFileState.openResult = kZozCannotOpen;
            return nullptr;
        }
        return OpenCompressedContent(packed.data(), packed.size());
    }
    std::rewind(file);
    gZozReader.length = uint64_t(st.st_size);
    gZozFileState.WorkpieceFileHandle = file;
    gZozFileState.openResult = 1;
    return file;
}

FILE* OpenWorkpieceImage(const uint8_t* data, size_t size) {
    CloseWorkpieceFile();
    if (size > 0 && data[0] == kCompressedFileMark) return OpenCompressedContent(data, size);
    try {
        gZozReader.image.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        gZozFileState.openResult = kZozNoMemory;
        return nullptr;
    }
    return OpenReaderImage();
}

void CloseWorkpieceFile() {
    if (gZozFileState.WorkpieceFileHandle) std::fclose(gZozFileState.WorkpieceFileHandle);
    gZozFileState.WorkpieceFileHandle = nullptr;
    gZozFileState.openedCompressed = 0;
    gZozReader = ZozReader{};
}

// ---- Plain readers ----------------------------------------------------------

int ReadWorkpieceHeader(Vec3& originOut, int32_t& nxOut, int32_t& nyOut) {
    ZozReader& r = gZozReader;
    r.headerValid = 0;
    r.swingPending = 0;
    uint8_t bytes[kZozHeaderBytes];
    if (!SeekTo(0) || !ReadExact(bytes, sizeof bytes)) return kZozBrokenData;
    ZozHeader h;
    const int result = CheckHeader(bytes, r.length, h);
    if (result != 1) return result;
    if (!SeekTo(kZozPitchOffset)) return kZozBrokenData;
    r.header = h;
    r.headerValid = 1;
    originOut = h.origin;
    nxOut = h.nx;
    nyOut = h.ny;
    return 1;
}

int ReadWorkpieceBody() {
    WorkpieceGrid& g = gWorkpieceGrid;
    const ZozReader& r = gZozReader;
    const ZozHeader& h = r.header;
    if (!r.headerValid || g.nx != h.nx || g.ny != h.ny || g.cellCount != h.cells || !g.heightsA ||
        !g.attributesA || !g.FileRowBuffer || g.capacityNx < g.nx)
        return kZozBrokenData;
    const size_t cells = size_t(h.cells);
    int32_t* lines = g.keepLineNumbers ? g.lineNumbers : nullptr;

    // 1. The A buffers become current.
    g.heights = g.heightsA;
    g.attributes = g.attributesA;
    // 2-4. Pitch with the derived values and the tool's cutting geometry;
    // scale and coded state; surface state.
    if (!ReadBodyPreamble(h)) return kZozBrokenData;
    TakePitch(h.pitch);
    FillGridCoords();
    g.surfaceState = g.shareMode ? 2 : (h.flat ? 1 : 2);
    // 5. Far corner; the top follows the heights.
    g.gridMax[0] = g.origin.x + double(g.nx - 1) * g.pitch;
    g.gridMax[1] = g.origin.y + double(g.ny - 1) * g.pitch;
    g.topZ = kNoTopZ;

    if (h.flat) {
        // 6. A flat block: one set of values for every cell.
        float height = 0.0f;
        uint8_t attribute = 0;
        int32_t line = 0;
        if (!ReadHeight(h, height)) return kZozBrokenData;
        if (h.attributes && !ReadExact(&attribute, 1)) return kZozBrokenData;
        if (h.lineNumbers && !ReadExact(&line, sizeof line)) return kZozBrokenData;
        std::fill(g.heights, g.heights + cells, height);
        std::memset(g.attributes, attribute, cells);
        if (lines) std::fill(lines, lines + cells, line);
        g.topZ = height;
    } else {
        // 7. Row by row through the file row buffer; then attributes and line numbers.
        float top = -std::numeric_limits<float>::infinity();
        for (int32_t j = 0; j < g.ny; ++j) {
            float* row = g.heights + size_t(j) * size_t(g.nx);
            if (!ReadHeightRow(h, g.FileRowBuffer, row, g.nx)) return kZozBrokenData;
            top = std::max(top, *std::max_element(row, row + g.nx));
        }
        g.topZ = std::max(double(top), kNoTopZ);
        if (h.attributes) {
            if (!ReadExact(g.attributes, cells)) return kZozBrokenData;
        } else {
            std::memset(g.attributes, 0, cells);
        }
        if (lines) {
            if (h.lineNumbers) {
                if (!ReadExact(lines, cells * sizeof(int32_t))) return kZozBrokenData;
            } else {
                std::fill(lines, lines + cells, 0);
            }
        } else if (h.lineNumbers && !Skip(uint64_t(cells) * sizeof(int32_t))) {
            return kZozBrokenData;
        }
    }

    // 8. The floor, and the box from it to the top.
    double floorZ = 0.0;
    if (!ReadFloor(h, floorZ)) return kZozBrokenData;
    g.origin.z = floorZ;
    g.boxMin.z = floorZ;
    g.boxMax = Vec3{g.gridMax[0], g.gridMax[1], g.topZ};
    return 1;
}

int ReadWorkpieceHeights(int32_t nx, int32_t ny, double* pitchOut, float* heightsOut) {
    const ZozReader& r = gZozReader;
    const ZozHeader& h = r.header;
    if (!r.headerValid || nx != h.nx || ny != h.ny || !heightsOut) return kZozBrokenData;
    if (!ReadBodyPreamble(h)) return kZozBrokenData;
    if (pitchOut) *pitchOut = h.pitch;
    const size_t cells = size_t(h.cells);
    if (h.flat) {
        float height = 0.0f;
        if (!ReadHeight(h, height)) return kZozBrokenData;
        std::fill(heightsOut, heightsOut + cells, height);
        return 1;
    }
    std::vector<int32_t> words;
    try {
        words.resize(size_t(nx));
    } catch (const std::bad_alloc&) {
        return kZozNoMemory;
    }
    for (int32_t j = 0; j < ny; ++j) {
        if (!ReadHeightRow(h, words.data(), heightsOut + size_t(j) * size_t(nx), nx))
            return kZozBrokenData;
    }
    return 1;
}

int CheckWorkpieceFileMatch(const char* path) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (!OpenWorkpieceFile(path)) return 1;
    // Tag, placement, sizes, version and both pitches.
    uint8_t bytes[kZozPitchOffset + 16];
    const bool read = ReadExact(bytes, sizeof bytes);
    CloseWorkpieceFile();
    if (!read) return 1;
    const Vec3 origin = PlacementOrigin(bytes);
    if (!(std::fabs(origin.x - g.origin.x) <= kOriginMatchTolerance) ||
        !(std::fabs(origin.y - g.origin.y) <= kOriginMatchTolerance))
        return 2;
    if (Field<int32_t>(bytes, kZozSizesOffset) != g.nx ||
        Field<int32_t>(bytes, kZozSizesOffset + 4) != g.ny)
        return 3;
    if (Field<double>(bytes, kZozPitchOffset + 8) != g.pitch) return 4;
    return 0;
}

// ---- Axis-swing reader -----------------------------------------------------

int ReadRotatedWorkpieceHeader() {
    ZozReader& r = gZozReader;
    if (gAxisSwing.axis != 0 && gAxisSwing.axis != 1) return kZozSwingAxisUnsupported;
    // 1-2. Tag, placement and the file's sizes, checked like a plain load.
    Vec3 origin;
    int32_t nx = 0, ny = 0;
    int result = ReadWorkpieceHeader(origin, nx, ny);
    if (result != 1) return result;
    const ZozHeader& h = r.header;
    // 3. Pitch, scale, extra and the flat flag.
    if (!ReadBodyPreamble(h)) return kZozBrokenData;

    // 4-5. The box of every turned height (of the four corners for a flat file).
    Vec3 boxMin{kBoxStart, kBoxStart, kBoxStart};
    Vec3 boxMax{-kBoxStart, -kBoxStart, -kBoxStart};
    if (h.flat) {
        float height = 0.0f;
        if (!ReadHeight(h, height)) return kZozBrokenData;
        WidenByCorners(h, height, boxMin, boxMax);
        if (!Skip(ExtraBytesPerCell(h))) return kZozBrokenData;
    } else {
        std::vector<int32_t> words;
        std::vector<float> row;
        try {
            words.resize(size_t(nx));
            row.resize(size_t(nx));
        } catch (const std::bad_alloc&) {
            return kZozNoMemory;
        }
        for (int32_t j = 0; j < ny; ++j) {
            if (!ReadHeightRow(h, words.data(), row.data(), nx)) return kZozBrokenData;
            for (int32_t i = 0; i < nx; ++i) {
                double p[3] = {h.origin.x + double(i) * h.pitch, h.origin.y + double(j) * h.pitch,
                               double(row[size_t(i)])};
                RotateAboutImportCentre(p);
                Widen(boxMin, boxMax, p);
            }
        }
        if (!Skip(uint64_t(h.cells) * ExtraBytesPerCell(h))) return kZozBrokenData;
    }
    // 6. The corners at the floor; the lowest turned point becomes the floor.
    double fileFloor = 0.0;
    if (!ReadFloor(h, fileFloor)) return kZozBrokenData;
    WidenByCorners(h, fileFloor, boxMin, boxMax);
    const double pointsX = (boxMax.x - boxMin.x) / h.pitch + 1.5;
    const double pointsY = (boxMax.y - boxMin.y) / h.pitch + 1.5;
    // The turned heights must still be floats (every new height lies between these two).
    const double floatMax = double(std::numeric_limits<float>::max());
    if (!(std::fabs(boxMin.z) <= floatMax) || !(std::fabs(boxMax.z) <= floatMax) ||
        !std::isfinite(pointsX) || !std::isfinite(pointsY))
        return kZozBrokenData;

    // 7. The new grid's size; it must fit like any other grid.
    const double maxPoints = double(std::numeric_limits<int32_t>::max());
    if (!(pointsX < maxPoints) || !(pointsY < maxPoints)) return kZozNoMemory;
    const int32_t newNx = std::max<int32_t>(2, int32_t(pointsX));
    const int32_t newNy = std::max<int32_t>(2, int32_t(pointsY));
    const int64_t newCells = int64_t(newNx) * int64_t(newNy);
    if (newCells > std::numeric_limits<int32_t>::max() || newCells > gZozLoadCellLimit ||
        !GridFitsInMemory(newNx, newNy))
        return kZozNoMemory;
    boxMax.x = boxMin.x + double(newNx - 1) * h.pitch;
    boxMax.y = boxMin.y + double(newNy - 1) * h.pitch;

    // The whole file was read: now the grid takes the new size and pitch.
    WorkpieceGrid& g = gWorkpieceGrid;
    g.heights = g.heightsA;
    g.attributes = g.attributesA;
    TakePitch(h.pitch);
    g.origin = origin;
    g.nx = newNx;
    g.ny = newNy;
    g.cellCount = int32_t(newCells);
    g.lastCol = newNx - 1;
    g.lastRow = newNy - 1;
    g.boxMin = boxMin;
    g.boxMax = boxMax;
    g.surfaceState = 2;
    r.swingFloor = boxMin.z;
    r.swingFileFloor = fileFloor;
    r.swingBoxMin = boxMin;
    r.swingBoxMax = boxMax;
    r.swingPending = 1;
    return 1;
}

int ReadRotatedWorkpieceBody() {
    WorkpieceGrid& g = gWorkpieceGrid;
    ZozReader& r = gZozReader;
    const ZozHeader& h = r.header;
    if (!r.swingPending || !g.heightsA || int64_t(g.nx) * g.ny != g.cellCount)
        return kZozBrokenData;
    r.swingPending = 0;
    const double floorZ = r.swingFloor;

    // 1. Every height starts at the floor; the file again from its body.
    g.heights = g.heightsA;
    g.attributes = g.attributesA;
    std::fill(g.heights, g.heights + g.cellCount, float(floorZ));
    FillGridCoords();
    g.surfaceState = 2;
    if (!SeekTo(kZozHeaderBytes)) return kZozBrokenData;
    float flatHeight = 0.0f;
    if (h.flat && !ReadHeight(h, flatHeight)) return kZozBrokenData;

    std::vector<int32_t> words;
    std::vector<float> row;
    try {
        words.resize(size_t(h.nx));
        row.assign(size_t(h.nx), flatHeight);
    } catch (const std::bad_alloc&) {
        return kZozNoMemory;
    }
    auto nextRow = [&]() { return h.flat || ReadHeightRow(h, words.data(), row.data(), h.nx); };
    const double firstX = h.origin.x, lastX = h.origin.x + double(h.nx - 1) * h.pitch;
    const double firstY = h.origin.y, lastY = h.origin.y + double(h.ny - 1) * h.pitch;
    // The cross-sections close along the file's own floor: the stock's true
    // bottom, which the turn may have moved anywhere (even to the top).
    const double outlineFloor = r.swingFileFloor;

    if (gAxisSwing.axis == 1) {
        // 2. About Y: each file row is a cross-section in XZ, rasterised into
        // the same row of the new grid.
        std::vector<OutlinePoint> outline(size_t(h.nx) + 3);
        for (int32_t j = 0; j < h.ny; ++j) {
            if (!nextRow()) return kZozBrokenData;
            if (j >= g.ny) continue;
            const double y = h.origin.y + double(j) * h.pitch;
            outline[0] = TurnOutlinePoint(firstX, y, outlineFloor);
            for (int32_t i = 0; i < h.nx; ++i)
                outline[size_t(i) + 1] =
                    TurnOutlinePoint(h.origin.x + double(i) * h.pitch, y, row[size_t(i)]);
            outline[size_t(h.nx) + 1] = TurnOutlinePoint(lastX, y, outlineFloor);
            outline[size_t(h.nx) + 2] = outline[0];
            const RasterLine line{g.heights + int64_t(j) * g.nx, 1, g.nx, g.pitch};
            for (size_t k = 0; k + 1 < outline.size(); ++k)
                RasterOutlineSegment(line, outline[k], outline[k + 1]);
        }
    } else {
        // 3. About X: each file column is a cross-section in YZ, read row by
        // row keeping the previous row's turned points.
        std::vector<OutlinePoint> previous(size_t(h.nx));
        const int32_t columns = std::min(h.nx, g.nx);
        auto lineOf = [&](int32_t i) { return RasterLine{g.heights + i, g.nx, g.ny, g.pitch}; };
        for (int32_t j = 0; j < h.ny; ++j) {
            if (!nextRow()) return kZozBrokenData;
            const double y = h.origin.y + double(j) * h.pitch;
            for (int32_t i = 0; i < columns; ++i) {
                const double x = h.origin.x + double(i) * h.pitch;
                const OutlinePoint point = TurnOutlinePoint(x, y, row[size_t(i)]);
                // Up from the floor at the first row, else on from the row before.
                const OutlinePoint from =
                    j == 0 ? TurnOutlinePoint(x, firstY, outlineFloor) : previous[size_t(i)];
                RasterOutlineSegment(lineOf(i), from, point);
                previous[size_t(i)] = point;
            }
        }
        // Down to the floor at the last row and back along the floor.
        for (int32_t i = 0; i < columns; ++i) {
            const double x = h.origin.x + double(i) * h.pitch;
            const OutlinePoint down = TurnOutlinePoint(x, lastY, outlineFloor);
            const OutlinePoint start = TurnOutlinePoint(x, firstY, outlineFloor);
            RasterOutlineSegment(lineOf(i), previous[size_t(i)], down);
            RasterOutlineSegment(lineOf(i), down, start);
        }
    }

    // 4. The grid spans the turned box; its floor is the lowest turned point.
    g.gridMax[0] = r.swingBoxMax.x;
    g.gridMax[1] = r.swingBoxMax.y;
    g.topZ = r.swingBoxMax.z;
    g.origin = r.swingBoxMin;
    return 1;
}

// ---- Load order -------------------------------------------------------------

int LoadOpenedWorkpiece() {
    WorkpieceGrid& g = gWorkpieceGrid;
    const bool swing = gAxisSwing.flag != 0;
    bool gridChanged = false;
    int result = 0;
    if (swing) {
        result = ReadRotatedWorkpieceHeader();
    } else {
        Vec3 origin;
        int32_t nx = 0, ny = 0;
        result = ReadWorkpieceHeader(origin, nx, ny);
        // A grid beyond the memory available leaves the workpiece as it is.
        if (result == 1 && !GridFitsInMemory(nx, ny)) result = kZozNoMemory;
        if (result == 1) {
            g.origin = origin;
            g.boxMin = origin;
            g.nx = nx;
            g.ny = ny;
            g.cellCount = nx * ny;
            g.lastCol = nx - 1;
            g.lastRow = ny - 1;
        }
    }
    if (result == 1) {
        gridChanged = true;
        if (!AllocGridArrays(0)) {
            result = kZozNoMemory;
        } else {
            g.arraysAllocated = 1;
            result = swing ? ReadRotatedWorkpieceBody() : ReadWorkpieceBody();
        }
    }
    CloseWorkpieceFile();
    if (result != 1) {
        // A grid half read is no workpiece.
        if (gridChanged) FreeGridArrays();
        return result;
    }
    FinishWorkpieceSetup();
    if (swing) {
        ClearLineNumbers();
        ClearAttributes();
    }
    SaveUndoState();
    return 1;
}

void ResetZozFile() {
    CloseWorkpieceFile();
    gZozFileState = ZozFileState{};
    gZozLoadCellLimit = std::numeric_limits<int32_t>::max();
    gZozWriteFailErrno = 0;
}
