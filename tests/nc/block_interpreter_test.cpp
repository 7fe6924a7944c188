// The block interpreter: blocks to modal state and move geometry for the
// FANUC type, OSP and HEIDENHAIN dialects and the SIEMENS tool call; arcs by
// centre and by R with their checks; planes; canned-cycle words; subprograms
// in memory and in files; fractional G codes; range checks; the error texts.
#include "nc_test_support.h"

#include <cmath>
#include <vector>

namespace {

using nc_test::NcTest;
using nc_test::RunBlock;
using nc_test::RunBlocks;
using nc_test::TempFolder;
using nc_test::WriteFile;
namespace fs = std::filesystem;

// Defined here because M_PI is not part of standard C++.
constexpr double kPi = 3.14159265358979323846;

using Getter = double (*)();

// The getter is a plain function pointer, so a lambda used in a table must not capture anything.
// It is called after the blocks have run and reads the global state at that moment.
struct Check {
    const char* what;
    Getter get;
    double expected;
};

// The state of the program after its blocks ("|" between blocks).
struct BlockCase {
    int dialect;
    const char* blocks;
    std::vector<Check> checks;
    // A row that leaves this out demands that its blocks raise no error; it does not mean that
    // errors are ignored.
    int errorCode = 0;
};

// These accessors turn global fields of different types into double, so one table can compare
// integers, flags and coordinates alike.
double EndX() {
    return gCurrentMove.end[0];
}
double EndY() {
    return gCurrentMove.end[1];
}
double EndZ() {
    return gCurrentMove.end[2];
}
double Motion() {
    return gCurrentMove.motion;
}
double Feed() {
    return gCurrentMove.feed;
}
double ModalFeed() {
    return gNcModalState.modalFeed;
}
double Incremental() {
    return gNcModalState.incremental;
}
// In radians and without a sign: clockwise and counter-clockwise half circles both give pi.
double Sweep() {
    return gCurrentMove.sweep;
}
double ArcLength() {
    return gCurrentMove.arcLength;
}
double CentreX() {
    return gCurrentMove.centre[0];
}
double CentreY() {
    return gCurrentMove.centre[1];
}
double CentreZ() {
    return gCurrentMove.centre[2];
}
double StartRadius() {
    return gCurrentMove.startRadius;
}
// The sign carries the orientation: 17 becomes -17 when a negated axis mirrors the XY plane.
double PlaneCode() {
    return gCurrentMove.planeCode;
}
double ToolAxis() {
    return gCurrentMove.toolAxis;
}
// Holds a G code that changes what the block's axis words mean. Fractional codes appear without
// their point, so G50.1 is 501 and G51.1 is 511, but G6.2 is plain 6.
double GWord() {
    return gNcModalState.gWord;
}
double CycleCode() {
    return gNcModalState.cycleCode;
}
// K and L share this one count, which is 1 unless a block gives another.
double RepeatCount() {
    return gNcModalState.repeatCount;
}
double DwellTime() {
    return gNcModalState.dwellTime;
}
// The call as programmed, including a negative number. The modal tool below keeps the last tool:
// after T5 and T-1 the call is -1 and the modal tool still 5.
double ToolCall() {
    return gNcModalState.toolCall;
}
double ModalTool() {
    return gNcModalState.modalTool;
}

// Runs each case from a fresh run start and compares every check.
void RunCases(const std::vector<BlockCase>& cases, void (*setUp)() = nullptr) {
    for (const BlockCase& c : cases) {
        // Blocks change modal state that outlives them, so each case needs a full reset or it
        // would depend on the order of the table.
        nc_test::ResetEverything();
        gControllerSettings.dialect = c.dialect;
        // OSP and HEIDENHAIN also need their product flag; setting the dialect number is not
        // treated as enough here.
        if (c.dialect == kDialectOsp) gControllerSettings.ospProduct = 1;
        if (c.dialect == kDialectHeidenhain) gControllerSettings.heidenhainProduct = 1;
        // The hook sits between the two resets: after the first, which would discard its settings,
        // and before ResetNcState, which takes the run's starting values from settings and tool
        // position.
        if (setUp != nullptr) setUp();
        ResetNcState();
        // Each "|" in the string ends one block, so words on its two sides are interpreted in
        // separate calls.
        RunBlocks(c.blocks);
        EXPECT_EQ(gNcErrorCode, c.errorCode) << c.blocks;
        for (const Check& check : c.checks)
            EXPECT_NEAR(check.get(), check.expected, 1e-9) << c.blocks << ": " << check.what;
    }
}

TEST_F(NcTest, MotionWordsAndPositions) {
    const int F = kDialectFanuc;
    // Without a decimal point a value counts in thousandths, so Y-250 is -0.25. Under G91 each
    // axis word adds to the end point, hence 20 from two X10. words. An unsupported fraction such
    // as G2.5 leaves the motion at rapid while X1. in the same block still counts. G65 and G68.2
    // keep their words from acting as moves, and after G50.1 or G51.1 an X is data of that code,
    // not a target.
    RunCases({
        {F,
         "G0 X1. Y2. Z3.",
         {{"motion", Motion, 0}, {"x", EndX, 1}, {"y", EndY, 2}, {"z", EndZ, 3}}},
        {F, "G1 X1000 Y-250", {{"x", EndX, 1}, {"y", EndY, -0.25}}}, // UNIT increments
        {F, "G91 X10. X10.", {{"x", EndX, 20}, {"incremental", Incremental, 1}}},
        {F, "G1 X5.|G91 X1.|X1.|G90 X2.", {{"x", EndX, 2}, {"motion", Motion, 1}}},
        {F, "G1 X1. F200.|X2.", {{"feed", Feed, 200}, {"modal feed", ModalFeed, 200}}},
        {F, "G01 (X99.) X1.", {{"x", EndX, 1}}},
        {F, "g01 x5.", {{"x", EndX, 0}, {"motion", Motion, 0}}}, // lower case is no word
        {F, "G65 P100 X5.", {{"x", EndX, 0}, {"dwell", DwellTime, 0}}},
        {F, "X10. G52 X5.", {{"x", EndX, 10}, {"gWord", GWord, 52}}}, // the second X is a shift
        {F, "G2.5 X1.", {{"motion", Motion, 0}, {"x", EndX, 1}}},
        {F, "G1.0 X1.", {{"motion", Motion, 1}}},
        {F, "G1 X1.|G91.1 X1.", {{"incremental", Incremental, 0}, {"x", EndX, 1}}},
        {F, "G90.1 G1 X3.", {{"x", EndX, 3}}},
        {F, "G68.2 X0 Y0 R45.", {{"gWord", GWord, 0}}},
        {F, "G50.1 X0", {{"gWord", GWord, 501}, {"x", EndX, 0}}},
        {F, "G51.1 X5.", {{"gWord", GWord, 511}, {"x", EndX, 0}}},
        {F, "G6.2", {{"gWord", GWord, 6}}},
        {F, "G6.3 X5.", {{"gWord", GWord, 0}, {"x", EndX, 5}, {"motion", Motion, 0}}},
    });
}

// Reading only the integer part of these codes would run G50, G81, G91, G18, G98 and G40. Each
// expected value is the state from before the block, which the integer code would have changed.
TEST_F(NcTest, FractionalCodesOutsideTheTablesHaveNoEffect) {
    struct Case {
        const char* block;
        Getter get;
        double expected;
    };
    const Case cases[] = {
        {"G50.2", [] { return double(gNcModalState.scalingOn); }, 1},
        {"G81.5 Z-1.", CycleCode, 80},
        {"G91.2 X1.", Incremental, 0},
        {"G18.1", PlaneCode, 17},
        {"G98.1", [] { return double(gNcModalState.returnMode); }, 0},
        {"G40.1", [] { return double(gCompensationState); }, 1},
    };
    for (const Case& c : cases) {
        nc_test::ResetEverything();
        // Makes the return mode start at 0, so that G98.1 wrongly taken as G98 would show up as 1.
        gControllerSettings.returnLevel = 0;
        ResetNcState();
        // Set after ResetNcState, because that call puts the compensation state back to 0. Both
        // start at 1 so that a cancelling G50 or G40 would be visible.
        gNcModalState.scalingOn = 1;
        gCompensationState = 1;
        RunBlock(c.block);
        EXPECT_EQ(c.get(), c.expected) << c.block;
    }
}

// The tool axis is the index of the axis perpendicular to the plane: 2 (Z) for G17, 1 (Y) for G18
// and 0 (X) for G19.
TEST_F(NcTest, PlanesFollowTheAxisAssignment) {
    const int F = kDialectFanuc;
    RunCases({
        {F, "G18", {{"plane", PlaneCode, 18}, {"tool axis", ToolAxis, 1}}},
        {F, "G19", {{"plane", PlaneCode, 19}, {"tool axis", ToolAxis, 0}}},
        {F, "G18|G17", {{"plane", PlaneCode, 17}, {"tool axis", ToolAxis, 2}}},
    });
    // A negated axis reverses the XY plane: G02 runs as G03 and G41 as G42.
    RunCases({{F,
               "G17 G02 X10. I5.|G41 D1",
               {{"plane", PlaneCode, -17},
                {"motion", Motion, 3},
                {"side", [] { return double(gNcModalState.compensationSide); }, -1}}}},
             [] {
                 gControllerSettings.axisAssignment.negate[0] = 1;
                 // The interpreter works from the values derived here, so this call has to follow
                 // a change to the axis assignment and come before the first block.
                 DeriveAxisPermutation();
             });
}

TEST_F(NcTest, ArcsByCentreAndByRadius) {
    const int F = kDialectFanuc;
    // Distance from the chord to the centre for a chord of 10 and a radius of 10: the square root
    // of 10*10 - 5*5. Its sign tells on which side of the chord the centre lies.
    const double h = std::sqrt(75.0);
    // I, J and K are measured from the start point. A positive R takes the short arc, 2*asin(5/10)
    // = pi/3, and a negative R the long one, 2*pi - pi/3 = 5*pi/3. With the end on the start, a
    // centre gives a full circle but R gives no sweep, since R leaves the centre undetermined. R2.
    // cannot span a chord of 10, so the centre falls on the midpoint and the sweep is pi. Z in a
    // G17 arc becomes helix height and leaves the centre's Z at the start.
    RunCases({
        {F,
         "G02 X10. Y0 I5. J0",
         {{"cx", CentreX, 5},
          {"cy", CentreY, 0},
          {"sweep", Sweep, kPi},
          {"length", ArcLength, 5 * kPi},
          {"radius", StartRadius, 5}}},
        {F,
         "G18 G02 Z10. X0 K5. I0",
         {{"cz", CentreZ, 5},
          {"cx", CentreX, 0},
          {"sweep", Sweep, kPi},
          {"length", ArcLength, 5 * kPi}}},
        {F, "G02 X0 Y0 I5.", {{"sweep", Sweep, 2 * kPi}, {"length", ArcLength, 10 * kPi}}},
        {F, "G02 X0 Y0 R5.", {{"sweep", Sweep, 0}, {"length", ArcLength, 0}}},
        {F,
         "G03 X10. R-10.",
         {{"cx", CentreX, 5}, {"cy", CentreY, -h}, {"sweep", Sweep, 5 * kPi / 3}}},
        {F, "G03 X10. R10.", {{"cx", CentreX, 5}, {"cy", CentreY, h}, {"sweep", Sweep, kPi / 3}}},
        {F, "G02 X10. R10.", {{"cy", CentreY, -h}, {"sweep", Sweep, kPi / 3}}},
        {F, "G02 X10. R-10.", {{"cy", CentreY, h}, {"sweep", Sweep, 5 * kPi / 3}}},
        {F, "G02 X10. R2.", {{"cx", CentreX, 5}, {"cy", CentreY, 0}, {"sweep", Sweep, kPi}}},
        {F, "G03 X-5. Y5. I-5.", {{"sweep", Sweep, kPi / 2}, {"cx", CentreX, -5}}},
        {F, "G02 X-5. Y5. I-5.", {{"sweep", Sweep, 3 * kPi / 2}}},
        {F,
         "G03 X0 Y0 Z-5. I5.",
         {{"helix", [] { return gCurrentMove.helixHeight; }, -5},
          {"normal z", [] { return gCurrentMove.normal[2]; }, 1},
          {"cz", CentreZ, 0}}},
        {F, "G0 Z2.|G02 X10. I5.", {{"cz", CentreZ, 2}}},
    });
}

TEST_F(NcTest, ArcRadiusCheck) {
    // The check compares the radius at the start with the one at the end.
    auto tolerance = [] { gControllerSettings.rTolerance = 0.001f; };
    const int F = kDialectFanuc;
    // With the centre at X5, X10.001 gives radii of 5 and 5.001; a difference as large as the
    // tolerance already fails, while 0.0009 passes. A centre on the start point fails as well,
    // even when the end is there too and both radii are equal at 0. Its sweep stays 0.
    RunCases({{F, "G02 X10.001 I5.", {}, kNcErrorArcRadius},
              {F, "G02 X10.0009 I5.", {}},
              {F, "G02 X10. I0 J0", {{"sweep", Sweep, 0}}, kNcErrorArcRadius}, // zero radius
              {F, "G02 X0 Y0 I0 J0", {{"sweep", Sweep, 0}}, kNcErrorArcRadius}},
             tolerance);
    // R arcs never fail the check: a too small radius gives a half circle.
    RunCases({{F, "G02 X10. R1.", {{"sweep", Sweep, kPi}}}}, tolerance);
}

// The error needs three things at once: the setting, a feed of 0 and a cutting move with a target.
// G01 F0 alone moves nothing, and G00 does not use the programmed feed, so both pass.
TEST_F(NcTest, ZeroFeedCheck) {
    auto checkF0 = [] { gControllerSettings.checkF0 = 1; };
    const int F = kDialectFanuc;
    RunCases({{F, "G01 X10. F0", {}, kNcErrorZeroFeed},
              {F, "G01 F0", {}},
              {F, "G00 X10.", {}},
              {F, "G01 X10. F100.", {}}},
             checkF0);
}

TEST_F(NcTest, DwellWordsPerDialect) {
    const int F = kDialectFanuc, O = kDialectOsp, H = kDialectHeidenhain;
    // P counts in thousandths when written without a point, so P500 is 0.5, while X1.5 is taken as
    // it stands. F is a dwell time only for OSP. In FANUC type, F after an X time is still read as
    // a feed, but F directly after G04 changes neither dwell nor feed.
    RunCases({
        {F, "G04 P500", {{"dwell", DwellTime, 0.5}}},
        {F, "G04 X1.5", {{"dwell", DwellTime, 1.5}}},
        {F, "G04 X1. F100.", {{"dwell", DwellTime, 1}, {"feed", ModalFeed, 100}}},
        {F, "G04 F2.", {{"dwell", DwellTime, 0}, {"feed", ModalFeed, 0}}}, // rest passed over
        {O, "G04 F2.", {{"dwell", DwellTime, 2}}},
        {H, "G04 P1500", {{"dwell", DwellTime, 1.5}}},
        {F, "P2.5", {{"dwell", DwellTime, 2.5}}},
    });
}

TEST_F(NcTest, FeedWordsByFeedrateMode) {
    struct Case {
        int mode;
        const char* block;
        double feed;
    };
    // Mode 0 takes the number itself. Mode 1 always looks it up, dropping a fraction: F3.5 reads
    // entry 3. Mode 2 looks up a single digit, provided no point or space follows it: F3X1. gives
    // 300 but F3 X1. gives 3. Mode 3 looks up one or two digits, also before a space, and takes
    // F300 directly.
    const Case cases[] = {
        {0, "F3", 3},     {1, "F3", 300},    {1, "F3.5", 300}, {1, "F300", 300000},
        {2, "F3", 300},   {2, "F3X1.", 300}, {2, "F300", 300}, {2, "F3.", 3},
        {2, "F3 X1.", 3}, {3, "F30", 3000},  {3, "F300", 300}, {3, "F3 ", 300},
    };
    for (const Case& c : cases) {
        nc_test::ResetEverything();
        gControllerSettings.feedrateMode = c.mode;
        for (int k = 0; k < kFeedTableSize; ++k)
            gControllerSettings.feedTable.feed[k] = float(k * 100);
        // Breaks the rule for entry 300, where it would give 30000, so mode 1 must show the value
        // stored in that very entry.
        gControllerSettings.feedTable.feed[300] = 300000.0f;
        ResetNcState();
        RunBlock(c.block);
        EXPECT_EQ(gNcErrorCode, 0) << c.block;
        EXPECT_DOUBLE_EQ(gNcModalState.modalFeed, c.feed) << c.mode << " " << c.block;
    }
}

TEST_F(NcTest, SpindleToolAndProgramWords) {
    const int F = kDialectFanuc, O = kDialectOsp;
    // The spindle state is 1 for M03, -1 for M04 and 0 for M05. After M29 the S word sets the
    // tapping speed. Return modes are 1 after G98 and 0 after G99; OSP uses M52 to M54 instead,
    // with M53 giving 2 and M54 giving 0. In FANUC type M53 changes nothing, so the mode stays at
    // its starting value of 1.
    RunCases({
        {F,
         "M03 S1200",
         {{"spindle", [] { return double(gCurrentMove.spindle); }, 1},
          {"speed", [] { return gNcModalState.spindleSpeed; }, 1200}}},
        {F, "M04", {{"spindle", [] { return double(gCurrentMove.spindle); }, -1}}},
        {F, "M03|M05", {{"spindle", [] { return double(gCurrentMove.spindle); }, 0}}},
        {F,
         "M29 S500.",
         {{"rigid", [] { return double(gNcModalState.rigidTap); }, 1},
          {"tap speed", [] { return gNcModalState.tapSpindleSpeed; }, 500}}},
        {F,
         "N10 O123 T5",
         {{"n", [] { return double(gNcModalState.nWord); }, 10},
          {"o", [] { return double(gNcModalState.oWord); }, 123},
          {"tool", ToolCall, 5},
          {"modal tool", ModalTool, 5}}},
        {F, "T5|T-1", {{"tool", ToolCall, -1}, {"modal tool", ModalTool, 5}}},
        {F, "G98", {{"return", [] { return double(gNcModalState.returnMode); }, 1}}},
        {F, "G98|G99", {{"return", [] { return double(gNcModalState.returnMode); }, 0}}},
        {O, "M53", {{"return", [] { return double(gNcModalState.returnMode); }, 2}}},
        {O, "M52|M54", {{"return", [] { return double(gNcModalState.returnMode); }, 0}}},
        {F, "M53", {{"return", [] { return double(gNcModalState.returnMode); }, 1}}}, // not FANUC
    });
}

TEST_F(NcTest, ToolWordsWithTheLengthOffsetDigits) {
    RunCases({{kDialectFanuc,
               "T0305",
               {{"tool", ModalTool, 3},
                {"call", ToolCall, 3},
                {"h", [] { return double(gNcModalState.hNumber); }, 5}}},
              {kDialectFanuc,
               "T0300",
               {{"tool", ModalTool, 3}, {"h", [] { return double(gNcModalState.hNumber); }, 0}}}},
             [] {
                 // A T word of four digits is cut into two and two: T0305 is tool 3 with length
                 // offset 5. T0300 gives offset 0, which is not replaced by the tool number.
                 gMachineSettings.tWordSplit = 4;
                 gMachineSettings.tWordSplitFirst = 2;
                 gMachineSettings.tWordSplitSecond = 2;
             });
}

TEST_F(NcTest, SiemensAndHeidenhainToolCalls) {
    auto tools = [] {
        // The table must be allocated before an entry is named. The name is stored in capitals
        // while the block asks for "ball6", so the test also proves that letter case is ignored.
        AllocToolTable(10);
        gToolTable.tools[4].defined = 1;
        gToolTable.tools[4].name = "BALL6";
        gControllerSettings.siemensProduct = 1;
    };
    const int F = kDialectFanuc, H = kDialectHeidenhain;
    // A quoted name resolves to the number of its table entry, here 4, and to 0 when no entry has
    // it. The quoted call also ends the block, so X5. after it makes no move. Plain T words keep
    // working beside the T= form.
    RunCases(
        {{F, "T=\"ball6\" X5.", {{"tool", ToolCall, 4}, {"modal", ModalTool, 4}, {"x", EndX, 0}}},
         {F, "T = 7", {{"tool", ToolCall, 7}}},
         {F, "T=\"NONE\"", {{"tool", ToolCall, 0}}},
         {F, "T8", {{"tool", ToolCall, 8}}}},
        tools);
    // The spindle speed stays 0 because the S word of a TOOL CALL block is not taken up. The short
    // T form works in this dialect too.
    RunCases({{H,
               "TOOL CALL 12 Z S3000",
               {{"tool", ToolCall, 12},
                {"modal", ModalTool, 12},
                {"speed", [] { return gNcModalState.spindleSpeed; }, 0}}},
              {H, "tool call 3", {{"tool", ToolCall, 0}}}, // words start with capitals
              {H, "T4", {{"tool", ToolCall, 4}}}});
}

TEST_F(NcTest, RadiusOffsetWords) {
    auto memory = [] {
        // The offset is geometry plus wear, 5 + 0.25 = 5.25. Both values are exact in float, so no
        // rounding enters the comparison.
        gControllerSettings.offsetMemory.dGeometry[1] = 5.0f;
        gControllerSettings.offsetMemory.dWear[1] = 0.25f;
    };
    auto offset = [] { return gCurrentMove.radiusOffset; };
    auto state = [] { return double(gCompensationState); };
    const int F = kDialectFanuc;
    // G41 makes the offset positive and G42 negative, whichever of the D and G words comes first.
    // G40 clears the side at once but moves the state from 1 to 2. D1000 is passed over without an
    // error, whereas D-5 raises the range error; both leave the D number at 0.
    RunCases({{F, "G41 D1", {{"offset", offset, 5.25}, {"state", state, 1}}},
              {F, "G42 D1", {{"offset", offset, -5.25}}},
              {F, "D1 G41", {{"offset", offset, 5.25}}},
              {F,
               "G41 D1|G40",
               {{"state", state, 2},
                {"side", [] { return double(gNcModalState.compensationSide); }, 0}}},
              {F, "D1000 G41", {{"d", [] { return double(gNcModalState.dNumber); }, 0}}},
              {F,
               "D-5 G41",
               {{"d", [] { return double(gNcModalState.dNumber); }, 0}},
               kNcErrorWordRange}},
             memory);
    // With PRE READ G40 ends an active compensation in steps.
    for (int before : {0, 1, 2, 3}) {
        nc_test::ResetEverything();
        gControllerSettings.preRead = 1;
        // Only state 3 passes through the extra step 4; from 0, 1 or 2 the G40 goes straight to 0.
        // Without PRE READ the same word leads from 1 to 2, as tested above.
        gCompensationState = before;
        RunBlock("G40");
        EXPECT_EQ(gCompensationState, before == 3 ? 4 : 0) << before;
    }
    // D-CODE VALUE AUTO takes half the active tool's diameter.
    RunCases(
        {{F,
          "D2",
          {{"geometry", [] { return double(gControllerSettings.offsetMemory.dGeometry[2]); }, 4}}}},
        [] {
            // Half of the diameter 8 is written to the table entry named by the D word, so D2
            // fills entry 2 with 4. The stored entry is checked, not just the offset in use.
            gControllerSettings.dCodeAuto = 1;
            gActiveTool.tool.diameter = 8.0f;
        });
    // HEIDENHAIN: the active tool's entry, or half its diameter.
    RunCases({{kDialectHeidenhain, "G41", {{"offset", offset, 6}}}}, [] {
        // There is no D word in this block: the active tool number picks the entry. Entry 3 is
        // empty here, so half the diameter, 12 / 2 = 6, takes its place.
        SetActiveToolNumber(3);
        gActiveTool.tool.diameter = 12.0f;
    });
    RunCases({{kDialectHeidenhain, "G42", {{"offset", offset, -2.5}}}}, [] {
        SetActiveToolNumber(3);
        // Now entry 3 is filled and wins over the diameter: -(2 + 0.5) = -2.5 for G42.
        gControllerSettings.offsetMemory.dGeometry[3] = 2.0f;
        gControllerSettings.offsetMemory.dWear[3] = 0.5f;
    });
}

TEST_F(NcTest, LengthOffsetWords) {
    auto memory = [] {
        gControllerSettings.offsetMemory.hGeometry[1] = 100.0f;
        gControllerSettings.offsetMemory.hWear[1] = -0.5f;
    };
    for (const char* blocks : {"H1", "H1|H0", "H-1"}) {
        nc_test::ResetEverything();
        memory();
        ResetNcState();
        // Set after ResetNcState to imitate an active G43. H0 and the rejected H-1 must both clear
        // this sign along with the offset, while H1 keeps it and gives 100 - 0.5 = 99.5.
        gNcModalState.lengthSign = 1; // as G43 leaves it
        RunBlocks(blocks);
        const bool on = std::string(blocks) == "H1";
        EXPECT_DOUBLE_EQ(gCurrentMove.lengthOffset, on ? 99.5 : 0.0) << blocks;
        EXPECT_EQ(gNcModalState.lengthSign, on ? 1 : 0) << blocks;
        EXPECT_EQ(gNcErrorCode, std::string(blocks) == "H-1" ? kNcErrorWordRange : 0) << blocks;
    }
    // Looks at the last pass of the loop, in which H-1 was rejected, so nothing may have been
    // kept.
    EXPECT_DOUBLE_EQ(gLengthOffsetKept, 0.0);
    nc_test::ResetEverything();
    memory();
    // A negative sign turns the same table sum into -99.5, which shows that the kept value already
    // includes the sign.
    gNcModalState.lengthSign = -1;
    RunBlock("H1");
    EXPECT_DOUBLE_EQ(gLengthOffsetKept, -99.5);
    // H-CODE VALUE AUTO takes the gauge length of the active tool.
    gControllerSettings.hCodeAuto = 1;
    // H2 copies this height into geometry entry 2. The entry is a float, hence the float
    // comparison.
    gToolEnvelope.arborTopHeight = 120.0;
    RunBlock("H2");
    EXPECT_FLOAT_EQ(gControllerSettings.offsetMemory.hGeometry[2], 120.0f);
}

TEST_F(NcTest, CannedCycleWords) {
    const int F = kDialectFanuc, O = kDialectOsp, H = kDialectHeidenhain;
    // Z in a cycle block is the bottom of the hole and not a move: in the first row Z-5. lands in
    // bottomValue while the end point stays at the initial level of 50.
    auto bottom = [] { return gNcModalState.bottomValue; };
    auto rValue = [] { return gNcModalState.rValue; };
    auto initial = [] { return gNcModalState.initialLevel; };
    auto pending = [] { return double(gNcModalState.cyclePending); };
    // A cycle is modal, so X1. alone makes it pending again, but G00, G80 or, in FANUC type, G71
    // ends it and leaves code 80. A count of 0 is allowed, while K10000 and L-1 are rejected. OSP
    // reads G71 Z as a second return level and G274 as cycle 74. HEIDENHAIN fills numbered
    // parameters, with P02 stored at index 1, and starts the cycle with M99. The feed comes from
    // P05 in G83 but from P04 in G81.
    RunCases({
        {F,
         "G0 Z50.|G81 X10. Y10. Z-5. R2. F100.",
         {{"cycle", CycleCode, 81},
          {"bottom", bottom, -5},
          {"r", rValue, 2},
          {"initial", initial, 50},
          {"x", EndX, 10},
          {"z", EndZ, 50},
          {"pending", pending, 1},
          {"feed", Feed, 100}}},
        {F,
         "G83 Z-5. Q2. R1. K3",
         {{"q", [] { return gNcModalState.peckDepth; }, 2}, {"k", RepeatCount, 3}}},
        {F, "G81 Z-5. L0", {{"l", RepeatCount, 0}}},
        {F, "G81 Z-5. K10000", {{"k", RepeatCount, 1}}, kNcErrorWordRange},
        {F, "G81 Z-5. L-1", {}, kNcErrorWordRange},
        {F, "G81 Z-5.|X1.", {{"pending", pending, 1}, {"cycle", CycleCode, 81}}},
        {F, "G81 Z-5.|G00 X1.", {{"cycle", CycleCode, 80}, {"r", rValue, 0}}},
        {F, "G81 Z-5.|G80", {{"cycle", CycleCode, 80}}},
        {F, "G81 Z-5.|G73 Z-5.|G71", {{"cycle", CycleCode, 80}}},
        {O,
         "G71 Z20.",
         {{"second level", [] { return gNcModalState.secondReturnLevel; }, 20}, {"z", EndZ, 0}}},
        {O, "G274 Z-5.", {{"cycle", CycleCode, 74}}},
        {O,
         "G83 Z-5. K0.5",
         {{"retract", [] { return double(gControllerSettings.g83Retract); }, 0.5}}},
        {O,
         "G81 Z-5. NCYL",
         {{"no motion", [] { return double(gNcModalState.noCycleMotion); }, 1}}},
        {H,
         "G83 P01 2. P02 -20. P03 5. P05 100.|G0 X1.|M99",
         {{"cycle", CycleCode, 83},
          {"depth", [] { return gNcModalState.heidenhainParams[1]; }, -20},
          {"plunge", [] { return gNcModalState.heidenhainParams[2]; }, 5},
          {"feed", Feed, 100},
          {"pending", pending, 1},
          {"m", [] { return double(gNcModalState.mWord); }, 0}}},
        {H, "G81 P2 -3. P04 250.|M99", {{"cycle", CycleCode, 81}, {"feed", Feed, 250}}},
        {H,
         "G83 Q-4. K5",
         {{"q", [] { return gNcModalState.peckDepth; }, 4}, {"k", RepeatCount, 1}}},
    });
    // CYCLE(K0) and CYCLE(L0) IGNORE make a zero count one.
    RunCases(
        {{F, "G81 Z-5. K0", {{"k", RepeatCount, 1}}}, {F, "G81 Z-5. L0", {{"l", RepeatCount, 1}}}},
        [] {
            // With these set, K0 and L0 each run the cycle once; without them the count stays 0,
            // as the L0 row above shows.
            gControllerSettings.cycleK0Ignore = 1;
            gControllerSettings.cycleL0Ignore = 1;
        });
    // G80 with the R-level return puts the tool axis back to the start.
    for (int returnLevel : {0, 1}) {
        nc_test::ResetEverything();
        gControllerSettings.returnLevel = returnLevel;
        ResetNcState();
        RunBlocks("G0 Z30.|G81 Z-5.");
        // Moves the position away from both levels, so the outcome shows whether G80 wrote it: 30
        // is restored with return level 0, and 99 survives with 1.
        gNcModalState.programmedPosition[2] = 99.0;
        RunBlock("G80");
        EXPECT_DOUBLE_EQ(gNcModalState.programmedPosition[2], returnLevel == 0 ? 30.0 : 99.0);
    }
}

TEST_F(NcTest, ReferenceReturnWords) {
    const int F = kDialectFanuc;
    auto kind = [] { return double(gReferenceReturn.kind); };
    auto point = [] { return double(gReferenceReturn.pointNumber); };
    // Kind 1 stands for G28 and G30, 2 for G29 and 3 for G27, and it lasts for one block. The axis
    // words of G28 are an intermediate point with a given flag per axis, since 0 is a valid
    // coordinate; the end point does not move. G30 counts its points from 0, so P3 is stored as 2,
    // and a rejected P7 leaves 1.
    RunCases({
        {F,
         "G28 X10. Y20.",
         {{"kind", kind, 1},
          {"ix", [] { return gReferenceReturn.intermediate[0]; }, 10},
          {"iy", [] { return gReferenceReturn.intermediate[1]; }, 20},
          {"given z", [] { return double(gReferenceReturn.intermediateGiven[2]); }, 0},
          {"x", EndX, 0}}},
        {F, "G30 P3 Z1.", {{"kind", kind, 1}, {"point", point, 2}}},
        {F, "G30 P7 Z1.", {{"point", point, 1}}, kNcErrorWordRange},
        {F,
         "G29 X5.",
         {{"kind", kind, 2}, {"tx", [] { return gReferenceReturn.g29Target[0]; }, 5}}},
        {F, "G27 X5.", {{"kind", kind, 3}, {"x", EndX, 5}}},
        {F, "G28 X1.|X2.", {{"kind", kind, 0}, {"x", EndX, 2}}},
    });
    RunCases({{F, "G91 G28 X10.", {{"ix", [] { return gReferenceReturn.intermediate[0]; }, 13}}}},
             [] {
                 // Under G91 the intermediate point is relative to where the tool stands: 3 + 10 =
                 // 13. It has to be set in the hook because ResetNcState copies the tool position
                 // into the run.
                 gToolPosition = Vec3{3, 0, 0};
             });
}

TEST_F(NcTest, WordsThatIndexTablesAreRangeChecked) {
    const int F = kDialectFanuc, O = kDialectOsp;
    // Each limit is tested on both sides. L20 and G54.1 numbers are stored six places further on,
    // so P194 reaches entry 200, the last that L2 can address, and P195 is rejected. P2147483647
    // would overflow an int if the six were added before the check.
    RunCases({
        {F, "G10 L2 P200 X5.", {}},
        {F, "G10 L2 P201 X5.", {}, kNcErrorWordRange},
        {F, "G10 L2 P-1 X5.", {}, kNcErrorWordRange},
        {F, "G10 L20 P194 X1.", {}},
        {F, "G10 L20 P195 X1.", {}, kNcErrorWordRange},
        {F, "G10 L20 P2147483647 X1.", {}, kNcErrorWordRange},
        {F, "G10 L10 P999 R5.", {}},
        {F, "G10 L10 P1000 R5.", {}, kNcErrorWordRange},
        {F, "G54.1 P194", {}},
        {F, "G54 P195", {}, kNcErrorWordRange},
        {F, "G54.1 P0", {}, kNcErrorWordRange},
        {F, "F1000", {}}, // DIRECT: no table
        {O, "G15 H200", {}},
        {O, "G16 H201", {}, kNcErrorWordRange},
        {F, "M98 P-2", {}, kNcErrorWordRange},
    });
    // In this mode F is a table index, so 999 is the last one accepted and a rejected value leaves
    // the feed at 0. In direct mode above the same F1000 is an ordinary feed.
    RunCases({{F, "F1000", {{"feed", ModalFeed, 0}}, kNcErrorWordRange},
              {F, "F-1", {}, kNcErrorWordRange},
              {F, "F999", {}}},
             [] { gControllerSettings.feedrateMode = 1; });
    nc_test::ResetEverything();
    RunBlock("G10 L20 P195 X1.");
    // The error names the shifted number, 195 + 6 = 201, not the one written in the block.
    EXPECT_EQ(gNcErrorDetail.word, "P201");
}

TEST_F(NcTest, HeidenhainKeepsItsCentreAndEndsBlocksAtSemicolons) {
    const int H = kDialectHeidenhain;
    RunCases({
        {H,
         "I5. J0|G02 X10. Y0",
         {{"cx", CentreX, 5}, {"sweep", Sweep, kPi}, {"length", ArcLength, 5 * kPi}}},
        {H, "I5. J0", {{"length", ArcLength, 0}, {"cx", CentreX, 5}}},
        {H,
         "G1 X10.|G91 I-5. J0|G90 G03 X0 Y0",
         {{"cx", CentreX, 5}, {"sweep", Sweep, kPi}}}, // relative to the start with G91
        {H, "G02 X0 Y0", {{"sweep", Sweep, 0}}},       // no centre since the run start
        {H, "G01 X1. ; Y2.", {{"x", EndX, 1}, {"y", EndY, 0}}},
    });
    // Only HEIDENHAIN treats the semicolon as the end of the block; in FANUC type the Y word
    // behind it is still read.
    RunCases({{kDialectFanuc, "G01 X1. ; Y2.", {{"y", EndY, 2}}}});
}

TEST_F(NcTest, PluginElementsBecomeMoves) {
    // Index 0 selects a reader plug-in, after which InterpretBlock takes its input from
    // gPluginElement and no block text is needed.
    gReaderPluginIndex = 0;
    gPluginElement.kind = kMoveArcCcw;
    gPluginElement.end = {10, 0, 0};
    gPluginElement.centre = {5, 0, 0};
    gPluginElement.plane = 17;
    gPluginElement.feed = 300;
    InterpretBlock();
    EXPECT_EQ(gCurrentMove.motion, kMoveArcCcw);
    // From X0 to X10 around X5 is half a circle, so the sweep is pi and the length 5 * pi, as for
    // an arc written in blocks.
    EXPECT_NEAR(gCurrentMove.sweep, kPi, 1e-12);
    EXPECT_NEAR(gCurrentMove.arcLength, 5 * kPi, 1e-12);
    EXPECT_DOUBLE_EQ(gCurrentMove.feed, 300);
    EXPECT_EQ(gCurrentMove.produced, 1);
    // The next element starts where this one ended; 1000 + n is a tool change.
    gPluginToolActive = 1;
    gPluginElement.kind = 1007;
    InterpretBlock();
    EXPECT_EQ(gCurrentMove.start, (SlotTriple{10, 0, 0}));
    EXPECT_EQ(gNcModalState.toolCall, 7);
    EXPECT_EQ(gNcModalState.modalTool, 7);
    EXPECT_EQ(gPluginToolActive, 0);
    // 1000 + 0 names no tool, so the modal tool must stay at 7.
    gPluginElement.kind = 1000;
    InterpretBlock();
    EXPECT_EQ(gNcModalState.modalTool, 7);
}

TEST_F(NcTest, ResetNcStateStartsARunAtTheToolPosition) {
    gToolPosition = Vec3{1, 2, 3};
    gTotalWorkOffset = Vec3{4, 5, 6};
    gControllerSettings.workOffsetTable.entries[1] = Vec3{4, 5, 6}; // the run starts in WK1
    gControllerSettings.decimalPoint = kDecimalModeNormal;
    gControllerSettings.returnLevel = 0;
    gControllerSettings.endOfRecord = '%';
    gControllerSettings.initialPlane = 18;
    AllocToolTable(3);
    // These four are given values a fresh run must not have, so the zero and kNoCycle checks below
    // prove that ResetNcState really wrote them.
    gNcModalState.incremental = 1;
    gNcModalState.cycleCode = 81;
    gNcErrorCode = 5;
    gCompensationState = 3;
    ResetNcState();
    EXPECT_EQ(gCurrentMove.end, (SlotTriple{1, 2, 3}));
    EXPECT_EQ(gNcModalState.programmedPosition, (SlotTriple{1, 2, 3}));
    EXPECT_DOUBLE_EQ(gNcModalState.startPoint.z, 3);
    EXPECT_DOUBLE_EQ(gNcModalState.offsetAtRunStart.y, 5);
    EXPECT_EQ(gNcModalState.decimalMode, kDecimalModeNormal);
    EXPECT_EQ(gNcModalState.returnMode, 0);
    // 0 means that the start code must still be found, because an end-of-record character is set.
    EXPECT_EQ(gNcModalState.startCodeState, 0);
    EXPECT_EQ(gNcModalState.cycleCode, kNoCycle);
    EXPECT_EQ(gNcModalState.incremental, 0);
    EXPECT_EQ(gCurrentMove.planeCode, 18);
    EXPECT_EQ(gNcErrorCode, 0);
    EXPECT_EQ(gCompensationState, 0);
    // The tool table is prepared for the run as well: type and pen of the first slot become -1 and
    // its shift takes the marker for unset. It has to be allocated before the reset for that.
    EXPECT_EQ(gToolTable.tools[0].type, -1);
    EXPECT_EQ(gToolTable.pen[0], -1);
    EXPECT_FLOAT_EQ(gToolTable.shift[0], kUnsetSlotShift);
    // A blank EOR or a reader plug-in: no start code to search.
    gReaderPluginIndex = 0;
    ResetNcState();
    EXPECT_EQ(gNcModalState.startCodeState, 1);
}

// --- Subprograms -----------------------------------------------------------

class SubprogramTest : public NcTest {
  protected:
    void SetUp() override {
        NcTest::SetUp();
        gNcProgramPath = folder_.folder() + "main.nc";
        WriteFile(gNcProgramPath, "M98 P2\nM30\nO2\nG1X5.\nM99\n");
        ResetNcState();
    }
    // Kept out of SetUp so that tests can also check what happens without a program in memory. The
    // index is allocated first because LoadNcProgram enters the O numbers into it. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void LoadMemory() {
        gControllerSettings.runTypeMemory = 1;
        AllocNcSubprogramIndex();
        ASSERT_EQ(LoadNcProgram(), 1);
    }
    TempFolder folder_;
};

TEST_F(SubprogramTest, MemorySubprogramsAreCalledAndLeft) {
    LoadMemory();
    nc_test::InstallEditor();
    gRunState.runMode = 1;
    // Stands for the line that makes the call. M99 must come back to it: the pane line is 1 and
    // the editor receives the single jump "J1 ".
    gNcReaderState.mainLine = 1;
    RunBlock("M98 P2 X9.");
    ASSERT_EQ(gNcReaderState.level, 1);
    EXPECT_EQ(gNcReaderState.levels[1].name, "O0002");
    // Two lines counted means that the next line read is O2 itself.
    EXPECT_EQ(gNcReaderState.levels[1].lineCounter, 2);
    EXPECT_DOUBLE_EQ(gCurrentMove.end[0], 0.0); // the block ended at the call
    RunBlock("M99");
    EXPECT_EQ(gNcReaderState.level, 0);
    EXPECT_EQ(gNcReaderState.paneLine, 1);
    EXPECT_EQ(nc_test::gEditorCalls.log, "J1 ");
    RunBlock("M99"); // at the main level nothing happens
    EXPECT_EQ(gNcReaderState.level, 0);
    RunBlock("M98 P7"); // not in the index
    EXPECT_EQ(gNcReaderState.level, 0);
}

TEST_F(SubprogramTest, M30EndsAMemoryRun) {
    // Before LoadMemory, M30 has no effect on the end state.
    RunBlock("M30");
    EXPECT_EQ(gNcModalState.endState, 0);
    LoadMemory();
    RunBlock("M30 X5.");
    // State 2 ends the run at once, and X5. behind the M30 is not read.
    EXPECT_EQ(gNcModalState.endState, 2);
    EXPECT_DOUBLE_EQ(gCurrentMove.end[0], 0.0);
    gNcModalState.endState = 0;
    // Cycle steps are still waiting, so the program end gives state 1 instead of 2.
    gCycleStepList.count = 3;
    RunBlock("M02");
    EXPECT_EQ(gNcModalState.endState, 1);
}

TEST_F(SubprogramTest, MemoryCallsNeedRunTypeMemory) {
    RunBlock("M98 P2 X9.");
    EXPECT_EQ(gNcReaderState.level, 0);
    EXPECT_DOUBLE_EQ(gCurrentMove.end[0], 0.0); // the block still ends
}

TEST_F(SubprogramTest, SubprogramFilesAreOpenedFromTheProgramFolder) {
    struct Case {
        int dialect;
        const char* file;  // created in the program's folder; "" none
        const char* block; // the call
        int entered;
        const char* name;
    };
    // A number is tried both as written and padded to four digits, so O5 and O0005 are both found.
    // The name form in angle brackets works with or without a space, but not for OSP, which has
    // CALL instead. When no file opens, the level stays at 0.
    const Case cases[] = {
        {kDialectFanuc, "O5", "M198 P5", 1, "O5"},
        {kDialectFanuc, "O0005", "M198 P5", 1, "O0005"},
        {kDialectFanuc, "O1234", "M198 P1234", 1, "O1234"},
        {kDialectFanuc, "", "M198 P5", 0, ""},
        {kDialectFanuc, "SUB1", "M98 <SUB1>", 1, "SUB1"},
        {kDialectFanuc, "SUB1", "M98<SUB1> X5.", 1, "SUB1"},
        {kDialectFanuc, "SUB1", "M98 <1SUB>", 0, ""},
        {kDialectOsp, "SUB1", "M98 <SUB1>", 0, ""},
        {kDialectOsp, "OSUB", "CALL OSUB", 1, "OSUB"},
        {kDialectOsp, "O12", "CALL O12", 1, "O12"},
        {kDialectFanuc, "DEEP",
         "M98 <"
         "A23456789012345678901234567890123>",
         0, ""},
    };
    for (const Case& c : cases) {
        nc_test::ResetEverything();
        // A new folder for each case, so that a file created by an earlier row cannot satisfy a
        // later call.
        TempFolder folder;
        gNcProgramPath = folder.folder() + "main.nc";
        WriteFile(gNcProgramPath, "M30\n");
        if (*c.file != '\0') WriteFile(folder.folder() + c.file, "G1X1.\n");
        gControllerSettings.dialect = c.dialect;
        ResetNcState();
        RunBlock(c.block);
        EXPECT_EQ(gNcReaderState.level, c.entered) << c.block << " " << c.file;
        if (c.entered) {
            EXPECT_EQ(gNcReaderState.levels[1].name, c.name);
            EXPECT_NE(gNcReaderState.levels[1].file, nullptr);
        }
        // Entered or not, the block ends at the call, so X5. behind the name never becomes a move.
        EXPECT_DOUBLE_EQ(gCurrentMove.end[0], 0.0) << c.block;
    }
}

TEST_F(SubprogramTest, NamesCannotLeaveTheProgramFolder) {
    fs::create_directory(folder_.path() / "A");
    // A/B really exists, so the refusal of both spellings must come from the separator in the name
    // and not from a missing file.
    WriteFile(folder_.folder() + "A/B", "G1X1.\n");
    // A file beside the program's folder, reachable through A/.. .
    const std::string outside = folder_.path().filename().string() + "_outside";
    const fs::path outsidePath = folder_.path().parent_path() / outside;
    WriteFile(outsidePath, "G1X1.\n");
    const std::string up = "A/../../" + outside;
    for (const std::string& block :
         {std::string("M98 <A/B>"), std::string("M98 <A\\B>"), "M98 <" + up + ">"}) {
        RunBlock(block);
        EXPECT_EQ(gNcReaderState.level, 0) << block;
    }
    gControllerSettings.dialect = kDialectOsp;
    RunBlock("CALL " + up);
    EXPECT_EQ(gNcReaderState.level, 0);
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up cannot end the test
    // with an exception.
    fs::remove(outsidePath, ignored);
}

TEST_F(SubprogramTest, AtMostFourLevelsAreEntered) {
    // The file calls nothing itself; the nesting comes from repeating the call six times without a
    // return. Calls beyond the limit are dropped, and the six returns stop at level 0 instead of
    // going below it.
    WriteFile(folder_.folder() + "S", "M99\n");
    for (int k = 0; k < 6; ++k)
        RunBlock("M98 <S>");
    EXPECT_EQ(gNcReaderState.level, kMaxSubprogramLevel);
    for (int k = 0; k < 6; ++k)
        RunBlock("M99");
    EXPECT_EQ(gNcReaderState.level, 0);
}

TEST_F(SubprogramTest, OspReturnsWithRts) {
    WriteFile(folder_.folder() + "S", "RTS\n");
    gControllerSettings.dialect = kDialectOsp;
    RunBlock("CALL S");
    ASSERT_EQ(gNcReaderState.level, 1);
    // RTS ends its block like M99, so the X word behind it is not read.
    RunBlock("RTS X5.");
    EXPECT_EQ(gNcReaderState.level, 0);
    EXPECT_DOUBLE_EQ(gCurrentMove.end[0], 0.0);
}

TEST_F(SubprogramTest, AReturnToAnOuterMemoryLevelPutsTheEditorThere) {
    WriteFile(gNcProgramPath, "M30\nO2\nM98 <S>\nM99\n");
    WriteFile(folder_.folder() + "S", "M99\n");
    LoadMemory();
    nc_test::InstallEditor();
    gRunState.runMode = 1;
    RunBlock("M98 P2");
    ASSERT_EQ(ReadNcLine(), 1); // O2
    ASSERT_EQ(ReadNcLine(), 1); // M98 <S>
    RunBlock(gNcReaderState.lineText);
    ASSERT_EQ(gNcReaderState.level, 2);
    RunBlock("M99");
    EXPECT_EQ(gNcReaderState.level, 1);
    EXPECT_EQ(gNcReaderState.paneLine, 3);
    EXPECT_EQ(nc_test::gEditorCalls.log, "J2 M3 J3 ");
}

// --- Error texts -------------------------------------------------------------

TEST_F(NcTest, EveryInterpreterErrorHasItsTexts) {
    // These details fill the gaps in the texts: the line for codes 6 to 9, column and character
    // for 4, the column alone for 5 and the word for 8.
    gNcReaderState.mainLine = 12;
    gControllerSettings.endOfRecord = '%';
    gNcErrorDetail.column = 7;
    gNcErrorDetail.character = '$';
    gNcErrorDetail.word = "D-5";
    struct Case {
        int code;
        int forLog;
        const char* english;
        const char* japanese;
    };
    const Case cases[] = {
        {1, 0, "G02/G03 IJK Error - Invalid IJK Value.",
         "G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる"},
        {2, 0, "Zero Feedrate!", "送り速度が0です!"},
        {3, 0, "Start Code(%) is not Fonud !", "開始コード(%)が見つかりません!"},
        {3, 1, "Start Code(%) is Not Found !", "開始コード(%)が見つかりません!"},
        {4, 0, "7\"$\" - Invalid Character!", "7文字目\"$\" - 不正文字検出!"},
        {5, 0, "7th - Double decimal points!", "7文字目 - 小数点重複!"},
        {6, 0, "Over Offset - Reverse Arc!(12Line)", "過剰オフセット - 円弧が反転!(12行目)"},
        {6, 1, "Over Offset - Reverse Arc!", "過剰オフセット - 円弧が反転!"},
        {7, 0, "Over Offset - Alarm(12Line)", "過剰オフセット - アラーム(12行目)"},
        {8, 0, "D-5 - Number out of range!(12Line)", "D-5 - 番号が範囲外です!(12行目)"},
        {9, 0, "Too many blocks without plane motion in radius offset!(12Line)",
         "径補正中に平面移動のないブロックが多すぎます!(12行目)"},
    };
    for (const Case& c : cases) {
        std::string english, japanese;
        // The third argument asks for the log form. It alters code 3 in English and code 6 in both
        // languages, where the line number is left out.
        ASSERT_EQ(FormatNcErrorText(c.code, 1, c.forLog, english), 1);
        ASSERT_EQ(FormatNcErrorText(c.code, 0, c.forLog, japanese), 1);
        EXPECT_EQ(english, c.english);
        EXPECT_EQ(japanese, c.japanese);
    }
    std::string text;
    // 0 means no error and 10 lies just past the last code; for both the function returns 0.
    EXPECT_EQ(FormatNcErrorText(0, 1, 0, text), 0);
    EXPECT_EQ(FormatNcErrorText(10, 1, 0, text), 0);
    gNcErrorDetail.character = '\x81'; // a lead byte would break the message's UTF-8
    FormatNcErrorText(4, 1, 0, text);
    EXPECT_EQ(text, "7\"?\" - Invalid Character!");
}

} // namespace
