// The interpreter's shared records: the NC reader's state with its subprogram
// levels and pre-read lines, the modal state, the error code, the work offset,
// the one elementary move and the lists of moves still pending. The reader,
// interpreter, transforms and move generator fill them; the cutters, the
// display, the reports and the run controller read them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/vec3.h"
#include "settings/controller_settings.h"
#include "workpiece/nc_services.h" // gTotalWorkOffset: the TotalWorkOffset record

using SlotTriple = std::array<double, 3>; // one value per machine slot X, Y, Z

// --- Error code -------------------------------------------------------------

// NcErrorCode: the interpreter error; shown at the end of a run as alarm
// 100 + code.
enum NcError : int {
    kNcErrorNone = 0,
    kNcErrorArcRadius = 1,     // arc start and end radius differ by R-TOLERANCE or more
    kNcErrorZeroFeed = 2,      // CHECK F0: a feed move with feed 0
    kNcErrorStartCode = 3,     // start code not found
    kNcErrorInvalidChar = 4,   // character outside the CHECK CHAR list
    kNcErrorDoubleDecimal = 5, // two decimal points in one word
    kNcErrorOverOffset = 6,    // over offset, reverse arc
};

constexpr int kNcAlarmBase = 100; // alarm number = kNcAlarmBase + NcErrorCode

extern int gNcErrorCode;

// --- Reader state -----------------------------------------------------------

constexpr int kNcLineCapacity = 256;        // a line of 255 characters and its NUL
constexpr int kMaxSubprogramLevel = 4;      // nested subprogram levels below the main file
constexpr int kSubprogramNameCapacity = 32; // a name of 31 characters and its NUL
constexpr int kSubprogramIndexSize = 1000;  // entries of the memory subprogram index
constexpr int kPreReadCapacity = 16;        // lines held by the look-ahead

// One subprogram nesting level.
struct SubprogramLevel {
    FILE* file = nullptr;   // none for a memory subprogram
    int inMemory = 0;       // 1: read from memoryCopy
    int memoryIndex = 0;    // entry of the subprogram index
    int64_t readOffset = 0; // bytes read so far from the subprogram's start in memoryCopy
    int lineCounter = 0;    // memory: main-file line of its last line read; file: lines read
    std::string name;       // at most kSubprogramNameCapacity - 1 characters
};

struct NcReaderState {
    FILE* ncFile = nullptr; // the main NC file; opened and closed by the run or pre-scan
    char lineText[kNcLineCapacity] = {}; // the current line; every line handed out ends in LF
    int lineLength = 0;    // length of lineText after reading, before the line-end repair
    int mainLine = 0;      // lines read from the main file (or the plug-in's block number)
    int executedBlock = 0; // line number of the block being executed
    int paneLine = 0;      // line shown in the NC-line pane
    int level = 0;         // 0 the main file, 1..kMaxSubprogramLevel subprograms
    std::array<SubprogramLevel, kMaxSubprogramLevel + 1> levels{}; // [1..4] used; [0] unused
    std::string programFolder;   // folder of the NC program, ending in a separator
    std::string subprogramPath;  // scratch: full path of a subprogram file
    int subprogramStartLine = 0; // main-file line before the subprogram entered last
    int pluginBlockNumber = 0;   // block number the reader plug-in gave (0 none)
    // RUN TYPE MEMORY: the whole NC file, each line ending in one NUL.
    std::vector<char> memoryCopy;
    int subprogramCount = 0; // entries in the memory subprogram index
    // The memory subprogram index: per entry the O number, the offset of its O
    // line in memoryCopy and the main-file line of its O line less 1. Empty
    // until RUN TYPE MEMORY allocates kSubprogramIndexSize entries each.
    // Offsets and lengths are 64-bit: a copy may be larger than 4 GiB.
    std::vector<int> subprogramNumbers;
    std::vector<int64_t> subprogramOffsets;
    std::vector<int> subprogramStartLines;
    int64_t mainLength = 0;     // bytes of the main program up to its first M30 or M02
    int64_t memoryFileTime = 0; // last-write time (ns since the epoch) behind memoryCopy
};

extern NcReaderState gNcReaderState;

// Lines read ahead by the PRE READ look-ahead.
struct PreReadBuffer {
    char lines[kPreReadCapacity][kNcLineCapacity] = {};
    int mainLines[kPreReadCapacity] = {}; // the mainLine of each
    int count = 0;
    int index = 0; // the entry being executed
};

extern PreReadBuffer gPreReadBuffer;

// --- Modal state ------------------------------------------------------------

constexpr int kNoCycle = 80;     // cycle code of "no canned cycle"
constexpr int kMaxRotations = 2; // nested coordinate rotations

struct NcModalState {
    // Block words.
    int gWord = 0;  // G value of the last G word read in the block so far
    int mWord = -1; // last M value of the block; -1 none
    int nWord = 0, oWord = 0, sWord = 0;
    int toolCall = 0; // T value of the block: the tool to change to
    // Modal words.
    int modalTool = 0;            // last T value that was not negative
    int dNumber = 0, hNumber = 0; // 0..999
    int fNumber = 0;              // F number of the table feed modes
    double spindleSpeed = 0.0;
    double modalFeed = 0.0;          // the feed every block starts with
    int incremental = 0;             // 0 absolute (G90), 1 incremental (G91)
    int lastMotionWord = 0;          // motion after the last G00-G03 word, after the plane swap
    SlotTriple programmedPosition{}; // per machine slot: the base of incremental words
    // Arcs.
    int arcSpec = 1; // 1 the last arc by I/J/K, 2 by R; not reset per run
    SlotTriple centreOffset{};
    int centreGiven = 0;   // 0 none, 1 I/J/K given, 2 HEIDENHAIN centre taken over
    double arcCross = 0.0; // in-plane cross product of the last arc's start and end units
    // Canned cycles.
    int cycleCode = kNoCycle;
    int heidenhainCycleCode = kNoCycle; // defined by G7x/G8x, called by M99
    int cycleIncremental = 0;
    int returnMode = 0; // 0 R level, 1 initial level, 2 second return level (OSP M53)
    double rValue = 0.0, bottomValue = 0.0, peckDepth = 0.0;
    double initialLevel = 0.0;
    double secondReturnLevel = 0.0; // OSP: the Z of a G71 block
    int secondLevelPending = 0;     // OSP: G71 read, its Z word still to come
    int repeatCount = 1;            // K or L
    int cyclePending = 0;           // an axis word or a HEIDENHAIN cycle call came
    int noCycleMotion = 0;          // OSP: NCYL came
    double dwellTime = 0.0;         // seconds
    int dwellInBlock = 0;
    std::array<double, 5> heidenhainParams{}; // P01 to P05
    // Offsets.
    int compensationSide = 0; // +1 G41, -1 G42, 0 off; flipped on a negative plane code
    int lengthSign = 0;       // +1 G43, -1 G44, 0 none
    int g49Pending = 0;       // 1 after a kept G49, 2 once a later block names an axis
    // Coordinates.
    int workIndex = 1; // active work coordinate entry; the controller reader starts it at 1
    std::array<Vec3, kWorkOffsetEntries> localShiftTable{}; // G52 shift per work entry
    SlotTriple g92Shift{};                                  // FANUC type: accumulated G92 shift
    int machineCoordinates = 0;                             // G53 came in this block
    int firstG92Seen = 0;
    Vec3 startPoint;              // start of the run, workpiece coordinates
    Vec3 offsetAtRunStart;        // TotalWorkOffset at the run start
    int g10Active = 0, lMode = 0; // G10 in this block and its L value
    int ospCoordinateMode = 0;    // OSP: 2 after G15, 1 after G16, 0 else
    // Transforms.
    int scalingOn = 0, uniformScaling = 0;
    double scaleFactor = 1.0;
    SlotTriple scaleCentre{};
    SlotTriple axisScale{1.0, 1.0, 1.0};
    std::array<int, 3> mirrorAxis{};
    int mirrorOn = 0;
    SlotTriple mirrorPoint{};
    int rotationState = 0; // 0 none, 1 G68 in this block, 2 active, 3 G69 read
    int rotationCount = 0; // at most kMaxRotations
    std::array<int, kMaxRotations> rotationAxis{}; // 0 plane normal, 1 X, 2 Y, 3 Z
    std::array<SlotTriple, kMaxRotations> rotationCentre{};
    std::array<double, kMaxRotations> rotationAngle{}; // degrees
    std::array<double, kMaxRotations> rotationSin{};
    std::array<double, kMaxRotations> rotationCos{1.0, 1.0};
    std::array<std::array<int, 3>, kMaxRotations> rotationAxes{}; // two rotated slots, the third
    // Tapping.
    int rigidTap = 0; // M29 came
    double tapSpindleSpeed = 0.0, tapFeed = 0.0;
    // Run.
    int decimalMode = 0;    // the run's decimal mode
    int endState = 0;       // EndState: 0 running, 1 end seen but steps pending, 2 ended
    int startCodeState = 1; // StartCodeState: 0 searching for the start code, 1 running
};

extern NcModalState gNcModalState;

// --- The elementary move ----------------------------------------------------

// MoveKind: the motion of an elementary move.
enum MoveKind : int32_t {
    kMoveRapid = 0,
    kMoveLine = 1,
    kMoveArcCw = 2,
    kMoveArcCcw = 3,
    kMoveNurbs = 132,
};

// A clockwise or counter-clockwise arc.
inline bool IsArcMotion(int motion) {
    return motion == kMoveArcCw || motion == kMoveArcCcw;
}

// Coordinates are program coordinates in millimetres; indexes 0-2 of a triple
// are X, Y, Z.
struct CurrentMove {
    int32_t motion = kMoveRapid; // a MoveKind
    SlotTriple start{};
    SlotTriple end{};
    SlotTriple centre{};                       // arcs only
    double startRadius = 0.0, endRadius = 0.0; // in-plane distances from centre
    SlotTriple startUnit{}, endUnit{};         // in-plane units from centre; third untouched
    SlotTriple normal{};                       // unit normal of an arc's plane
    SlotTriple tangent{};
    double feed = 0.0;         // mm/min
    double sweep = 0.0;        // radians, (0, 2pi] for arcs, 0 otherwise
    double arcLength = 0.0;    // sweep * (startRadius + endRadius) / 2; 0 for non-arcs
    double helixHeight = 0.0;  // travel along the tool axis of an arc
    double radiusOffset = 0.0; // + left (G41), - right (G42), 0 off
    double lengthOffset = 0.0;
    int32_t planeCode = 17; // 17, 18, 19; negative for a reversed plane
    int32_t planeAxis1 = 0, planeAxis2 = 1, toolAxis = 2; // indexes into the triples
    int32_t produced = 0;     // 1 from a pending list or a block that moves
    int32_t insertedMove = 0; // 1 for a move inserted by the radius compensation
    int32_t xGiven = 0, yGiven = 0, zGiven = 0;
    int32_t spindle = 0; // 1 clockwise, -1 counter-clockwise, 0 stopped
    // Machine-side copies written by the coordinate transform.
    SlotTriple transformedStart{}, transformedEnd{}, transformedCentre{};
};

extern CurrentMove gCurrentMove;

// The slot of the tool axis; Z when toolAxis holds no slot.
inline int ToolAxisSlot() {
    const int axis = gCurrentMove.toolAxis;
    return (axis >= 0 && axis < 3) ? axis : 2;
}

// --- Pending lists of the move generator ------------------------------------

constexpr int kRapidSplitCapacity = 10;
constexpr int kCycleStepCapacity = 1000;
constexpr int kToolAxisQueueCapacity = 10;

// Points of a split rapid (none stored with G00MODE ASYNC2).
struct RapidSplitList {
    int count = 0;
    int next = 0;
    std::array<SlotTriple, kRapidSplitCapacity> points{};
};

extern RapidSplitList gRapidSplitList;

struct CycleStep {
    int32_t motion = kMoveRapid; // a MoveKind
    SlotTriple end{};
};

// Steps of a canned cycle or of the corner logic.
struct CycleStepList {
    int count = 0;
    int next = 0;
    std::array<CycleStep, kCycleStepCapacity> steps{};
    SlotTriple arcCentre{}; // the centre of an entry that is an arc
};

extern CycleStepList gCycleStepList;

struct ToolAxisMove {
    double end = 0.0;            // tool-axis end value
    int32_t motion = kMoveRapid; // a MoveKind
    int32_t line = 0;            // mainLine of the block (PRE READ)
};

// Tool-axis-only moves held between two compensated moves.
struct ToolAxisQueue {
    int count = 0;
    int next = 0;
    std::array<ToolAxisMove, kToolAxisQueueCapacity> moves{};
};

extern ToolAxisQueue gToolAxisQueue;

enum ReferenceReturnKind : int {
    kReferenceNone = 0,
    kReferenceGo = 1,     // G28, G30
    kReferenceReturn = 2, // G29
    kReferenceCheck = 3,  // G27
};

struct ReferenceReturn {
    int kind = kReferenceNone;
    int phase = 0;       // 0 idle, 1 first leg handed out, 2 second leg handed out
    int pointNumber = 0; // 0 for G28, 1 for G30
    SlotTriple intermediate{};
    std::array<int, 3> intermediateGiven{};
    SlotTriple g29Target{};
    std::array<int, 3> g29TargetGiven{};
};

extern ReferenceReturn gReferenceReturn;

// A G52 set in the current block: TotalWorkOffset before and after it. The
// last pending move of the block switches to the value after.
struct LocalShift {
    int set = 0;
    Vec3 offsetBefore;
    Vec3 offsetAfter;
};

extern LocalShift gLocalShift;

extern int gArcSwapPending; // an arc was produced; the transform swaps its direction once
extern int gLineConsumed;   // this call consumed the start-code or end-code line

// --- Operations -------------------------------------------------------------

// Puts every record of this file back to its start value: closes open NC and
// subprogram files, frees the memory copy and the index, zeroes the work
// offset. For tests and the start of the program.
void ResetNcRecords();

// Frees memoryCopy and the subprogram index, closes and clears the subprogram
// levels, their names and counters, the subprogram paths, subprogramCount and
// the level. The main NC file is left to its owner.
void FreeNcBuffers();

// RUN TYPE MEMORY: gives the subprogram index its kSubprogramIndexSize
// entries; a second call keeps the tables as they are.
void AllocNcSubprogramIndex();

// Maps the requested plane (the current planeCode of CurrentMove) onto the
// machine axes by the controller's plane table: sets planeAxis1, planeAxis2,
// toolAxis and the signed planeCode.
void SelectPlane();

// Services of the controller-file reader (settings/nc_record_services.h).
void SetCurrentPlaneCode(int planeCode);
void SetNcWorkIndex(int workIndex);
void ClearNcLocalShifts();
