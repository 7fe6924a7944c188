// The reference and merge models: loading (a ZOZ file read straight when its
// grid is the workpiece's, resampled otherwise; an STL model rasterised; a
// loader plug-in's model), the merge, the difference marking by height or
// along the normal, the spreading of marks and the measurement.
#include "workpiece/reference_model.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "platform/message_box.h"
#include "settings/ini_settings.h"
#include "workpiece/grid_offset.h"
#include "workpiece/io/stl_file.h"
#include "workpiece/io/zoz_file.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

ReferenceModel gReferenceModel;
DifferenceColour gDifferenceColour;

namespace {

// Start of the highest-height search after a lower-wins merge.
constexpr double kLowestStart = -999999.0;
// A difference below this is no difference.
constexpr double kNegligible = 1e-6;
// Stands for a cell without reference height while the reference is shrunk
// along its normal, so that it never wins the lowest neighbour.
constexpr float kAboveEverything = 1.0e30f;
// The highest pen number of a difference colour.
constexpr int kLastPen = 7;
// The progress display's kind that counts cells.
constexpr int kProgressCount = 1;
// Bits 1-3 of an attribute: the pen index of a cut or of a spread pen.
constexpr uint8_t kPenIndexBits = 0x0E;
// The colour index bits (1-3 and 6) shifted down by one, as UnmarkCell compares them.
constexpr int kColourIndexMask = 0x27;

bool IsModelHeight(float h) {
    return h > kNoModelHeight;
}

const char* ModelCaption() {
    return gReferenceModel.mergeMode ? "Merge Model" : "Basic Model";
}

void ShowModelMessage(const std::string& japanese, const std::string& english) {
    ShowTopmostMessage(japanese.c_str(), english.c_str(), ModelCaption(), kMessageBoxOk);
}

void ShowMemoryOver(const char* caption) {
    ShowTopmostMessage("Memory over!", "Memory over!", caption, kMessageBoxOk);
}

// A ZOZ model: read straight when it has the grid's origin, size and pitch;
// otherwise read whole and resampled. 1, or 0 after a message.
int LoadZozModel(uintptr_t owner, const char* path, float* destination) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const int match = CheckWorkpieceFileMatch(path);
    if (match == 1 || !OpenWorkpieceFile(path)) {
        ShowModelMessage(std::string("基準形状ファイルを開けません: ") + path,
                         std::string("The model file cannot be opened: ") + path);
        return 0;
    }
    Vec3 origin;
    int32_t nx = 0, ny = 0;
    int read = ReadWorkpieceHeader(origin, nx, ny);
    if (read == 1 && match == 0) {
        read = ReadWorkpieceHeights(nx, ny, nullptr, destination);
        CloseWorkpieceFile();
        if (read == 1) return 1;
    } else if (read == 1) {
        ModelGrid model;
        try {
            model.heights.resize(size_t(int64_t(nx) * ny));
        } catch (const std::bad_alloc&) {
            CloseWorkpieceFile();
            ShowMemoryOver("Calculation for Basic Model");
            return 0;
        }
        double pitch = 0.0;
        read = ReadWorkpieceHeights(nx, ny, &pitch, model.heights.data());
        CloseWorkpieceFile();
        if (read == 1) {
            OpenProgress(owner, kProgressCount, uint32_t(g.cellCount), nullptr, "Z値設定",
                         "Set Z-Value");
            ResampleGrid(nx, ny, origin.x, origin.y, pitch, model.heights.data(), g.nx, g.ny,
                         g.origin.x, g.origin.y, g.pitch, destination);
            CloseProgress();
            return 1;
        }
    } else {
        CloseWorkpieceFile();
    }
    if (read == kZozNoMemory)
        ShowMemoryOver("Calculation for Basic Model");
    else
        ShowTopmostMessage(path, path, "Broken Data?", kMessageBoxOk);
    return 0;
}

// A loader plug-in's model: straight when its grid is the workpiece's, else
// resampled. 1, or 0 after a message.
int LoadPluginModel(uintptr_t owner, int slot, const char* path, float* destination) {
    WorkpieceGrid& g = gWorkpieceGrid;
    ModelGrid model;
    if (!ReadLoaderPluginModel(slot, path, g.pitch, model)) {
        ShowTopmostMessage(path, path, "Broken Data?", kMessageBoxOk);
        return 0;
    }
    const double farX = model.originX + double(model.nx - 1) * model.pitch;
    const double farY = model.originY + double(model.ny - 1) * model.pitch;
    if (model.pitch == g.pitch && model.originX == g.origin.x && model.originY == g.origin.y &&
        farX == g.gridMax[0] && farY == g.gridMax[1] && model.nx == g.nx && model.ny == g.ny) {
        std::copy(model.heights.begin(), model.heights.end(), destination);
        return 1;
    }
    OpenProgress(owner, kProgressCount, uint32_t(g.cellCount), nullptr, "Z値設定", "Set Z-Value");
    ResampleGrid(model.nx, model.ny, model.originX, model.originY, model.pitch,
                 model.heights.data(), g.nx, g.ny, g.origin.x, g.origin.y, g.pitch, destination);
    CloseProgress();
    return 1;
}

// The attribute copy of a spreading pass; empty when memory is short.
std::vector<uint8_t> CopyAttributes() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    std::vector<uint8_t> copy;
    try {
        copy.assign(g.attributes, g.attributes + g.cellCount);
    } catch (const std::bad_alloc&) {
        copy.clear();
    }
    return copy;
}

// Gives the colour to every cell within the radius of each centre's surface
// point; isCentre(k) tells the centres.
template <typename IsCentre> void SpreadFrom(int colour, double radius, IsCentre isCentre) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const int32_t w = std::max(1, int32_t(radius / g.pitch));
    const double r2 = radius * radius;
    const uint8_t penCode = gDifferenceColour.penCode;
    for (int32_t j = 0; j < g.ny; ++j) {
        for (int32_t i = 0; i < g.nx; ++i) {
            const int64_t centre = int64_t(j) * g.nx + i;
            if (!isCentre(centre)) continue;
            const double hc = g.heights[centre];
            const int32_t r0 = std::max(0, j - w), r1 = std::min(g.lastRow, j + w);
            const int32_t c0 = std::max(0, i - w), c1 = std::min(g.lastCol, i + w);
            for (int32_t r = r0; r <= r1; ++r) {
                for (int32_t c = c0; c <= c1; ++c) {
                    const double d2 =
                        (double(c - i) * (c - i) + double(r - j) * (r - j)) * g.cellArea;
                    if (d2 > r2) continue;
                    const int64_t k = int64_t(r) * g.nx + c;
                    const double dz = double(g.heights[k]) - hc;
                    if (d2 + dz * dz > r2) continue;
                    if (colour == kSpreadPaint)
                        g.attributes[k] |= kAttrPaintMark;
                    else
                        g.attributes[k] = uint8_t((g.attributes[k] & ~kPenIndexBits) | penCode);
                }
            }
        }
    }
    g.markLevel = 2;
    g.surfaceState = 2;
}

// MeasureAtCell over any array of reference heights of the grid's layout.
int MeasureOnHeights(const float* reference, int col, int row, float* difference, float* distance,
                     double referencePoint[3], double nearestPoint[3]) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    // 1. The picked cell and its reference height.
    *difference = 0.0f;
    if (col < 0 || row < 0 || col > g.lastCol || row > g.lastRow) return kMeasureOutside;
    const int64_t picked = int64_t(row) * g.nx + col;
    const double r = reference[picked];
    if (!IsModelHeight(float(r))) return kMeasureNoReference;
    const double h = g.heights[picked];

    // 2. Both points on the reference at the picked cell.
    const double px = col * g.pitch, py = row * g.pitch;
    referencePoint[0] = nearestPoint[0] = px;
    referencePoint[1] = nearestPoint[1] = py;
    referencePoint[2] = nearestPoint[2] = r;

    // 3. A flat block: the vertical difference.
    const double d = h - r;
    if (g.surfaceState == 1) {
        *difference = *distance = float(d);
        return kMeasureDone;
    }

    // 4. A difference beyond one pitch: the nearest reference point in the
    // window the difference spans (bounded by the grid).
    *difference = float(d);
    const double m = std::fabs(d);
    if (m > g.pitch) {
        double best = m;
        const int64_t span = int64_t(std::ceil(m / g.pitch));
        const int32_t c0 = int32_t(std::max<int64_t>(0, col - span));
        const int32_t c1 = int32_t(std::min<int64_t>(g.lastCol, col + span));
        const int32_t r0 = int32_t(std::max<int64_t>(0, row - span));
        const int32_t r1 = int32_t(std::min<int64_t>(g.lastRow, row + span));
        for (int32_t rw = r0; rw <= r1; ++rw) {
            for (int32_t c = c0; c <= c1; ++c) {
                const double k = reference[int64_t(rw) * g.nx + c];
                // A cell without reference height holds no reference point.
                if (!IsModelHeight(float(k))) continue;
                const double plane =
                    (double(c - col) * (c - col) + double(rw - row) * (rw - row)) * g.cellArea;
                const bool across = d >= 0.0 ? k > h : k <= h;
                const double candidate =
                    across ? std::sqrt(plane) : std::sqrt((h - k) * (h - k) + plane);
                if (candidate < best) {
                    best = candidate;
                    nearestPoint[0] = c * g.pitch;
                    nearestPoint[1] = rw * g.pitch;
                    nearestPoint[2] = across ? h : k;
                }
            }
        }
        *distance = float(d < 0.0 ? -best : best);
    } else if (m >= kNegligible) {
        *distance = float(d);
    } else {
        *difference = *distance = 0.0f;
    }
    return kMeasureDone;
}

} // namespace

int LoadReferenceModel(uintptr_t owner, const char* path) {
    WorkpieceGrid& g = gWorkpieceGrid;
    ReferenceModel& model = gReferenceModel;
    if (path == nullptr || path[0] == '\0' || !g.heights || g.cellCount <= 0) return 0;
    const bool merge = model.mergeMode != 0;

    // 1. The destination: filled in a scratch array, taken over when whole.
    std::vector<float> heights;
    try {
        heights.resize(size_t(g.cellCount));
    } catch (const std::bad_alloc&) {
        ShowMemoryOver(ModelCaption());
        return 0;
    }

    // 2. The kind by the name's last three letters, else a loader plug-in.
    // A ".DMFZ" name is a ZOZ file too: the reader expands compressed content.
    int kind = 0, slot = -1;
    if (EndsWithExtension(path, "ZOZ;.DMFZ")) {
        kind = kModelKindZoz;
    } else if (EndsWithExtension(path, "STL")) {
        kind = kStlKindText;
    } else {
        slot = FindModelLoaderSlot(path);
        if (slot < 0) return 0;
        kind = kModelKindPluginBase + slot;
    }

    // 3-5. The model onto the grid.
    int loaded = 0;
    if (kind == kModelKindZoz) {
        loaded = LoadZozModel(owner, path, heights.data());
    } else if (kind == kStlKindText) {
        kind = DetectStlKind(path);
        if (kind == kStlKindUnknown) return 0;
        // The reference has no height outside the model; the merge model
        // the floor when the higher wins, so that the lower never takes it.
        int result = 0;
        if (!merge)
            result = RasterizeStlIntoModel(owner, heights.data(), kind, path, kStlReferenceModel);
        else if (model.mergeKind > 0)
            result = RasterizeStlIntoModel(owner, heights.data(), kind, path, kStlMergeModel);
        else
            result = RasterizeStl(owner, kind, path, heights.data(), kStlNoModelHeight);
        loaded = result == 1;
        if (!loaded)
            ShowTopmostMessage(StlLoadFailureText(result), StlLoadFailureText(result),
                               StlLoadFailureCaption(result), kMessageBoxOk);
    } else {
        loaded = LoadPluginModel(owner, slot, path, heights.data());
    }
    if (!loaded) return 0;

    // A model that lies nowhere on the grid cannot be compared or merged.
    if (std::none_of(heights.begin(), heights.end(), IsModelHeight)) {
        ShowModelMessage(std::string("モデルが被切削材の範囲にありません: ") + path,
                         std::string("The model does not lie on the workpiece grid: ") + path);
        return 0;
    }

    // 6. The destination takes the model.
    if (merge) {
        model.mergeHeights.swap(heights);
    } else {
        if (!AllocReferenceHeights()) {
            ShowMemoryOver("Basic Model");
            return 0;
        }
        std::copy(heights.begin(), heights.end(), g.referenceHeights);
    }
    model.fileKind = kind;
    return 1;
}

void ResampleGrid(int32_t srcNx, int32_t srcNy, double srcOriginX, double srcOriginY,
                  double srcPitch, const float* srcHeights, int32_t dstNx, int32_t dstNy,
                  double dstOriginX, double dstOriginY, double dstPitch, float* dstHeights) {
    // 1. Nothing has a height yet.
    std::fill(dstHeights, dstHeights + int64_t(dstNx) * dstNy, kNoModelHeight);
    if (srcNx < 2 || srcNy < 2 || !(srcPitch > 0.0)) return;
    const double lastY = srcOriginY + (srcNy - 1) * srcPitch;
    const double lastX = srcOriginX + (srcNx - 1) * srcPitch;
    const double p = srcPitch;
    for (int32_t row = 0; row < dstNy; ++row) {
        // 2. The source row under the destination row; the last row lies in the last cell.
        const double y = dstOriginY + row * dstPitch;
        if (y > lastY || y < srcOriginY) {
            AddProgress(dstNx);
            continue;
        }
        int32_t t = int32_t((y - srcOriginY) / srcPitch);
        t = std::min(t, srcNy - 2);
        const double dy = y - (srcOriginY + t * srcPitch);
        for (int32_t col = 0; col < dstNx; ++col) {
            // 3. The source column likewise.
            StepProgress();
            const double x = dstOriginX + col * dstPitch;
            if (x > lastX || x < srcOriginX) continue;
            int32_t s = int32_t((x - srcOriginX) / srcPitch);
            s = std::min(s, srcNx - 2);
            const double dx = x - (srcOriginX + s * srcPitch);
            // 4. The plane of the lower-left or upper-right triangle.
            const float* below = srcHeights + int64_t(t) * srcNx + s;
            const double h00 = below[0], h10 = below[1];
            const double h01 = below[srcNx], h11 = below[srcNx + 1];
            // A corner without height leaves the point without one.
            if (!IsModelHeight(float(h00)) || !IsModelHeight(float(h10)) ||
                !IsModelHeight(float(h01)) || !IsModelHeight(float(h11)))
                continue;
            const double z = dx + dy <= p
                                 ? h00 + ((h10 - h00) * dx + (h01 - h00) * dy) / p
                                 : h11 + ((h11 - h01) * (dx - p) + (h11 - h10) * (dy - p)) / p;
            dstHeights[int64_t(row) * dstNx + col] = float(z);
        }
        UpdateProgress();
    }
}

int MergeReferenceModel(int kind) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const std::vector<float>& merge = gReferenceModel.mergeHeights;
    if (!g.heights || g.cellCount <= 0 || merge.size() != size_t(g.cellCount)) return 0;
    const float floorZ = float(g.origin.z);
    const bool higher = kind > 0;
    bool changed = false;
    for (int64_t k = 0; k < g.cellCount; ++k) {
        const float m = merge[size_t(k)];
        const bool take = higher ? (g.heights[k] < m) : (m < g.heights[k] && m >= floorZ);
        if (!take) continue;
        g.heights[k] = m;
        g.attributes[k] = 0;
        if (g.keepLineNumbers && g.lineNumbers) g.lineNumbers[k] = 0;
        changed = true;
        if (higher) g.topZ = std::max(g.topZ, double(m));
    }
    if (changed) g.surfaceState = 2;
    if (!higher) {
        double top = kLowestStart;
        for (int64_t k = 0; k < g.cellCount; ++k)
            top = std::max(top, double(g.heights[k]));
        g.topZ = top;
    }
    g.boxMax.z = g.topZ;
    return 1;
}

void SetDifferenceColour(int pen) {
    DifferenceColour& c = gDifferenceColour;
    if (pen >= 1 && pen <= kLastPen) {
        c.pen = pen;
        c.penCode = kPenCodes[pen];
        c.compareValue = pen < 8 ? pen : pen + 24;
    } else {
        c = DifferenceColour{};
    }
}

void MarkCell(uint8_t* attribute) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const DifferenceColour& c = gDifferenceColour;
    if (c.pen > 0)
        *attribute = uint8_t((*attribute & ~kAttrColourBits) | (c.penCode & kAttrColourBits));
    else
        *attribute |= kAttrPaintMark;
    g.markLevel = 2;
    g.surfaceState = 2;
}

void UnmarkCell(uint8_t* attribute) {
    const DifferenceColour& c = gDifferenceColour;
    if (c.pen > 0) {
        if (((*attribute >> 1) & kColourIndexMask) == c.compareValue)
            *attribute = uint8_t(*attribute & ~kAttrColourBits);
    } else {
        *attribute = uint8_t(*attribute & ~kAttrPaintMark);
    }
}

int MarkReferenceDifferences(Canvas* drawingContext, int32_t* flags) {
    (void)drawingContext; // the clip region is the display's; marking draws nothing
    WorkpieceGrid& g = gWorkpieceGrid;
    const IniSettings& s = gIniSettings;
    if (!g.heights || !g.referenceHeights || g.cellCount <= 0 || !flags) return 0;
    const float* reference = g.referenceHeights;
    const bool plus = s.differenceArea >= 0;
    const bool keep = s.differenceKeepSameColour == 0;
    const double margin = s.differenceMargin;

    // 1. The flags and the difference colour.
    std::fill(flags, flags + g.cellCount, 0);
    SetDifferenceColour(s.differencePenColouring ? s.differencePen : 0);

    // 3. Along the normal: the reference offset by the margin (grown for
    // "PLUS", shrunk for "MINUS") stands for the reference with its margin.
    // The ball's window reaches trunc(margin / pitch) cells; without a
    // neighbour in it the ball offset is the height plus the margin, which
    // the comparison by height gives.
    const float amount = float(plus ? margin : -margin);
    const bool window =
        int32_t(std::fabs(amount) / g.pitch) > 0 || gOffsetSettings.kind == kOffsetHorizontal;
    std::vector<float> offset;
    if (s.differenceDirection == 1 && margin != 0.0 && window) {
        try {
            offset.assign(reference, reference + g.cellCount);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        if (gOffsetSettings.kind == kOffsetUniformZ) {
            for (float& o : offset)
                if (IsModelHeight(o)) o += amount;
        } else {
            // Cells without height take part in no neighbour's offset.
            if (!plus)
                for (float& o : offset)
                    if (!IsModelHeight(o)) o = kAboveEverything;
            const int done = OffsetGridInPlace(offset.data(), amount);
            for (int64_t k = 0; k < g.cellCount; ++k)
                if (!IsModelHeight(reference[k])) offset[size_t(k)] = kNoModelHeight;
            if (!done) return 0;
        }
        reference = offset.data();
    }

    // 2-3. Compare every cell that has a reference height.
    const double heightMargin = offset.empty() ? margin : 0.0;
    for (int64_t k = 0; k < g.cellCount; ++k) {
        const float r = reference[k];
        if (!IsModelHeight(r)) continue;
        const double h = g.heights[k];
        const bool differs = plus ? h - heightMargin > r : double(r) > h + heightMargin;
        if (differs) {
            MarkCell(&g.attributes[k]);
            flags[k] = 1;
        } else if (!keep) {
            UnmarkCell(&g.attributes[k]);
        }
    }
    return 1;
}

int SpreadMarks(int colour, double radius) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.heights || !g.attributes || g.cellCount <= 0 || !(g.pitch > 0.0)) return 0;
    const std::vector<uint8_t> copy = CopyAttributes();
    if (copy.size() != size_t(g.cellCount)) return 0;
    if (colour == kSpreadPaint) {
        SetDifferenceColour(0);
        SpreadFrom(colour, radius,
                   [&](int64_t k) { return (copy[size_t(k)] & kAttrPaintMark) != 0; });
    } else {
        SetDifferenceColour(colour);
        SpreadFrom(colour, radius,
                   [&](int64_t k) { return (copy[size_t(k)] & kPenIndexBits) >> 1 == colour; });
    }
    return 1;
}

int SpreadFlaggedCells(int colour, double radius, const int32_t* flags) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.heights || !g.attributes || g.cellCount <= 0 || !(g.pitch > 0.0) || !flags) return 0;
    SetDifferenceColour(colour == kSpreadPaint ? 0 : colour);
    SpreadFrom(colour, radius, [&](int64_t k) { return flags[k] != 0; });
    return 1;
}

int MeasureAtCell(int col, int row, float* difference, float* distance, double referencePoint[3],
                  double nearestPoint[3]) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.heights || !g.referenceHeights) return kMeasureNoReference;
    float diff = 0.0f, dist = 0.0f;
    double ref[3], nearest[3];
    const int result = MeasureOnHeights(g.referenceHeights, col, row, &diff, &dist, ref, nearest);
    if (result != kMeasureDone) {
        *difference = 0.0f;
        return result;
    }
    *difference = diff;
    *distance = dist;
    std::copy(ref, ref + 3, referencePoint);
    std::copy(nearest, nearest + 3, nearestPoint);
    return kMeasureDone;
}

int MeasureAgainstReference(int col, int row, float* difference, float* distance,
                            double referencePoint[3], double nearestPoint[3]) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (g.referenceHeights)
        return MeasureAtCell(col, row, difference, distance, referencePoint, nearestPoint);
    if (!g.heights || col < 0 || row < 0 || col > g.lastCol || row > g.lastRow) {
        *difference = 0.0f;
        return kMeasureOutside;
    }

    // Straight from the reference file, which must have the workpiece's grid.
    const char* path = gReferenceModelPath.c_str();
    const int match = CheckWorkpieceFileMatch(path);
    if (match != 0) return match;
    if (!OpenWorkpieceFile(path)) return kMeasureOutside;
    Vec3 origin;
    int32_t nx = 0, ny = 0;
    std::vector<float> reference;
    int read = ReadWorkpieceHeader(origin, nx, ny);
    if (read == 1 && (nx != g.nx || ny != g.ny)) read = kZozBrokenData;
    if (read == 1) {
        try {
            reference.resize(size_t(g.cellCount));
        } catch (const std::bad_alloc&) {
            read = kZozNoMemory;
        }
    }
    if (read == 1) read = ReadWorkpieceHeights(nx, ny, nullptr, reference.data());
    CloseWorkpieceFile();
    if (read != 1) {
        // A file whose rows cannot be read measures nothing.
        ShowTopmostMessage(path, path, read == kZozNoMemory ? "Memory over!" : "Broken Data?",
                           kMessageBoxOk);
        return kMeasureBrokenFile;
    }
    float diff = 0.0f, dist = 0.0f;
    double ref[3], nearest[3];
    const int result = MeasureOnHeights(reference.data(), col, row, &diff, &dist, ref, nearest);
    if (result != kMeasureDone) {
        *difference = 0.0f;
        return result;
    }
    *difference = diff;
    *distance = dist;
    std::copy(ref, ref + 3, referencePoint);
    std::copy(nearest, nearest + 3, nearestPoint);
    return kMeasureDone;
}

void ResetReferenceModel() {
    std::vector<float>().swap(gReferenceModel.mergeHeights);
    gReferenceModel = ReferenceModel{};
    gDifferenceColour = DifferenceColour{};
}
