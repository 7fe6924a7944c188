// Height queries over hand-made grids (flat, step, single peak) with a flat
// and a ball end mill: the contact height against closed-form and
// brute-force answers, the holder zone, the reach radius, the first
// collision of a rapid, the highest material along a move, and material
// inside a step of the square attachment.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "cutter_test_support.h"
#include "engine/height_queries.h"
#include "settings/controller_settings.h"
#include "tool_test_support.h"
#include "workpiece/nc_services.h"

namespace {

using namespace tooltest;

constexpr double kBase = 10.0; // height of the hand-made blocks
constexpr float kDiameter = 10.0f;
constexpr double kRadius = 5.0;

enum class Grid { kFlat, kStep, kPeak };
enum class Shape { kFlat, kBall };

class HeightQueriesTest : public ActiveToolTest {
  protected:
    void SetUp() override {
        ActiveToolTest::SetUp();
        ResetControllerSettings();
        gTotalWorkOffset = Vec3{};
    }
    void TearDown() override {
        gTotalWorkOffset = Vec3{};
        ResetControllerSettings();
        ActiveToolTest::TearDown();
    }

    // 21 x 21 points of pitch 1 with the origin at (ox, oy): flat at kBase;
    // the step raises X >= 10 to 15; the peak raises (10, 10) to 18.
    void MakeGrid(Grid kind, double ox = 0.0, double oy = 0.0) {
        ASSERT_EQ(DefineStockGrid(Vec3{ox, oy, 0.0}, Vec3{ox + 20.0, oy + 20.0, kBase}, 1.0), 1);
        for (int row = 0; row <= gWorkpieceGrid.lastRow; ++row)
            for (int col = 0; col <= gWorkpieceGrid.lastCol; ++col) {
                float h = float(kBase);
                if (kind == Grid::kStep && col >= 10) h = 15.0f;
                if (kind == Grid::kPeak && col == 10 && row == 10) h = 18.0f;
                At(col, row) = h;
            }
    }

    static float& At(int col, int row) {
        return gWorkpieceGrid.heights[size_t(row) * size_t(gWorkpieceGrid.nx) + size_t(col)];
    }

    void UseTool(Shape shape) {
        ToolRecord& tool = NewTool(1, shape == Shape::kBall ? kToolBall : kToolFlat, kDiameter);
        if (shape == Shape::kBall) tool.cornerRadius = tool.cornerRadius2 = kDiameter / 2.0f;
        ASSERT_EQ(ActivateTool(1, 0, gWorkpieceGrid.pitch), 1);
    }
};

// Height of the tool body above its tip at distance r, by its shape alone.
double Rise(Shape shape, double r) {
    if (shape == Shape::kFlat) return 0.0;
    return kRadius - std::sqrt(kRadius * kRadius - r * r);
}

// Independent answer: the lowest tip height from z0 that leaves every grid
// point within the cutter radius (after the margin) on or under the body.
double BruteForceContact(Shape shape, double x, double y, double z0, double margin) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    double z = z0;
    for (int row = 0; row <= g.lastRow; ++row)
        for (int col = 0; col <= g.lastCol; ++col) {
            const double dx = x - col * g.pitch, dy = y - row * g.pitch;
            const double r = std::max(0.0, std::hypot(dx, dy) - margin);
            if (r > kRadius) continue;
            const double h = g.heights[size_t(row) * size_t(g.nx) + size_t(col)];
            z = std::max(z, h - Rise(shape, r));
        }
    return z;
}

float Contact(double x, double y, double z) {
    return ToolContactHeight(std::array<double, 3>{x, y, z});
}

TEST_F(HeightQueriesTest, ContactHeightOnHandMadeGrids) {
    struct ContactCase {
        const char* name;
        Grid grid;
        Shape shape;
        double x, y, startZ;
        double expected;
    };
    const ContactCase cases[] = {
        {"flat mill on a flat block, started below", Grid::kFlat, Shape::kFlat, 7.3, 8.6, 0.0,
         kBase},
        {"flat mill started above all material", Grid::kFlat, Shape::kFlat, 7.3, 8.6, 12.0, 12.0},
        {"flat mill reaching the step", Grid::kStep, Shape::kFlat, 6.2, 4.0, 0.0, 15.0},
        {"flat mill just short of the step", Grid::kStep, Shape::kFlat, 4.5, 4.0, 0.0, kBase},
        {"flat mill on the high side", Grid::kStep, Shape::kFlat, 17.0, 3.0, -50.0, 15.0},
        {"ball on a grid point of a flat block", Grid::kFlat, Shape::kBall, 10.0, 10.0, 0.0, kBase},
        {"ball between grid points", Grid::kFlat, Shape::kBall, 16.5, 10.0, 0.0,
         kBase - Rise(Shape::kBall, 0.5)},
        {"ball beside the step", Grid::kStep, Shape::kBall, 6.5, 10.0, 0.0,
         15.0 - Rise(Shape::kBall, 3.5)},
        {"ball near the peak", Grid::kPeak, Shape::kBall, 11.2, 10.7, 0.0,
         18.0 - Rise(Shape::kBall, std::sqrt(1.2 * 1.2 + 0.7 * 0.7))},
        {"ball with the peak out of reach", Grid::kPeak, Shape::kBall, 16.0, 10.0, 0.0, kBase},
        {"flat mill over the peak", Grid::kPeak, Shape::kFlat, 13.0, 14.0, 0.0, 18.0},
        {"flat mill with the peak just beyond its radius", Grid::kPeak, Shape::kFlat, 15.1, 10.0,
         0.0, kBase},
        {"axis off the grid, body reaching in", Grid::kStep, Shape::kFlat, 23.0, 10.0, 0.0, 15.0},
        {"reach square off the grid", Grid::kStep, Shape::kFlat, 26.0, 10.0, -3.0, -3.0},
        {"axis left of the grid", Grid::kFlat, Shape::kBall, -2.0, 10.0, 0.0,
         kBase - Rise(Shape::kBall, 2.0)},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGrid(c.grid);
        UseTool(c.shape);
        EXPECT_NEAR(Contact(c.x, c.y, c.startZ), c.expected, 1e-5);
    }
}

// Every axis position of a fine raster over an irregular surface: the half-row
// scan with its skipped points and early stops gives the brute-force answer.
TEST_F(HeightQueriesTest, ContactHeightMatchesBruteForceOverRoughSurface) {
    struct RoughCase {
        const char* name;
        Shape shape;
        double clearance; // "TOOL CLEARANCE" as a number, 0 for none
    };
    const RoughCase cases[] = {
        {"flat mill", Shape::kFlat, 0.0},
        {"ball", Shape::kBall, 0.0},
        {"ball with a clearance margin", Shape::kBall, 0.4},
        {"flat mill with a clearance margin", Shape::kFlat, 0.7},
    };
    for (const RoughCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGrid(Grid::kFlat);
        uint32_t seed = 12345u;
        for (int row = 0; row <= gWorkpieceGrid.lastRow; ++row)
            for (int col = 0; col <= gWorkpieceGrid.lastCol; ++col) {
                seed = seed * 1664525u + 1013904223u;
                At(col, row) = float(kBase + double(seed >> 8) / double(1u << 24) * 6.0);
            }
        gIniSettings.toolClearanceMode = c.clearance > 0.0 ? 2 : 0;
        gIniSettings.toolClearance = c.clearance;
        UseTool(c.shape);
        ASSERT_NEAR(gClearanceMargins.cutterMargin, c.clearance, 1e-12);
        for (double x = -6.0; x <= 26.0; x += 0.85)
            for (double y = -6.0; y <= 26.0; y += 1.3) {
                SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
                const double expected = BruteForceContact(c.shape, x, y, 5.0, c.clearance);
                ASSERT_NEAR(Contact(x, y, 5.0), expected, 2e-5);
            }
    }
}

// LENGTH2 holder (base 50, holder from 25, taper 5, diameter 16) on a flat
// mill of radius 5; one tall point at 40 on a floor at 0.
TEST_F(HeightQueriesTest, HolderZoneCountsOnlyWithTheHolderCheck) {
    struct HolderCase {
        const char* name;
        int holderCheckMode;
        double distance; // of the tall point from the axis
        double expected;
    };
    // Pitch 1: the holder cone starts at the pitch-widened cutter radius.
    const double pitchCutter = std::sqrt(6.0 * 6.0 + 0.25);
    const double slope = 5.0 / (8.0 - 5.0);
    const HolderCase cases[] = {
        {"no holder check: material beyond the neck is ignored", 0, 5.5, 0.0},
        {"holder check: just beyond the neck", 1, 5.5, 40.0 - 25.0},
        {"holder check 4: just beyond the neck", 4, 5.5, 40.0 - 25.0},
        {"holder check: on the holder cone", 1, 7.0, 40.0 - 25.0 - (7.0 - pitchCutter) * slope},
        {"holder check: beyond the holder", 1, 8.5, 0.0},
        {"within the cutter: the tip rests on it", 0, 4.5, 40.0},
    };
    for (const HolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGrid(Grid::kFlat);
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount, 0.0f);
        At(16, 10) = 40.0f;
        gRunState.holderCheckMode = c.holderCheckMode;
        NewTool(1, kToolFlat, kDiameter);
        SetLength(1, 2, {50, 25, 5, 0, 0, 16});
        ASSERT_EQ(ActivateTool(1, 0, 1.0), 1);
        EXPECT_NEAR(Contact(16.0 - c.distance, 10.0, 0.0), c.expected, 1e-4);
    }
}

TEST_F(HeightQueriesTest, ReachRadiusByHolderCheckAndArbor) {
    struct ReachCase {
        const char* name;
        int holderCheckMode;
        int arborKind; // -1 none
        int lastTaper;
        double expected;
    };
    // Flat mill radius 5 in a LENGTH2 holder of radius 8; arbor steps of
    // diameters 20, 30 (and 40 for ARBOR3).
    const ReachCase cases[] = {
        {"no holder check", 0, 0, 0, 8.0},
        {"holder check without an arbor", 1, -1, 0, 8.0},
        {"ARBOR", 1, 0, 0, 15.0},
        {"ARBOR2", 2, 1, 0, 15.0},
        {"ARBOR3 with a flat last step", 1, 2, 0, 15.0},
        {"ARBOR3 with a tapered last step", 1, 2, 1, 20.0},
    };
    MakeGrid(Grid::kFlat);
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        gRunState.holderCheckMode = c.holderCheckMode;
        NewTool(1, kToolFlat, kDiameter);
        SetLength(1, 2, {50, 25, 5, 0, 0, 16});
        if (c.arborKind >= 0)
            SetArbor(1, c.arborKind, {20, 30, 40}, {10, 10}, {0, c.lastTaper});
        else
            gToolTable.arbors[1] = ArborRecord{};
        ASSERT_EQ(ActivateTool(1, 0, 1.0), 1);
        EXPECT_DOUBLE_EQ(ToolReachRadius(), c.expected);
    }
}

TEST_F(HeightQueriesTest, RapidCollisionPoint) {
    struct RapidCase {
        const char* name;
        std::array<double, 3> start, end;
        double z;
        int expected;
        double x, y;
    };
    // Step grid at origin (100, 200): X >= 110 stands at 15, the rest at 10.
    const RapidCase cases[] = {
        {"across the step, above the low side", {101, 205, 0}, {115, 203, 0}, 12.0, 1, 110, 203},
        {"exactly at the step height: no collision", {101, 205, 0}, {115, 203, 0}, 15.0, 0, 0, 0},
        {"lowest row first, then lowest column", {118, 209, 0}, {105, 202.5, 0}, 5.0, 1, 105, 203},
        {"the rectangle's edge counts", {105, 205, 0}, {110, 207, 0}, 12.0, 1, 110, 205},
        {"just short of the edge", {105, 205, 0}, {109.99, 207, 0}, 12.0, 0, 0, 0},
        {"rectangle wholly outside the grid", {130, 205, 0}, {140, 210, 0}, -100.0, 0, 0, 0},
        {"rectangle between grid points", {104.2, 205.1, 0}, {104.8, 205.7, 0}, -100.0, 0, 0, 0},
    };
    MakeGrid(Grid::kStep, 100.0, 200.0);
    std::array<double, 2> out{};
    for (const RapidCase& c : cases) {
        SCOPED_TRACE(c.name);
        out = {-1.0, -1.0};
        EXPECT_EQ(FindRapidCollisionPoint(c.start, c.end, c.z, out), c.expected);
        if (c.expected == 1) {
            EXPECT_DOUBLE_EQ(out[0], c.x);
            EXPECT_DOUBLE_EQ(out[1], c.y);
        }
    }
}

// Program coordinates plus the work offset, the tip below the control point
// by the tool's length shift.
TEST_F(HeightQueriesTest, RapidCollisionUsesWorkOffsetAndLengthShift) {
    MakeGrid(Grid::kStep, 100.0, 200.0);
    gToolTable.shift[1] = 2.0f;
    UseTool(Shape::kFlat);
    gTotalWorkOffset = Vec3{100.0, 200.0, 3.0};
    std::array<double, 2> out{};
    // Tip at 13 + 3 - 2 = 14: the high side collides at program X 10.
    ASSERT_EQ(FindRapidCollisionPoint({2, 4, 0}, {14, 6, 0}, 13.0, out), 1);
    EXPECT_DOUBLE_EQ(out[0], 10.0);
    EXPECT_DOUBLE_EQ(out[1], 4.0);
    // Tip at 15: level with the step, nothing stands above it.
    EXPECT_EQ(FindRapidCollisionPoint({2, 4, 0}, {14, 6, 0}, 14.0, out), 0);
}

TEST_F(HeightQueriesTest, RapidCollisionRefusedWithoutWorkpieceOrInPathDisplays) {
    MakeGrid(Grid::kStep);
    std::array<double, 2> out{};
    const std::array<double, 3> a{1, 1, 0}, b{15, 3, 0};
    ASSERT_EQ(FindRapidCollisionPoint(a, b, 0.0, out), 1);
    for (int mode : {4, 5}) {
        SCOPED_TRACE(mode);
        gRunState.runMode = mode;
        EXPECT_EQ(FindRapidCollisionPoint(a, b, 0.0, out), 0);
    }
    gRunState.runMode = 1;
    gWorkpieceGrid.surfaceState = 0;
    EXPECT_EQ(FindRapidCollisionPoint(a, b, 0.0, out), 0);
}

TEST_F(HeightQueriesTest, MaxHeightAlongMove) {
    struct AlongCase {
        const char* name;
        Grid grid;
        Shape shape;
        std::array<double, 3> start, end;
        double expected;
    };
    // Grids at origin (-10, -10): program X 0 is grid X 10.
    const AlongCase cases[] = {
        {"along X over a flat block", Grid::kFlat, Shape::kFlat, {-8, -3, 30}, {7, -3, 25}, kBase},
        {"along Y over the step, ball",
         Grid::kStep,
         Shape::kBall,
         {-3.5, -9, 0},
         {-3.5, 9, 0},
         15.0 - Rise(Shape::kBall, 3.5)},
        {"along X towards the peak",
         Grid::kPeak,
         Shape::kBall,
         {-8, 0.6, 0},
         {0, 0.6, 0},
         18.0 - Rise(Shape::kBall, 0.6)},
        {"tool-axis move over the peak",
         Grid::kPeak,
         Shape::kBall,
         {0.5, 0.5, 40},
         {0.5, 0.5, 5},
         18.0 - Rise(Shape::kBall, std::sqrt(0.5))},
        {"along X wholly off the grid", Grid::kFlat, Shape::kFlat, {30, 0, 4}, {50, 0, 9}, 9.0},
        {"diagonal over a flat block, high Z",
         Grid::kFlat,
         Shape::kFlat,
         {-5, -5, 80},
         {5, 4, 90},
         kBase},
        {"diagonal over a flat block, low Z",
         Grid::kFlat,
         Shape::kBall,
         {-5, -5, -8},
         {5, 4, -9},
         kBase},
        {"diagonal whose widened rectangle meets the peak",
         Grid::kPeak,
         Shape::kFlat,
         {-9, 5, 0},
         {-4, 9, 0},
         18.0},
        {"diagonal whose widened rectangle misses the peak",
         Grid::kPeak,
         Shape::kFlat,
         {-9, 6, 0},
         {-5.5, 9, 0},
         kBase},
        {"diagonal off the grid", Grid::kFlat, Shape::kFlat, {40, 40, 3}, {50, 45, 7}, 7.0},
    };
    gIniSettings.movePitch = 1.0;
    for (const AlongCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGrid(c.grid, -10.0, -10.0);
        UseTool(c.shape);
        EXPECT_NEAR(MaxHeightAlongMove(c.start, c.end), c.expected, 1e-5);
    }
}

// A parallel move is sampled ceil(L / PITCH(MOVE)) + 1 times, both ends
// included: a narrow ball sees a peak on a sample point and misses one
// between samples.
TEST_F(HeightQueriesTest, MaxHeightAlongMoveSamplesByMovePitch) {
    struct SampleCase {
        const char* name;
        int peakCol;
        double expected;
    };
    const SampleCase cases[] = {
        {"peak on the end sample", 10, 18.0},
        {"peak on an inner sample", 5, 18.0},
        {"peak between samples", 6, 0.0},
        {"peak on the start sample", 0, 18.0},
    };
    gIniSettings.movePitch = 2.5; // 10 mm: samples at 0, 2.5, 5, 7.5, 10
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGrid(Grid::kFlat);
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount, 0.0f);
        At(c.peakCol, 3) = 18.0f;
        ToolRecord& tool = NewTool(1, kToolBall, 1.0f);
        tool.cornerRadius = tool.cornerRadius2 = 0.5f;
        ASSERT_EQ(ActivateTool(1, 0, 1.0), 1);
        EXPECT_NEAR(MaxHeightAlongMove({0, 3, 0}, {10, 3, 0}), c.expected, 1e-6);
    }
}

// The first sample starts from the "nothing found" value far below the part;
// the rise from there keeps its fractions. A small ball centred on grid
// points reaches one point only, so the point under the first sample alone
// decides the height of the move.
TEST_F(HeightQueriesTest, RiseFromTheStartValueKeepsFractions) {
    for (double top : {12.3, 0.45, -7.8, 123.456}) {
        SCOPED_TRACE(top);
        MakeGrid(Grid::kFlat);
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount,
                  -15.0f);
        At(2, 5) = float(top);
        ToolRecord& tool = NewTool(1, kToolBall, 1.0f);
        tool.cornerRadius = tool.cornerRadius2 = 0.5f;
        ASSERT_EQ(ActivateTool(1, 0, 1.0), 1);
        gIniSettings.movePitch = 1.0;
        EXPECT_NEAR(Contact(2.0, 5.0, kNoHeightFound), top, 1e-5);
        EXPECT_NEAR(MaxHeightAlongMove({2, 5, 50}, {18, 5, 50}), top, 1e-5);
        EXPECT_NEAR(MaxHeightAlongMove({2, 5, 50}, {2, 19, 60}), top, 1e-5);
    }
}

// A rapid whose attachment passes a clamp: the queries take a step as
// reaching down to its bottom, as the cutter does, so the lift over the
// clamp and the cutter's attachment hit agree. Tool: flat D6 on LENGTH 4
// and an arbor of D12 x 1 (top at 5), then the attachment 30 x 2 (5..7) and
// 44 x 5 (7..12). The clamp stands 20 from the axis: under the second step.
class AttachmentStepTest : public cuttertest::CutterTest {};

TEST_F(AttachmentStepTest, ARapidThroughAStepsMaterialIsFlaggedByQueriesAndCutter) {
    struct Case {
        const char* what;
        float clamp; // height of the clamp
        double lift; // tip height the queries ask for
        int hit;     // the cutter's attachment hit
    };
    const Case cases[] = {
        {"clamp below the step's bottom", 6.5f, 0.0, 0},
        {"clamp inside the step", 9.0f, 2.0, 1},
        {"clamp above the step's top", 13.0f, 6.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cuttertest::ResetEverything();
        ASSERT_EQ(AllocToolTable(20), 1);
        gRunState.noDisplay = 1;
        cuttertest::gMove = CutMoveFacts{};
        cuttertest::gMove.motion = 0; // a rapid
        SetCutMoveReader(cuttertest::ReadTestMove);
        cuttertest::MakeGrid(61, 61, 1.0, -10.0, 20.0);
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount, 0.0f);
        for (int row = 25; row <= 35; ++row)
            cuttertest::HeightAt(40, row) = c.clamp;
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
        gRunState.holderCheckMode = 3;
        cuttertest::FlatTool(1, 6.0f);
        cuttertest::SetLength(1, 1, {4});
        cuttertest::SetArbor(1, 0, {12}, {1});
        cuttertest::UseTool(1);
        ASSERT_EQ(gToolEnvelope.attachmentActive, 1);
        ASSERT_DOUBLE_EQ(gToolEnvelope.attachStepHeight[1], 7.0);

        // The queries: the contact at the rapid's end and the lift along it.
        EXPECT_NEAR(Contact(20.0, 30.0, 0.0), c.lift, 1e-5);
        gIniSettings.movePitch = 0.5;
        EXPECT_NEAR(MaxHeightAlongMove({10, 30, 0}, {20, 30, 0}), c.lift, 1e-5);
        // The cutter at the same position.
        cuttertest::CutStep(Vec3{19.5, 30.0, 0.0}, Vec3{20.0, 30.0, 0.0}, 1);
        EXPECT_EQ(gCutResultFlags.attachmentHit, c.hit);
    }
}

} // namespace
