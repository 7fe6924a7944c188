// The tool table: per tool number 0..MaxMagazine the shape, length, arbor,
// feed tables, limits, shift and pen read from the tool file; slot 0 is the
// one plug-in tool definitions fill. Also the default arbor and the reader of
// the tool file and the arbor files.
#pragma once

#include "settings/setting_file_problems.h"

#include <cstdint>
#include <string>
#include <vector>

// Largest accepted MAX MAGAZINE; a larger value is refused.
inline constexpr int kMaxMagazineLimit = 9999;
inline constexpr int kDefaultMaxMagazine = 200;
inline constexpr int kArborMaxSteps = 10;
inline constexpr int kCutClasses = 4;      // 0 all, 1 vertical, 2 up-cut, 3 down-cut
inline constexpr int kFeedTablePairs = 19; // threshold/feed pairs per class
inline constexpr int kPenMax = 7;

// ToolType values.
inline constexpr int kToolGeneral = 0;
inline constexpr int kToolBall = 1;
inline constexpr int kToolFlat = 2;
inline constexpr int kToolBullNose = 3;
inline constexpr int kToolTaperBall = 4;
inline constexpr int kToolVertical = 5;
inline constexpr int kToolOval = 6;
inline constexpr int kToolTThrow = 7;
inline constexpr int kToolRadiusMill = 9;
inline constexpr int kToolScribing = 99;

// Shape and dimensions of one tool (fields in their fixed order).
struct ToolRecord {
    int32_t defined = 0; // 1 once a MAGAZINE line named the tool
    int32_t type = 0;    // ToolType
    float diameter = 0.0f;
    float cornerRadius = 0.0f;  // negative: concave corner of a BULL line
    float throwWidth = 0.0f;    // plug-in values only
    float cornerOffset = 0.0f;  // d/2 - r; oval semi-axis a; radius-mill profile offset
    float cornerRadius2 = 0.0f; // oval semi-axis b; radius-mill height value
    float taperAngle = 0.0f;    // degrees: tip taper (CUTTER), point angle (DRILL)
    float tipDiameter = 0.0f;
    float neckTaperAngle = 0.0f; // degrees
    float shankDiameter = 0.0f;
    float tipWidth = 0.0f;                    // non-cutting width at the tip of a vertical mill
    int32_t throwValue1 = 0, throwValue2 = 0; // plug-in values only
    float fluteLength = 0.0f;                 // scribing tool: scribing depth
    std::string name;                         // empty: no name
};

// Length kinds: 0 none, 1 LENGTH, 2 LENGTH2, 3 LENGTH3, 12 LENGTH2A, 13 LENGTH3A
// (plug-in definitions may also give 11).
struct ToolLengthRecord {
    int32_t kind = 0;
    float values[6] = {}; // values 1..6 at index 0..5
};

// Arbor kinds: 0 ARBOR flat steps, 1 ARBOR2 linear between steps, 2 ARBOR3
// steps with a per-step taper flag.
struct ArborRecord {
    int32_t defined = 0;
    int32_t kind = 0;
    int32_t count = 0; // 0..10 steps
    float diameters[kArborMaxSteps + 1] = {};
    float lengths[kArborMaxSteps] = {};
    int32_t taperFlags[kArborMaxSteps] = {};
};

// OPT-F feed tables, indexed by cut class.
struct ToolLimitRecord {
    int32_t tableUsed[kCutClasses] = {};
    int32_t pairCount[kCutClasses] = {};
    float feeds[kCutClasses][kFeedTablePairs + 1] = {};
    float thresholds[kCutClasses][kFeedTablePairs] = {};
};

// LIMIT and LIMITS: kind 0 none, 1 LIMIT, 2 LIMITS, 11 LIMIT P, 12 LIMITS P;
// one limit per cut class.
struct ToolLimitKind {
    int32_t kind = 0;
    float limits[kCutClasses] = {};
};

// Per-tool arrays for tool numbers 0..MaxMagazine.
struct ToolTable {
    std::vector<uint8_t> toolUsed; // set by the pre-scan
    std::vector<ToolRecord> tools;
    std::vector<ToolLengthRecord> lengths;
    std::vector<ArborRecord> arbors;
    std::vector<ToolLimitRecord> limits;
    std::vector<ToolLimitKind> limitKinds;
    std::vector<float> shift; // SHIFT plus the TOOL BASE POINT adjustment
    std::vector<int32_t> pen; // 0..7
    int32_t highestTool = 11; // highest tool number the tool panel browses
};

extern ToolTable gToolTable;
extern ArborRecord gDefaultArbor; // from the lines before the first MAGAZINE line
extern int gMaxMagazine;          // INI "MAX MAGAZINE"

// Allocates every array for tool numbers 0..maxMagazine and sets gMaxMagazine.
// Returns 1, -1 when maxMagazine is outside 1..kMaxMagazineLimit (nothing
// changes), 0 when memory runs out (the table is left empty).
int AllocToolTable(int maxMagazine);
// Frees every tool's name, then every array.
void FreeToolTable();
// Puts the table, the default arbor and MaxMagazine back to their start values.
void ResetToolTable();

// A value of the tool file refused by the last read (a tool number or pen out
// of range), in both languages; all are shown in one message at the read's end.
// Line 0: the tool number named on the command line.
using ToolFileProblem = SettingFileProblem;

extern std::vector<ToolFileProblem> gToolFileProblems;

// Reads the tool file at gSettingFilePaths.toolFile into the table; the
// outcome goes to gSettingFileWatch.toolStatus (1 read, -1 not opened).
void ReadToolFile();
// Reads the first arbor line of an arbor file into the record. A name
// without a folder is taken from the tool file's folder and written back.
// Returns 1 when the file opened, 0 when not.
int ReadArborFile(std::string& name, ArborRecord& arbor);

// Clamps the shank diameter between the widths the neck taper allows.
void HolderGeometry(float d, float r, float taperAngle, float neckTaperAngle, float fluteLength,
                    float& shank);
// d/2 - r - s with s = sqrt(max(0, r^2 - (r-h)^2)) when r > h, else r.
double ToolProfileOffset(double d, double r, double h);
// value := value * d^2 * pi * 0.0025 (a percentage of the circle's area).
void ScaleBySquare(float& value, float d);
// 1 when a "%" stands before the first "," of the text (0 without a ",").
int PercentBeforeComma(const char* text);
