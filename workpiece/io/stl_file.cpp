// STL import: kind detection, the box pass, the rasterising pass (facets
// prepared on the calling thread in chunks, each chunk rasterised by row
// bands on the worker threads), the point-in-triangle test and the load of
// a workpiece that keeps the old one until the new grid is certain.
#include "workpiece/io/stl_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/c_locale.h"
#include "platform/system_info.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

StlImportState gStlImportState;

namespace {

constexpr size_t kHeaderBytes = 80;
constexpr size_t kBinaryStart = 84; // header and count
constexpr size_t kRecordBytes = 50;
constexpr size_t kRecordWords = 12; // normal and three vertices
constexpr size_t kProbeBytes = 256;
constexpr size_t kFacetSearchEnd = 250; // "facet" may start at offsets 0 to 249
constexpr int kFileKindDme = 101;
constexpr int kProgressFileSize = 0;

// Start values of the box pass.
constexpr double kBoxStart = 9999999.0;
// A plane height further than this outside the facet's Z range gives the floor.
constexpr double kPlaneSlack = 5.0;
// Start-column and end-column rounding of a facet's grid rectangle.
constexpr double kRangeRounding = 0.1;
constexpr double kVerticalNormal = 1e-8;
// Point-in-triangle: vertex distance, edge cosine and winding sum.
constexpr double kVertexDistance = 0.01;
constexpr double kEdgeCosine = -0.999999;
constexpr double kInsideAngleSum = 6.0;
// Rasterised facets whose rectangle exceeds this let the pump run after each row.
constexpr int64_t kPumpedRectangle = 7999999;
// Facets prepared before a chunk is rasterised, and binary records read at once.
constexpr size_t kChunkFacets = 131072;
constexpr size_t kRecordsPerRead = 4096;
// The one-dimensional grid point count of the bounds rule.
constexpr double kBoundsRounding = 1.001;
constexpr int32_t kMinGridPoints = 2;

// --- Small helpers ----------------------------------------------------------

bool IsFinite3(const double v[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool WithinLimit(const double v[3]) {
    return IsFinite3(v) && std::fabs(v[0]) <= kStlCoordinateLimit &&
           std::fabs(v[1]) <= kStlCoordinateLimit && std::fabs(v[2]) <= kStlCoordinateLimit;
}

void Cross(const double a[3], const double b[3], const double c[3], double out[3]) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

// The facet's normal from its vertices, of unit length when it has one.
void NormalFromVertices(StlTriangle& t) {
    Cross(t.a, t.b, t.c, t.n);
    const double length = std::sqrt(t.n[0] * t.n[0] + t.n[1] * t.n[1] + t.n[2] * t.n[2]);
    if (length > 0.0) {
        t.n[0] /= length;
        t.n[1] /= length;
        t.n[2] /= length;
    }
}

bool EqualsNoCase(const char* text, const char* keyword, size_t length) {
    for (size_t k = 0; k < length; ++k) {
        const char a = text[k];
        if (a == '\0') return false;
        const char lower = (a >= 'A' && a <= 'Z') ? char(a - 'A' + 'a') : a;
        if (lower != keyword[k]) return false;
    }
    return true;
}

// --- Progress and pump ------------------------------------------------------

struct PassProgress {
    bool shown = false;
};

PassProgress OpenPass(uintptr_t owner, const char* path, const char* japanese,
                      const char* english) {
    PassProgress p;
    if (gIniSettings.progressBar) {
        OpenProgress(owner, kProgressFileSize, 0, path, japanese, english);
        p.shown = true;
    }
    return p;
}

void AdvancePass(const PassProgress& p, size_t bytes) {
    if (!p.shown) return;
    AddProgress(int(bytes));
    UpdateProgress();
}

void ClosePass(const PassProgress& p) {
    if (p.shown) CloseProgress();
}

void Pump() {
    if (gRunState.pumpDuringWork) PumpMessagesSlowly();
}

// --- Text lines ----------------------------------------------------------------

enum class Keyword { none, facet, outer, vertex, endLoop, endFacet, endSolid };

// One line of a text file at a time, refusing lines beyond the limit.
struct LineReader {
    FILE* file = nullptr;
    int64_t lineNumber = 0;
    char buffer[kStlLineLimit + 4];
    size_t consumed = 0; // bytes of the last line, its end included

    // 1 a line, 0 the end, or kStlLineTooLong / kStlReadFailed.
    int Next() {
        if (!std::fgets(buffer, int(sizeof buffer), file))
            return std::ferror(file) ? kStlReadFailed : 0;
        ++lineNumber;
        size_t length = std::strlen(buffer);
        consumed = length;
        const bool ended = length > 0 && buffer[length - 1] == '\n';
        if (!ended && !std::feof(file)) return kStlLineTooLong;
        while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
            buffer[--length] = '\0';
        if (length > size_t(kStlLineLimit)) return kStlLineTooLong;
        return 1;
    }
};

// The number that starts at the first character of "1234567890-." at or
// after from; 0 when there is none. next := where the following number's
// search starts (after the next blank or tab), nullptr when none follows.
double ScanNumber(const char* from, const char** next) {
    *next = nullptr;
    const char* start = from ? std::strpbrk(from, "1234567890-.\n") : nullptr;
    if (start == nullptr) return 0.0;
    const double value = strtod_l(start, nullptr, CLocale());
    *next = std::strpbrk(start, " \t");
    return value;
}

// The keyword of a line and, for "facet" and "vertex", its three numbers.
Keyword ParseLine(const char* line, double numbers[3]) {
    const char* at = std::strpbrk(line, "efsovEFSOV");
    if (at == nullptr) return Keyword::none;
    Keyword keyword = Keyword::none;
    if (EqualsNoCase(at, "facet", 5))
        keyword = Keyword::facet;
    else if (EqualsNoCase(at, "outer", 5))
        keyword = Keyword::outer;
    else if (EqualsNoCase(at, "vertex", 6))
        keyword = Keyword::vertex;
    else if (EqualsNoCase(at, "endloop", 7) || EqualsNoCase(at, "end loop", 8))
        keyword = Keyword::endLoop;
    else if (EqualsNoCase(at, "endfacet", 8) || EqualsNoCase(at, "end facet", 9))
        keyword = Keyword::endFacet;
    else if (EqualsNoCase(at, "endsolid", 8) || EqualsNoCase(at, "end solid", 9))
        keyword = Keyword::endSolid;
    if (keyword == Keyword::facet || keyword == Keyword::vertex) {
        // The numbers start after the keyword's first six characters.
        const char* from = std::strlen(at) >= 6 ? at + 6 : at + std::strlen(at);
        for (int k = 0; k < 3; ++k) {
            const char* next = nullptr;
            numbers[k] = from ? ScanNumber(from, &next) : 0.0;
            from = next;
        }
    }
    return keyword;
}

// --- Binary records -------------------------------------------------------------

struct BinaryReader {
    FILE* file = nullptr;
    bool swapped = false;
    uint32_t count = 0;
    uint32_t done = 0;
    std::vector<uint8_t> block;

    // The header and the count. 1, kStlTruncated or kStlReadFailed.
    int Open() {
        uint8_t header[kBinaryStart];
        if (std::fread(header, 1, sizeof header, file) != sizeof header)
            return std::ferror(file) ? kStlReadFailed : kStlTruncated;
        std::memcpy(&count, header + kHeaderBytes, sizeof count);
        if (swapped) ByteSwapWords(&count, 1);
        return 1;
    }
    // Up to kRecordsPerRead records into block; n := how many. 1, 0 at the
    // end, kStlTruncated (fewer records than the count), kStlReadFailed.
    int Next(size_t& n) {
        n = std::min<size_t>(kRecordsPerRead, count - done);
        if (n == 0) return 0;
        block.resize(n * kRecordBytes);
        const size_t got = std::fread(block.data(), kRecordBytes, n, file);
        if (got != n) return std::ferror(file) ? kStlReadFailed : kStlTruncated;
        done += uint32_t(n);
        return 1;
    }
    // Record k of the block as 12 float words (normal, three vertices).
    void Record(size_t k, float words[kRecordWords]) const {
        std::memcpy(words, block.data() + k * kRecordBytes, kRecordWords * sizeof(float));
        if (swapped) ByteSwapWords(words, kRecordWords);
    }
};

FILE* OpenBinary(const char* path) {
    return path ? OpenStream(path, "rb") : nullptr;
}

// --- The grid a pass samples ---------------------------------------------------

struct RasterGrid {
    double originX = 0.0, originY = 0.0, floorZ = 0.0, pitch = 1.0;
    int32_t nx = 0, ny = 0;
    float* heights = nullptr;
};

RasterGrid CurrentRasterGrid(float* heights) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    return RasterGrid{g.origin.x, g.origin.y, g.origin.z, g.pitch, g.nx, g.ny, heights};
}

// A facet ready to be rasterised.
struct PreparedFacet {
    StlTriangle t;
    double planeD = 0.0; // n . a
    double zMin = 0.0, zMax = 0.0;
    int32_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;
};

// The grid index range [first, last] of an extent along one axis; false
// when it misses the grid.
bool IndexRange(double lo, double hi, double origin, double pitch, int32_t last, int32_t& first,
                int32_t& end) {
    const double a = std::trunc((lo - origin) / pitch + kRangeRounding);
    const double b = std::trunc((hi - origin) / pitch + kRangeRounding);
    if (!(a <= double(last)) || !(b >= 0.0)) return false;
    first = a < 0.0 ? 0 : int32_t(a);
    end = b > double(last) ? last : int32_t(b);
    return first <= end;
}

// Steps a to g of a facet. False when the facet leaves no heights.
bool PrepareFacet(StlTriangle t, bool fromText, const RasterGrid& grid, PreparedFacet& out) {
    if (!IsFinite3(t.a) || !IsFinite3(t.b) || !IsFinite3(t.c)) return false;
    // a. Text facets with two equal vertices (binary ones were skipped as read).
    if (fromText && IsDegenerateFacetDouble(t.a, t.b, t.c)) return false;
    // b. A vertical normal on a facet that is not level is recomputed.
    const bool level = t.a[2] == t.b[2] && t.b[2] == t.c[2];
    if (t.n[0] == 0.0 && t.n[1] == 0.0 && !level) NormalFromVertices(t);
    // c. The axis swing.
    const bool swing = gAxisSwing.flag != 0;
    if (swing) {
        RotateAboutImportCentre(t.a);
        RotateAboutImportCentre(t.b);
        RotateAboutImportCentre(t.c);
    }
    // d. Facets that project to a line.
    if ((t.a[0] == t.b[0] && t.b[0] == t.c[0]) || (t.a[1] == t.b[1] && t.b[1] == t.c[1]))
        return false;
    // e. A missing normal from the vertices, a given one turned with them.
    if (t.n[0] == 0.0 && t.n[1] == 0.0 && t.n[2] == 0.0)
        NormalFromVertices(t);
    else if (swing)
        RotatePointAboutAxis(t.n);
    // f. Vertical facets.
    if (!(std::fabs(t.n[2]) >= kVerticalNormal)) return false;
    // g. The grid rectangle of the facet's bounds.
    const double xMin = std::min({t.a[0], t.b[0], t.c[0]});
    const double xMax = std::max({t.a[0], t.b[0], t.c[0]});
    const double yMin = std::min({t.a[1], t.b[1], t.c[1]});
    const double yMax = std::max({t.a[1], t.b[1], t.c[1]});
    if (!IndexRange(xMin, xMax, grid.originX, grid.pitch, grid.nx - 1, out.col0, out.col1))
        return false;
    if (!IndexRange(yMin, yMax, grid.originY, grid.pitch, grid.ny - 1, out.row0, out.row1))
        return false;
    out.t = t;
    out.zMin = std::min({t.a[2], t.b[2], t.c[2]});
    out.zMax = std::max({t.a[2], t.b[2], t.c[2]});
    out.planeD = t.n[0] * t.a[0] + t.n[1] * t.a[1] + t.n[2] * t.a[2];
    return true;
}

// Step h over the rows of the facet inside [rowBegin, rowEnd).
void RasterizeFacetRows(const PreparedFacet& f, const RasterGrid& grid, int32_t rowBegin,
                        int32_t rowEnd, bool pumpRows) {
    const int32_t first = std::max(f.row0, rowBegin);
    const int32_t last = std::min(f.row1, rowEnd - 1);
    const double* n = f.t.n;
    for (int32_t j = first; j <= last; ++j) {
        const double y = grid.originY + double(j) * grid.pitch;
        float* row = grid.heights + int64_t(j) * grid.nx;
        bool wasInside = false;
        for (int32_t i = f.col0; i <= f.col1; ++i) {
            const double x = grid.originX + double(i) * grid.pitch;
            const int where = ClassifyPointInTriangle(f.t, x, y);
            if (where == 0) {
                if (wasInside) break;
                continue;
            }
            if (where == 3) wasInside = true;
            double z = (f.planeD - n[0] * x - n[1] * y) / n[2];
            if (z >= f.zMin - kPlaneSlack && z <= f.zMax + kPlaneSlack)
                z = std::clamp(z, f.zMin, f.zMax);
            else
                z = grid.floorZ;
            row[i] = std::max(row[i], float(z));
        }
        if (pumpRows) Pump();
    }
}

int RasterWorkers(int32_t rows) {
    int workers = gStlImportState.workerCount;
    if (workers <= 0) workers = CountOnlineProcessors();
    return std::max(1, std::min<int>(workers, rows));
}

// Rasterises a chunk of facets. Bands of rows go to threads of their own;
// the calling thread takes the last band (and any band whose thread could
// not be started). The larger of two heights wins whatever the order, so
// the result is that of one thread.
void RasterizeChunk(const std::vector<PreparedFacet>& chunk, const RasterGrid& grid) {
    if (chunk.empty()) return;
    int64_t points = 0;
    for (const PreparedFacet& f : chunk)
        points += int64_t(f.col1 - f.col0 + 1) * (f.row1 - f.row0 + 1);
    const int workers = int(std::min<int64_t>(
        RasterWorkers(grid.ny),
        std::max<int64_t>(1, points / std::max<int64_t>(1, gStlImportState.pointsPerWorker))));
    auto band = [&](int32_t rowBegin, int32_t rowEnd, bool pump) {
        for (const PreparedFacet& f : chunk) {
            if (f.row1 < rowBegin || f.row0 >= rowEnd) continue;
            const bool pumpRows =
                pump && int64_t(f.col1 - f.col0 + 1) * (f.row1 - f.row0 + 1) > kPumpedRectangle;
            RasterizeFacetRows(f, grid, rowBegin, rowEnd, pumpRows);
        }
    };
    if (workers == 1) {
        band(0, grid.ny, true);
        return;
    }
    std::vector<std::thread> threads;
    std::vector<std::pair<int32_t, int32_t>> leftOver;
    for (int w = 0; w < workers; ++w) {
        const int32_t begin = int32_t(int64_t(grid.ny) * w / workers);
        const int32_t end = int32_t(int64_t(grid.ny) * (w + 1) / workers);
        if (w == workers - 1) {
            leftOver.emplace_back(begin, end);
            continue;
        }
        try {
            threads.emplace_back(band, begin, end, false);
        } catch (const std::system_error&) {
            leftOver.emplace_back(begin, end);
        }
    }
    for (const auto& [begin, end] : leftOver)
        band(begin, end, false);
    for (std::thread& t : threads)
        t.join();
}

// Collects prepared facets and rasterises them a chunk at a time.
struct FacetSink {
    const RasterGrid& grid;
    std::vector<PreparedFacet> chunk;

    explicit FacetSink(const RasterGrid& g) : grid(g) { chunk.reserve(kChunkFacets); }
    void Add(const StlTriangle& t, bool fromText) {
        PreparedFacet f;
        if (!PrepareFacet(t, fromText, grid, f)) return;
        chunk.push_back(f);
        if (chunk.size() >= kChunkFacets) Flush();
    }
    void Flush() {
        RasterizeChunk(chunk, grid);
        chunk.clear();
        Pump();
    }
};

// --- The passes ---------------------------------------------------------------

struct Box {
    double min[3] = {kBoxStart, kBoxStart, kBoxStart};
    double max[3] = {-kBoxStart, -kBoxStart, -kBoxStart};
    int64_t vertices = 0;
    void Widen(const double v[3]) {
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], v[k]);
            max[k] = std::max(max[k], v[k]);
        }
        ++vertices;
    }
};

// A vertex as the box pass takes it: checked, then turned by the axis swing.
bool TakeVertex(double v[3], Box& box) {
    if (!WithinLimit(v)) return false;
    if (gAxisSwing.flag) RotateAboutImportCentre(v);
    box.Widen(v);
    return true;
}

int TextBoxPass(FILE* file, const PassProgress& progress, Box& box) {
    LineReader lines;
    lines.file = file;
    int got;
    while ((got = lines.Next()) == 1) {
        AdvancePass(progress, lines.consumed);
        double v[3] = {0.0, 0.0, 0.0};
        const Keyword keyword = ParseLine(lines.buffer, v);
        if (keyword == Keyword::endSolid) break;
        if (keyword == Keyword::none) continue;
        if (keyword == Keyword::vertex && !TakeVertex(v, box)) {
            gStlImportState.failedLine = lines.lineNumber;
            return kStlBadCoordinate;
        }
        Pump();
    }
    if (got < 0) {
        gStlImportState.failedLine = lines.lineNumber;
        return got;
    }
    return 1;
}

// Every record of a binary file handed to take(record words) in order, with
// the pass's progress and the pump after each block of records; take's
// answer other than 1 ends the walk with it.
template <typename Take>
int ForEachBinaryRecord(FILE* file, bool swapped, const PassProgress& progress, Take take) {
    BinaryReader reader;
    reader.file = file;
    reader.swapped = swapped;
    int got = reader.Open();
    if (got != 1) return got;
    AdvancePass(progress, kBinaryStart);
    size_t n = 0;
    while ((got = reader.Next(n)) == 1) {
        for (size_t k = 0; k < n; ++k) {
            float w[kRecordWords];
            reader.Record(k, w);
            const int taken = take(w);
            if (taken != 1) return taken;
        }
        AdvancePass(progress, n * kRecordBytes);
        Pump();
    }
    return got == 0 ? 1 : got;
}

int BinaryBoxPass(FILE* file, bool swapped, const PassProgress& progress, Box& box) {
    return ForEachBinaryRecord(file, swapped, progress, [&box](const float* w) {
        for (int vertex = 0; vertex < 3; ++vertex) {
            double v[3] = {w[3 + 3 * vertex], w[4 + 3 * vertex], w[5 + 3 * vertex]};
            if (!TakeVertex(v, box)) return kStlBadCoordinate;
        }
        return 1;
    });
}

// The facets of a text file handed to sink.Add(triangle, true) in order.
template <typename Sink> int TextRasterPass(FILE* file, const PassProgress& progress, Sink& sink) {
    LineReader lines;
    lines.file = file;
    StlTriangle t{};
    int vertexCount = 0;
    int got;
    while ((got = lines.Next()) == 1) {
        AdvancePass(progress, lines.consumed);
        double numbers[3] = {0.0, 0.0, 0.0};
        const Keyword keyword = ParseLine(lines.buffer, numbers);
        if (keyword == Keyword::endSolid) break;
        switch (keyword) {
        case Keyword::facet:
            std::copy(numbers, numbers + 3, t.n);
            break;
        case Keyword::outer:
            vertexCount = 0;
            break;
        case Keyword::vertex: {
            // The first three vertices of a loop; a short loop keeps the
            // previous facet's other vertices.
            double* slots[3] = {t.a, t.b, t.c};
            if (vertexCount < 3) std::copy(numbers, numbers + 3, slots[vertexCount]);
            ++vertexCount;
            break;
        }
        case Keyword::endLoop:
            sink.Add(t, true);
            break;
        default:
            break;
        }
        if (keyword != Keyword::none) Pump();
    }
    if (got < 0) gStlImportState.failedLine = lines.lineNumber;
    return got < 0 ? got : 1;
}

// The facets of a binary file, degenerate ones left out, handed to
// sink.Add(triangle, false) in order.
template <typename Sink>
int BinaryRasterPass(FILE* file, bool swapped, const PassProgress& progress, Sink& sink) {
    return ForEachBinaryRecord(file, swapped, progress, [&sink](const float* w) {
        if (IsDegenerateFacet(w + 3, w + 6, w + 9)) return 1;
        StlTriangle t;
        for (int e = 0; e < 3; ++e) {
            t.n[e] = w[e];
            t.a[e] = w[3 + e];
            t.b[e] = w[6 + e];
            t.c[e] = w[9 + e];
        }
        sink.Add(t, false);
        return 1;
    });
}

// Pass 2 onto a grid with its progress captions.
int RasterPass(uintptr_t owner, int kind, const char* path, const RasterGrid& grid, float fill,
               const char* japanese, const char* english) {
    gStlImportState.failedLine = 0;
    if (grid.heights == nullptr || grid.nx < 1 || grid.ny < 1 || !(grid.pitch > 0.0))
        return kStlNoMemory;
    std::fill(grid.heights, grid.heights + int64_t(grid.nx) * grid.ny, fill);
    if (kind != kStlKindText && kind != kStlKindBinary && kind != kStlKindBinarySwapped)
        return kStlUnknownKind;
    FILE* file = OpenBinary(path);
    if (file == nullptr) return kStlCannotOpen;
    const PassProgress progress = OpenPass(owner, path, japanese, english);
    int result = 1;
    {
        FacetSink sink(grid);
        try {
            result = kind == kStlKindText
                         ? TextRasterPass(file, progress, sink)
                         : BinaryRasterPass(file, kind == kStlKindBinarySwapped, progress, sink);
            sink.Flush();
        } catch (const std::bad_alloc&) {
            result = kStlNoMemory;
        }
    }
    ClosePass(progress);
    std::fclose(file);
    return result;
}

// The grid sizes that pass 1 gives, kept apart until the load commits them.
struct StlSizing {
    Vec3 boxMin, boxMax;
    double pitch = 0.0;
    int32_t nx = 0, ny = 0;
};

int32_t BoundsPoints(double extent, double pitch) {
    const double points = extent / pitch + kBoundsRounding;
    if (!(points < 2147483647.0)) return 0;
    return std::max(kMinGridPoints, int32_t(points));
}

// Bytes the new grid and the scratch array would hold, by the allocation rule.
uint64_t GridBytesNeeded(int64_t cells) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    uint64_t perCell = 4 + 4 + 1 + 4; // scratch, heights, attributes, screen points
    if (g.keepUndo) perCell += 5;
    if (g.keepLineNumbers) perCell += 4;
    return uint64_t(cells) * perCell;
}

// Pass 1 and the pitch into sizing, with the grid's own fields unchanged.
int SizeFromBounds(uintptr_t owner, int kind, const char* path, StlSizing& sizing) {
    Vec3 boxMin, boxMax;
    const int boxed = ReadStlBox(owner, kind, path, boxMin, boxMax);
    if (boxed != 1) return boxed;

    // ChooseGridPitch works on the grid's box and pitch; they are put back.
    WorkpieceGrid& g = gWorkpieceGrid;
    IniSettings& ini = gIniSettings;
    const Vec3 keptMin = g.boxMin, keptMax = g.boxMax;
    const double keptPitch = g.pitch, keptWork = ini.workPitch, keptMove = ini.movePitch;
    g.boxMin = boxMin;
    g.boxMax = boxMax;
    ChooseGridPitch();
    sizing.pitch = g.pitch;
    g.boxMin = keptMin;
    g.boxMax = keptMax;
    g.pitch = keptPitch;
    const double chosenWork = ini.workPitch, chosenMove = ini.movePitch;
    ini.workPitch = keptWork;
    ini.movePitch = keptMove;

    if (!(sizing.pitch > 0.0) || !std::isfinite(sizing.pitch)) return kStlNoMemory;
    sizing.nx = BoundsPoints(boxMax.x - boxMin.x, sizing.pitch);
    sizing.ny = BoundsPoints(boxMax.y - boxMin.y, sizing.pitch);
    const int64_t cells = int64_t(sizing.nx) * sizing.ny;
    if (sizing.nx == 0 || sizing.ny == 0 || cells > gStlImportState.cellLimit || cells > 2147483647)
        return kStlNoMemory;
    // More than the machine's memory, or the process's address space, holds
    // cannot be allocated; free memory is not asked, the page cache gives way.
    MemoryStatus memory;
    if (QueryMemoryStatus(memory) && memory.totalPhysical > 0) {
        const uint64_t needed = GridBytesNeeded(cells);
        if (needed > memory.totalPhysical + memory.totalSwap || needed > memory.availableVirtual)
            return kStlNoMemory;
    }
    sizing.boxMin = boxMin;
    sizing.boxMax = boxMax;
    // The pitch settings the choice made, taken once the sizes are known.
    ini.workPitch = chosenWork;
    ini.movePitch = chosenMove;
    return 1;
}

// The sizes into the grid (step 6 of pass 1) and the tool for the pitch.
void CommitSizing(const StlSizing& s) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.pitch = s.pitch;
    g.cellArea = s.pitch * s.pitch;
    ActivateTool(ActiveToolNumber(), 0, g.pitch);
    g.boxMin = s.boxMin;
    g.boxMax = s.boxMax;
    g.origin = Vec3{s.boxMin.x, s.boxMin.y, s.boxMin.z};
    g.nx = s.nx;
    g.ny = s.ny;
    g.lastCol = s.nx - 1;
    g.lastRow = s.ny - 1;
    g.cellCount = s.nx * s.ny;
    g.topZ = s.boxMax.z;
    g.gridMax[0] = s.boxMin.x + double(g.lastCol) * s.pitch;
    g.gridMax[1] = s.boxMin.y + double(g.lastRow) * s.pitch;
    g.boxMax.x = g.gridMax[0];
    g.boxMax.y = g.gridMax[1];
}

} // namespace

// --- Interfaces -------------------------------------------------------------------

int DetectStlKind(const char* path) {
    FILE* file = OpenBinary(path);
    if (file == nullptr) return kStlKindUnknown;
    uint8_t probe[kProbeBytes] = {};
    const size_t got = std::fread(probe, 1, sizeof probe, file);
    long long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::fclose(file);
    if (size < 0) return kStlKindUnknown;

    // A binary file: exactly its count of records, in either byte order.
    const uint64_t usize = uint64_t(size);
    const uint64_t records = usize >= kBinaryStart ? (usize - kBinaryStart) / kRecordBytes : 0;
    uint32_t count = 0;
    const bool hasCount = got >= kBinaryStart;
    if (hasCount) {
        std::memcpy(&count, probe + kHeaderBytes, sizeof count);
        uint32_t swapped = count;
        ByteSwapWords(&swapped, 1);
        if (records == count) return kStlKindBinary;
        if (records == swapped) return kStlKindBinarySwapped;
    }
    // Text: "facet" near the start.
    for (size_t at = 0; at < kFacetSearchEnd && at + 5 <= got; ++at)
        if (EqualsNoCase(reinterpret_cast<const char*>(probe) + at, "facet", 5))
            return kStlKindText;
    // A binary file with trailing bytes after its records.
    if (hasCount && count != 0 && records != 0 && records >= count) return kStlKindBinary;
    return kStlKindUnknown;
}

int ReadStlBox(uintptr_t owner, int kind, const char* path, Vec3& boxMin, Vec3& boxMax) {
    gStlImportState.failedLine = 0;
    if (kind != kStlKindText && kind != kStlKindBinary && kind != kStlKindBinarySwapped)
        return kStlUnknownKind;
    FILE* file = OpenBinary(path);
    if (file == nullptr) return kStlCannotOpen;
    const PassProgress progress = OpenPass(owner, path, "最大最小チェック", "Checking Min-Max");
    Box box;
    const int result = kind == kStlKindText
                           ? TextBoxPass(file, progress, box)
                           : BinaryBoxPass(file, kind == kStlKindBinarySwapped, progress, box);
    ClosePass(progress);
    std::fclose(file);
    if (result != 1) return result;
    if (box.vertices == 0) return kStlNoFacets;
    boxMin = Vec3{box.min[0], box.min[1], box.min[2]};
    boxMax = Vec3{box.max[0], box.max[1], box.max[2]};
    return 1;
}

int ReadStlBounds(uintptr_t owner, int kind, const char* path) {
    StlSizing sizing;
    const int sized = SizeFromBounds(owner, kind, path, sizing);
    if (sized != 1) return sized;
    CommitSizing(sizing);
    return 1;
}

int RasterizeStl(uintptr_t owner, int kind, const char* path, float* heights, float fill) {
    return RasterPass(owner, kind, path, CurrentRasterGrid(heights), fill, "Z値算出",
                      "Calculating Z-Value");
}

int RasterizeStlIntoWorkpiece(uintptr_t owner, int kind, const char* path) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const int result = RasterPass(owner, kind, path, CurrentRasterGrid(g.heights),
                                  float(g.origin.z), "Z値算出", "Calculating Z-Value");
    g.surfaceState = 2;
    return result;
}

int RasterizeStlIntoModel(uintptr_t owner, float* heights, int kind, const char* path, int model) {
    const RasterGrid grid = CurrentRasterGrid(heights);
    if (model == kStlMergeModel)
        return RasterPass(owner, kind, path, grid, float(grid.floorZ), "マージZ値算出",
                          "Calculating Merge Z-Value");
    return RasterPass(owner, kind, path, grid, kStlNoModelHeight, "基準Z値算出",
                      "Calculating Basic Z-Value");
}

int LoadStlWorkpiece(uintptr_t owner, int fileKind, const char* path) {
    // 1. The kind: a ".DME" file is binary little-endian without detection.
    if (!CanOpenForReading(path)) return kStlCannotOpen;
    const int kind = fileKind == kFileKindDme ? kStlKindBinary : DetectStlKind(path);
    if (kind == kStlKindUnknown) return kStlUnknownKind;

    // 2. Pass 1: the box and the sizes, checked before anything changes.
    StlSizing sizing;
    const int sized = SizeFromBounds(owner, kind, path, sizing);
    if (sized != 1) return sized;

    // 3. Pass 2 into a scratch array on the new grid's points.
    const int64_t cells = int64_t(sizing.nx) * sizing.ny;
    std::unique_ptr<float[]> scratch(new (std::nothrow) float[size_t(cells)]);
    if (!scratch) return kStlNoMemory;
    const RasterGrid grid{sizing.boxMin.x, sizing.boxMin.y, sizing.boxMin.z, sizing.pitch,
                          sizing.nx,       sizing.ny,       scratch.get()};
    const int rasterised = RasterPass(owner, kind, path, grid, float(sizing.boxMin.z), "Z値算出",
                                      "Calculating Z-Value");
    if (rasterised != 1) return rasterised;

    // 4. The new grid replaces the old one.
    CommitSizing(sizing);
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!AllocGridArrays(1)) return kStlNoMemory;
    g.arraysAllocated = 1;
    std::copy(scratch.get(), scratch.get() + cells, g.heights);
    g.surfaceState = 2;
    FinishWorkpieceSetup();
    ClearLineNumbers();
    ClearAttributes();
    return 1;
}

const char* StlLoadFailureText(int result) {
    switch (result) {
    case kStlNoMemory:
        return "Memory over! Try again!";
    case kStlBadCoordinate:
        return "Data Destroyed! A coordinate is not a number or lies beyond 1000000 mm.";
    case kStlLineTooLong:
        return "Data Destroyed! A text line is longer than 256 characters.";
    case kStlNoFacets:
        return "Data Destroyed! The file holds no facets.";
    case kStlTruncated:
        return "Data Destroyed! The file is shorter than its facet count.";
    case kStlReadFailed:
        return "Data Destroyed! The file could not be read to its end.";
    default:
        return "Data Destroyed!";
    }
}

const char* StlLoadFailureCaption(int result) {
    return result == kStlNoMemory ? "Work Size" : "Data error";
}

int ClassifyPointInTriangle(const StlTriangle& t, double x, double y) {
    // 1. Near a vertex.
    const double ax = t.a[0] - x, ay = t.a[1] - y;
    const double bx = t.b[0] - x, by = t.b[1] - y;
    const double cx = t.c[0] - x, cy = t.c[1] - y;
    const double da = std::sqrt(ax * ax + ay * ay);
    const double db = std::sqrt(bx * bx + by * by);
    const double dc = std::sqrt(cx * cx + cy * cy);
    if (da < kVertexDistance || db < kVertexDistance || dc < kVertexDistance) return 1;
    // 2. On an edge: the directions to its two ends are opposite.
    const double uax = ax / da, uay = ay / da;
    const double ubx = bx / db, uby = by / db;
    const double ucx = cx / dc, ucy = cy / dc;
    const double cab = std::clamp(uax * ubx + uay * uby, -1.0, 1.0);
    const double cbc = std::clamp(ubx * ucx + uby * ucy, -1.0, 1.0);
    const double cca = std::clamp(ucx * uax + ucy * uay, -1.0, 1.0);
    if (cab < kEdgeCosine || cbc < kEdgeCosine || cca < kEdgeCosine) return 2;
    // 3. Inside when the signed angles wind once around the point.
    auto signedAngle = [](double cosine, double cross) {
        const double angle = std::acos(cosine);
        return cross >= 0.0 ? angle : -angle;
    };
    const double sum = signedAngle(cab, uax * uby - uay * ubx) +
                       signedAngle(cbc, ubx * ucy - uby * ucx) +
                       signedAngle(cca, ucx * uay - ucy * uax);
    return std::fabs(sum) > kInsideAngleSum ? 3 : 0;
}

int IsDegenerateFacet(const float a[3], const float b[3], const float c[3]) {
    auto same = [](const float* p, const float* q) {
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    };
    return same(a, b) || same(b, c) || same(c, a) ? 1 : 0;
}

int IsDegenerateFacetDouble(const double a[3], const double b[3], const double c[3]) {
    auto same = [](const double* p, const double* q) {
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    };
    return same(a, b) || same(b, c) || same(c, a) ? 1 : 0;
}

void ByteSwapWords(void* words, size_t count) {
    uint8_t* bytes = static_cast<uint8_t*>(words);
    for (size_t k = 0; k < count; ++k) {
        uint32_t w;
        std::memcpy(&w, bytes + 4 * k, 4);
        w = __builtin_bswap32(w);
        std::memcpy(bytes + 4 * k, &w, 4);
    }
}

namespace {

// Draws every facet it is given as its outline on the view.
struct FacetOutlineSink {
    void Add(const StlTriangle& t, bool) {
        const WorkpieceGrid& g = gWorkpieceGrid;
        const double* v[3] = {t.a, t.b, t.c};
        int16_t x[3], y[3];
        for (int k = 0; k < 3; ++k)
            ProjectToScreen(v[k][0] - g.origin.x, v[k][1] - g.origin.y, v[k][2], &x[k], &y[k]);
        DrawFacetOutline(x, y);
    }
};

} // namespace

int PreviewStlFacets(int kind, const char* path) {
    if (gRunState.noDisplay) return 1;
    if (kind != kStlKindText && kind != kStlKindBinary && kind != kStlKindBinarySwapped)
        return kStlUnknownKind;
    FILE* file = OpenBinary(path);
    if (file == nullptr) return kStlCannotOpen;
    FacetOutlineSink sink;
    const PassProgress quiet;
    const int result = kind == kStlKindText
                           ? TextRasterPass(file, quiet, sink)
                           : BinaryRasterPass(file, kind == kStlKindBinarySwapped, quiet, sink);
    std::fclose(file);
    return result;
}

void ResetStlImport() {
    gStlImportState = StlImportState{};
}
