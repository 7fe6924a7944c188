// Cutter radius compensation through whole runs: the tool path of G41 and
// G42 contours against offsets of the programmed contour computed here
// (no gouge, every valid offset point on the path, start-up and cancel
// points), a D change, a plunge in the start-up, the gap alarm with its
// alarm.txt entry, the machined wall of a pocket, and the PRE READ
// look-ahead giving the same moves with its stop and hold predicates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "nc/nc_error_texts.h"
#include "nc/preread_lookahead.h"
#include "nc/radius_compensation.h"
#include "nc/run_reports.h"
#include "settings/controller_settings.h"
#include "settings/tool_table.h"
#include "tests/nc/move_test_support.h"
#include "workpiece/workpiece_grid.h"

namespace {

using move_test::Ends;
using move_test::FirstGap;
using move_test::gCollected;
using move_test::MoveTest;

namespace fs = std::filesystem;

constexpr double kPi = 3.141592653589793;

struct Pt {
    double x = 0.0, y = 0.0;
};

Pt operator+(Pt a, Pt b) {
    return {a.x + b.x, a.y + b.y};
}
Pt operator-(Pt a, Pt b) {
    return {a.x - b.x, a.y - b.y};
}
Pt operator*(double k, Pt a) {
    return {k * a.x, k * a.y};
}
double Dot(Pt a, Pt b) {
    return a.x * b.x + a.y * b.y;
}
double Cross(Pt a, Pt b) {
    return a.x * b.y - a.y * b.x;
}
double Length(Pt a) {
    return std::sqrt(Dot(a, a));
}

// One element of a contour in the XY plane: a line, or an arc about c.
struct Element {
    bool arc = false;
    Pt a, b, c;
    bool cw = false;
};

Element Line(Pt a, Pt b) {
    return {false, a, b, {}, false};
}
Element Arc(Pt a, Pt b, Pt c, bool cw) {
    return {true, a, b, c, cw};
}

// The angle from u to v turning in the arc's direction, in [0, 2pi).
double TurnAngle(Pt u, Pt v, bool cw) {
    double angle = std::atan2(Cross(u, v), Dot(u, v));
    if (cw) angle = -angle;
    if (angle < 0.0) angle += 2.0 * kPi;
    return angle;
}

double Sweep(const Element& e) {
    const double s = TurnAngle(e.a - e.c, e.b - e.c, e.cw);
    return s == 0.0 ? 2.0 * kPi : s;
}

Pt At(const Element& e, double t) {
    if (!e.arc) return e.a + t * (e.b - e.a);
    const Pt u = e.a - e.c;
    const double angle = (e.cw ? -1.0 : 1.0) * t * Sweep(e);
    const double co = std::cos(angle), si = std::sin(angle);
    return e.c + Pt{u.x * co - u.y * si, u.x * si + u.y * co};
}

// The unit normal to the left of the direction of travel at t.
Pt LeftNormal(const Element& e, double t) {
    if (!e.arc) {
        const Pt d = e.b - e.a;
        return (1.0 / Length(d)) * Pt{-d.y, d.x};
    }
    const Pt radial = At(e, t) - e.c;
    return (e.cw ? 1.0 : -1.0) * ((1.0 / Length(radial)) * radial);
}

double Distance(const Element& e, Pt p) {
    if (!e.arc) {
        const Pt d = e.b - e.a;
        const double t = std::clamp(Dot(p - e.a, d) / Dot(d, d), 0.0, 1.0);
        return Length(p - At(e, t));
    }
    const double turned = TurnAngle(e.a - e.c, p - e.c, e.cw);
    if (turned <= Sweep(e)) return std::fabs(Length(p - e.c) - Length(e.a - e.c));
    return std::min(Length(p - e.a), Length(p - e.b));
}

double Distance(const std::vector<Element>& elements, Pt p) {
    double best = 1e300;
    for (const Element& e : elements)
        best = std::min(best, Distance(e, p));
    return best;
}

// One move the run carried out, as the cutter follows it.
struct PathMove {
    int motion = 0;
    Pt start, end, centre, startUnit;
    double startRadius = 0.0, endRadius = 0.0, sweep = 0.0;
    double startZ = 0.0, endZ = 0.0;
    int inserted = 0;
    int line = 0;
    int alarm = 0;
};

std::vector<PathMove> gPath;

void CollectPathMove(void*) {
    const CurrentMove& m = gCurrentMove;
    PathMove r;
    r.motion = m.motion;
    r.start = {m.transformedStart[0], m.transformedStart[1]};
    r.end = {m.transformedEnd[0], m.transformedEnd[1]};
    r.startZ = m.transformedStart[2];
    r.endZ = m.transformedEnd[2];
    r.centre = {m.transformedCentre[0], m.transformedCentre[1]};
    r.startUnit = {m.startUnit[0], m.startUnit[1]};
    r.startRadius = m.startRadius;
    r.endRadius = m.endRadius;
    r.sweep = m.sweep;
    r.inserted = m.insertedMove;
    r.line = gNcReaderState.executedBlock;
    r.alarm = gRadiusOffsetAlarm;
    gPath.push_back(r);
    move_test::CollectMove(nullptr);
}

// Points along a move as the run steps it, about every step millimetres.
std::vector<Pt> Samples(const PathMove& m, double step) {
    std::vector<Pt> points;
    if (!IsArcMotion(m.motion)) {
        const int n = std::max(1, int(std::ceil(Length(m.end - m.start) / step)));
        for (int k = 0; k <= n; ++k)
            points.push_back(m.start + (double(k) / n) * (m.end - m.start));
        return points;
    }
    const double length = m.sweep * (m.startRadius + m.endRadius) * 0.5;
    const int n = std::max(1, int(std::ceil(length / step)));
    for (int k = 0; k <= n; ++k) {
        const double f = double(k) / n;
        const double angle = (m.motion == kMoveArcCw ? -1.0 : 1.0) * f * m.sweep;
        const double r = (1.0 - f) * m.startRadius + f * m.endRadius;
        const double co = std::cos(angle), si = std::sin(angle);
        const Pt u = m.startUnit;
        points.push_back(m.centre + r * Pt{u.x * co - u.y * si, u.x * si + u.y * co});
    }
    return points;
}

std::string Number(double v) {
    return move_test::Number(v);
}

// The blocks of a contour: G1 lines and G2/G3 arcs with I and J.
std::string ContourBlocks(const std::vector<Element>& contour) {
    std::string blocks;
    for (const Element& e : contour) {
        if (!e.arc) {
            blocks += "|G1 X" + Number(e.b.x) + " Y" + Number(e.b.y);
        } else {
            blocks += std::string("|") + (e.cw ? "G2" : "G3") + " X" + Number(e.b.x) + " Y" +
                      Number(e.b.y) + " I" + Number(e.c.x - e.a.x) + " J" + Number(e.c.y - e.a.y);
        }
    }
    return blocks;
}

struct ContourCase {
    const char* what;
    std::vector<Element> contour;
    int side; // +1 G41, -1 G42
    Pt from;  // start point of the run
    Pt to;    // end point of the cancel
};

constexpr double kRadius = 2.0;

class RadiusCompensationTest : public MoveTest {
  protected:
    void SetUp() override {
        MoveTest::SetUp();
        SetOffsets();
    }
    static void SetOffsets() {
        gControllerSettings.decimalPoint = 3; // NORMAL: numbers as written
        gControllerSettings.offsetMemory.dGeometry[1] = float(kRadius);
        gControllerSettings.offsetMemory.dGeometry[2] = 3.0f;
    }
    // Runs the blocks from the origin and keeps the moves in gPath.
    int RunPath(const std::string& blocks) {
        gPath.clear();
        gToolPosition = Vec3{};
        const std::string path = folder_.folder() + "program.nc";
        EXPECT_EQ(WriteProgramFile(path, move_test::ProgramText(blocks)), 1);
        RunDriverOptions options;
        options.cut = 0;
        options.onMove = CollectPathMove;
        gCollected.clear();
        return RunNcProgram(path, options, result_);
    }
    // The program of a case: lines 1 and 2 the approach and start-up, the
    // contour from line 3, the cancel after it.
    std::string CaseProgram(const ContourCase& c) {
        return "G0 X" + Number(c.from.x) + " Y" + Number(c.from.y) + " Z0|G" +
               (c.side > 0 ? "41" : "42") + " D1 G1 X" + Number(c.contour.front().a.x) + " Y" +
               Number(c.contour.front().a.y) + " F100" + ContourBlocks(c.contour) + "|G40 G1 X" +
               Number(c.to.x) + " Y" + Number(c.to.y);
    }
    RunDriverResult result_;
};

// The moves of the contour lines keep the radius from the contour (corner
// moves at least the radius), every point of the offset curves that keeps
// the radius from the whole contour lies on the path, and the start-up and
// cancel meet the offsets at the contour's ends.
void ExpectOffsetPath(const ContourCase& c, const std::vector<PathMove>& path) {
    const int firstLine = 3, lastLine = 2 + int(c.contour.size()), cancelLine = lastLine + 1;
    const double tolerance = 1e-4;
    std::vector<Element> followed;
    for (const PathMove& m : path) {
        if (m.line < firstLine || m.line > lastLine) continue;
        for (const Pt& p : Samples(m, 0.05)) {
            const double d = Distance(c.contour, p);
            EXPECT_GE(d, kRadius - tolerance) << "gouge at " << p.x << "," << p.y;
            if (!m.inserted) {
                EXPECT_LE(d, kRadius + tolerance) << "off at " << p.x << "," << p.y;
            }
        }
        if (!IsArcMotion(m.motion)) {
            followed.push_back(Line(m.start, m.end));
        } else {
            followed.push_back(Arc(m.start, m.end, m.centre, m.motion == kMoveArcCw));
        }
    }
    ASSERT_FALSE(followed.empty());
    for (const Element& e : c.contour) {
        for (int k = 0; k <= 40; ++k) {
            const double t = k / 40.0;
            const Pt q = At(e, t) + (c.side * kRadius) * LeftNormal(e, t);
            if (Distance(c.contour, q) < kRadius - 1e-6) continue; // trimmed at an inner corner
            EXPECT_LE(Distance(followed, q), tolerance) << "missed " << q.x << "," << q.y;
        }
    }
    // Start-up: from the start point to the first element's offset start.
    ASSERT_GE(path.size(), 3u);
    const PathMove& startUp = path[0].line == 2 ? path[0] : path[1];
    ASSERT_EQ(startUp.line, 2);
    const Pt first = c.contour.front().a + (c.side * kRadius) * LeftNormal(c.contour.front(), 0);
    EXPECT_NEAR(startUp.end.x, first.x, tolerance);
    EXPECT_NEAR(startUp.end.y, first.y, tolerance);
    // Cancel: from the last element's offset end to the programmed point.
    const PathMove& cancel = path.back();
    EXPECT_EQ(cancel.line, cancelLine);
    const Pt last = c.contour.back().b + (c.side * kRadius) * LeftNormal(c.contour.back(), 1);
    EXPECT_NEAR(cancel.start.x, last.x, tolerance);
    EXPECT_NEAR(cancel.start.y, last.y, tolerance);
    EXPECT_NEAR(cancel.end.x, c.to.x, 1e-9);
    EXPECT_NEAR(cancel.end.y, c.to.y, 1e-9);
}

// A 20 x 20 square run from the middle of its bottom edge, counter-clockwise.
std::vector<Element> SquareCcw() {
    return {Line({10, 0}, {20, 0}), Line({20, 0}, {20, 20}), Line({20, 20}, {0, 20}),
            Line({0, 20}, {0, 0}), Line({0, 0}, {10, 0})};
}

std::vector<Element> SquareCw() {
    return {Line({10, 0}, {0, 0}), Line({0, 0}, {0, 20}), Line({0, 20}, {20, 20}),
            Line({20, 20}, {20, 0}), Line({20, 0}, {10, 0})};
}

// A 30 x 30 square with corners of radius 5.
std::vector<Element> RoundedSquare(bool cw) {
    std::vector<Element> ccw = {
        Line({15, 0}, {25, 0}),  Arc({25, 0}, {30, 5}, {25, 5}, false),
        Line({30, 5}, {30, 25}), Arc({30, 25}, {25, 30}, {25, 25}, false),
        Line({25, 30}, {5, 30}), Arc({5, 30}, {0, 25}, {5, 25}, false),
        Line({0, 25}, {0, 5}),   Arc({0, 5}, {5, 0}, {5, 5}, false),
        Line({5, 0}, {15, 0}),
    };
    if (!cw) return ccw;
    std::vector<Element> reversed;
    for (auto it = ccw.rbegin(); it != ccw.rend(); ++it)
        reversed.push_back({it->arc, it->b, it->a, it->c, true});
    return reversed;
}

// A left turn, then a right turn.
std::vector<Element> InsideThenOutsideCorner() {
    return {Line({0, 0}, {20, 0}), Line({20, 0}, {20, 10}), Line({20, 10}, {35, 10})};
}

// Line to arc, arc to arc and arc to line, none of them tangent.
std::vector<Element> Joins() {
    return {Line({0, 0}, {20, 0}), Arc({20, 0}, {20, 20}, {10, 10}, false),
            Arc({20, 20}, {40, 20}, {30, 15}, true), Line({40, 20}, {40, 0})};
}

// A spike: an outer turn sharper than a right angle.
std::vector<Element> Spike() {
    return {Line({0, 0}, {20, 0}), Line({20, 0}, {0, 6})};
}

TEST_F(RadiusCompensationTest, ThePathIsTheContourOffsetByTheRadius) {
    const ContourCase cases[] = {
        {"square, G41 inside", SquareCcw(), +1, {10, 10}, {10, 10}},
        {"square, G42 outside", SquareCcw(), -1, {10, -10}, {10, -10}},
        {"square, G41 outside", SquareCw(), +1, {10, -10}, {10, -10}},
        {"square, G42 inside", SquareCw(), -1, {10, 10}, {10, 10}},
        {"rounded square, G41 inside", RoundedSquare(false), +1, {15, 15}, {15, 15}},
        {"rounded square, G41 outside", RoundedSquare(true), +1, {15, -10}, {15, -10}},
        {"rounded square, G42 outside", RoundedSquare(false), -1, {15, -10}, {15, -10}},
        {"inside then outside corner, G41", InsideThenOutsideCorner(), +1, {0, 10}, {35, 20}},
        {"inside then outside corner, G42", InsideThenOutsideCorner(), -1, {0, -10}, {35, 0}},
        {"line-arc, arc-arc, arc-line, G41", Joins(), +1, {0, 10}, {30, 0}},
        {"line-arc, arc-arc, arc-line, G42", Joins(), -1, {0, -10}, {50, 0}},
        {"spike, G42 outside", Spike(), -1, {0, -10}, {-10, 10}},
    };
    for (const ContourCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRunRecords();
        gIniSettings.movePitch = 1.0;
        SetOffsets();
        ASSERT_EQ(RunPath(CaseProgram(c)), 1);
        EXPECT_EQ(result_.alarm, 0);
        EXPECT_EQ(FirstGap(gCollected), -1);
        ExpectOffsetPath(c, gPath);
    }
}

TEST_F(RadiusCompensationTest, OuterCornersGetOnePointOrTwoChamferPoints) {
    // A right angle: the meeting point of the offset lines; the spike turns
    // by more than 90 degrees: two points at the radius along each tangent.
    auto corners = [](const std::vector<PathMove>& path) {
        std::vector<std::string> points;
        for (const PathMove& m : path) {
            if (m.inserted) points.push_back(move_test::Point(Vec3{m.end.x, m.end.y, 0.0}));
        }
        return points;
    };
    ASSERT_EQ(RunPath("G0 X-10 Y-10|G42 D1 G1 X0 Y0 F100|X20|Y20|G40 X30 Y30"), 1);
    EXPECT_EQ(corners(gPath), (std::vector<std::string>{"22,-2,0", "22,0,0"}));
    ASSERT_EQ(RunPath("G0 X-10 Y-10|G42 D1 G1 X0 Y0 F100|X20|X0 Y6|G40 X-10 Y10"), 1);
    const double len = std::sqrt(400.0 + 36.0);
    const Pt back{-20.0 / len, 6.0 / len}, right{6.0 / len, 20.0 / len};
    const Pt q = Pt{20, 0} + kRadius * right;
    const Pt chamfer = q - kRadius * back;
    EXPECT_EQ(corners(gPath),
              (std::vector<std::string>{"22,-2,0", move_test::Point(Vec3{chamfer.x, chamfer.y, 0}),
                                        move_test::Point(Vec3{q.x, q.y, 0})}));
}

TEST_F(RadiusCompensationTest, ADChangeOffsetsTheFollowingElementsByTheNewRadius) {
    // D1 (2) for the first edge, D2 (3) from the second: each edge keeps its
    // own radius and the inner corners meet at the intersections.
    ASSERT_EQ(RunPath("G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|D2 Y20|X0|G40 X-10 Y-10"), 1);
    EXPECT_EQ(Ends(gCollected), (std::vector<std::string>{"0:-10,-10,0", "1:0,2,0", "1:17,2,0",
                                                          "1:17,17,0", "1:0,17,0", "1:-10,-10,0"}));
    EXPECT_EQ(FirstGap(gCollected), -1);
}

TEST_F(RadiusCompensationTest, APlungeAfterG41IsPartOfTheStartUp) {
    ASSERT_EQ(RunPath("G0 X0 Y0 Z5|G41 D1|G1 Z-1 F100|X20|Y10|G40 X30"), 1);
    ASSERT_GE(gCollected.size(), 3u);
    // One move from above the start to the offset start of the first edge.
    EXPECT_EQ(Ends(gCollected)[1], "1:0,2,-1");
    EXPECT_EQ(gCollected[1].start.z, 5.0);
    EXPECT_EQ(FirstGap(gCollected), -1);
}

TEST_F(RadiusCompensationTest, HeldToolAxisMovesComeAtTheCornerInOrder) {
    // The Z moves between two edges run at the end of the first edge, the
    // second edge at the new height.
    ASSERT_EQ(RunPath("G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|Z-1|Z-2|Y20|X0|G40 X-10 Y-10"), 1);
    EXPECT_EQ(Ends(gCollected),
              (std::vector<std::string>{"0:-10,-10,0", "1:0,2,0", "1:18,2,0", "1:18,2,-1",
                                        "1:18,2,-2", "1:18,18,-2", "1:0,18,-2", "1:-10,-10,-2"}));
    EXPECT_EQ(FirstGap(gCollected), -1);
}

TEST_F(RadiusCompensationTest, AG40RightAfterTheStartUpCancelsThere) {
    // The block after the start-up is the cancel element: the path is back
    // on the programmed points from its end on.
    for (int preRead = 0; preRead <= 1; ++preRead) {
        SCOPED_TRACE(preRead);
        ResetRunRecords();
        gIniSettings.movePitch = 1.0;
        SetOffsets();
        gControllerSettings.preRead = preRead;
        ASSERT_EQ(RunPath("G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|G40 X20 Y0|X30"), 1);
        EXPECT_EQ(Ends(gCollected), (std::vector<std::string>{"0:-10,-10,0", "1:-1.41421,1.41421,0",
                                                              "1:20,0,0", "1:30,0,0"}));
    }
}

TEST_F(RadiusCompensationTest, TheLastElementIsNotDroppedAtTheProgramsEnd) {
    struct Case {
        const char* what;
        const char* blocks;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"end of the file",
         "G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|Y20",
         {"0:-10,-10,0", "1:0,2,0", "1:18,2,0", "1:18,20,0"}},
        {"end code",
         "%|G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|Y20|%",
         {"0:-10,-10,0", "1:0,2,0", "1:18,2,0", "1:18,20,0"}},
        {"only the start-up", "G41 D1 G1 X10 Y0 F100", {"1:10,2,0"}},
        {"G40 alone before the end code",
         "%|G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|G40|%",
         {"0:-10,-10,0", "1:0,2,0", "1:20,2,0", "1:20,0,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRunRecords();
        gIniSettings.movePitch = 1.0;
        SetOffsets();
        if (c.blocks[0] == '%') gControllerSettings.endOfRecord = '%';
        ASSERT_EQ(RunPath(c.blocks), 1);
        EXPECT_EQ(Ends(gCollected), c.moves);
        EXPECT_EQ(gNcModalState.endState, 2);
    }
}

TEST_F(RadiusCompensationTest, TooManyHeldToolAxisBlocksRaiseAnAlarm) {
    std::string blocks = "G41 D1 G1 X0 Y0 F100|X20";
    for (int k = 1; k <= kToolAxisQueueCapacity + 1; ++k)
        blocks += "|Z-" + std::to_string(k);
    blocks += "|Y20|G40 X0";
    ASSERT_EQ(RunPath(blocks), 1);
    EXPECT_EQ(result_.alarm, kNcAlarmBase + kNcErrorOffsetQueueFull);
}

TEST_F(RadiusCompensationTest, ReversedOffsetArcStopsOnlyWhenChecked) {
    // An inner arc of radius 1 offset by 2: the offset radius is -1.
    const char* blocks = "G41 D1 G1 X0 Y0 F100|X10|G3 X10 Y2 J1|G1 X0|G40 X-5";
    ASSERT_EQ(RunPath(blocks), 1);
    EXPECT_EQ(result_.alarm, 0);
    ResetRunRecords();
    gIniSettings.movePitch = 1.0;
    SetOffsets();
    gControllerSettings.checkReverseArc = 1;
    ASSERT_EQ(RunPath(blocks), 1);
    EXPECT_EQ(result_.alarm, kNcAlarmBase + kNcErrorOverOffset);
}

// The gap alarm: alarm.txt is written in the current folder.
class RadiusGapAlarmTest : public RadiusCompensationTest {
  protected:
    void SetUp() override {
        RadiusCompensationTest::SetUp();
        previous_ = fs::current_path();
        fs::current_path(folder_.path());
    }
    void TearDown() override {
        CloseAlarmReport();
        fs::current_path(previous_);
        RadiusCompensationTest::TearDown();
    }
    static std::string ReadAlarmFile() {
        std::ifstream in("alarm.txt", std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    fs::path previous_;
};

// A pocket 20 x 3 is too narrow for a tool of radius 2 inside it: the offset
// of the right edge ends before the offset of the top edge starts.
const char kNarrowPocket[] = "G41 D1 G1 X10 Y0 F100|X20|Y3|X0|Y0|X10|G40 X10 Y1.5";

TEST_F(RadiusGapAlarmTest, AContourTooTightForTheToolIsBridgedAndListed) {
    for (int preRead = 0; preRead <= 1; ++preRead) {
        SCOPED_TRACE(preRead);
        ResetRunRecords();
        gIniSettings.movePitch = 1.0;
        SetOffsets();
        gControllerSettings.radiusCheck = 1;
        gControllerSettings.radiusCheckList = 1;
        gControllerSettings.preRead = preRead;
        ASSERT_EQ(RunPath(kNarrowPocket), 1);
        EXPECT_EQ(FirstGap(gCollected), -1);
        // The bridge from the end of the right edge's offset to the start of
        // the top edge's offset, with the alarm set while it runs.
        int bridged = 0;
        for (const PathMove& m : gPath) {
            if (m.inserted && std::fabs(m.start.x - 18) < 1e-9 && std::fabs(m.start.y - 3) < 1e-9 &&
                std::fabs(m.end.x - 20) < 1e-9 && std::fabs(m.end.y - 1) < 1e-9) {
                ++bridged;
                EXPECT_EQ(m.alarm, 1);
            }
        }
        EXPECT_EQ(bridged, 1);
        CloseAlarmReport();
        const std::string report = ReadAlarmFile();
        EXPECT_EQ(report.rfind("<<< ALARM INFORMATION >>>\n--------------\n"
                               "INTERFERENCE IN RADIUS(2.000) OFFSET\n4:X0\n",
                               0),
                  0u)
            << report;
        fs::remove("alarm.txt");
    }
}

TEST_F(RadiusGapAlarmTest, StopOnlySetsTheAlarmAndWritesNoFile) {
    gControllerSettings.radiusCheck = 1;
    gControllerSettings.radiusCheckStop = 1;
    ASSERT_EQ(RunPath(kNarrowPocket), 1);
    int alarmed = 0;
    for (const PathMove& m : gPath)
        alarmed += m.alarm;
    EXPECT_GT(alarmed, 0);
    EXPECT_FALSE(fs::exists("alarm.txt"));
}

TEST_F(RadiusGapAlarmTest, WithoutTheCheckNoAlarm) {
    ASSERT_EQ(RunPath(kNarrowPocket), 1);
    for (const PathMove& m : gPath)
        EXPECT_EQ(m.alarm, 0);
    EXPECT_FALSE(fs::exists("alarm.txt"));
}

// --- PRE READ -----------------------------------------------------------------

TEST_F(RadiusCompensationTest, PreReadOnAndOffGiveTheSameMoves) {
    std::vector<std::string> programs;
    const ContourCase contours[] = {
        {"", SquareCcw(), +1, {10, 10}, {10, 10}},
        {"", SquareCw(), +1, {10, -10}, {10, -10}},
        {"", RoundedSquare(false), -1, {15, -10}, {15, -10}},
        {"", RoundedSquare(true), +1, {15, -10}, {15, -10}},
        {"", InsideThenOutsideCorner(), +1, {0, 10}, {35, 20}},
        {"", Joins(), +1, {0, 10}, {30, 0}},
        {"", Joins(), -1, {0, -10}, {50, 0}},
        {"", Spike(), -1, {0, -10}, {-10, 10}},
    };
    for (const ContourCase& c : contours)
        programs.push_back(CaseProgram(c));
    programs.insert(programs.end(),
                    {
                        "G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|D2 Y20|X0|G40 X-10 Y-10",
                        "G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|Z-1|Z-2|Y20|X0|G40 X-10 Y-10",
                        "G0 X-10 Y-10|G42 D1 G1 X0 Y0 F100|X20|X0 Y6|G40 X-10 Y10",
                        "G0 X-10 Y-10|G42 D1 G1 X0 Y0 F100|X20|G39 Y20|X0|G40 X-10 Y30",
                        "G41 D1 G1 X10 Y0 F100|X20|Y3|X0|Y0|X10|G40 X10 Y1.5",
                        "G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|Y20|G40|G0 Z10|X-10 Y-10",
                        "G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|Y20|M08|Z-1|X0|G40 X-10 Y-10",
                        "G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|Y20",
                        "G0 X-10 Y-10|G41 D1 G1 X0 Y0 F100|X20|Y20|Z5",
                        "G0 X0 Y0 Z5|G41 D1|G1 Z-1 F100|X20|Y10|G40 X30",
                        "G0 X0 Y0 Z5|G41 D1 G1 Z-1 F100|X20|Y10|G40 X30",
                        "G0 X0 Y0 Z5|G42 D1|M08|G1 Z-1 F100|Z-2|X20|Y10|G40 X30",
                    });
    // Also with a stop before every block: the stop tests that the look-ahead
    // lets through take no line from it.
    for (const std::string& blocks : programs) {
        SCOPED_TRACE(blocks);
        std::vector<std::vector<std::string>> moves;
        for (int run = 0; run < 3; ++run) {
            ResetRunRecords();
            gIniSettings.movePitch = 1.0;
            SetOffsets();
            gControllerSettings.preRead = run > 0 ? 1 : 0;
            if (run == 2) gRunState.stopMode = 3; // single block
            ASSERT_EQ(RunPath(blocks), 1);
            EXPECT_EQ(result_.alarm, 0);
            EXPECT_EQ(FirstGap(gCollected), -1) << "run " << run;
            if (run == 2) {
                EXPECT_GT(result_.stops, 0);
            }
            moves.push_back(Ends(gCollected));
        }
        EXPECT_EQ(moves[1], moves[0]);
        EXPECT_EQ(moves[2], moves[0]);
    }
}

// Random contours of lines, quarter arcs, tool-axis and word-only blocks,
// D changes, G39 corners and rapids, after a start-up, with or without a
// cancel (with a G40 alone when g40Alone).
std::string RandomContour(std::mt19937& random, bool g40Alone) {
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const std::string side = std::to_string(1 + pick(2));
    // The start-up on a block in the plane, or on a plunge after a G41 alone.
    std::string blocks = pick(3) ? "G0 X-10 Y-10 Z0|G4" + side + " D1 G1 X0 Y0 F100"
                                 : "G0 X0 Y0 Z5|G4" + side + " D1|G1 Z0 F100";
    int x = 0, y = 0;
    const int count = 3 + pick(14);
    for (int k = 0; k < count; ++k) {
        switch (pick(8)) {
        case 0:
        case 1:
        case 2: {
            x = pick(9) * 5;
            y = pick(9) * 5;
            blocks += "|X" + std::to_string(x) + " Y" + std::to_string(y);
            break;
        }
        case 3: {
            // A quarter arc: the centre r along one axis, the end r along both.
            const int r = 3 + 2 * pick(3);
            const int sx = pick(2) ? 1 : -1, sy = pick(2) ? 1 : -1;
            const bool alongY = pick(2) != 0;
            const int cx = alongY ? 0 : sx * r, cy = alongY ? sy * r : 0;
            const int ex = x + sx * r, ey = y + sy * r;
            // Turning from the start radius towards the end decides the way.
            const int cross = (x - (x + cx)) * (ey - (y + cy)) - (y - (y + cy)) * (ex - (x + cx));
            blocks += std::string(cross > 0 ? "|G3" : "|G2") + " X" + std::to_string(ex) + " Y" +
                      std::to_string(ey) + " I" + std::to_string(cx) + " J" + std::to_string(cy) +
                      "|G1";
            x = ex;
            y = ey;
            break;
        }
        case 4:
            blocks += pick(2) ? "|Z-1" : "|Z0";
            break;
        case 5:
            if (pick(2)) {
                blocks += "|M08";
            } else {
                y += 5;
                blocks += "|D" + std::to_string(1 + pick(2)) + " X" + std::to_string(x) + " Y" +
                          std::to_string(y);
            }
            break;
        case 6:
            x = pick(9) * 5;
            blocks += "|G39 X" + std::to_string(x);
            break;
        default:
            x = pick(9) * 5;
            blocks += "|G0 X" + std::to_string(x) + "|G1";
            break;
        }
    }
    // The cancel with a move, without one, or none before the end.
    const char* endings[] = {"|G40 X-10 Y-10", "", "|Z5", "|G40|Z5|X-10 Y-10"};
    return blocks + endings[pick(g40Alone ? 4 : 3)];
}

TEST_F(RadiusCompensationTest, RandomContoursGiveTheSameMovesWithPreRead) {
    std::mt19937 random(20261219);
    for (int n = 0; n < 200; ++n) {
        // ONLY G40 RESET for every other program: under PRE READ a G40
        // without motion then hands out no cancel move, so those programs
        // end with a G40 that moves.
        const bool reset = n % 2 == 1;
        const std::string blocks = RandomContour(random, !reset);
        SCOPED_TRACE(blocks);
        std::vector<std::vector<std::string>> moves;
        std::vector<int> alarms;
        for (int run = 0; run < 3; ++run) {
            ResetRunRecords();
            gIniSettings.movePitch = 1.0;
            SetOffsets();
            gControllerSettings.preRead = run > 0 ? 1 : 0;
            if (run == 2) gRunState.stopMode = 3; // single block
            if (reset) gControllerSettings.onlyG40 = 2;
            ASSERT_EQ(RunPath(blocks), 1);
            moves.push_back(Ends(gCollected));
            alarms.push_back(result_.alarm);
        }
        EXPECT_EQ(alarms, (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(moves[1], moves[0]);
        EXPECT_EQ(moves[2], moves[0]);
        if (HasFailure()) break;
    }
}

TEST(PreReadPredicates, StopTestsWaitAndMovesAreHeldByTheLookaheadState) {
    struct Case {
        const char* what;
        int preRead, state, lookahead, lastMoved, preReadIndex, activeNext, pending;
        int deferred, held;
    };
    const Case cases[] = {
        {"without PRE READ nothing waits", 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {"off", 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"on before the first plane move", 1, 1, 0, 0, 0, 0, 0, 1, 1},
        {"start-up computed", 1, 2, 0, 0, 0, 0, 0, 1, 1},
        {"on, nothing held", 1, 3, 1, 1, 1, 0, 0, 0, 0},
        {"on, look-ahead idle", 1, 3, 0, 1, 0, 0, 0, 1, 0},
        {"on, last block without plane motion", 1, 3, 1, 0, 1, 0, 0, 0, 1},
        {"on, pre-read lines ahead", 1, 3, 1, 1, 2, 0, 0, 0, 1},
        {"on, corner queue just emptied", 1, 3, 1, 1, 1, -1, 0, 1, 0},
        {"on, a pending corner move", 1, 3, 1, 1, 1, 0, 1, 1, 0},
        {"G40 read", 1, 4, 1, 0, 1, 0, 0, 0, 0},
        {"cancel pending", 1, 5, 1, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetNcRecords();
        ResetNcHandoverState();
        ResetControllerSettings();
        gControllerSettings.preRead = c.preRead;
        gCompensationState = c.state;
        gLookaheadActive = c.lookahead;
        gLastBlockMoved = c.lastMoved;
        gPreReadBuffer.count = 3;
        gPreReadBuffer.index = c.preReadIndex;
        gPreReadCornerQueue.activeNext = c.activeNext;
        gPendingCornerMove.set = c.pending;
        EXPECT_EQ(IsStopTestDeferred(), c.deferred);
        EXPECT_EQ(IsMoveHeldByLookahead(), c.held);
    }
}

TEST(PreReadPredicates, AHandedOutToolAxisMoveIsCarriedOutAtItsLine) {
    ResetNcRecords();
    ResetNcHandoverState();
    ResetControllerSettings();
    gControllerSettings.preRead = 1;
    gCompensationState = 2;
    gToolAxisQueue.moves[0] = ToolAxisMove{-1.0, kMoveLine, 7};
    gToolAxisQueue.next = 1; // handed out; the queue is empty
    gNcReaderState.executedBlock = 6;
    EXPECT_EQ(IsMoveHeldByLookahead(), 1);
    gNcReaderState.executedBlock = 7;
    EXPECT_EQ(IsMoveHeldByLookahead(), 0);
    EXPECT_EQ(gToolAxisQueue.next, 0); // released
}

// --- Offset geometry by itself ----------------------------------------------

TEST(RadiusCompensationGeometry, RoundToUnitsRoundsHalfAwayFromZero) {
    ResetControllerSettings();
    const struct {
        double x;
        int32_t units;
    } cases[] = {{0.0, 0}, {0.0005, 1}, {-0.0005, -1}, {0.0004, 0}, {1.2344, 1234}, {-2.5, -2500}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundToUnits(c.x), c.units) << c.x;
}

TEST(RadiusCompensationGeometry, IntersectionsAcceptOnlyPointsOnBothElements) {
    auto line = [](double x0, double y0, double x1, double y1) {
        IntersectionElement e;
        e.motion = kMoveLine;
        e.start = {x0, y0, 0};
        e.end = {x1, y1, 0};
        return e;
    };
    auto arc = [](int motion, SlotTriple start, SlotTriple end, SlotTriple centre) {
        IntersectionElement e;
        e.motion = motion;
        e.start = start;
        e.end = end;
        e.centre = centre;
        e.radius = std::hypot(start[0] - centre[0], start[1] - centre[1]);
        return e;
    };
    struct Case {
        const char* what;
        IntersectionElement prev, cur;
        int found, error;
        double x, y;
    };
    const Case cases[] = {
        {"crossing lines", line(0, 0, 10, 0), line(5, -5, 5, 5), 1, 0, 5, 0},
        {"parallel lines", line(0, 0, 10, 0), line(0, 1, 10, 1), 0, kIntersectNone, 0, 0},
        {"lines crossing beyond an end", line(0, 0, 4, 0), line(5, -5, 5, 5), 1, kIntersectOutside,
         5, 0},
        {"line into a quarter arc", line(-5, 1, 5, 1),
         arc(kMoveArcCcw, {0, -2, 0}, {2, 0, 0}, {0, 0, 0}), 0, kIntersectOutside, 0, 0},
        {"line through a half arc", line(-5, 1, 5, 1),
         arc(kMoveArcCw, {-2, 0, 0}, {2, 0, 0}, {0, 0, 0}), 2, 0, -std::sqrt(3.0), 1},
        {"arc then line", arc(kMoveArcCcw, {2, 0, 0}, {-2, 0, 0}, {0, 0, 0}), line(1, 5, 1, -5), 1,
         0, 1, std::sqrt(3.0)},
        {"line missing the circle", line(-5, 3, 5, 3),
         arc(kMoveArcCw, {-2, 0, 0}, {2, 0, 0}, {0, 0, 0}), 0, 0, 0, 0},
        {"two arcs crossing once", arc(kMoveArcCcw, {0, -2, 0}, {0, 2, 0}, {0, 0, 0}),
         arc(kMoveArcCcw, {2, 2, 0}, {0, 0, 0}, {2, 0, 0}), 1, 0, 1, std::sqrt(3.0)},
        {"two arcs crossing twice", arc(kMoveArcCcw, {0, -2, 0}, {0, 2, 0}, {0, 0, 0}),
         arc(kMoveArcCcw, {2, 2, 0}, {2, -2, 0}, {2, 0, 0}), 2, 0, 1, std::sqrt(3.0)},
        {"circle inside the other", arc(kMoveArcCcw, {5, 0, 0}, {0, 5, 0}, {0, 0, 0}),
         arc(kMoveArcCw, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}), 0, kIntersectOutside, 0, 0},
        {"circles apart", arc(kMoveArcCcw, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}),
         arc(kMoveArcCw, {6, 0, 0}, {4, 0, 0}, {5, 0, 0}), 0, kIntersectNone, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntersectionResult result;
        IntersectOffsetElements(c.prev, c.cur, 0, 1, result);
        EXPECT_EQ(result.found, c.found);
        EXPECT_EQ(result.error, c.error);
        if (result.found >= 1) {
            EXPECT_NEAR(result.prevPoint[0][0], c.x, 1e-9);
            EXPECT_NEAR(result.prevPoint[0][1], c.y, 1e-9);
            EXPECT_NEAR(result.curPoint[0][0], c.x, 1e-9);
            EXPECT_NEAR(result.curPoint[0][1], c.y, 1e-9);
        }
    }
}

// --- The machined wall --------------------------------------------------------

constexpr float kTop = 10.0f;

TEST_F(RadiusCompensationTest, ThePocketWallsSitAtTheProgrammedContour) {
    ASSERT_EQ(DefineRunStock(Vec3{0, 0, 0}, Vec3{40, 20, kTop}, 0.5), 1);
    DefineRunTool(1, kToolFlat, 6.0f);
    ASSERT_EQ(UseRunTool(1), 1);
    gControllerSettings.offsetMemory.dGeometry[1] = 3.0f;
    gToolPosition = Vec3{20, 10, 15};
    const std::string path = folder_.folder() + "pocket.nc";
    // The pocket 10 < X < 30, 5 < Y < 15, its contour run counter-clockwise
    // with the tool on its left, inside.
    ASSERT_EQ(WriteProgramFile(path, move_test::ProgramText(
                                         "G0 X20 Y10 Z15|G1 Z7 F100|G41 D1 X20 Y5|X30|Y15|X10|"
                                         "Y5|X20|G40 X20 Y10|G0 Z15")),
              1);
    RunDriverOptions options;
    RunDriverResult result;
    ASSERT_EQ(RunNcProgram(path, options, result), 1);
    EXPECT_EQ(result.alarm, 0);
    const WorkpieceGrid& g = gWorkpieceGrid;
    auto height = [&g](double x, double y) {
        const int i = int(std::lround((x - g.origin.x) / g.pitch));
        const int j = int(std::lround((y - g.origin.y) / g.pitch));
        return g.heights[size_t(j * g.nx + i)];
    };
    const double pitch = g.pitch;
    // Along each wall, away from the corners the tool cannot reach: material
    // one pitch outside, cut one pitch inside.
    for (double x = 14.0; x <= 26.0; x += 0.5) {
        EXPECT_EQ(height(x, 5 - pitch), kTop) << x;
        EXPECT_EQ(height(x, 5 + pitch), 7.0f) << x;
        EXPECT_EQ(height(x, 15 + pitch), kTop) << x;
        EXPECT_EQ(height(x, 15 - pitch), 7.0f) << x;
    }
    for (double y = 8.0; y <= 12.0; y += 0.5) {
        EXPECT_EQ(height(10 - pitch, y), kTop) << y;
        EXPECT_EQ(height(10 + pitch, y), 7.0f) << y;
        EXPECT_EQ(height(30 + pitch, y), kTop) << y;
        EXPECT_EQ(height(30 - pitch, y), 7.0f) << y;
    }
}

} // namespace
