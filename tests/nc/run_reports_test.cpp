// The report files of a run, byte for byte: the interference reports, the
// limit files, "alarm.txt" and the required-dimension file; and how each one
// behaves when it cannot be opened.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "nc/display_report_services.h"
#include "platform/ui.h"
#include "tests/nc/report_test_support.h"

using namespace report_test;

namespace {

// Drives the report writers of a run by setting the global records that a cut would leave, calling
// the writers in turn and comparing their files with the expected text. An interference goes from
// its reasons through a pending state to a written entry, and closing the report ends it. Sounds,
// shell openings and message boxes are recorded, so their number can be checked. The files lie in
// the current folder under fixed names, so leftovers of one case could change the next; resets and
// removals stand between cases where that matters.
const fs::path kData = fs::path(VELMOR_TEST_DATA) / "nc" / "reports";

class RunReportTest : public ReportTest {};

// Sets the reasons of a pending stop, as EvaluateStopChecks leaves them.
void SetPendingReasons(std::initializer_list<StopReason> words) {
    // Adds to the reasons already set and clears none, so a second call gives a fresh set only
    // after a write has emptied them.
    for (StopReason word : words)
        gInterferenceStopFlags.reasons[word] = 1;
    gInterferenceStopFlags.state = kStopPending;
}

// Not part of the shared records, so no reset clears it; a test sets it to 0 itself.
int gPanelPaints = 0;

// Serves as the panel's window procedure, so a paint that reaches the panel can be counted without
// drawing anything.
intptr_t CountPanelPaints(WindowHandle, Message message, uintptr_t, intptr_t) {
    if (message == Message::paint) ++gPanelPaints;
    return 0;
}

// --- interference.txt -------------------------------------------------------

TEST_F(RunReportTest, InterferenceEntriesListReasonsInTableOrderThenTheLine) {
    // Any value but 0 would do: the 0 expected after the write then has to come from the writer.
    gRunState.cutSoundState = 4;
    SetMainLine(12, "G00 X10. Y5.");
    // Given in the reverse of the order expected in the file, because the writer follows its own
    // table of reasons and not the order in which they came up.
    SetPendingReasons({kStopArbor, kStopRapidG00});
    WriteInterferenceLine();
    EXPECT_EQ(gInterferenceStopFlags.state, kStopWritten);
    EXPECT_EQ(gRunState.cutSoundState, 0);
    // The write empties the reasons, otherwise the second entry would repeat RAPID(G00) and ARBOR.
    for (uint8_t reason : gInterferenceStopFlags.reasons)
        EXPECT_EQ(reason, 0);

    // In a subprogram the program's name goes in front of the line number, so the entry reads
    // O1234:3: where a main program line reads 12:.
    SetSubprogramLine("O1234", 3, "G01 Z-5.");
    SetPendingReasons({kStopOverChip, kStopOverLength});
    WriteInterferenceLine();
    CloseInterferenceReport();

    // The heading is written once, before the first entry, and an empty line separates the second
    // entry from it.
    EXPECT_EQ(ReadWholeFile("interference.txt"), "<<< INTERFERENCE INFORMATION >>>\n"
                                                 "--------------\n"
                                                 "RAPID(G00) + ARBOR\n"
                                                 "12:G00 X10. Y5.\n"
                                                 "\n"
                                                 "OVER LENGTH + OVER CHIP\n"
                                                 "O1234:3:G01 Z-5.\n");
    EXPECT_FALSE(fs::exists("interference2.txt"));
    // Closing takes the state from written back to none, so the next run starts without a stop.
    EXPECT_EQ(gInterferenceStopFlags.state, kStopNone);
}

TEST_F(RunReportTest, PausingChecksOfOnePositionMakeOneEntry) {
    // In mode 3 both checks pause the run. Both hits belong to one position, so they have to share
    // an entry instead of making two.
    gRunState.fluteLengthCheckMode = 3;
    gRunState.chipCheckMode = 3;
    gCutResultFlags.fluteHit = 1;
    gCutResultFlags.chipHit = 1;
    gCutResultFlags.materialCut = 1;
    SetMainLine(4, "G01 X1.");
    // Returns 0 although both checks hit, because a pause is not an alarm. The call leaves the
    // reasons and the pending state that the writer below works from.
    ASSERT_EQ(EvaluateStopChecks(), 0);
    WriteInterferenceLine();
    CloseInterferenceReport();
    EXPECT_EQ(ReadWholeFile("interference.txt"),
              "<<< INTERFERENCE INFORMATION >>>\n--------------\nOVER LENGTH + OVER CHIP\n4:G01 "
              "X1.\n");
}

TEST_F(RunReportTest, ClosingWritesAPendingEntryAndClearsTheStop) {
    SetMainLine(9, "G01 Y2.");
    SetPendingReasons({kStopTaper});
    // WriteInterferenceLine is left out on purpose of the case: the entry is still pending at the
    // close, which has to write it before the file is gone.
    CloseInterferenceReport();
    EXPECT_EQ(ReadWholeFile("interference.txt"),
              "<<< INTERFERENCE INFORMATION >>>\n--------------\nTAPER\n9:G01 Y2.\n");
    EXPECT_EQ(gInterferenceStopFlags.state, kStopNone);
}

TEST_F(RunReportTest, TheEntryPaintsThePanelAndPlaysTheSoundWhenAsked) {
    struct Case {
        const char* label;
        int viewT, sound, noDisplay;
        // Paints and mode are expected apart, because the panel's mode can change without a paint.
        int paints, panelMode;
        size_t sounds;
    };
    // Drawing off holds back the paint alone: the panel still gets mode 1 and the sound is still
    // played.
    const Case cases[] = {
        {"panel and sound", 1, 1, 0, 1, 1, 1},
        {"drawing off: no paint", 1, 1, 1, 0, 1, 1},
        {"panel hidden, no sound", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetAllRecords();
        // The hook, the counter and the settings are set after the reset, so that it cannot undo
        // them.
        gReportServices.playSystemSound = RecordSound;
        gPanelPaints = 0;
        gMainWindowHandles.toolPanel = CreateWindowRecord("panel", "", CountPanelPaints);
        gIniSettings.viewT = c.viewT;
        gIniSettings.sound = c.sound;
        gRunState.noDisplay = c.noDisplay;
        SetMainLine(1, "G00 Z1.");
        SetPendingReasons({kStopRapidG00});
        WriteInterferenceLine();
        EXPECT_EQ(gPanelPaints, c.paints);
        EXPECT_EQ(gRunState.toolPanelMode, c.panelMode);
        // An ASSERT, because the comparison below reads element 0 and needs it to exist.
        ASSERT_EQ(gHookCalls.sounds.size(), c.sounds);
        if (c.sounds) {
            EXPECT_EQ(gHookCalls.sounds[0], "SystemHand");
        }
    }
}

TEST_F(RunReportTest, AClosedReportIsOpenedWithTheShellUnlessForbidden) {
    struct Case {
        const char* label;
        int noDisplay, noOpen;
        bool opened;
    };
    // Either flag is enough by itself to keep the closed report from being opened.
    const Case cases[] = {
        {"shown", 0, 0, true},
        {"drawing off", 1, 0, false},
        {"command line forbids", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetAllRecords();
        gReportServices.openWithShell = RecordOpen;
        gRunState.noDisplay = c.noDisplay;
        gCommandLineRequest.noOpenOutputs = c.noOpen;
        SetMainLine(1, "G00 Z1.");
        SetPendingReasons({kStopRapidG00});
        WriteInterferenceLine();
        CloseInterferenceReport();
        if (c.opened) {
            ASSERT_EQ(gHookCalls.opened.size(), 1u);
            EXPECT_EQ(gHookCalls.opened[0], "interference.txt");
        } else {
            EXPECT_TRUE(gHookCalls.opened.empty());
        }
    }
    // Nothing written, nothing shown.
    ResetAllRecords();
    // The last case has left its file behind, and the check below is that closing without an entry
    // creates none.
    fs::remove("interference.txt");
    gReportServices.openWithShell = RecordOpen;
    CloseInterferenceReport();
    EXPECT_TRUE(gHookCalls.opened.empty());
    EXPECT_FALSE(fs::exists("interference.txt"));
}

// --- interference2.txt ------------------------------------------------------

// A G01 at or above "RAPID FEEDRATE" with the rapid and flute-length checks
// pausing.
void SetFastFlutePosition() {
    // The number of the pausing mode differs between checks: it is 2 for the rapid check and 3 for
    // the flute length. A feed of 6000 against a limit of 5000 makes this G01 too fast.
    gIniSettings.rapidFeedrate = 5000.0;
    gCurrentMove.motion = kMoveLine;
    gCurrentMove.feed = 6000.0;
    gRunState.rapidCheckMode = 2;
    gRunState.fluteLengthCheckMode = 3;
    gCutResultFlags.fluteHit = 1;
    gCutResultFlags.materialCut = 1;
}

// One interfering position as the run controller handles it in detail.
void DetailedPosition(int step, int steps, const Vec3& position) {
    // The file is opened at the first interfering position, once the hit flags are set, since
    // opening waits for a pausing check to fire. Later positions find it open. The NC line has to
    // go out before the step, because it heads the steps of its block.
    if (gInterferenceReport.file == nullptr) OpenInterference2Report();
    EvaluateStopChecks();
    WriteInterference2Line();
    WriteInterference2Step(step, steps, position);
}

TEST_F(RunReportTest, DetailedReportOnlyWhenTheUserCreatedTheFile) {
    { std::ofstream create("interference2.txt"); }
    SetFastFlutePosition();
    SetMainLine(3, "G01 X1. F6000");
    // Two positions of the same block: the block's line is written once and is followed by two
    // step lines, 3/10 and 4/10.
    DetailedPosition(3, 10, {1.0, 2.0, -3.0});
    DetailedPosition(4, 10, {1.5, 2.0, -3.0});
    // While the detailed report is in use, this call marks the stop as written but creates no
    // interference.txt.
    WriteInterferenceLine();
    EXPECT_EQ(gInterferenceStopFlags.state, kStopWritten);
    gInterferenceStopFlags.state = kStopNone; // resumed
    SetMainLine(4, "G01 X2.");
    // With the rapid check off, the same feed no longer counts and the flute hit is left alone, so
    // the word changes from TOO FAST+LENGTH to LENGTH.
    gRunState.rapidCheckMode = 0;
    DetailedPosition(1, 2, {2.0, 0.0, -0.25});
    WriteInterferenceLine();
    CloseInterferenceReport();

    EXPECT_EQ(ReadWholeFile("interference2.txt"),
              "<<< INTERFERENCE2 INFORMATION >>>\n"
              "--------------\n"
              "3:G01 X1. F6000\n"
              "TOO FAST+LENGTH:3/10:X1.000000Y2.000000Z-3.000000\n"
              "TOO FAST+LENGTH:4/10:X1.500000Y2.000000Z-3.000000\n"
              "\n"
              "4:G01 X2.\n"
              "LENGTH:1/2:X2.000000Y0.000000Z-0.250000\n");
    EXPECT_FALSE(fs::exists("interference.txt"));
    // One opening for the whole run, although two blocks were reported.
    ASSERT_EQ(gHookCalls.opened.size(), 1u);
    EXPECT_EQ(gHookCalls.opened[0], "interference2.txt");
}

TEST_F(RunReportTest, WithoutTheDetailedFileTheOrdinaryReportIsWritten) {
    SetFastFlutePosition();
    SetMainLine(3, "G01 X1. F6000");
    // The same calls as with the detailed file, but none was created beforehand, so they write
    // nothing and the reasons stay for the ordinary report. That report has its own words and
    // order: OVER LENGTH comes before TOO FAST.
    DetailedPosition(3, 10, {1.0, 2.0, -3.0});
    WriteInterferenceLine();
    CloseInterferenceReport();
    EXPECT_FALSE(fs::exists("interference2.txt"));
    EXPECT_EQ(ReadWholeFile("interference.txt"),
              "<<< INTERFERENCE INFORMATION >>>\n--------------\nOVER LENGTH + TOO FAST\n3:G01 X1. "
              "F6000\n");
}

TEST_F(RunReportTest, DetailedReportWaitsForAPausingCheckToFire) {
    { std::ofstream create("interference2.txt"); }
    gRunState.fluteLengthCheckMode = 2; // aborting: no detailed entry
    gCutResultFlags.fluteHit = 1;
    OpenInterference2Report();
    EXPECT_EQ(gInterferenceReport.file, nullptr);
    EXPECT_EQ(gInterferenceReport.detailedMode, 0);
    // Not even the heading is written, so the user's empty file stays empty.
    EXPECT_EQ(ReadWholeFile("interference2.txt"), "");
}

TEST_F(RunReportTest, DetailedWordsByCheck) {
    struct Case {
        const char* label;
        int holderMode, spindleMode;
        int holder, attachment, arbor, chip;
        // With 0 the word is SPINDLE although 1500 lies within the range. With 1 the speed
        // decides: 500 is below 1000 and gives LOW SPINDLE, 2500 is above 2000 and gives OVER
        // SPINDLE.
        int spindle;
        double speed;
        const char* words;
    };
    // Range 1000..2000; the chip check pauses in every case.
    const Case cases[] = {
        {"taper before arbor", 4, 0, 1, 0, 1, 0, 1, 1500, "TAPER"},
        {"arbor", 4, 0, 0, 0, 1, 0, 1, 1500, "ARBOR"},
        {"attachment has no word", 4, 0, 0, 1, 0, 0, 1, 1500, ""},
        {"chip then spindle", 0, 2, 0, 0, 0, 1, 0, 1500, "CHIP+SPINDLE"},
        {"low spindle", 0, 2, 0, 0, 0, 0, 1, 500, "LOW SPINDLE"},
        {"over spindle", 0, 2, 0, 0, 0, 0, 1, 2500, "OVER SPINDLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetAllRecords();
        { std::ofstream create("interference2.txt"); }
        // Holder mode 4 and spindle mode 2 are the pausing ones of these checks; the 0 in the
        // other cases keeps that check out of the words.
        gRunState.holderCheckMode = c.holderMode;
        gRunState.spindleCheckMode = c.spindleMode;
        gRunState.chipCheckMode = 3;
        gIniSettings.spindleRangeGiven = 1;
        gIniSettings.spindleMin = 1000.0;
        gIniSettings.spindleMax = 2000.0;
        gCutResultFlags = CutResultFlags{};
        // A holder hit is called TAPER in the file. It hides an arbor hit at the same position,
        // whereas chip and spindle are joined with a plus sign.
        gCutResultFlags.holderHit = c.holder;
        gCutResultFlags.attachmentHit = c.attachment;
        gCutResultFlags.arborHit = c.arbor;
        gCutResultFlags.chipHit = c.chip;
        gCutResultFlags.materialCut = 1;
        gCurrentMove.spindle = c.spindle;
        gNcModalState.spindleSpeed = c.speed;
        SetMainLine(7, "G01 X3.");
        DetailedPosition(1, 1, {0.0, 0.0, 0.0});
        CloseInterferenceReport();
        // An attachment hit still makes a step line; it just begins with the colon, as there is no
        // word to put before it.
        EXPECT_EQ(ReadWholeFile("interference2.txt"),
                  std::string("<<< INTERFERENCE2 INFORMATION >>>\n--------------\n7:G01 X3.\n") +
                      c.words + ":1/1:X0.000000Y0.000000Z0.000000\n");
    }
}

// --- limitp.txt and limitsp.txt ---------------------------------------------

TEST_F(RunReportTest, LimitReportByTheToolsLimitKind) {
    struct Case {
        int kind;
        const char* file; // nullptr: no report
        int fileKind;
    };
    // Kind 11 leads to limitp.txt and kind 12 to limitsp.txt. The other kinds tried leave the
    // record without a file and fileKind at 0.
    const Case cases[] = {
        {11, "limitp.txt", 1}, {12, "limitsp.txt", 2}, {1, nullptr, 0},
        {2, nullptr, 0},       {0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ResetAllRecords();
        // Both names are removed, since the case before may have left either one and existence is
        // what is tested.
        fs::remove("limitp.txt");
        fs::remove("limitsp.txt");
        ASSERT_EQ(AllocToolTable(10), 1);
        gToolTable.limitKinds[3].kind = c.kind;
        OpenLimitReport(3);
        EXPECT_EQ(gLimitReport.file != nullptr, c.file != nullptr);
        EXPECT_EQ(gLimitReport.fileKind, c.fileKind);
        CloseLimitReport();
        EXPECT_EQ(fs::exists("limitp.txt"), c.file != nullptr && c.fileKind == 1);
        EXPECT_EQ(fs::exists("limitsp.txt"), c.file != nullptr && c.fileKind == 2);
    }
    // Tool numbers outside the table open nothing.
    OpenLimitReport(-1);
    // The table was allocated for 10 tools, so 11 is the first number past its end.
    OpenLimitReport(11);
    EXPECT_EQ(gLimitReport.file, nullptr);
}

TEST_F(RunReportTest, LimitLinesCarryTheToolsAndTheMeasures) {
    ASSERT_EQ(AllocToolTable(10), 1);
    // Both tools have the kind of limitp.txt, so the change from tool 3 to tool 4 goes on in the
    // same file under a new T line.
    gToolTable.limitKinds[3].kind = 11;
    gToolTable.limitKinds[4].kind = 11;
    gActiveTool.toolNumber = 3;
    // Opens the file by itself; no call of OpenLimitReport comes before it.
    WriteLimitToolLine(3);
    const Vec3 at{1.0, 2.0, 3.0};
    WriteLimitMeasureLine(12, at, 4.5, 1);
    WriteLimitMeasureLine(13, at, 0.125, 2);
    gActiveTool.toolNumber = 4;
    WriteLimitToolLine(4);
    WriteLimitMeasureLine(20, {-1.5, 0.0, -2.0}, 10.0, 3);
    // The last argument picks the letter: 1 gives V, 2 gives U and 3 gives D. The values 0 and -1
    // show that others fall back to A.
    WriteLimitMeasureLine(21, at, 1.0, 0);
    WriteLimitMeasureLine(22, at, 1.0, -1);
    // Counts the measures and not the T lines: the file has seven lines, two of them for tools.
    EXPECT_EQ(gLimitReport.lineCount, 5);
    CloseLimitReport();
    // The count has to outlive the close, so it can still be read when the file is gone from the
    // record.
    EXPECT_EQ(gLimitReport.lineCount, 5);
    EXPECT_EQ(ReadWholeFile("limitp.txt"), "T03\n"
                                           "12:X1.000000Y2.000000Z3.000000:4.500000(V)\n"
                                           "13:X1.000000Y2.000000Z3.000000:0.125000(U)\n"
                                           "T04\n"
                                           "20:X-1.500000Y0.000000Z-2.000000:10.000000(D)\n"
                                           "21:X1.000000Y2.000000Z3.000000:1.000000(A)\n"
                                           "22:X1.000000Y2.000000Z3.000000:1.000000(A)\n");
}

// --- alarm.txt --------------------------------------------------------------

TEST_F(RunReportTest, RadiusOffsetEntriesGoToAlarmTxtWhenListed) {
    gControllerSettings.radiusCheckList = 1; // LIST
    SetMainLine(7, "G01 X10.");
    // The entry takes its NC line from the current one, so the line has to be set before the call.
    // The radius keeps its sign and gets three decimals.
    WriteRadiusOffsetEntry(5.0);
    SetMainLine(9, "G02 X0 Y10. R10.");
    WriteRadiusOffsetEntry(-2.5);
    // Set by hand, so the 0 below shows that closing the report clears it.
    gRadiusOffsetAlarm = 1;
    CloseAlarmReport();
    EXPECT_EQ(gRadiusOffsetAlarm, 0);
    EXPECT_EQ(ReadWholeFile("alarm.txt"), "<<< ALARM INFORMATION >>>\n"
                                          "--------------\n"
                                          "INTERFERENCE IN RADIUS(5.000) OFFSET\n"
                                          "7:G01 X10.\n"
                                          "\n"
                                          "INTERFERENCE IN RADIUS(-2.500) OFFSET\n"
                                          "9:G02 X0 Y10. R10.\n");
    EXPECT_TRUE(gHookCalls.opened.empty()); // LIST does not open it
}

TEST_F(RunReportTest, AlarmTxtIsShownOnlyWithOpenAndDrawingOn) {
    struct Case {
        const char* label;
        int list, noDisplay;
        bool written, opened;
    };
    // List 2 writes the file and opens it, and 0 does neither. Drawing off prevents the opening
    // but not the writing.
    const Case cases[] = {
        {"open", 2, 0, true, true},
        {"open, drawing off", 2, 1, true, false},
        {"not listed", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetAllRecords();
        fs::remove("alarm.txt");
        gReportServices.openWithShell = RecordOpen;
        gControllerSettings.radiusCheckList = c.list;
        gRunState.noDisplay = c.noDisplay;
        SetMainLine(7, "G01 X10.");
        WriteRadiusOffsetEntry(5.0);
        CloseAlarmReport();
        EXPECT_EQ(fs::exists("alarm.txt"), c.written);
        EXPECT_EQ(gHookCalls.opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(gHookCalls.opened[0], "alarm.txt");
        }
    }
}

// --- Required dimensions ----------------------------------------------------

TEST_F(RunReportTest, RequiredDimensionFileNames) {
    struct Case {
        const char* label;
        int naming, english, holder, flute, chip;
        const char* folder;
        const char* ncPath;
        const char* expected;
    };
    // With naming 0 the first check in mode 1 gives the name, in the order holder, flute length,
    // chip; holder modes 3 and 4 are passed over. Naming 1 is length.txt in the folder whatever
    // the check and language. Naming 2 ignores the folder and puts the file beside the NC program.
    // It drops the last extension alone, so PART.A.NC gives PART.A, and the dot in /nc.d is not
    // taken for one.
    const Case cases[] = {
        {"holder", 0, 1, 1, 1, 1, "", "", "length.txt"},
        {"flute length", 0, 1, 0, 1, 1, "", "", "height.txt"},
        {"chip", 0, 1, 3, 2, 1, "", "", "chip-w.txt"},
        {"holder, Japanese", 0, 0, 1, 0, 0, "", "", "突出し長.txt"},
        {"flute length, Japanese", 0, 0, 4, 1, 0, "", "", "有効刃長.txt"},
        {"chip, Japanese", 0, 0, 0, 0, 1, "", "", "チップ幅.txt"},
        {"in the folder", 0, 1, 1, 0, 0, "out", "", "out/length.txt"},
        {"fixed", 1, 0, 0, 0, 1, "out/", "", "out/length.txt"},
        {"automatic", 2, 0, 1, 0, 0, "out", "/nc/PART.A.NC", "/nc/PART.A_length.txt"},
        {"automatic, no extension", 2, 1, 1, 0, 0, "", "/nc.d/PART", "/nc.d/PART_length.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No reset is needed between the cases, because each one sets all of these fields again.
        gIniSettings.namingModeLength = c.naming;
        gIniSettings.targetLengthDir = c.folder;
        gRunState.englishMode = c.english;
        gRunState.holderCheckMode = c.holder;
        gRunState.fluteLengthCheckMode = c.flute;
        gRunState.chipCheckMode = c.chip;
        gNcProgramPath = c.ncPath;
        EXPECT_EQ(RequiredDimensionFileName(), c.expected);
    }
}

// Tool 3: a ball end mill on an arbor with a LENGTH2 holder (taper height
// 10) that needed P 20, Lu 15, Lt 3 and a flute of 12.5.
void SetBallTool() {
    ToolRecord& tool = gActiveTool.tool;
    // The empty record also clears the name, so the reports fall back to the name of the tool's
    // type.
    tool = ToolRecord{};
    tool.defined = 1;
    tool.type = kToolBall;
    tool.diameter = 10.0f;
    gActiveTool.toolNumber = 3;
    gActiveTool.arbor = ArborRecord{};
    gActiveTool.arbor.defined = 1;
    gActiveTool.length = ToolLengthRecord{};
    // With kind 2 and length type 1, P is also worked out from Lu and values[2]: 15 + 10 = 25,
    // which is more than the 20 set below. The report adds 1 to P, Lu and Lt, hence 26.000, 16.000
    // and 4.000 in the lines expected later.
    gActiveTool.length.kind = 2;
    gActiveTool.length.values[2] = 10.0f;
    gRequiredToolDimensions = RequiredToolDimensions{};
    gRequiredToolDimensions.requiredProtrusion = 20.0;
    gRequiredToolDimensions.requiredLu = 15.0;
    gRequiredToolDimensions.requiredLt = 3.0;
    gRequiredToolDimensions.requiredFlute = 12.5;
}

// Tool 7: a vertical mill without arbor or length record that needed a tip
// width of 1.25.
void SetVerticalTool() {
    ToolRecord& tool = gActiveTool.tool;
    tool = ToolRecord{};
    tool.defined = 1;
    tool.type = kToolVertical;
    tool.diameter = 20.0f;
    gActiveTool.toolNumber = 7;
    gActiveTool.arbor = ArborRecord{};
    gActiveTool.length = ToolLengthRecord{};
    // The other dimensions are not touched, so they are whatever the last report left; after a
    // written line the ones checked are 0.
    gRequiredToolDimensions.requiredTipWidth = 1.25;
}

TEST_F(RunReportTest, RequiredDimensionFileOfARunInBothLanguages) {
    for (int english : {1, 0}) {
        SCOPED_TRACE(english);
        ResetAllRecords();
        gRunState.englishMode = english;
        gRunState.runMode = 3;
        gRunState.holderCheckMode = 1;
        gRunState.fluteLengthCheckMode = 1;
        gRunState.chipCheckMode = 1;
        gIniSettings.lengthType = 1;
        gNcProgramPath = "/nc/PART1.NC";
        // Set before the opening to show that it is cleared there: a movement made before the file
        // was open must not produce a line.
        gRunState.toolMoved = 1;
        ASSERT_EQ(OpenRequiredDimensionFile(), 1);
        EXPECT_EQ(gRunState.toolMoved, 0);
        // Tool 3 cuts, then the change to tool 7.
        SetBallTool();
        gRunState.toolMoved = 1;
        WriteRequiredToolReport(0, 0);
        // The dimensions go back to 0 once written, otherwise tool 7 would inherit what tool 3
        // needed.
        EXPECT_EQ(gRequiredToolDimensions.requiredProtrusion, 0.0);
        EXPECT_EQ(gRequiredToolDimensions.requiredFlute, 0.0);
        EXPECT_EQ(gRunState.toolMoved, 0);
        // Tool 7 is changed to again before it moved: no line.
        SetVerticalTool();
        WriteRequiredToolReport(0, 0);
        // It moves and the run ends on an overload.
        SetVerticalTool();
        gRunState.toolMoved = 1;
        // Alarm code 7 is the overload and adds the warning to this tool's line.
        WriteRequiredToolReport(0, 7);
        CloseRequiredDimensionFile();
        // The language picks the name of the file as well as its text, so each round reads its own
        // file.
        const char* name = english ? "length.txt" : "突出し長.txt";
        const char* golden = english ? "length_english.txt" : "length_japanese.txt";
        EXPECT_EQ(ReadWholeFile(name), ReadWholeFile(kData / golden));
    }
}

struct LineCase {
    const char* label;
    // Called twice per case, once before the file is opened and once after, so it must do no harm
    // when repeated.
    std::function<void()> set; // after SetBallTool, holder check computing
    // An operator stop wins over the alarm code, as the case with 1 and 7 shows. Without one, 0
    // adds no warning, 7 is the overload, 101 and 103 are NC errors, and 2, 3 and 100 count as an
    // interference.
    int operatorStop, alarmCode;
    const char* line;
};

TEST_F(RunReportTest, RequiredDimensionLineSections) {
    // P is the larger of the given value and the derived one, plus 1. In the first case that is 15
    // + 10 = 25 against 20, so 26.000; in the second the given 30 is larger, so 31.000.
    const LineCase cases[] = {
        {"length type 1, kind 2: P from Lu and value 3", [] {}, 0, 0,
         "T03:Ball End mill:Length=  26.000:Lu= 16.000 or Lt=  4.000\n"},
        {"P already beyond", [] { gRequiredToolDimensions.requiredProtrusion = 30.0; }, 0, 0,
         "T03:Ball End mill:Length=  31.000:Lu= 16.000 or Lt=  4.000\n"},
        {"length type 1, kind 3: P from Lu and the taper top",
         [] {
             gActiveTool.length.kind = 3;
             // For kind 3 the taper's top takes the place of value 3: 15 + 7.5 = 22.5, and 1 more
             // gives 23.500.
             gToolEnvelope.holderTaperTop = 7.5;
         },
         0, 0, "T03:Ball End mill:Length=  23.500:Lu= 16.000 or Lt=  4.000\n"},
        {"LENGTH3A counts as kind 3",
         [] {
             gActiveTool.length.kind = 13;
             gToolEnvelope.holderTaperTop = 7.5;
         },
         0, 0, "T03:Ball End mill:Length=  23.500:Lu= 16.000 or Lt=  4.000\n"},
        {"length type 4: P from Lu",
         [] {
             gIniSettings.lengthType = 4;
             // Lowered below Lu so that Lu decides: 15 is more than 10, and 1 more gives 16.000.
             gRequiredToolDimensions.requiredProtrusion = 10.0;
         },
         0, 0, "T03:Ball End mill:Length=  16.000:Lu= 16.000 or Lt=  4.000\n"},
        {"length type 2 keeps P", [] { gIniSettings.lengthType = 2; }, 0, 0,
         "T03:Ball End mill:Length=  21.000:Lu= 16.000 or Lt=  4.000\n"},
        {"attachment without arbor",
         [] {
             gActiveTool.arbor.defined = 0;
             // An attachment is enough to work out the length, so the line is the same as with an
             // arbor.
             gActiveTool.attachment.defined = 1;
         },
         0, 0, "T03:Ball End mill:Length=  26.000:Lu= 16.000 or Lt=  4.000\n"},
        {"no arbor: Lu and Lt still written",
         [] {
             // With neither arbor nor attachment a note replaces the length. Lu and Lt do not
             // depend on the arbor and stay in the line.
             gActiveTool.arbor.defined = 0;
             gActiveTool.length.kind = 3;
         },
         0, 0, "T03:Ball End mill:ARBOR not defined :Lu= 16.000 or Lt=  4.000\n"},
        {"Lt cannot be computed", [] { gRequiredToolDimensions.requiredLt = -1.0; }, 0, 0,
         "T03:Ball End mill:Length=  26.000:Lu= 16.000 or Lt= NG\n"},
        {"kind 1: no Lu and Lt", [] { gActiveTool.length.kind = 1; }, 0, 0,
         "T03:Ball End mill:Length=  21.000\n"},
        {"the tool's own name", [] { gActiveTool.tool.name = "Rough 100%"; }, 0, 0,
         "T03:Rough 100%:Length=  26.000:Lu= 16.000 or Lt=  4.000\n"},
        {"scratch tool of a plug-in", [] { gPluginToolActive = 1; }, 0, 0,
         "TMP:Ball End mill:Length=  26.000:Lu= 16.000 or Lt=  4.000\n"},
        {"operator stop", [] {}, 1, 7,
         "T03:Ball End mill:Length=  26.000:Lu= 16.000 or Lt=  4.000 *Warning*STOP(Operation)\n"},
        {"overload", [] {}, 0, 7,
         "T03:Ball End mill:Length=  26.000:Lu= 16.000 or Lt=  4.000 *Warning*STOP(Over Load)\n"},
        {"NC error", [] {}, 0, 103,
         "T03:Ball End mill:Length=  26.000:Lu= 16.000 or Lt=  4.000 *Warning*STOP(NC Error)\n"},
        {"alarm 100 is no NC error", [] {}, 0, 100,
         "T03:Ball End mill:Length=  26.000:Lu= 16.000 or Lt=  4.000 *Warning*STOP(Interference "
         "etc)\n"},
        {"interference", [] {}, 0, 3,
         "T03:Ball End mill:Length=  26.000:Lu= 16.000 or Lt=  4.000 *Warning*STOP(Interference "
         "etc)\n"},
        {"only the chip check: radius mill",
         [] {
             // With the holder check off, the sections for P, Lu and Lt drop out and the centre
             // height is left. It is written as it is, 0.750, without the 1 that the lengths get.
             gRunState.holderCheckMode = 0;
             gRunState.chipCheckMode = 1;
             gActiveTool.tool.type = kToolRadiusMill;
             gRequiredToolDimensions.requiredCentreHeight = 0.75;
         },
         0, 0, "T03:Radius Mill:CenterH=   0.750\n"},
        {"only the chip check, Japanese",
         [] {
             gRunState.englishMode = 0;
             gRunState.holderCheckMode = 0;
             gRunState.chipCheckMode = 1;
             gActiveTool.tool.type = kToolRadiusMill;
             gRequiredToolDimensions.requiredCentreHeight = 0.75;
         },
         1, 0, "T03:ラジアスミル:中心高さ=   0.750以上 *警告*中断(操作)\n"},
        {"Japanese NG and warnings",
         [] {
             gRunState.englishMode = 0;
             gRequiredToolDimensions.requiredLt = -1.0;
         },
         0, 101,
         "T03:ボールエンドミル:突出=  26.000以上:首下= 16.000 or Lt= NG *警告*中断(NCエラー)\n"},
        {"Japanese interference", [] { gRunState.englishMode = 0; }, 0, 2,
         "T03:ボールエンドミル:突出=  26.000以上:首下= 16.000 or Lt=  4.000以上 "
         "*警告*中断(干渉など)\n"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetAllRecords();
        gRunState.englishMode = 1;
        gRunState.runMode = 1;
        gRunState.holderCheckMode = 1;
        gIniSettings.lengthType = 1;
        fs::remove("length.txt");
        fs::remove("チップ幅.txt");
        // The first setting is for the opening, which depends on the check modes and the language.
        // The second, after it, makes sure that the line is built from these values whatever the
        // opening did to them.
        SetBallTool();
        c.set();
        ASSERT_EQ(OpenRequiredDimensionFile(), 1);
        SetBallTool();
        c.set();
        gRunState.toolMoved = 1;
        WriteRequiredToolReport(c.operatorStop, c.alarmCode);
        // Copied while the file is still open, because the name depends on the case and the record
        // may not keep it after the close.
        const std::string path = gRequiredDimensionFile.path;
        CloseRequiredDimensionFile();
        // The file begins with a line for the NC program's path. None is set in this test, so that
        // line is just a line end.
        EXPECT_EQ(ReadWholeFile(path), std::string("\n") + c.line);
    }
}

TEST_F(RunReportTest, RequiredDimensionLineNeedsAComputingCheckARunModeAndAMove) {
    struct Case {
        const char* label;
        int holder, runMode, moved;
        bool written;
    };
    const Case cases[] = {
        {"written", 1, 3, 1, true},
        {"tool did not move", 1, 3, 0, false},
        {"path display", 1, 4, 1, false},
        {"no check computes", 3, 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetAllRecords();
        gRunState.englishMode = 1;
        gRunState.holderCheckMode = 1;
        gRunState.runMode = 1;
        // Opened under settings that allow it and changed afterwards, so it is the writer and not
        // the opening that has to refuse the line.
        ASSERT_EQ(OpenRequiredDimensionFile(), 1);
        SetBallTool();
        gRunState.holderCheckMode = c.holder;
        gRunState.runMode = c.runMode;
        gRunState.toolMoved = c.moved;
        WriteRequiredToolReport(0, 0);
        CloseRequiredDimensionFile();
        // The path line is a single line end here, so a size of 1 means that no tool line was
        // written.
        EXPECT_EQ(ReadWholeFile("length.txt").size() > 1, c.written);
    }
    // No file is opened for a path display or without a computing check.
    ResetAllRecords();
    gRunState.holderCheckMode = 1;
    gRunState.runMode = 4;
    EXPECT_EQ(OpenRequiredDimensionFile(), 0);
    gRunState.runMode = 1;
    gRunState.holderCheckMode = 3;
    EXPECT_EQ(OpenRequiredDimensionFile(), 0);
}

TEST_F(RunReportTest, AppendModeKeepsTheEarlierRuns) {
    gRunState.englishMode = 1;
    gRunState.holderCheckMode = 1;
    gRunState.runMode = 1;
    // With 1 each opening adds to the file; with 0, further down, it starts the file anew.
    gIniSettings.createModeLength = 1;
    gNcProgramPath = "A.NC";
    ASSERT_EQ(OpenRequiredDimensionFile(), 1);
    CloseRequiredDimensionFile();
    gNcProgramPath = "B.NC";
    ASSERT_EQ(OpenRequiredDimensionFile(), 1);
    CloseRequiredDimensionFile();
    EXPECT_EQ(ReadWholeFile("length.txt"), "A.NC\nB.NC\n");
    gIniSettings.createModeLength = 0;
    ASSERT_EQ(OpenRequiredDimensionFile(), 1);
    CloseRequiredDimensionFile();
    // The path is still B.NC from the second run, and A.NC is gone because the file was started
    // again.
    EXPECT_EQ(ReadWholeFile("length.txt"), "B.NC\n");
}

// --- Files that cannot be opened --------------------------------------------

struct BlockedCase {
    const char* label;
    // A folder of the report's name takes its place, so opening a file there fails whatever rights
    // the test runs with.
    const char* blocked;              // made a folder
    // Has to try the file more than once where it can, since the point is that the message does
    // not come back.
    std::function<void()> writeTwice; // writes that would open it
    std::function<void()> check;      // the writers did nothing else wrong
};

TEST_F(RunReportTest, AReportThatCannotBeOpenedIsReportedOnceAndSkipped) {
    const BlockedCase cases[] = {
        {"interference.txt", "interference.txt",
         [] {
             for (int i = 0; i < 2; ++i) {
                 SetPendingReasons({kStopTaper});
                 WriteInterferenceLine();
                 // The state moves on although nothing reached the disk, so a blocked report does
                 // not leave the stop pending.
                 EXPECT_EQ(gInterferenceStopFlags.state, kStopWritten);
             }
             CloseInterferenceReport();
         },
         [] { EXPECT_TRUE(gHookCalls.opened.empty()); }},
        {"interference2.txt: the ordinary report instead", "interference2.txt",
         [] {
             SetFastFlutePosition();
             // The first position tries the detailed file and fails; the second must not bring up
             // another message. The reasons stay for the ordinary report, which is written
             // instead.
             for (int i = 1; i <= 2; ++i)
                 DetailedPosition(i, 2, {0.0, 0.0, 0.0});
             WriteInterferenceLine();
             CloseInterferenceReport();
         },
         [] {
             EXPECT_EQ(ReadWholeFile("interference.txt"),
                       "<<< INTERFERENCE INFORMATION >>>\n--------------\nOVER LENGTH + TOO "
                       "FAST\n5:G01 X1.\n");
         }},
        {"limitp.txt", "limitp.txt",
         [] {
             WriteLimitToolLine(3);
             WriteLimitMeasureLine(5, {0.0, 0.0, 0.0}, 2.0, 1);
             CloseLimitReport();
         },
         [] { EXPECT_EQ(gLimitReport.lineCount, 0); }},
        {"alarm.txt", "alarm.txt",
         [] {
             WriteRadiusOffsetEntry(5.0);
             WriteRadiusOffsetEntry(5.0);
             CloseAlarmReport();
         },
         [] { EXPECT_TRUE(gHookCalls.opened.empty()); }},
        {"length.txt", "length.txt",
         [] {
             EXPECT_EQ(OpenRequiredDimensionFile(), 0);
             SetBallTool();
             gRunState.toolMoved = 1;
             WriteRequiredToolReport(0, 0);
             // The dimensions are cleared even without a file, so the next tool does not start
             // with this one's values.
             EXPECT_EQ(gRequiredToolDimensions.requiredProtrusion, 0.0);
             CloseRequiredDimensionFile();
         },
         [] {}},
    };
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetAllRecords();
        gReportServices.openWithShell = RecordOpen;
        // The case that blocks interference2.txt leaves a real interference.txt behind. remove_all
        // takes a file as well as a folder.
        fs::remove_all("interference.txt");
        fs::create_directory(c.blocked);
        // Picks the English name, length.txt, which is the one blocked in the last case.
        gRunState.englishMode = 1;
        gRunState.holderCheckMode = 1;
        gRunState.runMode = 1;
        // With 2 an alarm.txt that was written would also be opened, so the empty list of openings
        // in that case has something to prove.
        gControllerSettings.radiusCheckList = 2;
        ASSERT_EQ(AllocToolTable(10), 1);
        // Tool 3 gets the kind of limitp.txt; without it the limit writers would not try to open a
        // file and no message would come.
        gToolTable.limitKinds[3].kind = 11;
        gActiveTool.toolNumber = 3;
        SetMainLine(5, "G01 X1.");
        c.writeTwice();
        // Exactly one message for several attempts. It is an ASSERT because element 0 is read
        // next.
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        EXPECT_EQ(gMessageBoxLog.shown[0].text, "Write protect");
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, c.blocked);
        c.check();
        // Frees the name again, so that the following cases and tests can create the file.
        fs::remove_all(c.blocked);
    }
}

TEST_F(RunReportTest, ABlockedReportIsTriedAgainInTheNextRun) {
    fs::create_directory("interference.txt");
    SetPendingReasons({kStopTaper});
    WriteInterferenceLine();
    CloseInterferenceReport();
    fs::remove_all("interference.txt");
    // The failure is remembered for the rest of a run. This call, made at a run's start, lets the
    // report be tried again now that the folder is gone.
    PrepareRunReports();
    SetMainLine(2, "G00 Z5.");
    SetPendingReasons({kStopTaper});
    WriteInterferenceLine();
    CloseInterferenceReport();
    // Still the one message from the first run: the second attempt succeeded and added none.
    EXPECT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(ReadWholeFile("interference.txt"),
              "<<< INTERFERENCE INFORMATION >>>\n--------------\nTAPER\n2:G00 Z5.\n");
}

TEST_F(RunReportTest, RunStartClosesLeftoversAndClearsTheStop) {
    ASSERT_EQ(AllocToolTable(10), 1);
    gToolTable.limitKinds[3].kind = 12;
    // Leaves a report open on purpose, as a run that never reached its close would.
    WriteLimitToolLine(3);
    SetPendingReasons({kStopArbor});
    PrepareRunReports();
    EXPECT_EQ(gLimitReport.file, nullptr);
    EXPECT_EQ(gInterferenceStopFlags.state, kStopNone);
    // The pending interference is dropped with its reasons and not written, as it belongs to the
    // run before.
    EXPECT_EQ(gInterferenceStopFlags.reasons[kStopArbor], 0);
    // The leftover file is closed properly, so the line already written is complete on disk.
    EXPECT_EQ(ReadWholeFile("limitsp.txt"), "T03\n");
    EXPECT_TRUE(gHookCalls.opened.empty());

    SetPendingReasons({kStopArbor});
    ClearInterferenceStopState();
    EXPECT_EQ(gInterferenceStopFlags.state, kStopNone);
    // Unlike PrepareRunReports, this call resets the state alone and leaves the reasons standing.
    EXPECT_EQ(gInterferenceStopFlags.reasons[kStopArbor], 1);
}

// --- Tool type names --------------------------------------------------------

TEST_F(RunReportTest, ToolTypeNamesInBothLanguages) {
    struct Case {
        int defined, type;
        float cornerOffset; // the oval's radial semi-axis; diameter 10
        const char* name;
        const char* english;
        const char* japanese;
    };
    // The order of the decisions: a tool that is not defined is No Tool even with a name, then its
    // own name wins in both languages, then the type decides. Type 8 has no name of its own and
    // falls to Other Tool.
    const Case cases[] = {
        {0, kToolBall, 0, "", "No Tool", "工具無し"},
        {0, kToolBall, 0, "Named", "No Tool", "工具無し"},
        {1, kToolBall, 0, "My Ball", "My Ball", "My Ball"},
        {1, kToolGeneral, 0, "", "Other Tool", "その他の工具"},
        {1, kToolBall, 0, "", "Ball End mill", "ボールエンドミル"},
        {1, kToolFlat, 0, "", "Flat End mill", "フラットエンドミル"},
        {1, kToolBullNose, 0, "", "Bull End mill", "ブルエンドミル"},
        {1, kToolTaperBall, 0, "", "Taper Ball End mill", "テーパーボールエンドミル"},
        {1, kToolVertical, 0, "", "Vertical Mill", "バーティカルミル"},
        {1, kToolOval, 5.0f, "", "Oval Mill", "オーバルミル"},
        {1, kToolOval, 5.5f, "", "Oval-R Mill", "複合楕円ミル"},
        {1, kToolTThrow, 0, "", "T-Throw", "Tスロー"},
        {1, kToolRadiusMill, 0, "", "Radius Mill", "ラジアスミル"},
        {1, kToolScribing, 0, "", "Kegaki Tool", "ケガキ工具"},
        {1, 8, 0, "", "Other Tool", "その他の工具"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        ToolRecord tool;
        tool.defined = c.defined;
        tool.type = c.type;
        tool.diameter = 10.0f;
        // Matters for the oval alone: 5.0 equals half the diameter of 10 and gives Oval Mill,
        // while 5.5 gives Oval-R Mill.
        tool.cornerOffset = c.cornerOffset;
        tool.name = c.name;
        std::string out;
        gRunState.englishMode = 1;
        GetToolTypeName(tool, out);
        EXPECT_EQ(out, c.english);
        gRunState.englishMode = 0;
        // out still holds the English name, so the call has to replace the text and not add to it.
        GetToolTypeName(tool, out);
        EXPECT_EQ(out, c.japanese);
    }
}

} // namespace
