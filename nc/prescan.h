// The pre-scan: the whole NC program runs through the move generator without
// cutting, to learn its extents (all moves and cutting moves), feeds and
// spindle speeds, the D, H, G, M and T codes it uses, its rapid and feed
// lengths and its machining time per tool stage, and whether the start code
// came. The main window calls it when a program is selected and before the
// verify report; the results stay in NcStatistics until the next pre-scan.
#pragma once

#include <array>
#include <cstdint>

#include "nc/nc_records.h"

inline constexpr int kStageCapacity = 200;       // tool stages held; later ones count into the last
inline constexpr int kOffsetUsageSize = 1000;    // D and H numbers 0..999
inline constexpr int kCodeUsageSize = 200;       // G and M codes 0..199
inline constexpr double kNoMaximum = -9999999.0; // start value of every maximum
inline constexpr double kNoMinimum = 9999999.0;  // start value of every minimum

// Lengths in mm, times in s, feeds in mm/min. "Rapid" counts G00 moves and
// feed moves at or above "RAPID FEEDRATE"; "feed" the feed moves below it.
struct NcStatistics {
    double rapidLength = 0.0;
    double feedLength = 0.0;
    double rapidTime = 0.0; // with tool changes and the dwells of G00 blocks
    double feedTime = 0.0;  // with the other dwells
    double g00Length = 0.0;
    double nonG00Length = 0.0;
    double g00Time = 0.0; // with tool changes and the dwells of G00 blocks
    double nonG00Time = 0.0;
    // Tool stages: stage s (1-based, s = stageCount for the current one) is
    // held at index s - 1.
    int32_t stageCount = 1;
    std::array<int32_t, kStageCapacity> stageTool{};
    std::array<double, kStageCapacity> stageFeedLength{}; // below "RAPID FEEDRATE"
    std::array<double, kStageCapacity> stageLength{};     // all moves
    std::array<double, kStageCapacity> stageTime{};
    // Extents in workpiece coordinates by storage slot, Z less the tool's
    // length shift; cutting moves are those that are not G00 and whose feed
    // is below "RAPID FEEDRATE".
    SlotTriple allMax{kNoMaximum, kNoMaximum, kNoMaximum};
    SlotTriple allMin{kNoMinimum, kNoMinimum, kNoMinimum};
    SlotTriple cutMax{kNoMaximum, kNoMaximum, kNoMaximum};
    SlotTriple cutMin{kNoMinimum, kNoMinimum, kNoMinimum};
    // Over the feed moves with a feed above 0.
    double maxFeed = kNoMaximum;
    double maxFeedBelowRapid = kNoMaximum;
    double minFeed = kNoMinimum;
    double maxSpindleSpeed = kNoMaximum;            // largest S
    std::array<uint8_t, kOffsetUsageSize> dUsage{}; // 1 per D number used (0 never marked)
    std::array<uint8_t, kOffsetUsageSize> hUsage{};
    std::array<uint8_t, kCodeUsageSize> gUsage{}; // marked by the block interpreter
    std::array<uint8_t, kCodeUsageSize> mUsage{};
    // T usage is the tool table's toolUsed.
    int32_t lineCount = 0; // main-file line reached at the end of the pre-scan
};

extern NcStatistics gNcStatistics;

// 1 while RunNcPreScan runs: the move generator then splits no rapids and
// writes no compensation alarm entries.
extern int gPreScanRunning;

// Results of RunNcPreScan.
inline constexpr int kPreScanDone = 1;
inline constexpr int kPreScanNoFile = -1; // the NC file could not be opened

// Runs the pre-scan of NcProgramPath; window owns the progress display.
// Statistics, usage maps and times are gathered only while the code-map
// request (gPreScanMode) is set; extents, tool changes and the start-code
// test in any case. NcErrorCode holds the interpreter's error, or 3 when the
// start code never came. Returns kPreScanDone, or kPreScanNoFile (statistics
// left at their start values, NcErrorCode untouched).
int RunNcPreScan(uintptr_t window);

// The start values of a pre-scan: every length, time and usage map 0 (the
// tool table's used flags too), maxima and minima at kNoMaximum and
// kNoMinimum, one stage of tool currentTool.
void InitNcStatistics(int currentTool);

// G or M code value of a block, for the code maps: marked while a pre-scan
// with the code-map request runs. 1 when marked, else 0.
int MarkUsedCode(char letter, int value);

// Index of the current stage in the stage tables.
int CurrentStageIndex();

// Widens the extents of all moves, and of cutting moves when cutting is 1, by
// a point in workpiece coordinates.
void WidenExtents(const SlotTriple& point, int cutting);

// The pre-scan's records back to their start values (for tests).
void ResetPreScan();
