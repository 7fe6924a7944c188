// The optimised NC program and the cut-data log of an optimising run. Steps
// arrive one at a time; a step either extends the pending move or makes the
// pending move be written as a block. Escape moves (air cuts under "OPT-AIRCUT"
// ESCAPE) become rapid moves lifted over the material; plain moves are written
// as G01/G02/G03 blocks with the feed chosen from the removal measure. Every
// writer tests its stream: an output that could not be opened was reported
// once and is skipped, the run goes on.
#include "nc/optimized_output.h"
#include "platform/c_locale.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/height_queries.h"
#include "geometry/rounding.h"
#include "platform/text_encoding.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/paths.h"
#include "settings/tool_table.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

OptimizedNcWriter gOptimizedNcWriter;

namespace {

const char kFixedNcName[] = "OPTNC.NC";
const char kFixedCutDataText[] = "CUTDATA.TXT";
const char kFixedCutDataBinary[] = "CUTDATA.BIN";

// "OPT-CUT".
constexpr int kOptCutNo = 0;
constexpr int kOptCutOptimize = 1;
constexpr int kOptCutEscape = 2;
// "OPT-AIRCUT".
constexpr int kAirNo = 0;
constexpr int kAirEscape = 1;
constexpr int kAirMaxOptimized = 2;
// "DECIMAL POINT" forms that write decimal numbers.
constexpr int kDecimalYes = 1;
constexpr int kDecimalNormal = 3;
// "V-VALUE" TORQUE: the binary log carries the moment measure.
constexpr int kValueTorque = 1;

constexpr int kDefaultPlane = 17;
constexpr int kMergePitches = 3; // "ESCAPE-WIDTH" 0: three grid pitches
constexpr double kReturnClearance =
    2.0; // mm above the start where the plunge after an escape begins
constexpr char kNoEor = ' ';
// Decimals of the "other" units (10000 and any unit that is not a power of ten).
constexpr int kOtherUnitDecimals = 4;
constexpr int kKnownZ = 4;   // lastAxesKnown bit of Z
constexpr int kKnownAll = 7; // X, Y and Z
// Longest file-name component the file systems take (bytes).
constexpr size_t kNameMax = 255;

// Formatted output in the C locale; formats are literals of this file.
__attribute__((format(printf, 2, 0))) void PrintV(FILE* file, const char* format, va_list args) {
    VPrintCLocale(file, format, args);
}

__attribute__((format(printf, 2, 3))) void Print(FILE* file, const char* format, ...) {
    if (file == nullptr) return;
    va_list args;
    va_start(args, format);
    PrintV(file, format, args);
    va_end(args);
}

// Text on the current line of the optimised program.
__attribute__((format(printf, 1, 2))) void Emit(const char* format, ...) {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    if (w.ncFile == nullptr) return;
    va_list args;
    va_start(args, format);
    PrintV(w.ncFile, format, args);
    va_end(args);
    w.lineOpen = 1;
}

// Ends the current line of the program when anything is on it: every block
// ends with a line end, and no empty line is written.
void EndLine() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    if (!w.lineOpen) return;
    if (w.ncFile != nullptr) std::fputc('\n', w.ncFile);
    w.lineOpen = 0;
}

int Unit() {
    return std::max(gControllerSettings.unit, 1);
}

// X values are written as diameters on a lathe.
int MachineFactor() {
    return gIniSettings.machineType == 2 ? 2 : 1;
}

int32_t Increments(double millimetres) {
    return RoundHalfAway(millimetres * double(Unit()));
}

// A feed truncated to an int; NaN gives 0, the int range saturates.
int32_t TruncateFeed(double feed) {
    if (std::isnan(feed)) return 0;
    const double t = std::trunc(feed);
    if (t >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

SlotTriple ToolPositionTriple() {
    return {gToolPosition.x, gToolPosition.y, gToolPosition.z};
}

int MachineMaximumFeed() {
    const float* f = gMachineSettings.maximumFeed;
    return TruncateFeed(std::max({f[0], f[1], f[2]}));
}

// 10^k == unit: k, else -1.
int PowerOfTen(int unit) {
    int k = 0;
    while (unit > 1 && unit % 10 == 0) {
        unit /= 10;
        ++k;
    }
    return unit == 1 ? k : -1;
}

int TrailingZeros(int64_t v) {
    int count = 0;
    while (v != 0 && v % 10 == 0) {
        v /= 10;
        ++count;
    }
    return count;
}

// A suffix from the settings, bounded and without path separators.
std::string SafeSuffix(const std::string& suffix) {
    std::string s = CutWholeCharacters(suffix, kAutoNameSuffixLimit);
    std::replace(s.begin(), s.end(), '/', '_');
    std::replace(s.begin(), s.end(), '\\', '_');
    return s;
}

// The NC program's file title up to its first ".", bounded, with the suffix;
// the fixed name when that would not name a file of the folder.
std::string AutomaticName(const std::string& suffix, const char* fixedName) {
    char title[256] = {};
    FileNameOfPath(gNcProgramPath.c_str(), 1, title);
    std::string stem = title;
    const size_t dot = stem.find('.');
    if (dot != std::string::npos) stem.resize(dot);
    stem = CutWholeCharacters(stem, kAutoNameTitleLimit);
    const std::string name = stem + "." + SafeSuffix(suffix);
    if (name == "." || name == ".." || name.size() > kNameMax) return fixedName;
    return name;
}

// The folder of an output: its own setting, else the NC program's folder.
std::string OutputFolder(const std::string& target) {
    if (!target.empty()) return target;
    char folder[256] = {};
    DirectoryOfPath(gNcProgramPath.c_str(), folder);
    return folder;
}

// Closes an output; 0 when it was not written whole (reported by the closer).
int CloseStream(FILE*& file) {
    if (file == nullptr) return 1;
    const int closed = CloseOutputFile(file);
    file = nullptr;
    return closed;
}

// Writes the words of the selected axes of point whose increments differ
// from the last written ones, and takes them as the last ones. X words are
// multiplied by the machine factor; the comparison uses the plain value.
int WriteChangedAxes(const SlotTriple& point, int x, int y, int z) {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    const int selected[3] = {x, y, z};
    int32_t* last[3] = {&w.lastX, &w.lastY, &w.lastZ};
    static const char* const kLetters[3] = {"X", "Y", "Z"};
    int written = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (!selected[axis]) continue;
        const int32_t v = Increments(point[axis]);
        const int bit = 1 << axis;
        if ((w.lastAxesKnown & bit) && v == *last[axis]) continue;
        const int64_t shown = axis == 0 ? int64_t(v) * MachineFactor() : int64_t(v);
        WriteCoordinateWord(kLetters[axis], shown);
        *last[axis] = v;
        w.lastAxesKnown |= bit;
        written = 1;
    }
    return written;
}

// The motion a step is pending with: NURBS as a line.
int PendingMotionOf(int motion) {
    if (motion >= kMoveRapid && motion <= kMoveArcCcw) return motion;
    return kMoveLine;
}

void BeginPending(int mode, int cutting) {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    const CurrentMove& move = gCurrentMove;
    w.pendingMode = mode;
    w.pendingMotion = PendingMotionOf(move.motion);
    w.pendingLine = gNcReaderState.mainLine;
    w.pendingPlane = move.planeCode;
    w.pendingCentre = move.transformedCentre;
    w.pendingEnd = ToolPositionTriple();
    w.pendingCutting = cutting;
    w.pendingFeed = w.outputFeed;
}

// The pending escape at a flush or the close: a rapid to where the tool is.
void WriteFinalEscape() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    if (w.lastMotion != kMoveRapid) Emit("G00");
    w.pendingEnd = ToolPositionTriple();
    w.lastCutting = w.pendingCutting;
    w.lastMode = w.pendingMode;
    // G00 is modal now, whatever the motion of the escaped move was.
    w.lastMotion = kMoveRapid;
    w.lastLine = w.pendingLine;
    if (WriteChangedAxes(w.pendingEnd, 0, 0, 1)) EndLine();
    if (WriteChangedAxes(w.pendingEnd, 1, 1, 0)) EndLine();
    w.start = w.pendingEnd;
}

// A pending escape: lift over the material when the tool stands in it, the
// rapid in X and Y, then the end's Z.
void WriteEscape() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    const IniSettings& ini = gIniSettings;
    // A short escape on the same line is absorbed by the next move.
    const int line = gNcReaderState.mainLine;
    if (w.pendingLine == line && w.pendingLine == w.lastLine &&
        std::fabs(w.pendingEnd[0] - w.start[0]) <= w.mergeTolerance &&
        std::fabs(w.pendingEnd[1] - w.start[1]) <= w.mergeTolerance)
        return;

    // 1. The rapid motion.
    if (w.lastMotion != kMoveRapid) Emit("G00");
    w.lastCutting = w.pendingCutting;
    w.lastMode = w.pendingMode;
    w.lastMotion = w.pendingMotion;
    w.lastLine = w.pendingLine;

    // 2. Lift when the tip of the last written Z is at or below the stock top.
    // Heights are workpiece coordinates; the Z word is a program coordinate,
    // so the work offset's Z comes off again.
    const double shift = gActiveTool.lengthShift;
    const double offsetZ = gTotalWorkOffset.z;
    const int32_t lastZ = (w.lastAxesKnown & kKnownZ) ? w.lastZ : Increments(w.start[2]);
    const double lastTipZ = double(lastZ) / double(Unit()) + offsetZ - shift;
    if (lastTipZ <= gWorkpieceGrid.topZ) {
        double liftZ = w.start[2];
        const bool travels = Increments(w.start[0]) != Increments(w.pendingEnd[0]) ||
                             Increments(w.start[1]) != Increments(w.pendingEnd[1]);
        if (travels) {
            const double highest = MaxHeightAlongMove(w.start, w.pendingEnd);
            liftZ = shift + double(ini.escapeHeight) + highest - offsetZ;
        }
        const int32_t lift = Increments(liftZ);
        WriteCoordinateWord("Z", lift);
        EndLine();
        w.lastZ = lift;
        w.lastAxesKnown |= kKnownZ;
    }
    // 3. X and Y; 4. the end's Z.
    if (WriteChangedAxes(w.pendingEnd, 1, 1, 0)) EndLine();
    if (WriteChangedAxes(w.pendingEnd, 0, 0, 1)) EndLine();
    // 5. G00 is modal now.
    w.lastMotion = kMoveRapid;
    w.lastCutting = 0;
    w.lastMode = kSegmentEscape;
    w.start = w.pendingEnd;
}

// A pending plain move: back from an escape when one came before, then the
// motion, the end, the arc centre and the feed.
void WritePlain() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    const IniSettings& ini = gIniSettings;

    // 1. Return from an escape: to the start in X and Y at rapid, down to
    // 2 mm above the start, then the plunge at the feed.
    const bool afterEscape = (w.pendingCutting == 1 && ini.optAircut == kAirEscape) ||
                             (w.pendingCutting == 0 && ini.optCut == kOptCutEscape);
    if (w.lastMotion == kMoveRapid && afterEscape) {
        if (WriteChangedAxes(w.start, 1, 1, 0)) EndLine();
        const int32_t startZ = Increments(w.start[2]);
        if (!(w.lastAxesKnown & kKnownZ) || startZ != w.lastZ) {
            WriteCoordinateWord("Z", Increments(w.start[2] + kReturnClearance));
            EndLine();
            Emit("G01");
            WriteCoordinateWord("Z", startZ);
            w.lastZ = startZ;
            w.lastAxesKnown |= kKnownZ;
            if (w.pendingFeed != w.lastFeed) {
                Emit("F%d", w.pendingFeed);
                w.lastFeed = w.pendingFeed;
            }
            EndLine();
            w.lastMotion = kMoveLine;
            w.lastCutting = 1;
            w.lastMode = kSegmentPlain;
        }
    }

    // 2. The plane of an arc, then the motion; a G00 is written as G01.
    const int motion = w.pendingMotion == kMoveRapid ? kMoveLine : w.pendingMotion;
    const int plane = std::abs(w.pendingPlane);
    if (IsArcMotion(motion) && plane != std::abs(w.lastPlane)) {
        Emit("G%d", plane);
        w.lastPlane = plane;
    }
    if (w.pendingMode != w.lastMode || motion != w.lastMotion || w.pendingFeed != w.lastFeed) {
        w.lastCutting = w.pendingCutting;
        w.lastMode = w.pendingMode;
        if (motion != w.lastMotion) Emit("G%02d", motion);
        w.lastMotion = motion;
        w.lastLine = w.pendingLine;
    }
    // 3. The end; 4. the arc centre; 5. the feed.
    WriteChangedXyz(1, 1, 1);
    if (IsArcMotion(motion)) WriteArcCentreWords();
    if (w.pendingFeed != w.lastFeed) {
        Emit("F%d", w.pendingFeed);
        w.lastFeed = w.pendingFeed;
    }
    // 6. The line end.
    EndLine();
    w.start = w.pendingEnd;
}

void PutBytes(FILE* file, const void* bytes, size_t size) {
    if (file != nullptr) std::fwrite(bytes, 1, size, file);
}

// Little-endian fields of the binary log.
void PutUint32(FILE* file, uint32_t v) {
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    PutBytes(file, b, sizeof b);
}

void PutInt16(FILE* file, int16_t v) {
    const uint16_t u = uint16_t(v);
    const unsigned char b[2] = {uint8_t(u), uint8_t(u >> 8)};
    PutBytes(file, b, sizeof b);
}

void PutFloat(FILE* file, float v) {
    static_assert(sizeof(float) == sizeof(uint32_t));
    uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    PutUint32(file, u);
}

void PutByte(FILE* file, uint8_t v) {
    PutBytes(file, &v, 1);
}

// The binary record of the step, with the fields that changed.
void WriteBinaryRecord() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    const int kind = gCutDirectionSummary;
    CutDataRecord& c = w.currentRecord;
    c.tool = int16_t(std::clamp(gActiveTool.toolNumber, int(INT16_MIN), int(INT16_MAX)));
    c.block = gNcReaderState.executedBlock;
    c.motion = uint8_t(gCurrentMove.motion);
    c.x = float(gToolPosition.x);
    c.y = float(gToolPosition.y);
    c.z = float(gToolPosition.z);
    c.feed = TruncateFeed(gCurrentMove.feed);
    c.kind = kind >= 0 && kind <= 3 ? uint8_t(kind) : kCutDataNoKind;
    c.measure = float(gIniSettings.vValue == kValueTorque ? gStepMeasure.momentPerLength
                                                          : gStepMeasure.removalPerLength);
    c.outputFeed = w.outputFeed;

    const CutDataRecord& p = w.previousRecord;
    FILE* file = w.cutDataFile;
    if (w.firstBinaryRecordPending) {
        PutFloat(file, p.x);
        PutFloat(file, p.y);
        PutFloat(file, p.z);
        w.firstBinaryRecordPending = 0;
    }
    uint8_t first = 0, second = 0;
    if (c.tool != p.tool) first |= kCutDataMaskTool;
    if (c.block != p.block) first |= kCutDataMaskBlock;
    if (c.motion != p.motion) first |= kCutDataMaskMotion;
    if (c.x != p.x) first |= kCutDataMaskX;
    if (c.y != p.y) first |= kCutDataMaskY;
    if (c.z != p.z) first |= kCutDataMaskZ;
    if (c.feed != p.feed) first |= kCutDataMaskFeed;
    if (c.kind != p.kind) first |= kCutDataMaskKind;
    if (c.measure != p.measure) second |= kCutDataMaskMeasure;
    if (c.outputFeed != p.outputFeed) second |= kCutDataMaskOutputFeed;

    PutByte(file, first);
    PutByte(file, second);
    if (first & kCutDataMaskTool) PutInt16(file, c.tool);
    if (first & kCutDataMaskBlock) PutUint32(file, uint32_t(c.block));
    if (first & kCutDataMaskMotion) PutByte(file, c.motion);
    if (first & kCutDataMaskX) PutFloat(file, c.x);
    if (first & kCutDataMaskY) PutFloat(file, c.y);
    if (first & kCutDataMaskZ) PutFloat(file, c.z);
    if (first & kCutDataMaskFeed) PutUint32(file, uint32_t(c.feed));
    if (first & kCutDataMaskKind) PutByte(file, c.kind);
    if (second & kCutDataMaskMeasure) PutFloat(file, c.measure);
    if (second & kCutDataMaskOutputFeed) PutUint32(file, uint32_t(c.outputFeed));
    w.previousRecord = c;
}

// One line of the text log.
void WriteTextRecord(int step) {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    FILE* file = w.cutDataFile;
    if (file == nullptr) return;
    const int block = gNcReaderState.executedBlock;
    const Vec3& p = gToolPosition;
    if (gCurrentMove.motion == kMoveNurbs)
        Print(file, "N%d(%04d)NURBSX%fY%fZ%f", block, step, p.x, p.y, p.z);
    else
        Print(file, "N%d(%04d)G%02dX%fY%fZ%f", block, step, int(gCurrentMove.motion), p.x, p.y,
              p.z);
    static const char kKindLetters[4] = {'A', 'V', 'U', 'D'};
    const int kind = gCutDirectionSummary;
    if (kind >= 0 && kind <= 3)
        Print(file, "F%d(%c%fF%d)\n", TruncateFeed(gCurrentMove.feed), kKindLetters[kind],
              gStepMeasure.removalPerLength, w.outputFeed);
    else
        std::fputs("(N)\n", file);
}

} // namespace

void ResetOptimizedWriter() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    w.pendingMode = w.lastMode = kWriterUnset;
    w.pendingMotion = w.lastMotion = kWriterUnset;
    w.pendingCutting = w.lastCutting = kWriterUnset;
    w.pendingLine = w.lastLine = kWriterUnset;
    w.lastFeed = kWriterUnset;
    w.lastPlane = kDefaultPlane;
    w.lastX = w.lastY = w.lastZ = 0;
    w.lastAxesKnown = 0;
    w.pendingFeed = 0;
    w.lineOpen = 0;
    gStepMeasure.removalPerLength = 0.0;
    gStepMeasure.momentPerLength = 0.0;
    w.firstBinaryRecordPending = 1;
    const double width = gIniSettings.escapeWidth;
    w.mergeTolerance = width > 0.0 ? width : kMergePitches * gWorkpieceGrid.pitch;
}

std::string OptimizedNcFileName(int automatic) {
    if (!automatic) return kFixedNcName;
    return AutomaticName(gIniSettings.optNcSuffix, kFixedNcName);
}

std::string CutDataFileName(int automatic, int mode) {
    const bool binary = mode >= kCutDataBinaryFirst;
    const char* fixedName = binary ? kFixedCutDataBinary : kFixedCutDataText;
    if (!automatic) return fixedName;
    const IniSettings& ini = gIniSettings;
    return AutomaticName(binary ? ini.cutDataSuffixBin : ini.cutDataSuffixTxt, fixedName);
}

int OpenOptimizedOutputs() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    const IniSettings& ini = gIniSettings;
    const char eor = gControllerSettings.endOfRecord;
    // Files left open by an earlier run are closed unshown.
    CloseStream(w.ncFile);
    CloseStream(w.cutDataFile);
    w.ncPath.clear();
    w.cutDataPath.clear();
    w.ncOpenFailed = w.cutDataOpenFailed = 0;
    w.cutDataBinary = 0;

    // 1. The optimised NC program.
    if (ini.optNc != 0) {
        const std::string folder = OutputFolder(ini.targetOptNcDir);
        w.ncPath = JoinPath(folder, OptimizedNcFileName(ini.optNcNameMode));
        w.ncFile = OpenOutputFile(0, w.ncPath.c_str(), ini.targetOptNcDir.c_str(), 1);
        if (w.ncFile == nullptr)
            w.ncOpenFailed = 1;
        else if (eor != kNoEor)
            Print(w.ncFile, "%c\n", eor);
    }
    // 2. The cut-data log.
    if (ini.cutData != 0) {
        w.cutDataBinary = ini.cutData >= kCutDataBinaryFirst ? 1 : 0;
        const std::string folder = OutputFolder(ini.targetCutDataDir);
        w.cutDataPath = JoinPath(folder, CutDataFileName(ini.cutDataNameMode, ini.cutData));
        w.cutDataFile = OpenOutputFile(0, w.cutDataPath.c_str(), ini.targetCutDataDir.c_str(), 1);
        if (w.cutDataFile == nullptr)
            w.cutDataOpenFailed = 1;
        else if (!w.cutDataBinary && eor != kNoEor)
            Print(w.cutDataFile, "%c\n", eor);
        if (w.cutDataBinary) {
            CutDataRecord start;
            start.tool =
                int16_t(std::clamp(gActiveTool.toolNumber, int(INT16_MIN), int(INT16_MAX)));
            start.motion = kCutDataStartMotion;
            start.x = float(gToolPosition.x);
            start.y = float(gToolPosition.y);
            start.z = float(gToolPosition.z);
            w.previousRecord = start;
        }
    }
    // 3. Everything starts at the run's start position.
    w.start = w.pendingEnd = ToolPositionTriple();
    ResetOptimizedWriter();
    return w.ncOpenFailed || w.cutDataOpenFailed ? 0 : 1;
}

int CloseOptimizedOutputs() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    const char eor = gControllerSettings.endOfRecord;
    WriteOptimizedBlock(1);
    w.pendingMode = kWriterUnset;
    int whole = 1;
    if (w.ncFile != nullptr) {
        EndLine();
        if (eor != kNoEor) Print(w.ncFile, "%c\n", eor);
        whole &= CloseStream(w.ncFile);
    }
    w.lineOpen = 0;
    if (w.cutDataFile != nullptr) {
        if (!w.cutDataBinary && eor != kNoEor) Print(w.cutDataFile, "%c\n", eor);
        whole &= CloseStream(w.cutDataFile);
    }
    return whole;
}

void FlushOptimizedBlock() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    WriteOptimizedBlock(1);
    w.pendingMode = w.lastMode = kWriterUnset;
    w.pendingMotion = w.lastMotion = kWriterUnset;
    w.pendingCutting = w.lastCutting = kWriterUnset;
    w.lastFeed = kWriterUnset;
}

void WriteOptimizedBlockWords(int toolWord, int mCode, int sValue) {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    if (w.ncFile == nullptr) return;
    EndLine();
    if (toolWord > 0) Emit("T%02d", toolWord);
    if (mCode >= 0) Emit("M%02d", mCode);
    if (sValue != 0) Emit("S%d", sValue);
    EndLine();
}

void WriteCutDataToolLine(int tool) {
    const OptimizedNcWriter& w = gOptimizedNcWriter;
    if (w.cutDataBinary) return;
    Print(w.cutDataFile, "T%02d\n", tool);
}

void WriteOptimizedG92() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    const IniSettings& ini = gIniSettings;
    // The pending move still ends in the old coordinates: it is written
    // before they change, so that no block is lost.
    if (ini.optNc != 0) WriteOptimizedBlock(1);
    w.pendingMode = w.pendingCutting = kWriterUnset;
    w.lastMode = w.lastCutting = kWriterUnset;

    const SlotTriple& p = gCurrentMove.start;
    if (ini.optNc != 0) {
        w.lastX = Increments(p[0]);
        w.lastY = Increments(p[1]);
        w.lastZ = Increments(p[2]);
        w.lastAxesKnown = kKnownAll;
        EndLine();
        Emit("G92");
        WriteCoordinateWord("X", int64_t(w.lastX) * MachineFactor());
        WriteCoordinateWord("Y", w.lastY);
        WriteCoordinateWord("Z", w.lastZ);
        EndLine();
    }
    if (ini.cutData != 0) {
        if (w.cutDataBinary) {
            // Only the start record takes the new coordinates: once records
            // are written, a reader could not follow a change it never saw.
            if (w.firstBinaryRecordPending) {
                w.previousRecord.x = float(p[0]);
                w.previousRecord.y = float(p[1]);
                w.previousRecord.z = float(p[2]);
            }
        } else {
            Print(w.cutDataFile, "G92X%fY%fZ%f\n", p[0] * MachineFactor(), p[1], p[2]);
        }
    }
    w.start = w.pendingEnd = p;
}

void OnCutSegment(int cutting, int step) {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    const IniSettings& ini = gIniSettings;
    cutting = cutting ? 1 : 0;
    // 1. Escape or plain.
    const bool escape =
        (!cutting && ini.optAircut == kAirEscape) || (cutting && ini.optCut == kOptCutEscape);
    const int mode = escape ? kSegmentEscape : kSegmentPlain;
    // 2. The feed: an air step takes the air-cut rows, a cutting step the cut rows.
    w.outputFeed = ChooseOutputFeed(cutting);
    // 3. The log.
    if (ini.cutData != 0) WriteCutDataRecord(cutting, step);
    // 4. The program.
    if (ini.optNc == 0) return;
    // 5. Nothing pending.
    if (w.pendingMode == kWriterUnset) {
        BeginPending(mode, cutting);
        return;
    }
    // 6. Merging into the pending move.
    if (mode == w.pendingMode) {
        if (mode == kSegmentEscape) {
            w.pendingEnd = ToolPositionTriple();
            return;
        }
        const int motion = PendingMotionOf(gCurrentMove.motion);
        const bool samePlane = std::abs(gCurrentMove.planeCode) == std::abs(w.pendingPlane);
        if (step != 1 && w.outputFeed == w.pendingFeed && (!IsArcMotion(motion) || samePlane)) {
            w.pendingEnd = ToolPositionTriple();
            return;
        }
    }
    // 7. The pending move is written; the step starts the next one.
    WriteOptimizedBlock(0);
    BeginPending(mode, cutting);
}

void WriteCoordinateWord(const char* letters, int64_t value) {
    const int decimalPoint = gControllerSettings.decimalPoint;
    if (decimalPoint != kDecimalYes && decimalPoint != kDecimalNormal) {
        Emit("%s%lld", letters, static_cast<long long>(value));
        return;
    }
    if (value == 0) {
        Emit("%s0.0", letters);
        return;
    }
    // As few decimals as keep every digit, at least one.
    const int unit = Unit();
    const int power = PowerOfTen(unit);
    const int places = power >= 0 ? power : kOtherUnitDecimals;
    const int decimals = std::max(1, places - TrailingZeros(value));
    Emit("%s%.*f", letters, decimals, double(value) / double(unit));
}

int WriteChangedXyz(int x, int y, int z) {
    return WriteChangedAxes(gOptimizedNcWriter.pendingEnd, x, y, z);
}

void WriteArcCentreWords() {
    const OptimizedNcWriter& w = gOptimizedNcWriter;
    struct CentreAxis {
        int axis;
        const char* letter;
    };
    static const CentreAxis kXy[2] = {{0, "I"}, {1, "J"}};
    static const CentreAxis kZx[2] = {{2, "K"}, {0, "I"}};
    static const CentreAxis kYz[2] = {{1, "J"}, {2, "K"}};
    const int plane = std::abs(w.pendingPlane);
    const CentreAxis* axes = plane == 18 ? kZx : (plane == 19 ? kYz : kXy);
    for (int i = 0; i < 2; ++i) {
        const int a = axes[i].axis;
        const int64_t v = int64_t(Increments(w.pendingCentre[a])) - Increments(w.start[a]);
        if (v != 0) WriteCoordinateWord(axes[i].letter, v);
    }
}

void WriteOptimizedBlock(int final) {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    if (w.pendingMode == kWriterUnset) {
        w.start = w.pendingEnd;
        return;
    }
    EndLine();
    if (w.pendingMode == kSegmentEscape) {
        if (final)
            WriteFinalEscape();
        else
            WriteEscape();
    } else {
        WritePlain();
    }
    EndLine();
}

// The output feed by the rule's table of move, class and setting.
static int RuledOutputFeed(int feedClass) {
    const IniSettings& ini = gIniSettings;
    const ActiveTool& tool = gActiveTool;
    const int programmed = TruncateFeed(gCurrentMove.feed);
    const int minFeed = TruncateFeed(tool.minFeed);
    const bool afterEscape = gOptimizedNcWriter.pendingMode == kSegmentEscape;
    if (gCurrentMove.motion == kMoveRapid) {
        if (feedClass == 0) return programmed;
        if (ini.optCut == kOptCutNo) return minFeed;
        return afterEscape ? minFeed : LookupOptimizedFeed();
    }
    if (feedClass == 0) {
        switch (ini.optAircut) {
        case kAirNo:
        case kAirEscape:
            return programmed;
        case kAirMaxOptimized:
            return tool.limits.tableUsed[0] != 0 ? TruncateFeed(tool.maxFeed)
                                                 : MachineMaximumFeed();
        default:
            return MachineMaximumFeed();
        }
    }
    if (ini.optCut == kOptCutOptimize) return afterEscape ? minFeed : LookupOptimizedFeed();
    return programmed;
}

int ChooseOutputFeed(int feedClass) {
    // NOTE: no machine runs a feed of 0. Where the rule's row gives none (no
    // programmed feed yet, a tool without a minimum feed, a table feed of 0),
    // the programmed feed is taken, and without one the machine maximum, the
    // speed that stands closest to the rapid that the block may replace.
    const int ruled = RuledOutputFeed(feedClass);
    if (ruled > 0) return ruled;
    const int programmed = TruncateFeed(gCurrentMove.feed);
    if (programmed > 0) return programmed;
    return MachineMaximumFeed();
}

int LookupOptimizedFeed() {
    const ToolLimitRecord& limits = gActiveTool.limits;
    int kind = gCutDirectionSummary;
    if (kind < 0 || kind >= kCutClasses || limits.tableUsed[kind] == 0) kind = 0;
    if (limits.tableUsed[kind] != 1) return TruncateFeed(gCurrentMove.feed);
    const int count = std::clamp(limits.pairCount[kind], 0, kFeedTablePairs);
    const double measure = gStepMeasure.removalPerLength;
    // A measure that is not a number is taken as the heaviest cut.
    if (count == 0 || std::isnan(measure)) return TruncateFeed(limits.feeds[kind][0]);
    for (int i = 0; i < count; ++i) {
        if (measure > limits.thresholds[kind][i]) return TruncateFeed(limits.feeds[kind][i]);
    }
    return TruncateFeed(limits.feeds[kind][count]);
}

void WriteCutDataRecord(int cutting, int step) {
    (void)cutting; // the record describes the step; the flag is not part of it
    if (gOptimizedNcWriter.cutDataBinary)
        WriteBinaryRecord();
    else
        WriteTextRecord(step);
}

void ResetOptimizedOutput() {
    OptimizedNcWriter& w = gOptimizedNcWriter;
    CloseStream(w.ncFile);
    CloseStream(w.cutDataFile);
    w = OptimizedNcWriter{};
}
