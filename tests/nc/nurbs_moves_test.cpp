// NURBS moves: curve blocks read through the interpreter and the reader, the
// buffers, the basis against an independent de Boor evaluation, span
// lengths, and the span-by-span stepping.
#include "nc/nurbs_moves.h"

#include <cmath>
#include <string>
#include <vector>

#include "nc/nc_error_texts.h"
#include "nc_test_support.h"

namespace {

using nc_test::NcTest;
using nc_test::TempFolder;
using nc_test::WriteFile;

// Writes small NC programs to a temporary file, has them read and interpreted, and checks the
// curve this leaves in gNurbsBuffers and gCurrentMove. A Curve is the test's own model:
// CurveProgram turns it into NC text, RunProgram feeds that text in, and CheckBuffersHold compares
// the buffers with the model. Span lengths and step points are then compared with DeBoor, which
// shares no code with the tested basis. State is global, so each table case resets it first and
// then makes its settings, all before RunProgram.
class NurbsTest : public NcTest {
  protected:
    // The curve buffers are reset on top of the base fixture's state, so no curve from an earlier
    // test remains; BuffersAllocatedOnceAndFreed expects allocated to be 0 on entry.
    void SetUp() override {
        NcTest::SetUp();
        ResetNurbsMoves();
    }
    void TearDown() override {
        ResetNurbsMoves();
        NcTest::TearDown();
    }

    // Writes the program, reads its first line and interprets it, as the move
    // generator does with the block that starts a curve.
    void RunProgram(const std::string& text) {
        const std::string path = folder_.folder() + "curve.nc";
        WriteFile(path, text);
        // The file stays open after this call. The curve's further lines are taken from it during
        // InterpretBlock, and RemainingLines goes on from wherever that stopped.
        gNcReaderState.ncFile = std::fopen(path.c_str(), "rb");
        ASSERT_NE(gNcReaderState.ncFile, nullptr);
        ASSERT_EQ(ReadNcLine(), 1);
        nc_test::BeginBlockWords();
        InterpretBlock();
    }

    // The rest of the program, line by line.
    std::vector<std::string> RemainingLines() {
        std::vector<std::string> lines;
        // The limit of 50 lines ends the loop even if the reader never reports the end of the
        // program.
        while (ReadNcLine() == 1 && lines.size() < 50)
            lines.push_back(gNcReaderState.lineText);
        return lines;
    }

    TempFolder folder_;
};

// --- An independent evaluation: de Boor's algorithm on homogeneous points.

struct Curve {
    // Order is the degree plus one. A complete curve has points.size() + order knots; the sample
    // curve has 6 + 4 = 10.
    int order = 4;
    std::vector<double> knots;
    std::vector<std::array<double, 4>> points; // x, y, z, weight
};

// Evaluates the curve at t inside one knot span. The span must lie between order - 1 and the last
// point index and must not be empty: the divisions below use knot differences that reach at least
// from knots[span] to knots[span + 1], so they stay above zero for rising knots.
std::array<double, 3> DeBoor(const Curve& c, int span, double t) {
    const int p = c.order - 1;
    // Holds the p + 1 control points that act on the span, span - p to span. For a cubic in span 4
    // these are points 1 to 4.
    std::vector<std::array<double, 4>> d(size_t(p + 1));
    for (int j = 0; j <= p; ++j) {
        const auto& q = c.points[size_t(j + span - p)];
        // Coordinates are multiplied by their weight here, so the rounds below are plain linear
        // interpolation; the division by the interpolated weight comes once, at the end.
        d[size_t(j)] = {q[0] * q[3], q[1] * q[3], q[2] * q[3], q[3]};
    }
    // Within a round j falls, because d[j] needs d[j - 1] from the round before; a rising j would
    // overwrite it too early.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const int i = j + span - p;
            // The knots bounding this interpolation. In the sample curve with span 4, r = 1 and j
            // = 3, i is 4, so u0 is knots[4] = 1.5 and u1 is knots[7] = 4.0.
            const double u0 = c.knots[size_t(i)], u1 = c.knots[size_t(i + p + 1 - r)];
            const double alpha = (t - u0) / (u1 - u0);
            for (int a = 0; a < 4; ++a)
                d[size_t(j)][size_t(a)] =
                    (1.0 - alpha) * d[size_t(j - 1)][size_t(a)] + alpha * d[size_t(j)][size_t(a)];
        }
    const auto& h = d[size_t(p)];
    return {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Adds up ten chords at equal parameter steps. That is not the true arc length, but the tests
// compare it with NurbsSpanLength to 1e-9, so a change to the number of chords on either side
// breaks them.
double DeBoorSpanLength(const Curve& c, int span) {
    const double t0 = c.knots[size_t(span)], t1 = c.knots[size_t(span + 1)];
    double length = 0.0;
    std::array<double, 3> previous = DeBoor(c, span, t0);
    for (int i = 1; i <= 10; ++i) {
        // The tenth point takes t1 itself, so rounding in t0 + 10 * 0.1 * (t1 - t0) can't move it
        // off the end knot.
        const auto p = DeBoor(c, span, i == 10 ? t1 : t0 + i * (t1 - t0) * 0.1);
        length += Distance(previous, p);
        previous = p;
    }
    return length;
}

// The NC lines of a curve: one point line per control point with its knot
// (the first with G06.2 or G132, P and F), then order lines of a knot alone.
std::string CurveProgram(const Curve& c, const char* code, char knotLetter) {
    std::string text;
    // A %.17g number takes at most 24 characters, so the knot letter, five numbers and their axis
    // letters fit with room to spare.
    char line[200];
    for (size_t i = 0; i < c.points.size(); ++i) {
        const auto& q = c.points[i];
        if (i == 0)
            std::snprintf(line, sizeof line, "%s P%d F800. ", code, c.order);
        else
            line[0] = '\0';
        text += line;
        // 17 significant digits bring a double back unchanged. Whole numbers come out without a
        // point, such as K4, so callers choose the NORMAL decimal setting; a UNIT setting would
        // scale them down.
        std::snprintf(line, sizeof line, "%c%.17g X%.17g Y%.17g Z%.17g R%.17g\n", knotLetter,
                      c.knots[i], q[0], q[1], q[2], q[3]);
        text += line;
    }
    for (size_t i = c.points.size(); i < c.knots.size(); ++i) {
        std::snprintf(line, sizeof line, "%c%.17g\n", knotLetter, c.knots[i]);
        text += line;
    }
    return text;
}

// A clamped rational cubic: the end knots stand four times, so the curve starts and ends on its
// outer control points. Its used spans are 3, 4 and 5, over [0, 1.5], [1.5, 2.25] and [2.25, 4].
// The coordinates are exact in binary, which lets tests compare end positions with ==.
Curve SampleCurve() {
    Curve c;
    c.order = 4;
    c.knots = {0.0, 0.0, 0.0, 0.0, 1.5, 2.25, 4.0, 4.0, 4.0, 4.0};
    c.points = {{0.5, 0.25, 0.125, 1.0},  {10.5, 1.5, -2.5, 2.5},  {12.25, 14.5, -4.5, 0.75},
                {25.5, 10.5, -1.25, 1.0}, {31.5, -3.5, -6.5, 1.5}, {45.25, 5.5, -2.25, 1.0}};
    return c;
}

// The counts are asserted before the loops, so the buffers are indexed only when their sizes agree
// with the model.
void CheckBuffersHold(const Curve& c) {
    const NurbsBuffers& b = gNurbsBuffers;
    ASSERT_EQ(b.allocated, 1);
    ASSERT_EQ(b.order, c.order);
    ASSERT_EQ(b.pointCount, int(c.points.size()));
    ASSERT_EQ(b.knotCount, int(c.knots.size()));
    for (size_t i = 0; i < c.knots.size(); ++i)
        EXPECT_DOUBLE_EQ(b.knots[i], c.knots[i]) << "knot " << i;
    for (size_t i = 0; i < c.points.size(); ++i) {
        EXPECT_DOUBLE_EQ(b.x[i], c.points[i][0]) << i;
        EXPECT_DOUBLE_EQ(b.y[i], c.points[i][1]) << i;
        EXPECT_DOUBLE_EQ(b.z[i], c.points[i][2]) << i;
        EXPECT_DOUBLE_EQ(b.weights[i], c.points[i][3]) << i;
    }
}

// Every step point, in order, and the spans they came from.
std::vector<std::array<double, 3>> AllSteps() {
    std::vector<std::array<double, 3>> steps;
    NurbsStepCursor cursor;
    StartNurbsSteps(cursor);
    SlotTriple p{};
    // The size limit ends the loop should the cursor never report the end of the curve.
    while (NextNurbsStepPoint(cursor, p) == 1 && steps.size() < 100000)
        steps.push_back(p);
    return steps;
}

// The steps the curve should give: per used span trunc(length / pitch) + 1
// equal parameter steps, the last on the span's end knot.
std::vector<std::array<double, 3>> ExpectedSteps(const Curve& c, double pitch) {
    std::vector<std::array<double, 3>> steps;
    const int n = int(c.points.size());
    // Only spans order - 1 to n - 1 have a full set of control points; a repeated knot makes a
    // span empty, and it gives no steps.
    for (int s = c.order - 1; s <= n - 1; ++s) {
        const double t0 = c.knots[size_t(s)], t1 = c.knots[size_t(s + 1)];
        if (!(t0 < t1)) continue;
        // A span of length 90 with pitch 50 gives int(1.8) + 1 = 2 steps. A length that is an
        // exact multiple still gets the extra step.
        const int m = int(DeBoorSpanLength(c, s) / pitch) + 1;
        // j starts at 1, so a span's start point is left out: it is the end of the span before,
        // or, for the first span, what NurbsStartPoint returns.
        for (int j = 1; j <= m; ++j)
            steps.push_back(DeBoor(c, s, j == m ? t1 : t0 + j * (t1 - t0) / m));
    }
    return steps;
}

TEST_F(NurbsTest, CurveBlocksAreReadIntoTheBuffers) {
    struct ReadCase {
        const char* name;
        const char* code;
        char knotLetter;
    };
    const ReadCase cases[] = {{"G06.2 with K knots", "G06.2", 'K'},
                              {"G6.2 with K knots", "G6.2", 'K'},
                              {"G132 with Q knots", "G132", 'Q'}};
    const Curve curve = SampleCurve();
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        nc_test::ResetEverything();
        ResetNurbsMoves();
        gControllerSettings.decimalPoint = 3; // NORMAL: numbers as written
        gNcModalState.decimalMode = 3;
        // The G1 block behind the curve shows where reading stops: it must neither become a point
        // nor be lost.
        RunProgram(CurveProgram(curve, c.code, c.knotLetter) + "G1 X0\n");
        EXPECT_EQ(gNcErrorCode, 0);
        EXPECT_EQ(gCurrentMove.motion, kMoveNurbs);
        EXPECT_EQ(gCurrentMove.produced, 1);
        EXPECT_DOUBLE_EQ(gCurrentMove.feed, 800.0);
        EXPECT_EQ(gCurrentMove.end, (SlotTriple{45.25, 5.5, -2.25}));
        EXPECT_EQ(gNcModalState.programmedPosition, (SlotTriple{45.25, 5.5, -2.25}));
        CheckBuffersHold(curve);
        // The line behind the last knot is left to the next block.
        EXPECT_EQ(RemainingLines(), std::vector<std::string>{"G1 X0\n"});
    }
}

// A missing axis word takes the coordinate of the point before, and for the first point that of
// gCurrentMove.end, so X5 alone gives (5, 2, 3). The weight does not carry over: the second point
// has no R and gets 1, not the 2 before it.
TEST_F(NurbsTest, LeftOutWordsRepeatThePointBefore) {
    gControllerSettings.decimalPoint = 3;
    gNcModalState.decimalMode = 3;
    gCurrentMove.end = SlotTriple{1.0, 2.0, 3.0};
    RunProgram("G6.2 K0 X5 R2\n"
               "K0 Y7\n"
               "K0 Z-1 R0.5\n"
               "K1 X9\n"
               "K1\nK1\nK1\nK1\n");
    const NurbsBuffers& b = gNurbsBuffers;
    ASSERT_EQ(b.pointCount, 4);
    ASSERT_EQ(b.order, 4); // no P: cubic
    const std::vector<SlotTriple> points = {{5, 2, 3}, {5, 7, 3}, {5, 7, -1}, {9, 7, -1}};
    const std::vector<double> weights = {2.0, 1.0, 0.5, 1.0};
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((SlotTriple{b.x[i], b.y[i], b.z[i]}), points[i]);
        EXPECT_EQ(b.weights[i], weights[i]);
    }
    EXPECT_EQ(gCurrentMove.end, (SlotTriple{9, 7, -1}));
}

TEST_F(NurbsTest, AxisWordsFollowTheInterpreterRules) {
    struct AxisCase {
        const char* name;
        const char* program;
        int negateY;
        SlotTriple first, last;
    };
    // Starting from (10, 20, 30), G91 with X1. Y1. Z1. gives (11, 21, 31), and X2. then adds to
    // that point, not to the start. In the second case X1000 without a point is 1 and Z keeps its
    // 30. In the third, Y4. is stored as -4.
    const AxisCase cases[] = {
        {"incremental",
         "G91 G6.2 P2 K0 X1. Y1. Z1.\nK0 X2.\nK1.\nK1.\n",
         0,
         {11, 21, 31},
         {13, 21, 31}},
        {"UNIT increments without a point",
         "G6.2 P2 K0 X1000 Y500\nK0 X2.\nK1.\nK1.\n",
         0,
         {1, 0.5, 30},
         {2, 0.5, 30}},
        {"negated slot", "G6.2 P2 K0 X1. Y4.\nK0 Y5.\nK1.\nK1.\n", 1, {1, -4, 30}, {1, -5, 30}},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        nc_test::ResetEverything();
        ResetNurbsMoves();
        gControllerSettings.axisAssignment.negate[1] = c.negateY;
        gCurrentMove.end = SlotTriple{10, 20, 30};
        gNcModalState.programmedPosition = SlotTriple{10, 20, 30};
        RunProgram(c.program);
        const NurbsBuffers& b = gNurbsBuffers;
        ASSERT_EQ(b.pointCount, 2);
        EXPECT_EQ((SlotTriple{b.x[0], b.y[0], b.z[0]}), c.first);
        EXPECT_EQ((SlotTriple{b.x[1], b.y[1], b.z[1]}), c.last);
        EXPECT_EQ(gCurrentMove.end, c.last);
    }
}

TEST_F(NurbsTest, StepsSpanBySpanAgainstAnIndependentEvaluation) {
    struct StepCase {
        const char* name;
        Curve curve;
        double pitch;
    };
    // Span 4 becomes [1.5, 1.5]: it must have length 0 and add no step.
    Curve repeated = SampleCurve();
    repeated.knots = {0.0, 0.0, 0.0, 0.0, 1.5, 1.5, 4.0, 4.0, 4.0, 4.0};
    Curve quadratic = SampleCurve();
    quadratic.order = 3;
    quadratic.knots = {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 5.0, 5.0, 5.0};
    Curve bezier;
    bezier.order = 4;
    bezier.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    bezier.points = {{0, 0, 0, 1}, {10, 20, 0, 1}, {30, 20, -5, 1}, {40, 0, -5, 1}};
    // Equal weights cancel in the division, so this curve has the shape of the unweighted one
    // although its weights are 3.
    Curve equalWeights = SampleCurve();
    for (auto& q : equalWeights.points)
        q[3] = 3.0;
    const StepCase cases[] = {
        {"rational cubic", SampleCurve(), 0.7},
        {"rational cubic, coarse pitch", SampleCurve(), 13.0},
        {"repeated inner knot", repeated, 1.1},
        {"quadratic", quadratic, 2.3},
        {"one Bezier segment", bezier, 3.3},
        {"equal weights", equalWeights, 1.9},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        nc_test::ResetEverything();
        ResetNurbsMoves();
        gControllerSettings.decimalPoint = 3;
        gNcModalState.decimalMode = 3;
        gIniSettings.movePitch = c.pitch;
        RunProgram(CurveProgram(c.curve, "G06.2", 'K'));
        CheckBuffersHold(c.curve);
        double total = 0.0;
        for (int s = c.curve.order - 1; s < int(c.curve.points.size()); ++s) {
            const bool used = c.curve.knots[size_t(s)] < c.curve.knots[size_t(s + 1)];
            const double expected = used ? DeBoorSpanLength(c.curve, s) : 0.0;
            EXPECT_NEAR(NurbsSpanLength(s), expected, 1e-9) << "span " << s;
            total += expected;
        }
        EXPECT_NEAR(NurbsTotalLength(), total, 1e-9);
        const auto expected = ExpectedSteps(c.curve, c.pitch);
        const auto steps = AllSteps();
        // Equal counts are required before the steps are compared one by one, since expected is
        // read with the same index.
        ASSERT_EQ(steps.size(), expected.size());
        for (size_t i = 0; i < steps.size(); ++i)
            ASSERT_LT(Distance(steps[i], expected[i]), 1e-9) << "step " << i;
        // A clamped curve ends on its last control point.
        const auto& last = c.curve.points.back();
        EXPECT_LT(Distance(steps.back(), {last[0], last[1], last[2]}), 1e-9);
        SlotTriple first{};
        ASSERT_EQ(NurbsStartPoint(first), 1);
        const auto& p0 = c.curve.points.front();
        EXPECT_LT(Distance(first, {p0[0], p0[1], p0[2]}), 1e-9);
    }
}

// At u = 0.5 the three values are 0.125, 0.75 and 0.125, which sum to 1. The outputs start at -1,
// so a value that was not written shows up.
TEST_F(NurbsTest, BasisIsCoxDeBoorOfTheSpan) {
    // Uniform quadratic B-spline, span [2, 3): 0.5 (1-u)^2, 0.5 + u - u^2, 0.5 u^2.
    const double knots[] = {0, 1, 2, 3, 4, 5};
    for (double u : {0.0, 0.25, 0.5, 0.9}) {
        SCOPED_TRACE(u);
        double out[3] = {-1, -1, -1};
        NurbsBasis(3, 3, knots, 2, 2.0 + u, out);
        EXPECT_NEAR(out[0], 0.5 * (1 - u) * (1 - u), 1e-15);
        EXPECT_NEAR(out[1], 0.5 + u - u * u, 1e-15);
        EXPECT_NEAR(out[2], 0.5 * u * u, 1e-15);
    }
    // Order 16 fits; a span outside the points and an order beyond 16 give
    // zeros instead of reading outside the knots.
    std::vector<double> clamped(32, 0.0);
    // Sixteen zeros and sixteen ones leave a single used span, 15, for order 16 with 16 points.
    for (size_t i = 16; i < 32; ++i)
        clamped[i] = 1.0;
    std::vector<double> out(16, -1.0);
    NurbsBasis(16, 16, clamped.data(), 15, 0.5, out.data());
    double sum = 0.0;
    for (double v : out)
        sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // out still holds the values of the call before, so the zeros must really be written.
    NurbsBasis(16, 16, clamped.data(), 16, 0.5, out.data());
    for (double v : out)
        EXPECT_EQ(v, 0.0);
}

TEST_F(NurbsTest, RefusedCurves) {
    struct RefusedCase {
        const char* name;
        std::string program;
        std::string word;
    };
    // One point on the first line and kNurbsPointCapacity more: exactly one too many.
    std::string tooManyPoints = "G6.2 P2 K0 X0\n";
    for (int i = 1; i <= kNurbsPointCapacity; ++i)
        tooManyPoints += "K0 X" + std::to_string(i) + ".\n";
    // The 995 points with order 16 call for 995 + 16 = 1011 knots. Only one knot line follows, so
    // the curve is refused for the number it needs, not for the number written.
    std::string tooManyKnots = "G6.2 P16 K0 X0\n";
    for (int i = 1; i < 995; ++i)
        tooManyKnots += "K0 X" + std::to_string(i) + ".\n";
    tooManyKnots += "K1.\n";
    const RefusedCase cases[] = {
        {"order above 16", "G6.2 P17 K0 X1.\nK1.\n", "P17"},
        {"order 0", "G132 P0 Q0 X1.\nQ1.\n", "P0"},
        {"more points than fit", tooManyPoints, "G6.2"},
        {"more knots than fit", tooManyKnots, "G6.2"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        nc_test::ResetEverything();
        ResetNurbsMoves();
        RunProgram(c.program);
        EXPECT_EQ(gNcErrorCode, kNcErrorWordRange);
        // The reported word is the P word for a bad order and the G word for a curve that is too
        // large.
        EXPECT_EQ(gNcErrorDetail.word, c.word);
        EXPECT_NE(gCurrentMove.motion, kMoveNurbs);
        NurbsStepCursor cursor;
        StartNurbsSteps(cursor);
        SlotTriple p{};
        EXPECT_EQ(NextNurbsStepPoint(cursor, p), 0);
    }
}

// A program that ends inside the knot lines keeps the knots read; the missing
// ones repeat the last, so the curve ends there.
TEST_F(NurbsTest, ProgramEndingInsideTheKnots) {
    gControllerSettings.decimalPoint = 3;
    gNcModalState.decimalMode = 3;
    gIniSettings.movePitch = 1.0;
    // Three points of order 2 need five knots. The program gives 0, 1, 2 and 3, so the fifth
    // repeats the 3.
    RunProgram("G6.2 P2 K0 X0 Y0\nK1 X10\nK2 X10 Y10\nK3\n");
    const NurbsBuffers& b = gNurbsBuffers;
    ASSERT_EQ(b.pointCount, 3);
    ASSERT_EQ(b.knotCount, 5);
    EXPECT_EQ(b.knots[3], 3.0);
    EXPECT_EQ(b.knots[4], 3.0);
    const auto steps = AllSteps();
    ASSERT_FALSE(steps.empty());
    for (const auto& p : steps)
        EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
}

// Where the weighted basis sums to 0 the curve has no point: the stepping
// passes over it.
TEST_F(NurbsTest, PointsWithoutValueArePassedOver) {
    gControllerSettings.decimalPoint = 3;
    gNcModalState.decimalMode = 3;
    gIniSettings.movePitch = 50.0; // ten chords of 90 mm: two steps, at t 0.5 and 1
    // With weights 1 and -1, x is -10t / (1 - 2t), which has no value at t = 0.5.
    RunProgram("G6.2 P2 K0 X0 Y0 R1\nK0 X10 Y0 R-1\nK1\nK1\n");
    SlotTriple p{};
    EXPECT_EQ(NurbsCurvePoint(1, 0.5, p), 0);
    // The chords run from 0 to -20 at t 0.4, jump to 30 at 0.6 because 0.5 has no point, and come
    // back to 10: 20 + 50 + 20 = 90.
    EXPECT_NEAR(NurbsSpanLength(1), 90.0, 1e-9);
    const auto steps = AllSteps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_LT(Distance(steps[0], {10, 0, 0}), 1e-12);
}

TEST_F(NurbsTest, BuffersAllocatedOnceAndFreed) {
    EXPECT_EQ(gNurbsBuffers.allocated, 0);
    gControllerSettings.decimalPoint = 3;
    gNcModalState.decimalMode = 3;
    RunProgram("G6.2 P2 K0 X0\nK0 X1\nK1\nK1\n");
    ASSERT_EQ(gNurbsBuffers.allocated, 1);
    // The arrays have their full capacity even for this curve of four knots, so the counts, not
    // the array sizes, tell how much is in use.
    EXPECT_EQ(gNurbsBuffers.knots.size(), size_t(kNurbsKnotCapacity));
    EXPECT_EQ(gNurbsBuffers.x.size(), size_t(kNurbsPointCapacity));
    FreeNurbsBuffers();
    EXPECT_EQ(gNurbsBuffers.allocated, 0);
    EXPECT_TRUE(gNurbsBuffers.knots.empty());
    EXPECT_EQ(NurbsTotalLength(), 0.0);
}

} // namespace
