// Tools from plug-ins: the conversions between tool records and the value
// groups, the per-line calls of the comment-tool plug-in with their status
// words and names, and the refusal of values the cutters cannot use. The
// plug-in's entry points are functions of this test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/active_tool.h"
#include "engine/plugin_tools.h"
#include "platform/message_box.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// What the test plug-in writes on its next call.
struct Definition {
    // The defaults together form a definition that is accepted, so a test that changes one field
    // knows that this field alone caused a different outcome.
    int32_t type = 2;
    float diameter = 6.0f;
    float corner = 0.0f;
    float flute = 30.0f;
    int32_t pen = 4;
    float shift = 1.5f;
    const char* name = "plug-in mill";
    // Takes precedence over name: the buffer is then filled to its last byte and holds no
    // terminator.
    bool longName = false;
    // With 1 the values become the active tool, with 0 they define no tool, and
    // kCommentToolStopCalling also ends the per-line calls.
    int32_t status = 1;
};
// A plug-in entry point is a plain function pointer and can carry no test data of its own, so the
// values to write and the call count pass through these globals. SetUp restores both.
Definition gNext;
int gToolCalls = 0;

// Serves as both the per-line and the whole-file entry point, so its parameters must match both.
// It ignores the text it is given, and it leaves the unnamed arrays and cornerValues[1] as the
// caller set them.
void TestVavorudTool(const char*, int32_t* type, float* diameter, float cornerValues[2], float*,
                     float*, float*, float neckValues[2], uint32_t widthValues[2],
                     float* fluteLength, char name[kVlToolNameSize], float* shift, int32_t* pen,
                     int32_t* status) {
    ++gToolCalls;
    *type = gNext.type;
    *diameter = gNext.diameter;
    cornerValues[0] = gNext.corner;
    neckValues[0] = neckValues[1] = 0.0f;
    widthValues[0] = widthValues[1] = 0;
    *fluteLength = gNext.flute;
    if (gNext.longName)
        std::memset(name, 'x', kVlToolNameSize);
    else
        std::strcpy(name, gNext.name);
    *shift = gNext.shift;
    *pen = gNext.pen;
    *status = gNext.status;
}

// Starts each test with tool 1, a flat cutter of diameter 10 on pen 1, as the active tool. A test
// can then tell from the tool number, diameter and pen byte whether a plug-in tool took over or
// was turned away.
class PluginToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetPluginHost();
        ResetPluginTools();
        ResetToolTable();
        ResetActiveTool();
        ResetMachineSettings();
        ResetSettings();
        ResetShellServices();
        ResetMessageBoxes();
        // The table must be allocated before the reference to slot 1 is taken, and slot 1 must be
        // filled before ActivateTool reads it.
        ASSERT_EQ(AllocToolTable(5), 1);
        ToolRecord& t1 = gToolTable.tools[1];
        t1.defined = 1;
        t1.type = kToolFlat;
        t1.diameter = 10.0f;
        t1.fluteLength = 20.0f;
        gToolTable.pen[1] = 1;
        ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
        SetActiveToolNumber(1);
        gRunState.batchLevel = 0;
        gNext = Definition{};
        gToolCalls = 0;
        // Has to come after ResetPluginHost, as the resets are there to start from a host without
        // test entry points.
        gPluginTables.commentTool.VAVORUDTOOL = TestVavorudTool;
    }
    void TearDown() override {
        ResetPluginHost();
        ResetPluginTools();
        ResetToolTable();
        ResetActiveTool();
        ResetMessageBoxes();
    }
};

// The conversion works in place: the record enters with the plug-in's code in type and leaves with
// the engine's type. Codes 103 and 3 both give a bull nose, but only 103 takes neck value 6 as the
// shank diameter. For a T-throw the radius decides: 5 on diameter 10 is half the diameter, hence a
// ball; 0 gives a flat; 3 on diameter 20 gives a bull nose with corner offset 20 / 2 - 3 = 7.
TEST_F(PluginToolsTest, TypeCodesBecomeTheToolTheyName) {
    const struct {
        const char* what;
        int32_t code;
        float d, r, neck1;
        int type;
        float shank, cornerOffset, cornerRadius2, flute;
    } cases[] = {
        {"bull nose with a shank", 103, 10.0f, 2.0f, 6.0f, kToolBullNose, 6.0f, 0.0f, 0.0f, 5.0f},
        {"bull nose without", 3, 10.0f, 2.0f, 6.0f, kToolBullNose, 0.0f, 0.0f, 0.0f, 5.0f},
        {"T-throw as a ball", kToolTThrow, 10.0f, 5.0f, 0.0f, kToolBall, 0.0f, 0.0f, 5.0f, 5.0f},
        {"T-throw as a flat", kToolTThrow, 10.0f, 0.0f, 0.0f, kToolFlat, 0.0f, 5.0f, 0.0f, 1.0f},
        {"T-throw as a bull nose", kToolTThrow, 20.0f, 3.0f, 0.0f, kToolBullNose, 0.0f, 7.0f, 3.0f,
         3.0f},
        {"general with a tip and a shank", 1100, 8.0f, 0.0f, 7.0f, kToolGeneral, 7.0f, 0.0f, 0.0f,
         5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRecord t;
        t.type = c.code;
        t.diameter = c.d;
        // The T-throw rows come in with a flute of 1, shorter than two of their radii. The
        // expected lengths 5, 1 and 3 are each the larger of that flute and the corner radius.
        t.fluteLength = c.code == kToolTThrow ? 1.0f : 5.0f;
        // The second elements differ from one another so that a mix-up shows: 2.5 may arrive only
        // as the throw width of a T-throw, and the taper's 3 only as the tip diameter of code
        // 1100.
        const float corner[2] = {c.r, 2.5f};
        const float taper[2] = {0.0f, 3.0f};
        const float neck[2] = {0.0f, c.neck1};
        const uint32_t width[2] = {11, 12};
        ToolFromPluginValues(&t, corner, taper, neck, width);
        EXPECT_EQ(t.type, c.type);
        EXPECT_FLOAT_EQ(t.shankDiameter, c.shank);
        EXPECT_FLOAT_EQ(t.cornerRadius, c.r);
        if (c.code == kToolTThrow) {
            EXPECT_FLOAT_EQ(t.cornerOffset, c.cornerOffset);
            EXPECT_FLOAT_EQ(t.cornerRadius2, c.cornerRadius2);
            EXPECT_FLOAT_EQ(t.fluteLength, c.flute);
            EXPECT_FLOAT_EQ(t.throwWidth, 2.5f);
            EXPECT_EQ(t.throwValue1, 11);
            EXPECT_EQ(t.throwValue2, 12);
        } else {
            EXPECT_FLOAT_EQ(t.throwWidth, 0.0f);
            EXPECT_FLOAT_EQ(t.tipDiameter, c.code == 1100 ? 3.0f : 0.0f);
        }
    }
}

TEST_F(PluginToolsTest, RecordsGoOutAsTheirTypeCodeAndLengthValues) {
    ToolRecord t;
    t.type = kToolFlat;
    t.shankDiameter = 6.0f;
    t.cornerRadius = 0.5f;
    t.tipWidth = 1.25f;
    int32_t code = 0;
    // The nines are markers: an element that still holds 9 after the call was not written.
    float corner[2] = {9.0f, 9.0f}, neck[2] = {9.0f, 9.0f};
    uint32_t width[2] = {0, 0};
    ToolToPluginValues(t, &code, corner, neck, width);
    EXPECT_EQ(code, 102);
    EXPECT_FLOAT_EQ(corner[0], 0.5f);
    EXPECT_FLOAT_EQ(corner[1], 9.0f); // nothing else is written
    float tipWidth = 0.0f;
    // The tip width travels as the raw bits of a float in an unsigned slot. Copying the bytes
    // recovers 1.25, where a numeric conversion would give a meaningless number.
    std::memcpy(&tipWidth, &width[0], sizeof tipWidth);
    EXPECT_FLOAT_EQ(tipWidth, 1.25f);

    // Kind 1 carries only value 6; kind 3 also values 4 and 5.
    for (int kind : {1, 3}) {
        ToolLengthRecord l;
        l.kind = kind;
        for (int k = 0; k < 6; ++k)
            l.values[k] = float(k + 1);
        float values[3] = {0.0f, 0.0f, 0.0f};
        ToolLengthToPluginValues(l, values);
        EXPECT_FLOAT_EQ(values[0], 6.0f);
        EXPECT_FLOAT_EQ(values[1], kind == 3 ? 4.0f : 0.0f);
        ToolLengthRecord back;
        back.kind = kind;
        // The plug-in's order is value 6, then 4, then 5, so 16 lands in values[5], 14 in
        // values[3] and 15 in values[4].
        const float in[3] = {16.0f, 14.0f, 15.0f};
        ToolLengthFromPluginValues(&back, in);
        EXPECT_FLOAT_EQ(back.values[5], 16.0f);
        EXPECT_FLOAT_EQ(back.values[3], kind == 3 ? 14.0f : 0.0f);
        EXPECT_FLOAT_EQ(back.values[4], kind == 3 ? 15.0f : 0.0f);
    }
}

TEST_F(PluginToolsTest, ACommentDefinitionBecomesTheActiveToolInSlotZero) {
    EXPECT_EQ(ReadToolFromCommentLine("(TOOL)\n"), 1);
    EXPECT_EQ(gPluginToolActive, 1);
    EXPECT_EQ(gActiveTool.toolNumber, 0);
    EXPECT_EQ(gToolTable.tools[0].defined, 1);
    EXPECT_FLOAT_EQ(gActiveTool.tool.diameter, 6.0f);
    // Half of the plug-in's diameter of 6: the envelope must be derived anew for the plug-in tool,
    // not kept from tool 1.
    EXPECT_DOUBLE_EQ(gToolEnvelope.neckRadius, 3.0);
    EXPECT_EQ(gActiveTool.penIndex, 4);
    EXPECT_EQ(gPenByte, kPenCodes[4]);
    EXPECT_FLOAT_EQ(gActiveTool.lengthShift, 1.5f);
    EXPECT_EQ(gToolTable.tools[0].name, "plug-in mill");
}

TEST_F(PluginToolsTest, StatusTwoStopsTheCallsUntilTheStatusesAreCleared) {
    gNext.status = kCommentToolStopCalling;
    ReadToolFromCommentLine("(A)\n");
    ReadToolFromCommentLine("(B)\n");
    EXPECT_EQ(gToolCalls, 1);
    ClearCommentToolStatus(); // the next run
    ReadToolFromCommentLine("(C)\n");
    EXPECT_EQ(gToolCalls, 2);
}

// The name is taken over whatever the status says, while the active tool changes only when a tool
// was defined.
TEST_F(PluginToolsTest, ACallThatDefinesNothingStillReplacesTheSlotsName) {
    gToolTable.tools[0].name = "old";
    gNext.status = 0;
    gNext.name = "";
    EXPECT_EQ(ReadToolFromCommentLine("(A)\n"), 0);
    EXPECT_EQ(gToolTable.tools[0].name, "");
    EXPECT_EQ(gPluginToolActive, 0);
    EXPECT_EQ(gActiveTool.toolNumber, 1);
    gCommentToolEnabled = 0; // the menu switch: no call at all
    EXPECT_EQ(ReadToolFromCommentLine("(A)\n"), 0);
    // Still the one call from before the switch was turned off.
    EXPECT_EQ(gToolCalls, 1);
}

TEST_F(PluginToolsTest, ValuesTheCuttersCannotUseAreRefusedWithAMessage) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(Definition&);
        const char* said;
    } cases[] = {
        {"pen 8", [](Definition& d) { d.pen = 8; }, "pen 8 is outside 0 to 7"},
        {"pen -1", [](Definition& d) { d.pen = -1; }, "pen -1 is outside 0 to 7"},
        {"negative diameter", [](Definition& d) { d.diameter = -6.0f; }, "negative"},
        {"NaN flute length", [](Definition& d) { d.flute = std::nanf(""); }, "not a number"},
        {"negative corner radius", [](Definition& d) { d.corner = -1.0f; }, "corner radius"},
        {"unknown type", [](Definition& d) { d.type = 42; }, "type 42 is unknown"},
        {"name without its end", [](Definition& d) { d.longName = true; }, "name has no end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMessageBoxes();
        // Needed between cases: the message is shown once per run, so without a new run the later
        // cases would find no box in the log.
        ClearCommentToolStatus(); // a new run
        gNext = Definition{};
        c.change(gNext);
        EXPECT_EQ(ReadToolFromCommentLine("(A)\n"), -1);
        // The repeat must fail again, yet the log below may hold only a single box.
        EXPECT_EQ(ReadToolFromCommentLine("(A)\n"), -1); // told once per run
        EXPECT_NE(gPluginToolRefusal.find("comment-tool plug-in"), std::string::npos);
        EXPECT_NE(gPluginToolRefusal.find(c.said), std::string::npos) << gPluginToolRefusal;
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        // The tool of the file stays the active tool.
        EXPECT_EQ(gPluginToolActive, 0);
        EXPECT_EQ(gActiveTool.toolNumber, 1);
        EXPECT_FLOAT_EQ(gActiveTool.tool.diameter, 10.0f);
        EXPECT_EQ(gPenByte, kPenCodes[1]);
        // A refusal must come before slot 0 is marked as defined, or be undone there.
        EXPECT_EQ(gToolTable.tools[0].defined, 0);
    }
}

// A reader plug-in that writes slot 0 with a pen out of range.
void TestReadTool(int32_t* type, float* diameter, float cornerValues[2], float*, float*, float*,
                  float neckValues[2], uint32_t widthValues[2], float* fluteLength,
                  char name[kVlToolNameSize], float* shifts, int32_t* pens) {
    *type = kToolFlat;
    *diameter = 8.0f;
    cornerValues[0] = 0.0f;
    neckValues[0] = neckValues[1] = 0.0f;
    widthValues[0] = widthValues[1] = 0;
    *fluteLength = 20.0f;
    std::strcpy(name, "reader mill");
    shifts[0] = 0.0f;
    pens[0] = 12;
}

// Slot 0 gets pen -1 beforehand, a value the plug-in never writes, so a leftover 12 or a reset to
// 0 would both be noticed.
TEST_F(PluginToolsTest, AReaderToolWithAPenOutOfRangeLeavesSlotZeroAsItWas) {
    gPluginTables.reader[0].VLREADTOOL = TestReadTool;
    gToolTable.pen[0] = -1;
    double start[3] = {0.0, 0.0, 0.0};
    // Set to 1 so that the check below proves the failed read clears it.
    int hasStart = 1;
    EXPECT_EQ(ReadToolFromReaderPlugin(0, "x.tnc", start, &hasStart), -1);
    EXPECT_EQ(hasStart, 0);
    EXPECT_NE(gPluginToolRefusal.find("reader plug-in"), std::string::npos);
    EXPECT_NE(gPluginToolRefusal.find("pen 12"), std::string::npos);
    EXPECT_EQ(gToolTable.pen[0], -1);
    EXPECT_EQ(gToolTable.tools[0].defined, 0);
    EXPECT_EQ(gToolTable.tools[0].name, "");
    EXPECT_EQ(gPluginToolActive, 0);
    EXPECT_EQ(gActiveTool.toolNumber, 1);
    EXPECT_EQ(gPenByte, kPenCodes[1]);
}

// Status 2 still defines the tool here, and the second read reaches the plug-in again, which makes
// two calls where the per-line path would stop after one.
TEST_F(PluginToolsTest, AWholeFileDefinitionKeepsSlotZeroAndIgnoresStatusTwo) {
    gPluginTables.commentTool.VAVORUDTOOLF = TestVavorudTool;
    gNext.status = kCommentToolStopCalling;
    EXPECT_EQ(ReadToolFromCommentFile("program.nc"), 1);
    EXPECT_EQ(ReadToolFromCommentFile("program.nc"), 1);
    EXPECT_EQ(gToolCalls, 2);
    EXPECT_EQ(gCommentToolSlotKept, 1);
    EXPECT_EQ(gCommentToolDefined, 1);
    EXPECT_EQ(gCommentToolStatus[kCommentToolStatusTool], 0); // the per-line words stay
    EXPECT_EQ(gActiveTool.toolNumber, 0);
}

} // namespace
