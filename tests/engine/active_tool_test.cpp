// ActivateTool: undefined tools, shift and pen, the machine attachment, the
// widening of the cutting call, feed limits, the flute raise of the "A"
// holders, the tool-top pen, the plug-in flag, DeriveToolShape, and the tool
// file's base points that read the envelope back.
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "settings/engine_services.h"
#include "settings/setting_file_watch.h"
#include "tool_test_support.h"

namespace {

using namespace tooltest;

// Checks how ActivateTool turns a slot of the tool table into the working tool. A test fills
// gToolTable and, where needed, the machine, run and colour settings, calls ActivateTool with a
// slot, a redraw flag and a grid pitch, then reads the copies in gActiveTool and the profile in
// gToolEnvelope. Widening and flute changes belong to those copies, so several tests also check
// that the table keeps its values. The globals carry over from one call to the next, which the
// tests use to see what a refused or partial activation leaves behind.
class ActivateToolTest : public ActiveToolTest {};

// Sets both corner radii to half the diameter, the same values DeriveToolShape gives a ball, since
// the tests fill the record directly.
void DefineBall(int t, float d) {
    ToolRecord& tool = NewTool(t, kToolBall, d);
    tool.cornerRadius = tool.cornerRadius2 = d / 2.0f;
}

// An undefined slot makes ActivateTool return 0 after copying just the tool record. Length, shift,
// pen and envelope still describe tool 1, so the profile at radius 3 remains that of the 10 mm
// ball: 5 - sqrt(25 - 9) = 1.
TEST_F(ActivateToolTest, UndefinedToolKeepsThePreviousEnvelope) {
    DefineBall(1, 10.0f);
    SetLength(1, 1, {50});
    gToolTable.shift[1] = 2.0f;
    gToolTable.pen[1] = 3;
    ASSERT_EQ(ActivateTool(1, 0, 0.0), 1);
    // A copy by value, since the call below works on the global itself.
    const ToolEnvelope before = gToolEnvelope;
    Tool(2).type = kToolFlat; // a left-over type on an undefined record
    EXPECT_EQ(ActivateTool(2, 1, 0.0), 0);
    EXPECT_EQ(gActiveTool.tool.defined, 0);
    EXPECT_EQ(gActiveTool.tool.type, kToolFlat); // the record itself is copied
    EXPECT_EQ(gActiveTool.length.kind, 1);
    EXPECT_FLOAT_EQ(gActiveTool.lengthShift, 2.0f);
    EXPECT_EQ(gActiveTool.penIndex, 3);
    EXPECT_EQ(gToolEnvelope.cornerCentreHeight, before.cornerCentreHeight);
    EXPECT_EQ(gToolEnvelope.neckRadius, before.neckRadius);
    EXPECT_EQ(gToolEnvelope.arborTopHeight, before.arborTopHeight);
    EXPECT_NEAR(Height(3.0), 1.0, 1e-6); // still the ball
}

// A number outside the table is refused before anything is copied, unlike an undefined slot inside
// it, whose record does reach gActiveTool. The loop tries both sides of the valid range, and one
// past the last magazine as the closest wrong value.
TEST_F(ActivateToolTest, ToolNumberOutsideTheTableChangesNothing) {
    DefineBall(1, 10.0f);
    ASSERT_EQ(ActivateTool(1, 0, 0.0), 1);
    for (int t : {-1, gMaxMagazine + 1, 100000}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(ActivateTool(t, 1, 0.0), 0);
        EXPECT_EQ(gActiveTool.tool.defined, 1);
        EXPECT_EQ(gActiveTool.tool.type, kToolBall);
    }
    // With the table gone even slot 1 is out of range, and the active tool must survive because it
    // is a copy.
    ResetToolTable(); // no table at all
    EXPECT_EQ(ActivateTool(1, 1, 0.0), 0);
    EXPECT_EQ(gActiveTool.tool.type, kToolBall);
}

// Slot 0 uses -0.0123 as a mark for "no shift", which is turned into 0; in other slots the same
// number is an ordinary shift and is kept. A pen outside the table leaves both the pen index and
// the pen byte alone.
TEST_F(ActivateToolTest, ShiftAndPen) {
    struct PenCase {
        const char* name;
        int tool;
        float shift;
        int pen;
        float expectedShift;
        int expectedPen; // -1: unchanged (the start pen 5)
    };
    const PenCase cases[] = {
        {"file tool", 1, 1.5f, 3, 1.5f, 3},
        {"file tool with the slot-0 mark as its shift", 1, -0.0123f, 0, -0.0123f, 0},
        {"slot 0 without a shift", 0, -0.0123f, 7, 0.0f, 7},
        {"slot 0 with a shift", 0, 2.5f, 1, 2.5f, 1},
        {"slot 0 with no pen", 0, 0.0f, -1, 0.0f, -1},
        {"pen above the table", 1, 0.0f, 9, 0.0f, -1},
        {"pen far below the table", 1, 0.0f, -40, 0.0f, -1},
    };
    for (const PenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Pen 5 is set before each case, and no case asks for it, so an unchanged pen can be told
        // from a newly chosen one.
        gActiveTool.penIndex = 5;
        gPenByte = kPenCodes[5];
        DefineBall(c.tool, 10.0f);
        gToolTable.shift[c.tool] = c.shift;
        gToolTable.pen[c.tool] = c.pen;
        ASSERT_EQ(ActivateTool(c.tool, 0, 0.0), 1);
        EXPECT_FLOAT_EQ(gActiveTool.lengthShift, c.expectedShift);
        const int pen = c.expectedPen < 0 ? 5 : c.expectedPen;
        EXPECT_EQ(gActiveTool.penIndex, pen);
        EXPECT_EQ(gPenByte, kPenCodes[pen]);
    }
}

// Machine with attachment records 0 and 2 listed; tool 1 a flat end mill on a
// LENGTH of 50 with an arbor up to 100.
void SetUpAttachments() {
    MachineSettings& m = gMachineSettings;
    m.attachments[2].defined = 1;
    m.attachments[2].stepCount = 2;
    m.attachments[2].stepWidths[0] = 50.0f;
    m.attachments[2].stepLengths[0] = 30.0f;
    m.attachments[2].stepWidths[1] = 80.0f;
    m.attachments[2].stepLengths[1] = 10.0f;
    m.attachments[0].defined = 1;
    m.attachments[0].stepCount = 1;
    m.attachments[0].stepWidths[0] = 60.0f;
    m.attachments[0].stepLengths[0] = 5.0f;
    // The list maps positions to record numbers. Mounted positions count from 1, so
    // mountedAttachment = 2 reads attachmentNumbers[1] and arrives at record 2.
    m.attachmentNumbers[0] = 0;
    m.attachmentNumbers[1] = 2;
    m.attachmentCount = 2;
    m.mountedAttachment = 2;
    NewTool(1, kToolFlat, 10.0f);
    SetLength(1, 1, {50});
    SetArbor(1, 0, {40}, {50});
    // Without the holder check the attachment is still copied but not made active in the envelope.
    gRunState.holderCheckMode = 1;
}

// Entry 0 of the step arrays is the arbor top itself, radius 20 at height 100. The attachment
// steps follow with half their width and their lengths added up: 25 at 100 + 30 = 130, then 40 at
// 140. That is why two steps fill three entries.
TEST_F(ActivateToolTest, MountedAttachmentStacksFromTheArborTop) {
    SetUpAttachments();
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    const ToolEnvelope& e = gToolEnvelope;
    EXPECT_EQ(e.attachmentActive, 1);
    EXPECT_EQ(gActiveTool.attachment.stepCount, 2);
    EXPECT_DOUBLE_EQ(e.attachStepRadius[0], 20.0);
    EXPECT_DOUBLE_EQ(e.attachStepHeight[0], 100.0);
    EXPECT_DOUBLE_EQ(e.attachStepRadius[1], 25.0);
    EXPECT_DOUBLE_EQ(e.attachStepHeight[1], 130.0);
    EXPECT_DOUBLE_EQ(e.attachStepRadius[2], 40.0);
    EXPECT_DOUBLE_EQ(e.attachStepHeight[2], 140.0);
    EXPECT_DOUBLE_EQ(e.attachOuterRadius, 40.0);
    EXPECT_DOUBLE_EQ(e.attachDrawRadius[0], 25.0);
    EXPECT_DOUBLE_EQ(e.attachDrawRadius[1], 40.0);
}

// Separates three outcomes: an attachment that is copied and active, one that is copied but
// inactive, and none. Mounted position 0 falls to record 0, with outer radius 60 / 2 = 30. A
// position or record number out of range leaves the attachment undefined with no steps, and a step
// count of 9 is cut to kAttachmentStepLimit.
TEST_F(ActivateToolTest, WhichAttachmentTheToolCarries) {
    struct AttachmentCase {
        const char* name;
        std::function<void()> change;
        int defined, active, steps;
        double outer;
    };
    const AttachmentCase cases[] = {
        {"mounted", [] {}, 1, 1, 2, 40},
        {"holder check off", [] { gRunState.holderCheckMode = 0; }, 1, 0, 2, 40},
        {"none mounted: record 0", [] { gMachineSettings.mountedAttachment = 0; }, 1, 1, 1, 30},
        {"tool without a length record", [] { SetLength(1, 0, {}); }, 0, 0, 2, 0},
        {"no attachment list", [] { gMachineSettings.attachmentCount = 0; }, 0, 0, 0, 0},
        {"mounted beyond the list", [] { gMachineSettings.mountedAttachment = 3; }, 0, 0, 0, 0},
        {"mounted position negative", [] { gMachineSettings.mountedAttachment = -1; }, 0, 0, 0, 0},
        {"attachment number outside the records",
         [] { gMachineSettings.attachmentNumbers[1] = 12; }, 0, 0, 0, 0},
        {"step count beyond the record", [] { gMachineSettings.attachments[2].stepCount = 9; }, 1,
         1, kAttachmentStepLimit, 0},
    };
    for (const AttachmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The change functions alter the machine settings, so these are rebuilt before the next
        // case.
        ResetMachineSettings();
        SetUpAttachments();
        // This first call fills the attachment, so the second one has to clear or replace it;
        // starting from an empty state would hide a left-over.
        ASSERT_EQ(ActivateTool(1, 1, 0.0), 1); // leaves an attachment behind
        c.change();
        ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
        EXPECT_EQ(gActiveTool.attachment.defined, c.defined);
        EXPECT_EQ(gToolEnvelope.attachmentActive, c.active);
        EXPECT_EQ(gActiveTool.attachment.stepCount, c.steps);
        // An expected outer radius of 0 means it is not compared. The cut-down step count uses
        // this, because its extra steps have no widths set by the test.
        if (c.defined && c.outer > 0.0) {
            EXPECT_DOUBLE_EQ(gToolEnvelope.attachOuterRadius, c.outer);
        }
    }
}

// The cutting call widens holder (kinds 2..9), arbor and attachment; the
// drawing call and "ARBOR CLEARANCE" "NO" never do, and the table keeps its
// values.
TEST_F(ActivateToolTest, ArborClearanceWidensOnlyTheCuttingCall) {
    struct WidenCase {
        const char* name;
        int mode; // 0 NO, 1 YES, 2 a number
        double value;
        int lengthKind;
        int arborKind;
        int redraw;
        double pitch;
        double holderDiameter, arborDiameter, lastArborDiameter, attachmentWidth;
    };
    // With YES the radius grows by one pitch and is then joined at right angles with half a cell:
    // a diameter of 16 becomes 2 * sqrt(9 * 9 + 0.25) = 18.03. With a number, the value is added
    // to the radius, so 0.5 turns 16 into 17. The cast to float matches the precision of the
    // stored diameters.
    const double yes16 = float(2.0 * std::sqrt(9.0 * 9.0 + 0.25));
    const double yes40 = float(2.0 * std::sqrt(21.0 * 21.0 + 0.25));
    const double yes60 = float(2.0 * std::sqrt(31.0 * 31.0 + 0.25));
    const WidenCase cases[] = {
        {"drawing call", 2, 0.5, 2, 0, 1, 0.0, 16, 40, 60, 50},
        {"cutting call, clearance NO", 0, 0.0, 2, 0, 0, 1.0, 16, 40, 60, 50},
        {"cutting call, a number", 2, 0.5, 2, 0, 0, 1.0, 17, 41, 60, 51},
        {"cutting call, YES", 1, 0.0, 2, 0, 0, 1.0, yes16, yes40, 60, 52},
        {"ARBOR3 widens its last diameter too", 2, 0.5, 2, 2, 0, 1.0, 17, 41, 61, 51},
        {"LENGTH2A holder is not widened", 2, 0.5, 12, 0, 0, 1.0, 16, 41, 60, 51},
        {"YES on ARBOR3", 1, 0.0, 2, 2, 0, 1.0, yes16, yes40, yes60, 52},
    };
    // No stock is defined in this test, so the cell size that YES depends on is set by hand.
    gWorkpieceGrid.pitch = 1.0;
    gWorkpieceGrid.cellArea = 1.0;
    for (const WidenCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMachineSettings();
        // The attachment under YES grows by a plain pitch on both sides, 50 to 52, without the
        // half-cell term used for holder and arbor.
        SetUpAttachments();
        SetLength(1, c.lengthKind, {50, 25, 5, 0, 0, 16});
        SetArbor(1, c.arborKind, {40, 60}, {50});
        gIniSettings.arborClearanceMode = c.mode;
        gIniSettings.arborClearance = c.value;
        for (int pass = 0; pass < 2; ++pass) { // a second call starts from fresh copies
            ASSERT_EQ(ActivateTool(1, c.redraw, c.pitch), 1);
            EXPECT_NEAR(gToolEnvelope.holderRadius, c.holderDiameter / 2.0, 1e-5);
            EXPECT_FLOAT_EQ(gActiveTool.arbor.diameters[0], float(c.arborDiameter));
            EXPECT_FLOAT_EQ(gActiveTool.arbor.diameters[1], float(c.lastArborDiameter));
            EXPECT_FLOAT_EQ(gActiveTool.attachment.stepWidths[0], float(c.attachmentWidth));
        }
        // If the widening reached the table or the machine record, the second pass would widen it
        // again; these checks catch that even where the copies look right.
        EXPECT_FLOAT_EQ(gToolTable.arbors[1].diameters[0], 40.0f);
        EXPECT_FLOAT_EQ(gToolTable.lengths[1].values[5], 16.0f);
        EXPECT_FLOAT_EQ(gMachineSettings.attachments[2].stepWidths[0], 50.0f);
        EXPECT_DOUBLE_EQ(gToolEnvelope.attachDrawRadius[0], 25.0); // drawn unwidened
    }
}

// With clearance off, the redraw flag and the pitch must have no influence on the profile. The
// test samples the height from the axis to radius 25 after a drawing call and again after a
// cutting call, and asks for equal floats, not close ones.
TEST_F(ActivateToolTest, DrawingAndCuttingCallsAgreeWithoutClearance) {
    NewTool(1, kToolBullNose, 10.0f).cornerRadius = 2.0f;
    Tool(1).cornerOffset = 3.0f;
    SetLength(1, 3, {60, 25, 4, 30, 60, 20});
    SetArbor(1, 1, {40, 50}, {30, 20});
    gWorkpieceGrid.pitch = 0.5;
    gWorkpieceGrid.cellArea = 0.25;
    gIniSettings.arborClearanceMode = 0;
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    std::vector<float> first;
    for (double r = 0.0; r <= 25.0; r += 0.05)
        first.push_back(float(Height(r)));
    ASSERT_EQ(ActivateTool(1, 0, 0.5), 1);
    size_t i = 0;
    // The loop adds up r in the same way as the first one, so both runs sample identical radii and
    // an exact comparison is fair.
    for (double r = 0.0; r <= 25.0; r += 0.05, ++i)
        EXPECT_EQ(float(Height(r)), first[i]) << "r = " << r;
}

// With a feed table, minFeed is the first feed and maxFeed the one at index pairCount, so 2 pairs
// give 1000 and 600, and no pairs give 1000 twice. A count of 40 is held to kFeedTablePairs, which
// reads the 300 stored there. Without a table the upper limit is the largest of the three axis
// feeds, 7000.
TEST_F(ActivateToolTest, FeedLimits) {
    struct FeedCase {
        const char* name;
        int tableUsed, pairs;
        float minFeed, maxFeed;
    };
    const FeedCase cases[] = {
        {"OPT-F table of all classes", 1, 2, 1000.0f, 600.0f},
        {"table without pairs", 1, 0, 1000.0f, 1000.0f},
        {"pair count beyond the table", 1, 40, 1000.0f, 300.0f},
        {"no table: the machine's fastest axis", 0, 2, 50.0f, 7000.0f},
    };
    gMachineSettings.maximumFeed[0] = 5000.0f;
    gMachineSettings.maximumFeed[1] = 7000.0f;
    gMachineSettings.maximumFeed[2] = 2000.0f;
    for (const FeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        DefineBall(1, 10.0f);
        ToolLimitRecord& limits = gToolTable.limits[1];
        // Clears what the previous case left in the slot, since the limits are not refilled by the
        // other set-up lines.
        limits = ToolLimitRecord{};
        limits.tableUsed[0] = c.tableUsed;
        limits.pairCount[0] = c.pairs;
        limits.feeds[0][0] = 1000.0f;
        limits.feeds[0][1] = 800.0f;
        limits.feeds[0][2] = 600.0f;
        limits.feeds[0][kFeedTablePairs] = 300.0f;
        ASSERT_EQ(ActivateTool(1, 0, 0.0), 1);
        EXPECT_FLOAT_EQ(gActiveTool.minFeed, c.minFeed);
        EXPECT_FLOAT_EQ(gActiveTool.maxFeed, c.maxFeed);
    }
}

// For the two "A" holder kinds, 12 and 13, a flute that ends below the top of the taper is raised
// to it; a longer flute and the plain kinds 2 and 3 are left alone. LENGTH2A raises 20 to 25 + 5 =
// 30.
TEST_F(ActivateToolTest, FlutesRunUpTheTaperOfTheAHolders) {
    struct FluteCase {
        const char* name;
        int kind;
        float flute;
        float expected;
    };
    // Height of two stacked cones above the tool radius of 5. The first rises 4 at 30 degrees and
    // reaches radius 5 + 2.31 = 7.31; the second covers the remaining 2.69 up to the holder radius
    // of 10 at 60 degrees, which takes 1.55. The sum is about 5.55, so the flute ends near 30.55.
    const double taperTop =
        4.0 + (10.0 - (5.0 + 4.0 * std::tan(30.0 * kDegree))) / std::tan(60.0 * kDegree);
    const FluteCase cases[] = {
        {"LENGTH2A raises a short flute", 12, 20.0f, 25.0f + 5.0f},
        {"LENGTH2A keeps a long flute", 12, 40.0f, 40.0f},
        {"LENGTH2 never raises", 2, 20.0f, 20.0f},
        {"LENGTH3A raises to the top of the second cone", 13, 20.0f, float(25.0 + taperTop)},
        {"LENGTH3 never raises", 3, 20.0f, 20.0f},
    };
    for (const FluteCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewTool(1, kToolFlat, 10.0f, c.flute);
        const float v3 = c.kind == 12 || c.kind == 2 ? 5.0f : 4.0f;
        SetLength(1, c.kind, {60, 25, v3, 30, 60, 20});
        ASSERT_EQ(ActivateTool(1, 0, 0.0), 1);
        EXPECT_NEAR(gActiveTool.tool.fluteLength, c.expected, 1e-4);
        EXPECT_FLOAT_EQ(Tool(1).fluteLength, c.flute); // the table keeps its value
    }
}

// The effective tool-top colour is refreshed by a drawing call with tool display on. Mode 0 takes
// the colour of the tool's pen and mode 1 the fixed tool-top colour. A cutting call or a hidden
// tool must leave the starting colour in place.
TEST_F(ActivateToolTest, ToolTopPenFollowsThePenOrTheToolTopColour) {
    struct PenColourCase {
        const char* name;
        int toolDisplay, redraw, mode, pen;
        uint32_t expected;
    };
    const uint32_t kStart = 0x123456;
    const PenColourCase cases[] = {
        {"pen colour", 1, 1, 0, 3, 0x030303},
        {"work colour for pen 0", 1, 1, 0, 0, 0x000000},
        {"tool-top colour", 1, 1, 1, 3, 0xABCDEF},
        {"cutting call leaves the pen", 1, 0, 0, 3, kStart},
        {"tool display off", 0, 1, 0, 3, kStart},
    };
    for (const PenColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives every pen a colour that spells its own index, so 0x030303 can have come from pen 3
        // alone. The two special entries are written after the loop so that it cannot overwrite
        // them.
        for (int i = 0; i <= kPenMax; ++i)
            gColourTable.colours[i] = 0x010101u * uint32_t(i);
        gColourTable.colours[kColourToolTop] = 0xABCDEF;
        gColourTable.colours[kColourEffectiveToolTop] = kStart;
        gIniSettings.toolDisplay = c.toolDisplay;
        gToolTopColourMode = c.mode;
        DefineBall(1, 10.0f);
        gToolTable.pen[1] = c.pen;
        ASSERT_EQ(ActivateTool(1, c.redraw, 0.0), 1);
        EXPECT_EQ(gColourTable.colours[kColourEffectiveToolTop], c.expected);
    }
}

// Slot 0 leaves the plug-in flag set, while activating a slot from the tool file clears it.
TEST_F(ActivateToolTest, FileToolEndsAPluginTool) {
    DefineBall(0, 6.0f);
    DefineBall(1, 10.0f);
    gPluginToolActive = 1;
    ASSERT_EQ(ActivateTool(0, 1, 0.0), 1);
    EXPECT_EQ(gPluginToolActive, 1);
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    EXPECT_EQ(gPluginToolActive, 0);
}

// The small accessors must report what the last activation left: a corner centre at the ball
// radius 5, and an arbor top at 50 + 30 + 20 = 100.
TEST_F(ActivateToolTest, ServicesOfTheSettingReaders) {
    DefineBall(1, 10.0f);
    SetLength(1, 1, {50});
    SetArbor(1, 0, {40, 50}, {30, 20});
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    EXPECT_DOUBLE_EQ(ActiveCornerCentreHeight(), 5.0);
    EXPECT_DOUBLE_EQ(ActiveArborTopHeight(), 100.0);
    SetActiveToolNumber(7);
    EXPECT_EQ(ActiveToolNumber(), 7);
    EXPECT_EQ(gActiveTool.toolNumber, 7);
    ActivateTool(1, 0, 0.0);
    EXPECT_EQ(ActiveToolNumber(), 7); // the callers set it, not ActivateTool
    // Both values are set to something other than their cleared state, 4 and 1, so the two
    // clearing calls have an effect to show. For the interference tool "none" is -1, because 0 is
    // a valid slot.
    gInterferenceExtremes.interferenceTool = 4;
    gCommentToolDefined = 1;
    ClearInterferenceTool();
    ClearCommentToolDefined();
    EXPECT_EQ(gInterferenceExtremes.interferenceTool, -1);
    EXPECT_EQ(gCommentToolDefined, 0);
}

// DeriveToolShape fills in the dimensions that follow from others. The taper ball gets its
// diameter from corner radius 3 and neck angle 10, about 5.03, and loses its taper angle. The
// radius mill offset is 10 - 3 - sqrt(3 * 3 - 2 * 2) = 4.76, where 2 is the difference of the two
// radii. The general cutter's shank of 40 is cut to the neck width at the flute end, about 15.25.
TEST_F(ActivateToolTest, DeriveToolShapeByType) {
    struct DeriveCase {
        const char* name;
        std::function<void(ToolRecord&)> define;
        std::function<void(const ToolRecord&)> check;
    };
    const DeriveCase cases[] = {
        {"ball", [](ToolRecord& t) { t.type = kToolBall, t.diameter = 8.0f; },
         [](const ToolRecord& t) {
             EXPECT_FLOAT_EQ(t.cornerRadius, 4.0f);
             EXPECT_FLOAT_EQ(t.cornerRadius2, 4.0f);
         }},
        {"bull nose",
         [](ToolRecord& t) { t.type = kToolBullNose, t.diameter = 10.0f, t.cornerRadius = 2.0f; },
         [](const ToolRecord& t) {
             EXPECT_FLOAT_EQ(t.cornerOffset, 3.0f);
             EXPECT_FLOAT_EQ(t.cornerRadius2, 2.0f);
         }},
        {"taper ball: diameter from the corner and the neck",
         [](ToolRecord& t) {
             t.type = kToolTaperBall, t.cornerRadius = 3.0f, t.neckTaperAngle = 10.0f;
             t.taperAngle = 5.0f;
         },
         [](const ToolRecord& t) {
             const double n = 10.0 * kDegree;
             EXPECT_FLOAT_EQ(t.diameter, float(6.0 * (1.0 - std::sin(n)) / std::cos(n)));
             EXPECT_FLOAT_EQ(t.taperAngle, 0.0f);
         }},
        {"radius mill: its profile offset",
         [](ToolRecord& t) {
             t.type = kToolRadiusMill, t.diameter = 20.0f, t.cornerRadius = 3.0f;
             t.cornerRadius2 = 1.0f;
         },
         [](const ToolRecord& t) {
             EXPECT_FLOAT_EQ(t.cornerOffset, float(10.0 - 3.0 - std::sqrt(9.0 - 4.0)));
         }},
        {"general cutter: the shank clamped to the neck",
         [](ToolRecord& t) {
             t.type = kToolGeneral, t.diameter = 10.0f, t.neckTaperAngle = 5.0f;
             t.fluteLength = 30.0f, t.shankDiameter = 40.0f;
         },
         [](const ToolRecord& t) {
             EXPECT_FLOAT_EQ(t.shankDiameter, float(2.0 * (5.0 + 30.0 * std::tan(5.0 * kDegree))));
         }},
        {"flat end mill: nothing",
         [](ToolRecord& t) { t.type = kToolFlat, t.diameter = 10.0f, t.cornerOffset = 7.0f; },
         [](const ToolRecord& t) {
             EXPECT_FLOAT_EQ(t.cornerOffset, 7.0f);
             EXPECT_FLOAT_EQ(t.cornerRadius, 0.0f);
         }},
    };
    for (const DeriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so a field the function should not touch still holds its
        // default or the value given by define.
        ToolRecord tool;
        c.define(tool);
        DeriveToolShape(&tool);
        c.check(tool);
    }
}

// The tool file's TOOL BASE POINT reads the corner-centre height (F-CENTER)
// and the arbor top (ARBOR-TOP) back from ActivateTool.
TEST_F(ActivateToolTest, ToolFileBasePointsReadTheEnvelope) {
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // created.
    char pattern[] = "/tmp/velmor_active_tool_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    gSettingFilePaths.toolFile = folder + "/atc.ttl";
    {
        // The stream lives in its own block, so the file is flushed and closed before ReadToolFile
        // opens it.
        std::ofstream out(gSettingFilePaths.toolFile);
        out << "MAGAZINE1 BALL 10,40\nLENGTH 50\nARBOR 40,30,50,20\n"
               "MAGAZINE2 DRILL 6,118,30\nLENGTH 40\n";
    }
    // The 118 degree point leaves 90 - 59 = 31 degrees between the cutting edge and the
    // horizontal, so at radius 3 the edge is 3 * tan 31 = 1.80 above the tip.
    const double drillCentre = 3.0 * std::tan(31.0 * kDegree);
    struct BaseCase {
        int mode;
        float ball, drill;
    };
    // Mode 2 stores the corner-centre height as the shift: 5 for the ball, 1.80 for the drill.
    // Mode 5 stores the arbor top: 50 + 30 + 20 = 100 for the ball, and 40 for the drill, whose
    // length has no arbor above it.
    const BaseCase cases[] = {{2, 5.0f, float(drillCentre)}, {5, 100.0f, 40.0f}};
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.mode);
        gIniSettings.toolBasePoint = c.mode;
        ReadToolFile();
        ASSERT_EQ(gSettingFileWatch.toolStatus, 1);
        EXPECT_NEAR(gToolTable.shift[1], c.ball, 1e-5);
        EXPECT_NEAR(gToolTable.shift[2], c.drill, 1e-5);
        EXPECT_EQ(gActiveTool.tool.type, kToolBall); // the current tool is active again
    }
    // The drill read from the file never cuts below its own tip.
    ASSERT_EQ(ActivateTool(2, 0, 0.0), 1);
    // Follows the drill's cone from the tip to its full radius of 3, where the height equals the
    // corner-centre height used above.
    for (double r = 0.0; r <= 3.0; r += 0.01)
        EXPECT_NEAR(Height(r), r * std::tan(31.0 * kDegree), 1e-5);
    // The overload with an error code does not throw on a failed removal, so cleaning up cannot
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
