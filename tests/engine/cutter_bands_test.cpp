// The cutter in bands and kernels: a whole program of moves over a rough
// surface gives the same grid and the same per-position results for every
// band count, and for the vector kernel, the plain loops and the cell-by-cell
// walk; and the worker pool's bands, start, reuse, limits and parking.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "cutter_test_support.h"

namespace {

using namespace cuttertest;

// Cuts one fixed program of moves with many tool shapes and compares complete outcomes between
// ways of cutting, rather than with known heights. RunWith rebuilds the whole global state,
// defines the tool, starts the pool, runs the program and captures grid, results and mark level;
// ExpectSameOutcome then demands equality. The reference is a run without workers for the band
// tests and the cell-by-cell walk for the kernel test. The later tests drive the worker pool
// directly: tables are allocated first, then workers are started, and stopping them brings the
// band count back to one.
constexpr double kTop = 10.0;
// 121 points at pitch 0.25 span 30 units, so the view centre 15 is the middle and the program's
// last move ends near the corner at x = 30, y = 0.
constexpr int kCells = 121;
constexpr double kPitch = 0.25;

// The tool is kept as a function, not a record, because RunWith resets everything first; define
// then builds tool 1 anew for each run. It has to run after the tool table is allocated and before
// UseTool.
struct ToolCase {
    const char* name;
    int holderMode;
    std::function<void()> define; // tool 1
};

void Attachment() {
    MachineSettings& m = gMachineSettings;
    m.attachments[0].defined = 1;
    m.attachments[0].stepCount = 2;
    m.attachments[0].stepWidths[0] = 30.0f;
    m.attachments[0].stepLengths[0] = 2.0f;
    m.attachments[0].stepWidths[1] = 44.0f;
    m.attachments[0].stepLengths[1] = 5.0f;
    m.attachmentNumbers[0] = 0;
    m.attachmentCount = 1;
    m.mountedAttachment = 1;
}

// Position and name both matter here: WorkersThatDoNotRunDelayNothing takes entry 2 by index, and
// kBandTools picks entries by exact name, so a rename has to be made in both lists.
const ToolCase kTools[] = {
    {"flat", 3, [] { FlatTool(1, 6.0f); }},
    {"ball", 0, [] { BallTool(1, 6.0f); }},
    {"bull nose with a holder cone", 3,
     [] {
         BullTool(1, 6.0f, 1.5f);
         SetLength(1, 2, {50, 3, 2, 0, 0, 16});
     }},
    {"tapered tip with a flat, corner and neck", 2,
     [] {
         ToolRecord& t = NewTool(1, kToolGeneral, 6.0f, 30.0f);
         t.cornerRadius = 0.5f;
         t.taperAngle = 20.0f;
         t.tipDiameter = 2.0f;
         t.neckTaperAngle = 5.0f;
         t.shankDiameter = 8.0f;
         DeriveToolShape(&t);
     }},
    {"drill point", 3,
     [] {
         ToolRecord& t = NewTool(1, kToolGeneral, 5.0f, 30.0f);
         t.taperAngle = 118.0f;
     }},
    {"concave corner", 3,
     [] {
         ToolRecord& t = NewTool(1, kToolGeneral, 8.0f);
         t.cornerRadius = -2.0f;
         t.cornerRadius2 = 2.0f;
     }},
    {"oval as wide as the tool", 3,
     [] {
         ToolRecord& t = NewTool(1, kToolOval, 8.0f);
         t.cornerRadius2 = 2.0f;
         t.cornerOffset = 4.0f;
     }},
    {"oval wider than the tool with a corner", 3,
     [] {
         ToolRecord& t = NewTool(1, kToolOval, 8.0f);
         t.cornerRadius2 = 2.5f;
         // Beyond the tool radius of 4, whereas the oval above has an offset of exactly 4.
         t.cornerOffset = 6.0f;
         t.cornerRadius = 1.0f;
     }},
    {"taper ball", 3,
     [] {
         ToolRecord& t = NewTool(1, kToolTaperBall, 0.0f, 30.0f);
         t.cornerRadius = 2.0f;
         t.neckTaperAngle = 10.0f;
         t.shankDiameter = 6.0f;
         DeriveToolShape(&t);
     }},
    {"LENGTH3 holder, cut", 2,
     [] {
         FlatTool(1, 6.0f);
         SetLength(1, 3, {40, 3, 2, 30, 60, 18});
     }},
    {"ARBOR2 arbor, cut", 2,
     [] {
         FlatTool(1, 6.0f);
         SetLength(1, 1, {5});
         SetArbor(1, 1, {16, 24}, {2, 10});
     }},
    {"ARBOR3 arbor, checked", 4,
     [] {
         FlatTool(1, 6.0f);
         SetLength(1, 1, {5});
         SetArbor(1, 2, {14, 20, 26}, {2, 3}, {1, 0});
     }},
    {"arbor base below the holder's top: the envelope falls back", 2,
     [] {
         FlatTool(1, 6.0f);
         SetLength(1, 2, {4, 3, 2, 0, 0, 16});
         SetArbor(1, 0, {24}, {6});
     }},
    {"square attachment, checked", 3,
     [] {
         FlatTool(1, 6.0f);
         SetLength(1, 1, {4});
         SetArbor(1, 0, {12}, {1});
         Attachment();
     }},
    {"arbor ignored", 0,
     [] {
         FlatTool(1, 6.0f);
         SetLength(1, 1, {5});
         SetArbor(1, 0, {16}, {8});
     }},
    {"holder measured only", 1,
     [] {
         FlatTool(1, 6.0f);
         SetLength(1, 2, {50, 3, 2, 0, 0, 16});
     }},
};

// A rough surface between 2 and 10, the same every time.
void RoughSurface() {
    // A fixed seed keeps the surface equal between runs; without that, two outcomes could not be
    // compared.
    uint32_t seed = 12345;
    for (int k = 0; k < gWorkpieceGrid.cellCount; ++k) {
        // Unsigned arithmetic wraps at 32 bits, which is well defined, so the sequence is the same
        // on every platform. The first step turns 12345 into 87628868.
        seed = seed * 1664525u + 1013904223u;
        // Bits 8 to 23 give the height and the top byte gives the attribute. For the first cell
        // they are 14620 and 5, so it starts at 2 + 8 * 14620 / 65535, about 3.785, with attribute
        // 5.
        gWorkpieceGrid.heights[k] = float(2.0 + 8.0 * ((seed >> 8) & 0xFFFF) / 65535.0);
        gWorkpieceGrid.attributes[k] = uint8_t(seed >> 24);
    }
}

// A program of moves of every kind the cutter tells apart.
std::vector<PositionResults> RunProgram() {
    std::vector<PositionResults> results;
    // Cuts a line in n equal positions and records the results after each one. Points are worked
    // out from the two ends rather than by adding increments, so a coordinate that is the same at
    // both ends stays bit-identical and an axis move remains exactly parallel to its axis.
    auto step = [&](Vec3 from, Vec3 to, int n) {
        Vec3 at = from;
        for (int k = 1; k <= n; ++k) {
            const Vec3 next{from.x + (to.x - from.x) * k / n, from.y + (to.y - from.y) * k / n,
                            from.z + (to.z - from.z) * k / n};
            CutStep(at, next, k);
            results.push_back(CurrentResults());
            at = next;
        }
    };
    // The move facts are shared state that the test's move reader hands to the cutter, so they
    // start from defaults here and each change below holds until it is overwritten.
    gMove = CutMoveFacts{};
    gMove.executedBlock = 3;
    step({15.1, 14.9, 12.0}, {15.1, 14.9, 3.1}, 4); // plunge
    gMove.executedBlock = 4;
    // 6 units in 24 positions is 0.25 each, exactly one grid pitch; the other axis moves at this
    // feed motion do the same, while the rapid takes 0.5.
    step({15.1, 14.9, 3.1}, {21.1, 14.9, 3.1}, 24); // +X
    step({21.1, 14.9, 3.1}, {21.1, 19.4, 3.1}, 18); // +Y
    // This mark stays set for the rest of the program. The alarm and the inserted-move flag are
    // cleared after the diagonal, so positions both with and without them are compared.
    gControllerSettings.radiusCheckMark = 1;
    gMove.radiusOffsetAlarm = 1;
    gMove.insertedMove = 1;
    step({21.1, 19.4, 3.1}, {16.3, 17.2, 2.0}, 20); // diagonal, down
    gMove.radiusOffsetAlarm = 0;
    gMove.insertedMove = 0;
    gMove.subprogramLevel = 1;
    gMove.mainLine = 90;
    step({16.3, 17.2, 2.0}, {10.3, 17.2, 2.0}, 24); // -X
    step({10.3, 17.2, 2.0}, {10.3, 9.7, 2.0}, 30);  // -Y
    gMove.motion = 0;
    step({10.3, 9.7, 2.0}, {14.8, 9.7, 2.0}, 9); // rapid +X
    gMove.motion = 2;
    step({14.8, 9.7, 2.0}, {17.8, 11.2, 2.0}, 12); // on an arc
    gMove.motion = 1;
    // At the end a tool of radius 3 reaches x = 32.6 and y = -2, so its footprint has to be
    // clipped at two edges at once.
    step({17.8, 11.2, 2.0}, {29.6, 1.0, 2.5}, 30); // out over the grid's corner
    return results;
}

// All that two runs are compared by: the final grid, the results of each of the 171 positions and
// the grid's mark level.
struct RunOutcome {
    GridState grid;
    std::vector<PositionResults> results;
    int markLevel = 0;
};

// Cells each band gets at least; 0 splits every footprint into every band.
int64_t gBandMinimumCells = 0;

// Runs the program for one tool with the given bands and kernel.
// With `lean` drawing is off and no removal is summed: the cut cells need
// nothing beyond their height, attribute and line.
RunOutcome RunWith(const ToolCase& tool, int bands, int kernel, int optimizing, int failAfter = -1,
                   bool lean = false) {
    // Everything below relies on starting clean, as the previous run left its tool, grid and
    // settings in the same globals.
    ResetEverything();
    EXPECT_EQ(AllocToolTable(20), 1);
    SetCutMoveReader(ReadTestMove);
    MakeGrid(kCells, kCells, kPitch, 0.0, kTop);
    RoughSurface();
    // Two coordinates per cell, zeroed so that points which are not drawn hold the same values in
    // each run.
    std::fill(gGridScreenPoints.points, gGridScreenPoints.points + 2 * kCells * kCells, int16_t(0));
    gRunState.noDisplay = lean ? 1 : 0;
    gViewState.scale = 12.0;
    gViewState.centre[0] = gViewState.centre[1] = 15.0;
    SetViewAngles();
    gDisplayMesh.step = 3;
    gRunState.holderCheckMode = tool.holderMode;
    gRunState.optimizing = optimizing;
    gIniSettings.vValue = 1;
    tool.define();
    // A load limit makes the cutter sum removal. An optimising run sums it too, so lean runs are
    // only made with optimizing at 0.
    gToolTable.limitKinds[1].kind = lean ? 0 : 1;
    UseTool(1);
    gCutKernelMode = kernel;

    gIniSettings.cutBands = bands;
    // The calling thread cuts as well, so n bands need n - 1 workers.
    gIniSettings.cutWorkers = bands > 0 ? bands - 1 : 0;
    // Fixed, so that the machine running the test does not decide how many workers start.
    gCutPool.processorCount = 16;
    gCutPool.parallelCells = gBandMinimumCells;
    // The number of threads that may start before starting fails; -1 means no failure. With 4
    // bands and a value of 1, one of the three wanted workers runs.
    gCutPool.startFailAfter = failAfter;
    EXPECT_EQ(AllocWorkerTables(), 1);
    StartCutWorkers();

    RunOutcome out;
    out.results = RunProgram();
    // The pool is stopped before the grid is captured and before the next run resets the state the
    // workers use.
    StopCutWorkers();
    out.grid = CaptureGrid();
    out.markLevel = gWorkpieceGrid.markLevel;
    return out;
}

void ExpectSameOutcome(const RunOutcome& a, const RunOutcome& b) {
    // A failed ASSERT leaves only this helper, not the calling test, so later comparisons still
    // run. Sizes are checked before the loop because it indexes both vectors with the same
    // position.
    ASSERT_EQ(FirstDifference(a.grid, b.grid), -1);
    ASSERT_EQ(a.results.size(), b.results.size());
    for (size_t k = 0; k < a.results.size(); ++k)
        ASSERT_TRUE(SameResults(a.results[k], b.results[k])) << "position " << k;
    EXPECT_EQ(a.markLevel, b.markLevel);
}

// Tools whose positions take every way through a band: the three passes,
// the arbor and attachment cell by cell, the fall-back walk, and the walk of
// the holder requirements.
const char* const kBandTools[] = {"bull nose with a holder cone", "ARBOR3 arbor, checked",
                                  "arbor base below the holder's top: the envelope falls back",
                                  "square attachment, checked", "holder measured only"};

TEST(CutterBandsTest, EveryBandCountGivesTheSameGridAndResults) {
    for (const ToolCase& tool : kTools) {
        // Tools not listed in kBandTools are skipped here; the kernel test goes through the whole
        // of kTools.
        if (std::find_if(std::begin(kBandTools), std::end(kBandTools), [&](const char* name) {
                return std::string(name) == tool.name;
            }) == std::end(kBandTools))
            continue;
        for (int optimizing : {0, 1}) {
            SCOPED_TRACE(std::string(tool.name) + (optimizing ? ", optimising" : ""));
            // Bands 0 starts no worker, so this outcome comes from the calling thread alone and
            // serves as the reference for the runs below.
            const RunOutcome single = RunWith(tool, 0, 0, optimizing);
            ASSERT_GT(single.results.size(), 0u);
            for (int bands : {1, 2, 3, 8}) {
                SCOPED_TRACE(std::to_string(bands) + " bands");
                ExpectSameOutcome(single, RunWith(tool, bands, 0, optimizing));
            }
            SCOPED_TRACE("4 bands, two workers not started");
            ExpectSameOutcome(single, RunWith(tool, 4, 0, optimizing, 1));
            // Footprints split into fewer bands than there are workers.
            for (int64_t minimum : {40, 150}) {
                SCOPED_TRACE(std::to_string(minimum) + " cells a band at least, 8 bands");
                gBandMinimumCells = minimum;
                ExpectSameOutcome(single, RunWith(tool, 8, 0, optimizing));
                // RunWith reads this global, so it goes back to 0 before the next run; otherwise
                // later band counts would no longer split every footprint.
                gBandMinimumCells = 0;
            }
        }
    }
    ResetEverything();
}

// Workers that never get to run hold no rows: the caller cuts every chunk
// itself and the results are those of one thread.
TEST(CutterBandsTest, WorkersThatDoNotRunDelayNothing) {
    const ToolCase& tool = kTools[2];
    const RunOutcome single = RunWith(tool, 0, 0, 1);
    // Set before RunWith starts the pool and released only after RunWith has stopped it, so the
    // workers are held for the entire program.
    gCutWorkersHeld.store(1);
    const RunOutcome held = RunWith(tool, 8, 0, 1);
    gCutWorkersHeld.store(0);
    // Shows that the caller really cut all chunks; equal grids alone could not tell that from
    // workers taking part. It is read before ResetEverything.
    EXPECT_EQ(gCutPool.chunksCutByWorkers, 0);
    ExpectSameOutcome(single, held);
    ResetEverything();
}

TEST(CutterBandsTest, TheKernelsAndTheCellByCellWalkCutTheSameCells) {
    for (const ToolCase& tool : kTools) {
        for (bool lean : {false, true}) {
            SCOPED_TRACE(std::string(tool.name) + (lean ? ", drawing and removal off" : ""));
            // Kernel mode 2 is the cell-by-cell walk, 0 the vector kernel and 1 the plain loops.
            // The walk is the reference for both.
            const RunOutcome walk = RunWith(tool, 0, 2, 0, -1, lean);
            int cut = 0;
            for (const PositionResults& r : walk.results)
                cut += r.flags.materialCut;
            // Guards against a comparison of runs that cut next to nothing: more than 20 of the
            // 171 positions must remove material.
            ASSERT_GT(cut, 20);
            SCOPED_TRACE("vector kernel");
            ExpectSameOutcome(walk, RunWith(tool, 0, 0, 0, -1, lean));
            SCOPED_TRACE("plain loops");
            // Run with 3 bands, so the plain loops are also checked when rows are shared between
            // threads.
            ExpectSameOutcome(walk, RunWith(tool, 3, 1, 0, -1, lean));
        }
    }
    ResetEverything();
}

// --- The pool --------------------------------------------------------------------

class CutPoolTest : public CutterTest {
  protected:
    // Sets the limits before allocating, because the tables are sized from the settings, and
    // allocates before starting, because the workers live in those tables. Nothing is stopped
    // here; that is left to the test.
    void StartPool(int bands, int processors, int failAfter = -1) {
        gIniSettings.cutBands = bands;
        gIniSettings.cutWorkers = bands > 0 ? bands - 1 : 0;
        gCutPool.processorCount = processors;
        gCutPool.startFailAfter = failAfter;
        ASSERT_EQ(AllocWorkerTables(), 1);
        StartCutWorkers();
    }
};

TEST(SplitBandRowsTest, BandsCoverTheRowsInOrder) {
    struct Case {
        int f, l, n;
    };
    const Case kCases[] = {{10, 20, 3}, {0, 0, 1}, {5, 6, 8}, {0, 999, 7}, {3, 3, 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.f) + ".." + std::to_string(c.l) + " in " +
                     std::to_string(c.n));
        // The row the next non-empty band must begin with. Following it through the bands rules
        // out gaps and overlaps.
        int next = c.f;
        for (int k = 0; k < c.n; ++k) {
            int first = 0, last = 0;
            SplitBandRows(c.f, c.l, c.n, k, &first, &last);
            // Integer division fixes the ends. Rows 10 to 20 in 3 bands end at 13, 16 and 20. Rows
            // 5 to 6 in 8 bands end at 5 seven times and then at 6, so bands 1 to 6 are empty.
            EXPECT_EQ(last, c.f + (c.l - c.f) * (k + 1) / c.n);
            if (first > last) {
                EXPECT_EQ(first, next); // empty: nothing skipped
                continue;
            }
            EXPECT_EQ(first, next);
            next = last + 1;
        }
        // The last band must reach the last row, since its end is f + (l - f) * n / n = l.
        EXPECT_EQ(next, c.l + 1);
    }
    int first = 0, last = 0;
    SplitBandRows(10, 20, 3, 1, &first, &last);
    EXPECT_EQ(first, 14);
    EXPECT_EQ(last, 16);
}

TEST_F(CutPoolTest, TablesAreSizedForTheLargerPool) {
    gIniSettings.cutBands = 4;
    gIniSettings.offsetBands = 6;
    ASSERT_EQ(AllocWorkerTables(), 1);
    // Cutting wants 4 and offsetting 6, so the shared thread and exit-code tables take the larger
    // count, while slots follow the cut bands and slices the offset bands.
    EXPECT_EQ(gWorkerTables.threads.size(), 6u);
    EXPECT_EQ(gWorkerTables.exitCodes.size(), 6u);
    EXPECT_EQ(gWorkerTables.slots.size(), 4u);
    EXPECT_EQ(gWorkerTables.chunkResults.size(), size_t(kMaxCutChunks));
    EXPECT_EQ(gWorkerTables.offsetSlices.size(), 6u);
    FreeWorkerTables();
    EXPECT_TRUE(gWorkerTables.threads.empty());
    gIniSettings.cutBands = gIniSettings.offsetBands = 0;
    ASSERT_EQ(AllocWorkerTables(), 1);
    EXPECT_TRUE(gWorkerTables.slots.empty());
    // With no bands set, starting is a no-op: the pool does not count as running and the caller
    // cuts as a single band.
    StartCutWorkers();
    EXPECT_EQ(gCutPool.running, 0);
    EXPECT_EQ(CutBandCount(), 1);
}

TEST_F(CutPoolTest, StartsTheWorkersTheProcessorsAndTheSystemAllow) {
    struct Case {
        const char* name;
        int bands, processors, failAfter;
        int workers;
    };
    // The worker counts follow the smaller of bands - 1 and processors - 2: 8 bands on 4
    // processors give min(7, 2) = 2. A thread that fails to start ends the count there.
    const Case kCases[] = {
        {"one band: no worker", 1, 16, -1, 0},
        {"four bands", 4, 16, -1, 3},
        {"eight bands on four processors", 8, 4, -1, 2},
        {"eight bands on two processors", 8, 2, -1, 0},
        {"the second thread fails", 4, 16, 1, 1},
        {"the first thread fails", 4, 16, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        StartPool(c.bands, c.processors, c.failAfter);
        // The pool counts as running even with no worker, as in the one-band case; only the band
        // count shows that the caller is alone.
        EXPECT_EQ(gCutPool.running, 1);
        EXPECT_EQ(gCutPool.workers, c.workers);
        EXPECT_EQ(CutBandCount(), c.workers + 1);
        StopCutWorkers();
        EXPECT_EQ(CutBandCount(), 1);
        for (const std::thread& t : gWorkerTables.threads)
            EXPECT_FALSE(t.joinable());
    }
}

TEST_F(CutPoolTest, StartingAgainReusesTheRunningWorkers) {
    StartPool(4, 16);
    const std::thread::id first = gWorkerTables.threads[0].get_id();
    StartCutWorkers();
    // The same thread id shows that the second start kept the existing threads instead of making
    // new ones.
    EXPECT_EQ(gWorkerTables.threads[0].get_id(), first);
    EXPECT_EQ(gCutPool.workers, 3);
    // Fewer processors now: the pool is made again with fewer workers.
    gCutPool.processorCount = 3;
    StartCutWorkers();
    EXPECT_EQ(gCutPool.workers, 1);
    EXPECT_FALSE(gWorkerTables.threads[2].joinable());
}

TEST_F(CutPoolTest, WorkersParkBetweenPositionsAndTakeTheNextOne) {
    MakeGrid(81, 81, 0.125, 0.0, kTop);
    FlatTool(1, 6.0f);
    UseTool(1);
    StartPool(4, 16);
    // With no minimum, even this small footprint is split, so the workers get work at each
    // position.
    gCutPool.parallelCells = 0;
    CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, 1);
    ASSERT_EQ(HeightAt(40, 40), 8.0f);

    // Long after the position every worker sleeps on its state word.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto allAsleep = [] {
        for (int k = 0; k < gCutPool.workers; ++k)
            if (gWorkerTables.slots[k].sleeping.load() != 1) return false;
        return true;
    };
    while (!allAsleep() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(allAsleep());

    // Woken for the next position; every band is cut.
    CutStep(Vec3{5.0, 5.0, 8.0}, Vec3{5.0, 5.0, 7.0}, 2);
    // The tool radius 3 is 24 cells at pitch 0.125, so column 40 is cut from row 16 to row 64, rim
    // included. This runs through all rows of the footprint, so a band left uncut would show.
    for (int j = 16; j <= 64; ++j)
        EXPECT_EQ(HeightAt(40, j), 7.0f) << j;
    StopCutWorkers();
    EXPECT_EQ(CutBandCount(), 1);
}

} // namespace
