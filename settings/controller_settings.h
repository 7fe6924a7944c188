// ControllerSettings: what the controller definition file (.CTL) says about
// the NC control being simulated: dialect, units and number format, address
// letters and axis assignment, modal-code meanings, offset memory, work
// offsets, feed table, reference points, text replacements, the character
// check, optional block skip, stop strings and wait M codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/vec3.h"
#include "settings/setting_file_problems.h"

constexpr int kOffsetMemorySize = 1000; // offset numbers 0..999
constexpr int kFeedTableSize = 1000;    // F numbers 0..999
constexpr int kWorkOffsetEntries = 201; // 0 EXOFS, 1..200 WK1..WK200 (G54..G59 are 1..6)
constexpr int kReferencePointCount = 4; // REF-PT1..REF-PT4
constexpr int kMaxReplacePairs = 30;
constexpr int kMaxStopStrings = 22;
constexpr int kMaxStopStringLength = 9;
constexpr int kMaxWaitCodes = 10;
constexpr int kMaxWaitFileNameLength = 14;
constexpr int kBlockSkipSwitchCount = 10; // switch 0 and switches 1..9
constexpr int kMaxControllerNameLength = 511;
constexpr int kFirstCycleCode = 70; // cycleClearance covers G70..G89
constexpr int kCycleCodeCount = 20;

constexpr int kDialectFanuc = 0; // also MAZAK and SIEMENS
constexpr int kDialectOsp = 1;
constexpr int kDialectHeidenhain = 11;

constexpr char kDefaultWaitFileName[] = "waitfile";

// Tool offsets per offset number.
struct OffsetMemory {
    std::array<float, kOffsetMemorySize> dGeometry{};
    std::array<float, kOffsetMemorySize> dWear{};
    std::array<float, kOffsetMemorySize> hGeometry{};
    std::array<float, kOffsetMemorySize> hWear{};
};

// Feeds of the table feed modes, per F number.
struct FeedTable {
    std::array<float, kFeedTableSize> feed{};
};

// Work offsets: entry 0 the external offset (EXOFS), 1..200 WK1..WK200.
struct WorkOffsetTable {
    std::array<Vec3, kWorkOffsetEntries> entries{};
};

struct ReferencePoint {
    int defined = 0;
    std::array<float, 3> position{};
};

// One REPLACE pair; from is never empty, to may be.
struct ReplacePair {
    std::string from;
    std::string to;
};

struct ReplaceTable {
    int count = 0;
    std::array<ReplacePair, kMaxReplacePairs> pairs{};
};

// Which program letter drives each machine slot (0 X, 1 Y, 2 Z), and what is
// derived from it.
struct AxisAssignment {
    std::array<char, 3> axisLetter{'X', 'Y', 'Z'};      // program letter driving the slot
    std::array<char, 3> centreLetter{'I', 'J', 'K'};    // its arc-centre letter
    std::array<char, 3> canonicalLetter{'X', 'Y', 'Z'}; // stands for program X, Y, Z
    std::array<int, 3> negate{};                        // the slot's values are negated
    // Derived by DeriveAxisPermutation.
    std::array<int, 3> planeTable{17, 18, 19}; // signed program plane on machine XY, ZX, YZ
    int programXSlot = 0, programYSlot = 1, programZSlot = 2; // Z slot: tool and length axis
    std::array<std::string, 3> paneLabels{"\tX", "\tY", "\tZ"};
};

struct ControllerSettings {
    std::string controllerName; // "NAME(MAX20)"; kept when a re-read does not set it
    int controllerNameLength = 0;
    std::array<int, 3> nameTextColour{255, 0, 0}; // "NAME COLOR"
    std::array<int, 3> nameBackColour{255, 255, 0};
    ReplaceTable replaceTable;     // "REPLACE"
    int unitScale = 1000;          // "UNIT(SCALE)"
    int unitDeg = 1000;            // "UNIT(DEG)"
    int unit = 1000;               // "UNIT": increments per millimetre
    double unitTolerance = 0.0005; // shortest move that is cut (mm)
    int decimalPoint = 0;          // "DECIMAL POINT": 3 NORMAL, 0 NO, 1 YES, 2 other
    int dialect = kDialectFanuc;   // "PRODUCT"
    int ospProduct = 0, siemensProduct = 0, heidenhainProduct = 0;
    int preRead = 0;       // "PRE READ"; 0 off
    int onlyG40 = 1;       // "ONLY G40": 1 OFFSET, 2 RESET
    int initialPlane = 17; // "INITIAL PLANE"
    int returnLevel = 1;   // "RETURN LEVEL": 0 R, 1 initial
    int checkF0 = 0, codeCheck = 0, checkReverseArc = 0;
    float rTolerance = 1000000.0f; // "R-TOLERANCE" (mm); kept across re-reads
    std::string checkCharList;     // "CHECK CHAR": bytes allowed in NC lines besides digits
    int radiusCheck = 0, radiusCheckStop = 0, radiusCheckList = 0, radiusCheckMark = 0;
    float smoothAngle = 2.0f; // "SMOOTH ANGLE" (degrees); kept across re-reads
    int feedrateMode = 0;     // "FEEDRATE": 0 DIRECT, 1 INDIRECT, 2 AUTO1, 3 AUTO2
    int offsetMemoryType = 3; // "TOOL OFFSET MEMORY", "G10MODE": 1 A, 2 B, 3 C
    int g92Mode = 0;          // 0 NORMAL, 1 MOVE
    int g49Mode = 0;          // 0 NORMAL, 1 KEEP
    int g00Mode = 0;          // 0 LINE, 1 ASYNC1, 2 ASYNC2, 9 UNKNOWN
    int g00Path = 0;          // 1 LINE
    // "OPTIONAL BLOCK SKIP"; also known as BlockSkipSwitches and BlockSkipActive.
    std::array<uint8_t, kBlockSkipSwitchCount> blockSkipSwitches{};
    uint8_t blockSkipActive = 0;
    std::vector<std::string> stopStrings; // "STOP CHARACTER"
    int concaveArcFeed = 1;               // "CONCAVE-ARC FEED": 0 KEEP
    // "WAIT M-CODE": M code and wait file name of each entry (same length).
    std::vector<int> waitCodes;
    std::vector<std::string> waitFiles;
    float g73Retract = 1.0f, g83Retract = 1.0f;           // kept across re-reads
    std::array<double, kCycleCodeCount> cycleClearance{}; // per G code 70..89
    int cycleL0Ignore = 0, cycleK0Ignore = 0;
    std::array<int, 3> scaleEffect{1, 1, 1};
    std::array<double, 3> scaleDefault{1.0, 1.0, 1.0};
    double rotationAngleDefault = 0.0; // degrees
    AxisAssignment axisAssignment;
    OffsetMemory offsetMemory;       // "MEMORY D", "MEMORY H"
    FeedTable feedTable;             // "MEMORY F"
    WorkOffsetTable workOffsetTable; // "MEMORY EXOFS", "WK", "G5"
    std::array<ReferencePoint, kReferencePointCount> referencePoints{}; // "MEMORY REF-PT"
    char endOfRecord = ' '; // "EOR"; blank: no start code
    int dCodeAuto = 0, hCodeAuto = 0;
    int runTypeMemory = 0; // "RUN TYPE" "MEMORY"
};

extern ControllerSettings gControllerSettings;

// A problem found in the controller file ("file(line): ..."), in both languages.
using ControllerFileProblem = SettingFileProblem;

// The problems of the last read, shown in one message at its end.
extern std::vector<ControllerFileProblem> gControllerFileProblems;

// Reads gSettingFilePaths.controllerFile into gControllerSettings, then
// derives the axis assignment, the plane and TotalWorkOffset. Returns 1 when
// the file was read, -1 when it did not open (the defaults stay).
int ReadControllerFile();

// Frees every REPLACE text; count 0.
void FreeReplaceTable();

// Frees the CHECK CHAR list.
void FreeCheckCharList();

// planeTable and the program slots from the axis letters and negation flags.
void DeriveAxisPermutation();

// The machine plane of a requested program plane code (17, 18, 19; its
// magnitude is taken, any other value counts as 19) by the plane table: the
// in-plane axes and the tool axis as indexes 0-2; returns the signed plane
// code (-19 with the YZ axes when no machine plane carries the code).
int MapPlaneToMachine(int requestedCode, int& axis1, int& axis2, int& toolAxis);

// Deletes the wait files of the WAIT M-CODE list that exist in the folder
// ("" for the current folder). Only plain file names are deleted; a name with
// a path separator or ".." is reported and left alone. Returns the number of
// files deleted.
int DeleteStaleWaitFiles(const std::string& folder);

// Results of the write-back besides 1 (done).
constexpr int kWriteBackNotRead = -1;     // the controller file could not be read; nothing written
constexpr int kWriteBackNotReplaced = -2; // the new copy or the backup failed; nothing changed
constexpr int kWriteBackNoBackup = -3;    // the file was rewritten; the old backup stays

// Writes the D (kind 0) or H (kind 1) offsets of OffsetMemory back into the
// controller file: its MEMORY lines of the kind are rewritten, or dropped
// for an entry that is all 0, every other line is kept byte for byte, and
// the numbers it lacked are appended. The file is replaced through its
// ".new" copy and the previous one kept as ".bak"; its new time goes to the
// watcher. A failure is reported and leaves the file and its backup as they
// were. Returns 1 or one of the codes above.
int WriteBackToolOffsets(int kind);

// The same for the work entries 1-200 of WorkOffsetTable (the WK and G5
// lines; EXOFS is never rewritten).
int WriteBackWorkOffsets();

// Start values of every controller record (for tests): the program-start
// values, the kept ones included.
void ResetControllerSettings();
