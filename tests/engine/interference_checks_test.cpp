// The interference checks of the cutter: the hit flags, the marks, the
// recorded extremes, the required tool dimensions and the clearance code,
// and that none of them depends on the number of cutting workers.
#include "engine/interference_checks.h"

#include <functional>

#include "engine/interference_records.h"
#include "tests/engine/cutter_test_support.h"

using namespace cuttertest;

namespace {

// The stock is a block with its top at 10 that covers 0 to 40 in X and Y. The depths in the tables
// follow from it: a tip at 5 is 5 deep, a tip at 1 is 9 deep.
constexpr double kTop = 10.0;
constexpr double kPitch = 0.25; // binary: grid distances are exact
// 161 points make 160 steps of 0.25, which is the 40 mm; index 80 is then exactly 20.0. A change
// to the pitch or the count moves the centre and the index offsets used below, such as kC + 32 for
// r 8.
constexpr int kN = 161;         // 40 by 40 mm
constexpr int kC = 80;          // the centre point (20, 20)
constexpr double kCx = 20.0, kCy = 20.0;

// Everything the checks leave behind after a scenario.
struct Outcome {
    // Copies of the global results, since the next Run resets the globals and two outcomes have to
    // be held side by side in the worker test.
    CutResultFlags flags;
    InterferenceDistances distances;
    // The number of the tool in the record; -1 stands for no interference recorded.
    int interferenceTool = -1;
    RequiredToolDimensions required;
    int markLevel = 0;
    GridState grid;
};

// The setup is kept as functions, not as finished state, so that Run can build the same scenario
// again from a full reset for each number of workers.
struct Scenario {
    const char* name;
    std::function<void()> setUp; // modes and tool 1, before it is made active
    std::function<void()> shape; // changes to the stock after the grid is made
    Vec3 from, to;               // the one step cut
};

// The checks and their records keep their results in globals that outlive a test, so the fixture
// resets them on both sides of each test. Tests that call CutStep directly, without Run, rely on
// this for their starting values.
class InterferenceChecksTest : public CutterTest {
  protected:
    void SetUp() override {
        CutterTest::SetUp();
        ResetInterferenceChecks();
        ResetInterferenceRecords();
    }
    void TearDown() override {
        CutterTest::TearDown();
        ResetInterferenceChecks();
        ResetInterferenceRecords();
    }

    // Cuts the scenario's step with the given number of cutting workers.
    Outcome Run(const Scenario& s, int workers) {
        // From here the order matters: reset, tool table, move facts, grid, shape, setUp, UseTool.
        // The shape edits the heights of the grid just made, and setUp needs the tool table to
        // define tool 1 and a fresh gMove to turn into a rapid.
        ResetEverything();
        ResetInterferenceRecords();
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void, and Run returns the outcome. A failed allocation is reported but does not
        // stop the run.
        EXPECT_EQ(AllocToolTable(20), 1);
        gRunState.noDisplay = 1;
        gMove = CutMoveFacts{};
        gMove.executedBlock = 7;
        // The feed is compared with the rapid feedrate in some scenarios: 1000 against a setting
        // of 1000 counts as a rapid, against 1000.5 it does not.
        gMove.feed = 1000.0;
        SetCutMoveReader(ReadTestMove);
        MakeGrid(kN, kN, kPitch, 0.0, kTop);
        // Scenarios with a plain block pass nullptr here, and calling an empty std::function would
        // throw. setUp has no such test, so a scenario must provide it.
        if (s.shape) s.shape();
        s.setUp();
        UseTool(1);
        // -1 cuts without setting up the pool at all, while 0 sets it up with one band and no
        // workers. The two are different paths, and the worker test compares them.
        if (workers >= 0) {
            gIniSettings.cutBands = workers + 1;
            gIniSettings.cutWorkers = workers;
            gCutPool.processorCount = 16;
            gCutPool.parallelCells = 0;
            EXPECT_EQ(AllocWorkerTables(), 1);
            StartCutWorkers();
            // Makes sure that the pool really runs with the number asked for; with fewer workers
            // the comparison could pass without having tested anything.
            EXPECT_EQ(gCutPool.workers, workers);
        }
        CutStep(s.from, s.to, 1);
        // The workers are stopped before the globals are copied, and before a later Run resets the
        // state they work on.
        if (workers >= 0) StopCutWorkers();
        Outcome out;
        out.flags = gCutResultFlags;
        out.distances = gInterferenceDistances;
        out.interferenceTool = gInterferenceExtremes.interferenceTool;
        out.required = gRequiredToolDimensions;
        out.markLevel = gWorkpieceGrid.markLevel;
        out.grid = CaptureGrid();
        out.grid.screen.clear(); // no screen points without drawing
        return out;
    }
};

// Starts 1 mm over the top, so that the start of the step is clear of the stock and the depth
// comes from its end alone.
const Vec3 kAbove{kCx, kCy, kTop + 1.0};

Vec3 Plunge(double z) {
    return Vec3{kCx, kCy, z};
}

// Tool 1: a flat end mill of diameter 10 with a holder cone from 4 above the
// tip at r 5 to 6 at r 15.
void TaperedHolderTool(float fluteLength = 40.0f) {
    // The flute length is a parameter because the holder and flute checks are combined: 40 is
    // longer than the stock is thick and never too short, while 3 is too short for a cut 9 deep.
    NewTool(1, kToolFlat, 10.0f, fluteLength);
    SetLength(1, 2, {50, 4, 2, 0, 0, 30});
}

// Tool 1: a flat end mill of diameter 10 on a straight holder with an arbor
// of radius 20 from 6 above the tip.
void ArborTool() {
    // With the tip at 1 the arbor's underside is at 7, so it meets the stock at 10. Its radius of
    // 20 reaches exactly to the middle of the grid's edges.
    NewTool(1, kToolFlat, 10.0f);
    SetLength(1, 1, {6});
    SetArbor(1, 0, {40}, {30});
}

// Tool 1: a vertical mill of diameter 10 whose edge is tipWidth wide.
void VerticalTool(float tipWidth, float fluteLength = 40.0f) {
    ToolRecord& t = NewTool(1, kToolVertical, 10.0f, fluteLength);
    // The edge is measured inwards from the radius of 5: a width of 2 leaves a non-cutting centre
    // of radius 3, a width of 5 leaves none. The shape is derived after the width is set, so that
    // it takes the width into account.
    t.tipWidth = tipWidth;
    DeriveToolShape(&t);
}

// Tests the starting values: no tool, the nearest distance still at its "none" value and the
// farthest at 0. All three are needed, as a record that changed only one of them would otherwise
// pass unseen.
bool NothingRecorded(const Outcome& o) {
    return o.interferenceTool == -1 && o.distances.nearestDistance == kNoInterferenceDistance &&
           o.distances.farthestDistance == 0.0;
}

// Covers the flags of the tool's parts only. A rapid into the material raises none of them and
// shows only in the record and the mark level, so tests of a clean run also call NothingRecorded.
bool NoHits(const CutResultFlags& f) {
    return !f.arborHit && !f.holderHit && !f.fluteHit && !f.chipHit && !f.attachmentHit;
}

// Exact comparison with 0 is meant: these values stay at their reset value unless a measuring mode
// writes them.
bool NoRequirements(const RequiredToolDimensions& r) {
    return r.requiredProtrusion == 0.0 && r.requiredFlute == 0.0 && r.requiredTipWidth == 0.0 &&
           r.requiredCentreHeight == 0.0 && r.requiredLu == 0.0 && r.requiredLt == 0.0 &&
           r.requiredSlope == 0.0;
}

uint8_t AttributeOf(const Outcome& o, int i, int j) {
    // Cells are stored row by row, kN to a row, so this holds only for outcomes of Run, which
    // makes its grid with that size.
    return o.grid.attributes[size_t(j) * kN + i];
}

float HeightOf(const Outcome& o, int i, int j) {
    return o.grid.heights[size_t(j) * kN + i];
}

// Stock with a pocket down to `floor` within 15 mm of the centre and, when
// bumpHeight is above 0, one point 2 mm from the centre left at that height.
std::function<void()> Pocket(float floor, float bumpHeight) {
    // Captures by value, because the returned function is called later in Run, when the parameters
    // of Pocket no longer exist.
    return [floor, bumpHeight] {
        for (int j = 0; j < kN; ++j)
            for (int i = 0; i < kN; ++i) {
                const double dx = (i - kC) * kPitch, dy = (j - kC) * kPitch;
                // 225 is 15 squared. The pocket is much wider than the tool's radius of 5, so a
                // cutter at the centre meets only the floor and the bump, not the wall.
                if (dx * dx + dy * dy <= 225.0) HeightAt(i, j) = floor;
            }
        // 8 cells of 0.25 are the 2 mm. The bump is written after the floor, which would otherwise
        // overwrite it.
        if (bumpHeight > 0.0f) HeightAt(kC + 8, kC) = bumpHeight;
    };
}

// --- Hits, marks and extremes ----------------------------------------------------------

struct HitCase {
    Scenario scenario;
    int holderHit, arborHit, fluteHit, chipHit;
    int recorded; // 1: an interference was recorded, the grid marked
    // Ranges with both ends included, since the extremes are distances of grid points and need not
    // fall on the tool's radius: a point 20 cells over and 1 up lies at about 5.006. Rows with
    // nothing recorded leave them at 0 and they are not read.
    double nearestLo, nearestHi, farthestLo, farthestHi;
};

TEST_F(InterferenceChecksTest, ChecksRaiseTheirFlagMarkTheCellsAndRecordTheExtremes) {
    const HitCase kCases[] = {
        {{"holder hits the stock (mode 3)",
          [] {
              // The tip at 1 puts the cone between 5 at r 5 and 7 at r 15, all of it below the
              // stock's top at 10. The hits therefore begin just outside the cutter and end at the
              // holder's rim.
              gRunState.holderCheckMode = 3;
              TaperedHolderTool();
          },
          nullptr, kAbove, Plunge(1.0)},
         1,
         0,
         0,
         0,
         1,
         5.0,
         5.1,
         14.9,
         15.0},
        {{"holder hits the stock (mode 4)",
          [] {
              gRunState.holderCheckMode = 4;
              TaperedHolderTool();
          },
          nullptr, kAbove, Plunge(1.0)},
         1,
         0,
         0,
         0,
         1,
         5.0,
         5.1,
         14.9,
         15.0},
        {{"arbor beyond a straight holder",
          [] {
              gRunState.holderCheckMode = 3;
              ArborTool();
          },
          nullptr, kAbove, Plunge(1.0)},
         0,
         1,
         0,
         0,
         1,
         5.0,
         5.5,
         19.9,
         20.0},
        {{"flute too short for the depth",
          [] {
              // The cut is 5 deep and the flute 3 long. The cells that are too deep lie under the
              // cutter itself, so the record runs from the axis at 0 out to the radius of 5.
              gRunState.fluteLengthCheckMode = 2;
              NewTool(1, kToolFlat, 10.0f, 3.0f);
          },
          nullptr, kAbove, Plunge(5.0)},
         0,
         0,
         1,
         0,
         1,
         0.0,
         0.0,
         4.9,
         5.0},
        {{"flute long enough",
          [] {
              gRunState.fluteLengthCheckMode = 2;
              NewTool(1, kToolFlat, 10.0f, 8.0f);
          },
          nullptr, kAbove, Plunge(5.0)},
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {{"rapid into the material",
          [] {
              // A rapid that cuts marks the grid and is recorded, but has no flag among those
              // compared here, which is why the four flags are 0 while the row is still a hit.
              gRunState.rapidCheckMode = 1;
              gMove.motion = 0;
              NewTool(1, kToolFlat, 10.0f);
          },
          nullptr, kAbove, Plunge(5.0)},
         0,
         0,
         0,
         0,
         1,
         0.0,
         0.0,
         4.9,
         5.0},
        {{"feed at the rapid feedrate counts as rapid",
          [] {
              gRunState.rapidCheckMode = 2;
              // Equal to the feed of 1000 that Run sets, so this row fixes the limit itself as
              // counting as a rapid.
              gIniSettings.rapidFeedrate = 1000.0;
              NewTool(1, kToolFlat, 10.0f);
          },
          nullptr, kAbove, Plunge(5.0)},
         0,
         0,
         0,
         0,
         1,
         0.0,
         0.0,
         4.9,
         5.0},
        {{"feed below the rapid feedrate",
          [] {
              gRunState.rapidCheckMode = 1;
              gIniSettings.rapidFeedrate = 1000.5;
              NewTool(1, kToolFlat, 10.0f);
          },
          nullptr, kAbove, Plunge(5.0)},
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {{"non-cutting centre of a vertical mill",
          [] {
              // The edge is 2 wide on a radius of 5, so the cells within 3 of the axis are cut by
              // the part that has no edge, and the farthest distance is about 3 instead of 5.
              gRunState.chipCheckMode = 2;
              VerticalTool(2.0f);
          },
          nullptr, kAbove, Plunge(5.0)},
         0,
         0,
         0,
         1,
         1,
         0.0,
         0.0,
         2.9,
         3.0},
        {{"vertical mill cutting with its whole bottom",
          [] {
              gRunState.chipCheckMode = 3;
              VerticalTool(5.0f);
          },
          nullptr, kAbove, Plunge(5.0)},
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0},
        {{"a rapid skips the chip check but not the flute check",
          [] {
              // Here the farthest distance shows which check made the record: the chip check would
              // stop at 3, while the flute check, with 5 of depth on a flute of 3, reaches 5.
              gRunState.rapidCheckMode = 1;
              gRunState.chipCheckMode = 2;
              gRunState.fluteLengthCheckMode = 2;
              gMove.motion = 0;
              VerticalTool(2.0f, 3.0f);
          },
          nullptr, kAbove, Plunge(5.0)},
         0,
         0,
         1,
         0,
         1,
         0.0,
         0.0,
         4.9,
         5.0},
    };
    for (const HitCase& c : kCases) {
        SCOPED_TRACE(c.scenario.name);
        const Outcome o = Run(c.scenario, -1);
        EXPECT_EQ(o.flags.materialCut, 1);
        EXPECT_EQ(o.flags.holderHit, c.holderHit);
        EXPECT_EQ(o.flags.arborHit, c.arborHit);
        EXPECT_EQ(o.flags.fluteHit, c.fluteHit);
        EXPECT_EQ(o.flags.chipHit, c.chipHit);
        EXPECT_EQ(o.flags.attachmentHit, 0);
        EXPECT_EQ(o.flags.clearanceCode, 0);
        // These modes report interference and do not measure, so the required dimensions must stay
        // at 0 even in the rows with hits.
        EXPECT_TRUE(NoRequirements(o.required));
        if (c.recorded) {
            EXPECT_EQ(o.markLevel, 2);
            EXPECT_EQ(o.interferenceTool, 1);
            EXPECT_GE(o.distances.nearestDistance, c.nearestLo);
            EXPECT_LE(o.distances.nearestDistance, c.nearestHi);
            EXPECT_GE(o.distances.farthestDistance, c.farthestLo);
            EXPECT_LE(o.distances.farthestDistance, c.farthestHi);
            EXPECT_EQ(o.distances.interferencePosition[0], kCx);
            EXPECT_EQ(o.distances.interferencePosition[1], kCy);
            // The centre cell is marked only where the record starts at distance 0. The holder and
            // arbor hits start at r 5, and marking the centre there would mean that cells cut by
            // the cutter alone were marked too.
            EXPECT_EQ(AttributeOf(o, kC, kC) & kAttrPaintMark,
                      c.nearestLo == 0.0 ? kAttrPaintMark : 0);
        } else {
            // Only level 2 is ruled out, since that is the level a recorded interference leaves;
            // the test does not depend on which other level the grid has.
            EXPECT_NE(o.markLevel, 2);
            EXPECT_TRUE(NothingRecorded(o));
            EXPECT_EQ(AttributeOf(o, kC, kC) & kAttrPaintMark, 0);
        }
    }
}

TEST_F(InterferenceChecksTest, HolderHeightsOfTheRecordAreAboveTheTip) {
    const Scenario s{"holder",
                     [] {
                         gRunState.holderCheckMode = 3;
                         TaperedHolderTool();
                     },
                     nullptr, kAbove, Plunge(1.0)};
    const Outcome o = Run(s, -1);
    // The cone rises 0.2 per mm from 4 at r 5.
    EXPECT_NEAR(o.distances.nearestHeight, 4.0 + 0.2 * (o.distances.nearestDistance - 5.0), 1e-5);
    // At r 15 this gives 4 + 0.2 * 10 = 6. The tip stands at 1, so a height taken from the grid's
    // zero would be 7 and fail.
    EXPECT_NEAR(o.distances.farthestHeight, 4.0 + 0.2 * (o.distances.farthestDistance - 5.0), 1e-5);
}

TEST_F(InterferenceChecksTest, HolderCutWithItsShapeMarksTheCellAlone) {
    struct Case {
        int mode;
        int flagged;
    };
    // Mode 2 cuts with the holder's shape and marks the cells it cuts, but raises no flag and
    // records nothing. Mode 3 does all of this. The height left at r 8 is 5.6 in both.
    const Case kCases[] = {{2, 0}, {3, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        const Scenario s{"holder",
                         [m = c.mode] {
                             gRunState.holderCheckMode = m;
                             TaperedHolderTool();
                         },
                         nullptr, kAbove, Plunge(1.0)};
        const Outcome o = Run(s, -1);
        EXPECT_EQ(o.flags.holderHit, c.flagged);
        EXPECT_EQ(o.markLevel == 2, c.flagged == 1);
        EXPECT_EQ(NothingRecorded(o), c.flagged == 0);
        // r 8 is cut by the holder and marked in both modes; r 15.25 lies
        // beyond it and is marked only as the neighbour of a checked cell.
        EXPECT_EQ(HeightOf(o, kC + 32, kC), float(1.0 + 4.0 + 0.6));
        EXPECT_EQ(AttributeOf(o, kC + 32, kC) & kAttrPaintMark, kAttrPaintMark);
        EXPECT_EQ(HeightOf(o, kC + 61, kC), float(kTop));
        EXPECT_EQ(AttributeOf(o, kC + 61, kC) & kAttrPaintMark, c.flagged ? kAttrPaintMark : 0);
    }
}

TEST_F(InterferenceChecksTest, ACleanRunLeavesNoFlagsMarksOrRequirements) {
    const Scenario kCases[] = {
        {"shallow feed with every check on",
         [] {
             gRunState.rapidCheckMode = 1;
             gRunState.holderCheckMode = 3;
             gRunState.fluteLengthCheckMode = 2;
             gRunState.chipCheckMode = 2;
             // With the tip at 9 the cut is 1 deep on a flute of 5 and the holder starts at 13,
             // above the stock.
             TaperedHolderTool(5.0f);
         },
         nullptr, Vec3{kCx - 5.0, kCy, 9.0}, Vec3{kCx, kCy, 9.0}},
        {"plunge within the flute with every check on",
         [] {
             gRunState.rapidCheckMode = 2;
             gRunState.holderCheckMode = 4;
             gRunState.fluteLengthCheckMode = 3;
             gRunState.chipCheckMode = 3;
             // Closer to the limits: the tip at 7 cuts 3 deep on a flute of 5, and the holder
             // starts at 11, only 1 above the top.
             TaperedHolderTool(5.0f);
         },
         nullptr, kAbove, Plunge(7.0)},
    };
    for (const Scenario& s : kCases) {
        SCOPED_TRACE(s.name);
        const Outcome o = Run(s, -1);
        EXPECT_EQ(o.flags.materialCut, 1); // what the spindle check reads
        EXPECT_TRUE(NoHits(o.flags));
        EXPECT_EQ(o.flags.clearanceCode, 0);
        EXPECT_NE(o.markLevel, 2);
        EXPECT_TRUE(NothingRecorded(o));
        EXPECT_TRUE(NoRequirements(o.required));
    }
}

// Material counts as cut only if the tip goes below it. A tip level with the top at exactly 10
// removes nothing, so it must not be reported as cutting.
TEST_F(InterferenceChecksTest, MaterialCutTellsTheSpindleCheckWhetherTheToolCut) {
    struct Case {
        const char* name;
        Vec3 to;
        int materialCut;
    };
    const Case kCases[] = {
        {"in the material", Plunge(9.0), 1},
        {"touching the top", Plunge(kTop), 0},
        {"in the air", Plunge(kTop + 0.5), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Scenario s{c.name, [] { NewTool(1, kToolFlat, 10.0f); }, nullptr,
                         Vec3{kCx, kCy, kTop + 1.0}, c.to};
        const Outcome o = Run(s, -1);
        EXPECT_EQ(o.flags.materialCut, c.materialCut);
        EXPECT_TRUE(NoHits(o.flags));
    }
}

// --- Required tool dimensions ---------------------------------------------------------

TEST_F(InterferenceChecksTest, MeasuringModesComputeTheDimensionsThatAvoidTheInterference) {
    // With the tip 1 above the floor every uncut cell stands 9 above the tip.
    {
        SCOPED_TRACE("flute length");
        const Outcome o = Run({"flute",
                               [] {
                                   // Mode 1 measures and does not report: the flute of 3 is too
                                   // short for the 5 of depth, yet the result is the length
                                   // needed, 10 - 5 = 5, with no flag and no mark.
                                   gRunState.fluteLengthCheckMode = 1;
                                   NewTool(1, kToolFlat, 10.0f, 3.0f);
                               },
                               nullptr, kAbove, Plunge(5.0)},
                              -1);
        EXPECT_EQ(o.required.requiredFlute, 5.0);
        EXPECT_EQ(o.flags.fluteHit, 0);
        EXPECT_NE(o.markLevel, 2);
    }
    {
        SCOPED_TRACE("tip width");
        const Outcome o = Run({"tip width",
                               [] {
                                   gRunState.chipCheckMode = 1;
                                   VerticalTool(2.0f);
                               },
                               nullptr, kAbove, Plunge(5.0)},
                              -1);
        // The edge would have to reach from the radius of 5 in to the point at r 0, so the whole
        // radius is needed.
        EXPECT_EQ(o.required.requiredTipWidth, 5.0); // the centre point was cut
        EXPECT_EQ(o.flags.chipHit, 0);
    }
    {
        SCOPED_TRACE("holder taper");
        const Outcome o = Run({"holder",
                               [] {
                                   gRunState.holderCheckMode = 1;
                                   TaperedHolderTool();
                               },
                               nullptr, kAbove, Plunge(1.0)},
                              -1);
        EXPECT_TRUE(NoHits(o.flags));
        // The height of the uncut stock above the tip, 10 - 1 = 9: a holder that starts there
        // clears it at any radius.
        EXPECT_EQ(o.required.requiredLu, 9.0);
        EXPECT_GT(o.required.requiredSlope, 0.0);
        // The taper length is the slope times the radial width of the cone, from r 5 to r 15, so
        // the two values must agree whatever the slope is.
        EXPECT_NEAR(o.required.requiredLt, o.required.requiredSlope * 10.0, 1e-9);
        EXPECT_EQ(o.required.requiredProtrusion, 0.0);    // no arbor
        EXPECT_EQ(HeightOf(o, kC + 32, kC), float(kTop)); // the holder cuts nothing
        // At r 4, under the cutter, the stock is cut down to the tip. This shows that the step did
        // cut and that only the holder was kept from cutting.
        EXPECT_EQ(HeightOf(o, kC + 16, kC), 1.0f);
    }
    {
        SCOPED_TRACE("arbor protrusion");
        const Outcome o = Run({"arbor",
                               [] {
                                   gRunState.holderCheckMode = 1;
                                   ArborTool();
                               },
                               nullptr, kAbove, Plunge(1.0)},
                              -1);
        EXPECT_TRUE(NoHits(o.flags));
        // The arbor would have to start 9 above the tip, where it now starts at 6, to pass over
        // the stock at 10.
        EXPECT_EQ(o.required.requiredProtrusion, 9.0);
        EXPECT_EQ(o.required.requiredLu, 0.0); // length kind 1: no taper
        EXPECT_EQ(o.required.requiredLt, 0.0);
        EXPECT_EQ(HeightOf(o, kC + 72, kC), float(kTop)); // r 18: the arbor cuts nothing
    }
}

// The cuts go through CutStep directly, with no reset between them, because the test is about how
// the required values carry over from one position to the next.
TEST_F(InterferenceChecksTest, TwoConeHolderTaperLengthIsFinalOnceItCannotBeMade) {
    MakeGrid(kN, kN, kPitch, 0.0, kTop);
    gRunState.holderCheckMode = 1;
    NewTool(1, kToolFlat, 10.0f);
    SetLength(1, 3, {40, 3, 2, 30, 60, 18});
    UseTool(1);
    // 2.5 above the tip stays below the holder's start at 3: nothing needed
    // of the taper, only the start height.
    CutStep(kAbove, Plunge(7.5), 1);
    EXPECT_EQ(gRequiredToolDimensions.requiredLt, 0.0);
    EXPECT_EQ(gRequiredToolDimensions.requiredLu, 2.5);
    // 9 above the tip, right beside the neck: above even the steepest cone.
    CutStep(kAbove, Vec3{kCx + 12.0, kCy, 1.0}, 1);
    // -1 says that no taper length avoids the interference. The start height is still measured and
    // grows from 2.5 to 9.
    EXPECT_EQ(gRequiredToolDimensions.requiredLt, -1.0);
    EXPECT_EQ(gRequiredToolDimensions.requiredLu, 9.0);
    CutStep(kAbove, Vec3{kCx - 12.0, kCy, 7.5}, 1);
    // The last cut is again only 2.5 high and asks for no taper. It must not replace the -1, or
    // the result would hide the position that cannot be cleared.
    EXPECT_EQ(gRequiredToolDimensions.requiredLt, -1.0);
}

TEST_F(InterferenceChecksTest, RequiredDimensionsOnlyGrowOverPositions) {
    MakeGrid(kN, kN, kPitch, 0.0, kTop);
    gRunState.fluteLengthCheckMode = 1;
    NewTool(1, kToolFlat, 10.0f, 3.0f);
    UseTool(1);
    CutStep(kAbove, Plunge(5.0), 1);
    EXPECT_EQ(gRequiredToolDimensions.requiredFlute, 5.0);
    // Deeper in the cut point: only 1 of new material.
    CutStep(Plunge(5.0), Plunge(4.0), 1);
    // This step alone would need only 1, so the value shows that the larger need from before is
    // kept and not overwritten.
    EXPECT_EQ(gRequiredToolDimensions.requiredFlute, 5.0);
    // Into fresh stock 6 deep, then a shallow cut after it.
    const Vec3 fresh{kCx + 12.0, kCy, 4.0};
    // 12 mm from the first hole the cutter of diameter 10 does not overlap it, so the full depth
    // of 10 - 4 = 6 is new material. The last cut lies 12 mm to the other side for the same reason
    // and is 1 deep.
    CutStep(Vec3{fresh.x, fresh.y, kTop + 1.0}, fresh, 1);
    EXPECT_EQ(gRequiredToolDimensions.requiredFlute, 6.0);
    CutStep(Vec3{kCx - 12.0, kCy, kTop + 1.0}, Vec3{kCx - 12.0, kCy, 9.0}, 1);
    EXPECT_EQ(gRequiredToolDimensions.requiredFlute, 6.0);
}

// --- Clearance ----------------------------------------------------------------------

struct ClearanceCase {
    const char* name;
    int optimizing;
    float floor, bump;
    int code;
    double nearest, farthest; // of the record; 0 0: nothing recorded
};

TEST_F(InterferenceChecksTest, ClearanceCodeIsDecidedPerCell) {
    const ClearanceCase kCases[] = {
        // A clear cell after the one inside the clearance is not recorded.
        {"rapid past one point inside", 0, 4.0f, 6.0f, 1, 2.0, 2.0},
        {"rapid over a clear floor", 0, 4.95f, 0.0f, 0, 0.0, 0.0},
        {"optimising run just above the floor", 1, 4.95f, 0.0f, 2, 0.0, 0.0},
        {"optimising run well above the floor", 1, 4.85f, 0.0f, 0, 0.0, 0.0},
    };
    for (const ClearanceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Scenario s{c.name,
                         [opt = c.optimizing] {
                             gRunState.optimizing = opt;
                             gIniSettings.toolClearanceMode = 1;
                             gMove.motion = 0;
                             NewTool(1, kToolFlat, 10.0f);
                         },
                         Pocket(c.floor, c.bump), Vec3{kCx, kCy, 5.5}, Vec3{kCx, kCy, 5.0}};
        const Outcome o = Run(s, -1);
        EXPECT_EQ(o.flags.clearanceCode, c.code);
        EXPECT_TRUE(NoHits(o.flags));
        if (c.code == 0) {
            EXPECT_TRUE(NothingRecorded(o));
        } else {
            EXPECT_EQ(o.interferenceTool, 1);
        }
        // In the row with code 2 the distances are left at 0 and are not compared; only the tool
        // number is checked there. For the bump the nearest and farthest are both 2, as it is the
        // one point recorded.
        if (c.nearest > 0.0) {
            EXPECT_EQ(o.distances.nearestDistance, c.nearest);
            EXPECT_EQ(o.distances.farthestDistance, c.farthest);
            EXPECT_EQ(o.distances.nearestHeight, 0.0); // flat bottom at the tip
        }
    }
}

// --- Workers ----------------------------------------------------------------------------

TEST_F(InterferenceChecksTest, ResultsDoNotDependOnTheWorkers) {
    const Scenario kCases[] = {
        {"holder hit",
         [] {
             gRunState.holderCheckMode = 3;
             gRunState.fluteLengthCheckMode = 2;
             // The tip at 1 is 9 deep on a flute of 3 and brings the cone into the stock, so both
             // checks find hits in the same step and add to one record.
             TaperedHolderTool(3.0f);
         },
         nullptr, Vec3{kCx - 3.0, kCy - 1.0, 1.5}, Vec3{kCx, kCy, 1.0}},
        {"arbor and holder measured",
         [] {
             gRunState.holderCheckMode = 1;
             gRunState.fluteLengthCheckMode = 1;
             TaperedHolderTool(3.0f);
             SetArbor(1, 0, {40}, {30});
         },
         nullptr, Vec3{kCx - 3.0, kCy - 1.0, 1.5}, Vec3{kCx, kCy, 1.0}},
        {"two-cone holder measured",
         [] {
             gRunState.holderCheckMode = 1;
             NewTool(1, kToolFlat, 10.0f);
             // The tip at 6 leaves the stock 4 above it, higher than the holder's start at 3, so
             // the taper has to be measured and not just the start height.
             SetLength(1, 3, {40, 3, 2, 30, 60, 18});
         },
         nullptr, Vec3{kCx - 3.0, kCy - 1.0, 6.5}, Vec3{kCx, kCy, 6.0}},
        {"rapid clearance",
         [] {
             gIniSettings.toolClearanceMode = 1;
             // The bump at 6 is cut by a rapid that ends at 5, so the rapid check and the
             // clearance code are both at work in one step.
             gRunState.rapidCheckMode = 1;
             gMove.motion = 0;
             NewTool(1, kToolFlat, 10.0f);
         },
         Pocket(4.0f, 6.0f), Vec3{kCx, kCy, 5.5}, Vec3{kCx, kCy, 5.0}},
        {"optimising clearance",
         [] {
             // The floor lies 0.05 under the tip and the bump 0.5 above it, so the cells differ in
             // their clearance and the joined code must not depend on which worker met which.
             gRunState.optimizing = 1;
             NewTool(1, kToolFlat, 10.0f);
         },
         Pocket(4.95f, 5.5f), Vec3{kCx - 0.5, kCy, 5.0}, Vec3{kCx, kCy, 5.0}},
    };
    for (const Scenario& s : kCases) {
        SCOPED_TRACE(s.name);
        const Outcome alone = Run(s, -1);
        for (int workers : {0, 1, 3, 8}) {
            SCOPED_TRACE(workers);
            const Outcome o = Run(s, workers);
            // -1 means that no cell differs, in height or in the other data captured from the
            // grid.
            EXPECT_EQ(FirstDifference(o.grid, alone.grid), -1);
            const CutResultFlags& a = o.flags;
            const CutResultFlags& b = alone.flags;
            EXPECT_EQ(a.holderHit, b.holderHit);
            EXPECT_EQ(a.arborHit, b.arborHit);
            EXPECT_EQ(a.fluteHit, b.fluteHit);
            EXPECT_EQ(a.chipHit, b.chipHit);
            EXPECT_EQ(a.attachmentHit, b.attachmentHit);
            EXPECT_EQ(a.materialCut, b.materialCut);
            EXPECT_EQ(a.clearanceCode, b.clearanceCode);
            EXPECT_EQ(o.markLevel, alone.markLevel);
            EXPECT_EQ(o.interferenceTool, alone.interferenceTool);
            // Doubles are compared exactly on purpose: the same cells give the same values, and
            // only the order of joining them may change. A tolerance would hide a result that
            // depends on that order.
            EXPECT_EQ(o.distances.nearestDistance, alone.distances.nearestDistance);
            EXPECT_EQ(o.distances.nearestHeight, alone.distances.nearestHeight);
            EXPECT_EQ(o.distances.farthestDistance, alone.distances.farthestDistance);
            EXPECT_EQ(o.distances.farthestHeight, alone.distances.farthestHeight);
            const RequiredToolDimensions& p = o.required;
            const RequiredToolDimensions& q = alone.required;
            EXPECT_EQ(p.requiredProtrusion, q.requiredProtrusion);
            EXPECT_EQ(p.requiredFlute, q.requiredFlute);
            EXPECT_EQ(p.requiredLu, q.requiredLu);
            EXPECT_EQ(p.requiredLt, q.requiredLt);
            // Compared as well as the taper length, so that a slope joined wrongly cannot hide
            // behind a length that happens to agree.
            EXPECT_EQ(p.requiredSlope, q.requiredSlope);
        }
    }
}

} // namespace
