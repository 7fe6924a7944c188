// Alarm texts in both languages, their run-log form, and the stop checks that
// choose between ending a run and pausing it.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "tests/nc/report_test_support.h"

using namespace report_test;

namespace {

// An arbitrary owner handle: the tests only compare it with the owner recorded for a message box,
// so its value has no meaning beyond being non-zero.
constexpr uintptr_t kWindow = 77;
const char kNcPath[] = "/nc/PART1.NC";

// One row joins the record values an alarm text can depend on with the text expected in each
// language. Rows are filled by position, so a new field in the middle shifts the values of every
// row.
struct AlarmCase {
    const char* label;
    int code;
    // Matters for code 1 together with zOnlyMove: mode 9 with zOnlyMove 0 gives the text that
    // interference is merely possible, while mode 0, or mode 9 with a move along Z alone, gives
    // the definite text.
    int g00Mode;       // controller "G00MODE" (9 UNKNOWN)
    int zOnlyMove;     // the rapid moved along Z alone
    // For code 7, 1 selects vertical, 2 up-cut and 3 down-cut. Both 0 (mixed) and -1 (nothing
    // recorded) end in the general-cut text.
    int cutKind;       // cutting direction of an overload
    // Decides between the two texts of code 10. Speed 1000 lies below 1500, so that row expects
    // the low text; with 500 it does not, and the over text is expected even though 1000 is under
    // the maximum of 2000 set below.
    double spindleMin; // "SPINDLE CHECK" range minimum
    const char* english;
    const char* japanese;
};

// The spindle speed in force for every case is 1000.
const AlarmCase kAlarmCases[] = {
    {"rapid, path known", 1, 0, 0, -1, 0, "The tool was dameged. (G00 interference)",
     "工具が破損しました(G00干渉)"},
    {"rapid, Z alone", 1, 9, 1, -1, 0, "The tool was dameged. (G00 interference)",
     "工具が破損しました(G00干渉)"},
    {"rapid, path unknown", 1, 9, 0, -1, 0, "G00 interference or it's possible",
     "G00干渉、もしくはその可能性があります"},
    {"arbor", 2, 0, 0, -1, 0, "Arbor interfered.", "工具保持具が干渉しました"},
    {"flute length", 3, 0, 0, -1, 0, "Cut in an invalid part of tool length.",
     "有効刃長を越えて切削しました"},
    {"chip", 4, 0, 0, -1, 0, "Cut in an invalid part of bottom.", "内径の無効部分で切削しました"},
    {"taper", 5, 0, 0, -1, 0, "Tool side (*tapa*) interfered.", "工具側テーパ部が干渉しました"},
    {"too fast", 6, 0, 0, -1, 0, "RAPID Interference(Too fast Feedrate).",
     "早送り干渉(送り速度が速すぎます)"},
    {"overload vertical", 7, 0, 0, 1, 0, "Too heavy Cutting. Tool was dameged.(Vertical-Cut)",
     "工具が過負荷で破損しました(垂直加工部)"},
    {"overload up-cut", 7, 0, 0, 2, 0, "Too heavy Cutting. Tool was dameged.(Up-Cut)",
     "工具が過負荷で破損しました(アップカット部)"},
    {"overload down-cut", 7, 0, 0, 3, 0, "Too heavy Cutting. Tool was dameged.(Down-Cut)",
     "工具が過負荷で破損しました(ダウンカット部)"},
    {"overload mixed", 7, 0, 0, 0, 0, "Too heavy Cutting. Tool was dameged.(General-Cut)",
     "工具が過負荷で破損しました(全面加工部)"},
    {"overload none recorded", 7, 0, 0, -1, 0, "Too heavy Cutting. Tool was dameged.(General-Cut)",
     "工具が過負荷で破損しました(全面加工部)"},
    {"attachment", 8, 0, 0, -1, 0, "Attachment interfered", "アタッチメントが干渉しました"},
    {"spindle stop", 9, 0, 0, -1, 0, "Spindle Stop", "主軸回転停止中に干渉しました"},
    {"spindle low", 10, 0, 0, -1, 1500, "Low Spindle Speed", "主軸回転数が指定範囲より少ないです"},
    {"spindle over", 10, 0, 0, -1, 500, "Over Spindle Speed", "主軸回転数が指定範囲を超えています"},
    {"arc radius", 101, 0, 0, -1, 0, "G02/G03 IJK Error - Invalid IJK Value.",
     "G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる"},
    {"zero feed", 102, 0, 0, -1, 0, "Zero Feedrate!", "送り速度が0です!"},
    {"start code", 103, 0, 0, -1, 0, "Start Code(%) is not Fonud !",
     "開始コード(%)が見つかりません!"},
    {"invalid character", 104, 0, 0, -1, 0, "5\"%\" - Invalid Character!",
     "5文字目\"%\" - 不正文字検出!"},
    {"double decimal", 105, 0, 0, -1, 0, "5th - Double decimal points!", "5文字目 - 小数点重複!"},
    {"reverse arc", 106, 0, 0, -1, 0, "Over Offset - Reverse Arc!(12Line)",
     "過剰オフセット - 円弧が反転!(12行目)"},
    {"over offset", 107, 0, 0, -1, 0, "Over Offset - Alarm(12Line)",
     "過剰オフセット - アラーム(12行目)"},
};

void SetAlarmRecords(const AlarmCase& c) {
    gControllerSettings.g00Mode = c.g00Mode;
    gControllerSettings.endOfRecord = '%';
    gRunState.zOnlyMove = c.zOnlyMove;
    gInterferenceExtremes.cutKind = c.cutKind;
    gIniSettings.spindleMin = c.spindleMin;
    gIniSettings.spindleMax = 2000.0;
    gNcModalState.spindleSpeed = 1000.0;
    gNcReaderState.mainLine = 12;
    gNcErrorDetail.column = 5;
    gNcErrorDetail.character = '%';
}

// Adds nothing to ReportTest; it gives these tests their own suite name and access to the
// fixture's folder_.
class AlarmTest : public ReportTest {};

TEST_F(AlarmTest, MessageBoxShowsTheTextOfEachCodeInBothLanguages) {
    for (const AlarmCase& c : kAlarmCases) {
        for (int english : {1, 0}) {
            SCOPED_TRACE(std::string(c.label) + (english ? " (English)" : " (Japanese)"));
            // The reset runs for each language as well as each row, because the check below
            // demands exactly one recorded box and the previous pass left one behind.
            ResetAllRecords();
            SetAlarmRecords(c);
            // The language is set after both the reset and the row's records, so that neither can
            // overwrite it.
            gRunState.englishMode = english;
            ShowAlarm(kWindow, 0, kNcPath, c.code);
            // ASSERT rather than EXPECT: the next line indexes element 0, which must exist.
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
            const MessageBoxShown& box = gMessageBoxLog.shown[0];
            // The alarm text is the caption of the box and the program path is its body, so the
            // two must not be swapped here.
            EXPECT_EQ(box.caption, english ? c.english : c.japanese);
            EXPECT_EQ(box.text, kNcPath);
            EXPECT_EQ(box.owner, kWindow);
            // Other flags may be set as well, so only the topmost bit is tested.
            EXPECT_NE(box.flags & kMessageBoxTopmost, 0u);
        }
    }
}

// The codes sit at the edges of the ranges 1 to 10 and 101 to 107 used in the table above, plus
// negative and far-off values. For them FormatAlarmText must return 0, which is how a caller
// learns that there is no text.
TEST_F(AlarmTest, CodesWithoutATextShowNothing) {
    for (int code : {-1, 0, 11, 99, 100, 199}) {
        SCOPED_TRACE(code);
        ShowAlarm(kWindow, 0, kNcPath, code);
        std::string text;
        EXPECT_EQ(FormatAlarmText(code, 1, 0, text), 0);
    }
    // Nothing is reset inside the loop, so this single check covers the boxes of all six codes.
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
}

// The texts differ from those of the message box for some codes: 103 is spelled differently and
// 106 drops its line suffix, since the log line already begins with the line number.
struct LogCase {
    const char* label;
    int code;
    int english;
    const char* expected; // the whole log content after the alarm
};

// Line 12; EOR "%"; the character check found "%" in column 5.
const LogCase kLogCases[] = {
    {"run alarm", 2, 1, "(12) - Arbor interfered."},
    {"run alarm, Japanese", 5, 0, "(12) - 工具側テーパ部が干渉しました"},
    {"start code: the log spelling", 103, 1, "(12) - Start Code(%) is Not Found !"},
    {"start code, Japanese", 103, 0, "(12) - 開始コード(%)が見つかりません!"},
    {"reverse arc: no line number", 106, 1, "(12) - Over Offset - Reverse Arc!"},
    {"reverse arc, Japanese", 106, 0, "(12) - 過剰オフセット - 円弧が反転!"},
    {"over offset keeps its line", 107, 1, "(12) - Over Offset - Alarm(12Line)"},
    {"a percent sign is plain text", 104, 1, "(12) - 5\"%\" - Invalid Character!"},
};

TEST_F(AlarmTest, LogModeWritesTheLineAndTheLogTextWithoutALineEnd) {
    for (const LogCase& c : kLogCases) {
        SCOPED_TRACE(c.label);
        ResetAllRecords();
        SetAlarmRecords(kAlarmCases[0]);
        gRunState.englishMode = c.english;
        const fs::path log = folder_ / "velmor.log";
        // Mode "w" truncates the file, so each case starts from an empty log although all cases
        // share one path.
        gRunLog.file = std::fopen(log.c_str(), "w");
        ASSERT_NE(gRunLog.file, nullptr);
        gRunLog.openForRun = 1;
        // The second argument, 1, sends the alarm to the run log; the tests above pass 0 to get a
        // message box.
        ShowAlarm(kWindow, 1, kNcPath, c.code);
        // Closing flushes the buffered text before the file is read back. Clearing the pointer
        // afterwards keeps later code from writing through a closed stream.
        std::fclose(gRunLog.file);
        gRunLog.file = nullptr;
        // The comparison covers the whole file, so a trailing line end or a second entry would
        // fail it.
        EXPECT_EQ(ReadWholeFile(log), c.expected);
        EXPECT_TRUE(gMessageBoxLog.shown.empty());
    }
}

// With log mode on and no stream open, both entry points must drop the alarm quietly. They may
// neither write through a null stream nor fall back to a message box.
TEST_F(AlarmTest, LogModeWithoutAnOpenLogWritesNothing) {
    gRunState.englishMode = 1;
    ShowAlarm(kWindow, 1, kNcPath, 2);
    ReportAlarmText(kWindow, 1, kNcPath, "english", "japanese");
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
}

// The percent sign is followed by a space and a letter on purpose: in a printf format "% e" is a
// valid conversion, so a text passed as a format string would come out changed.
TEST_F(AlarmTest, ReportAlarmTextPicksTheLanguageAndNeverFormats) {
    gRunState.englishMode = 0;
    ReportAlarmText(kWindow, 0, kNcPath, "100% english", "100% 日本語");
    gRunState.englishMode = 1;
    ReportAlarmText(kWindow, 0, kNcPath, "100% english", "100% 日本語");
    ASSERT_EQ(gMessageBoxLog.shown.size(), 2u);
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "100% 日本語");
    EXPECT_EQ(gMessageBoxLog.shown[1].caption, "100% english");
}

// --- Stop checks ------------------------------------------------------------

struct Modes {
    // Zero turns a check off. The other values differ by check: rapid and spindle end the run at 1
    // and pause at 2, flute and chip end it at 2 and pause at 3, holder ends it at 3 and pauses at
    // 4.
    int rapid = 0, holder = 0, flute = 0, chip = 0, spindle = 0;
};

// The default material = 1 matters for rows that write {}: the pausing spindle check does not fire
// unless material was cut, as the row "spindle stopped without material" shows with a 0.
struct Hits {
    int holder = 0, attachment = 0, arbor = 0, flute = 0, chip = 0, material = 1;
};

// The defaults trip no check: a line at feed 1000 is below the rapid feedrate of 5000, and the
// spindle turns at 1500 with no range given.
struct Move {
    int motion = kMoveLine;
    double feed = 1000.0;
    int spindle = 1;
    double speed = 1500.0;
    int rangeGiven = 0; // range 1000..2000
};

struct StopCase {
    const char* label;
    Modes modes;
    Hits hits;
    Move move;
    // A pending overload turns the result to 1 even when a pausing check fired, yet the reason is
    // still recorded.
    int overload;
    int result;                              // 1 end the run, 0 pause after the move
    // An initializer_list only refers to its array. Here the array lives as long as the static
    // table; a list assigned from a temporary later would be left dangling.
    std::initializer_list<StopReason> words; // reasons recorded
    // Independent of the result: a run that ends still has kStopPending if a pausing check
    // recorded a reason in the same call.
    int state;                               // stop state after the call
};

// "RAPID FEEDRATE" is 5000 for every case.
const StopCase kStopCases[] = {
    {"no check pauses", {0, 3, 2, 2, 1}, {1, 0, 0, 1, 1, 1}, {}, 0, 1, {}, kStopNone},
    {"two pausing checks give one entry",
     {0, 0, 3, 3, 0},
     {0, 0, 0, 1, 1, 1},
     {},
     0,
     0,
     {kStopOverLength, kStopOverChip},
     kStopPending},
    {"taper before arbor",
     {0, 4, 0, 0, 0},
     {1, 0, 1, 0, 0, 1},
     {},
     0,
     0,
     {kStopTaper},
     kStopPending},
    {"attachment before arbor",
     {0, 4, 0, 0, 0},
     {0, 1, 1, 0, 0, 1},
     {},
     0,
     0,
     {kStopAttachment},
     kStopPending},
    {"arbor alone", {0, 4, 0, 0, 0}, {0, 0, 1, 0, 0, 1}, {}, 0, 0, {kStopArbor}, kStopPending},
    {"abort check beside a pausing one ends the run",
     {0, 3, 3, 0, 0},
     {1, 0, 0, 1, 0, 1},
     {},
     0,
     1,
     {kStopOverLength},
     kStopPending},
    {"pending overload ends the run",
     {0, 0, 3, 0, 0},
     {0, 0, 0, 1, 0, 1},
     {},
     1,
     1,
     {kStopOverLength},
     kStopPending},
    {"pausing check that did not fire",
     {0, 0, 3, 0, 0},
     {0, 0, 0, 0, 1, 1},
     {},
     0,
     1,
     {},
     kStopNone},
    {"spindle stopped",
     {0, 0, 0, 0, 2},
     {},
     {kMoveLine, 1000.0, 0, 0.0, 1},
     0,
     0,
     {kStopSpindle},
     kStopPending},
    {"spindle stopped without material",
     {0, 0, 0, 0, 2},
     {0, 0, 0, 0, 0, 0},
     {kMoveLine, 1000.0, 0, 0.0, 0},
     0,
     1,
     {},
     kStopNone},
    {"spindle below the range",
     {0, 0, 0, 0, 2},
     {},
     {kMoveLine, 1000.0, 1, 500.0, 1},
     0,
     0,
     {kStopLowSpindle},
     kStopPending},
    {"spindle above the range",
     {0, 0, 0, 0, 2},
     {},
     {kMoveLine, 1000.0, 1, 2500.0, 1},
     0,
     0,
     {kStopOverSpindle},
     kStopPending},
    {"spindle inside the range",
     {0, 0, 0, 0, 2},
     {},
     {kMoveLine, 1000.0, 1, 1500.0, 1},
     0,
     1,
     {},
     kStopNone},
    {"range ignored counter-clockwise",
     {0, 0, 0, 0, 2},
     {},
     {kMoveLine, 1000.0, -1, 500.0, 1},
     0,
     1,
     {},
     kStopNone},
    {"range not given", {0, 0, 0, 0, 2}, {}, {kMoveLine, 1000.0, 1, 500.0, 0}, 0, 1, {}, kStopNone},
    {"rapid move",
     {2, 0, 0, 0, 0},
     {},
     {kMoveRapid, 0.0, 1, 1500.0, 0},
     0,
     0,
     {kStopRapidG00},
     kStopPending},
    {"feed at the rapid feedrate",
     {2, 0, 0, 0, 0},
     {},
     {kMoveLine, 5000.0, 1, 1500.0, 0},
     0,
     0,
     {kStopTooFast},
     kStopPending},
    {"feed below the rapid feedrate",
     {2, 0, 0, 0, 0},
     {},
     {kMoveLine, 4999.0, 1, 1500.0, 0},
     0,
     1,
     {},
     kStopNone},
    {"aborting rapid check ends the run",
     {1, 0, 3, 0, 0},
     {0, 0, 0, 1, 0, 1},
     {kMoveRapid, 0.0, 1, 1500.0, 0},
     0,
     1,
     {kStopOverLength},
     kStopPending},
    {"aborting spindle check ends the run",
     {0, 0, 3, 0, 1},
     {0, 0, 0, 1, 0, 1},
     {kMoveLine, 1000.0, 0, 0.0, 0},
     0,
     1,
     {kStopOverLength},
     kStopPending},
};

// Writes the inputs of both EvaluateStopChecks and HasAbortCheckHit, but leaves the recorded
// reasons and the stop state alone. That lets a test call it once and then change single flags
// between evaluations.
void SetStopRecords(const Modes& m, const Hits& h, const Move& mv, int overload) {
    RunState& run = gRunState;
    run.rapidCheckMode = m.rapid;
    run.holderCheckMode = m.holder;
    run.fluteLengthCheckMode = m.flute;
    run.chipCheckMode = m.chip;
    run.spindleCheckMode = m.spindle;
    run.overloadFlag = overload;
    CutResultFlags& f = gCutResultFlags;
    f.holderHit = h.holder;
    f.attachmentHit = h.attachment;
    f.arborHit = h.arbor;
    f.fluteHit = h.flute;
    f.chipHit = h.chip;
    f.materialCut = h.material;
    gCurrentMove.motion = mv.motion;
    gCurrentMove.feed = mv.feed;
    gCurrentMove.spindle = mv.spindle;
    gNcModalState.spindleSpeed = mv.speed;
    // The limits below are always filled in, so this flag alone decides whether they count: speed
    // 500 passes when it is 0 and is reported as low when it is 1.
    gIniSettings.spindleRangeGiven = mv.rangeGiven;
    gIniSettings.spindleMin = 1000.0;
    gIniSettings.spindleMax = 2000.0;
    gIniSettings.rapidFeedrate = 5000.0;
}

TEST_F(AlarmTest, EvaluateStopChecksAbortsOrRecordsThePauseReasons) {
    for (const StopCase& c : kStopCases) {
        SCOPED_TRACE(c.label);
        // Reasons accumulate across calls, so without this reset a row would inherit those of the
        // rows before it.
        ResetAllRecords();
        SetStopRecords(c.modes, c.hits, c.move, c.overload);
        EXPECT_EQ(EvaluateStopChecks(), c.result);
        // Starts at zero and marks the expected words, so the loop over all reasons also catches
        // one that was recorded but not expected.
        uint8_t expected[kStopReasonCount] = {};
        for (StopReason word : c.words)
            expected[word] = 1;
        for (int i = 0; i < kStopReasonCount; ++i)
            EXPECT_EQ(gInterferenceStopFlags.reasons[i], expected[i]) << kStopReasonWords[i];
        EXPECT_EQ(gInterferenceStopFlags.state, c.state);
    }
}

TEST_F(AlarmTest, ReasonsAccumulateOverPositionsAndAWrittenStateStays) {
    SetStopRecords({0, 0, 3, 3, 0}, {0, 0, 0, 1, 0, 1}, {}, 0);
    EXPECT_EQ(EvaluateStopChecks(), 0);
    // The flute hit is withdrawn before the second evaluation, so its reason can still be set
    // afterwards only if EvaluateStopChecks never clears earlier ones.
    gCutResultFlags.fluteHit = 0;
    gCutResultFlags.chipHit = 1;
    EXPECT_EQ(EvaluateStopChecks(), 0);
    EXPECT_EQ(gInterferenceStopFlags.reasons[kStopOverLength], 1);
    EXPECT_EQ(gInterferenceStopFlags.reasons[kStopOverChip], 1);
    EXPECT_EQ(gInterferenceStopFlags.state, kStopPending);

    // The chip hit is still active here, so the next call meets a pausing check again. It must
    // return 0 as before without moving the state from written back to pending.
    gInterferenceStopFlags.state = kStopWritten;
    EXPECT_EQ(EvaluateStopChecks(), 0);
    EXPECT_EQ(gInterferenceStopFlags.state, kStopWritten);
}

// Here expected is 1 only for modes that end the run. A holder hit in pausing mode 4 gives 0, just
// like a check that is off.
struct AbortCase {
    const char* label;
    Modes modes;
    Hits hits;
    Move move;
    int expected;
};

const AbortCase kAbortCases[] = {
    {"rapid move", {1, 0, 0, 0, 0}, {}, {kMoveRapid, 0.0, 1, 1500.0, 0}, 1},
    {"feed at the rapid feedrate", {1, 0, 0, 0, 0}, {}, {kMoveLine, 5000.0, 1, 1500.0, 0}, 1},
    {"ordinary feed", {1, 0, 0, 0, 0}, {}, {}, 0},
    {"holder", {0, 3, 0, 0, 0}, {1, 0, 0, 0, 0, 1}, {}, 1},
    {"attachment", {0, 3, 0, 0, 0}, {0, 1, 0, 0, 0, 1}, {}, 1},
    {"arbor", {0, 3, 0, 0, 0}, {0, 0, 1, 0, 0, 1}, {}, 1},
    {"holder pausing", {0, 4, 0, 0, 0}, {1, 0, 0, 0, 0, 1}, {}, 0},
    {"flute length", {0, 0, 2, 0, 0}, {0, 0, 0, 1, 0, 1}, {}, 1},
    {"chip", {0, 0, 0, 2, 0}, {0, 0, 0, 0, 1, 1}, {}, 1},
    {"chip check off", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1}, {}, 0},
    {"spindle stopped", {0, 0, 0, 0, 1}, {}, {kMoveLine, 1000.0, 0, 0.0, 0}, 1},
    {"spindle leaves the range", {0, 0, 0, 0, 1}, {}, {kMoveLine, 1000.0, 1, 2500.0, 1}, 1},
    {"spindle inside the range", {0, 0, 0, 0, 1}, {}, {kMoveLine, 1000.0, 1, 1500.0, 1}, 0},
};

TEST_F(AlarmTest, HasAbortCheckHitByCheckAndMode) {
    for (const AbortCase& c : kAbortCases) {
        SCOPED_TRACE(c.label);
        ResetAllRecords();
        // The overload argument stays 0, so a result of 1 can come only from the checks
        // themselves.
        SetStopRecords(c.modes, c.hits, c.move, 0);
        EXPECT_EQ(HasAbortCheckHit(), c.expected);
    }
}

} // namespace
