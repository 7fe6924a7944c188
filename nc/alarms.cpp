// Alarm texts of the run (codes 1-10) and of the interpreter (101 on), the
// message box or run-log entry that shows them, and the stop checks that
// decide between ending the run and pausing it.
#include "nc/alarms.h"

#include <cstdio>

#include "engine/cutter.h"
#include "nc/nc_error_texts.h"
#include "nc/nc_records.h"
#include "platform/message_box.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "workpiece/shell_services.h"

namespace {

// Turns alarm codes into text in two languages, sends the text to a message box or the run log,
// and decides whether an interference ends the run or lets it pause. The checks read the shared
// records of the current move, the cut flags, the modal state and the settings, so these must
// already describe the position being judged. EvaluateStopChecks makes the decision: it gathers
// the pause words, merges them into gInterferenceStopFlags and lets an overload or an abort-mode
// check overrule the pause.
constexpr int kG00ModeUnknown = 9; // "G00MODE" UNKNOWN: the rapid path is not known

// The pause and abort modes of each check.
constexpr int kRapidAbort = 1, kRapidPause = 2;
// The numbering differs between the checks: 3 aborts for the holder but pauses for the flute and
// chip checks, so a constant must not be used for another check's mode.
constexpr int kHolderAbort = 3, kHolderPause = 4;
constexpr int kFluteAbort = 2, kFlutePause = 3;
constexpr int kChipAbort = 2, kChipPause = 3;
constexpr int kSpindleAbort = 1, kSpindlePause = 2;

struct TextPair {
    const char* english;
    const char* japanese;
};

// Codes 1-10; the choice within a code reads the run's records.
int RunAlarmText(int code, TextPair& text) {
    switch (code) {
    case kAlarmRapid:
        // The definite wording needs a known rapid path; a move in Z alone gets it even in the
        // UNKNOWN mode.
        if (gControllerSettings.g00Mode != kG00ModeUnknown || gRunState.zOnlyMove)
            text = {"The tool was dameged. (G00 interference)", "工具が破損しました(G00干渉)"};
        else
            text = {"G00 interference or it's possible", "G00干渉、もしくはその可能性があります"};
        return 1;
    case kAlarmArbor:
        text = {"Arbor interfered.", "工具保持具が干渉しました"};
        return 1;
    case kAlarmFluteLength:
        text = {"Cut in an invalid part of tool length.", "有効刃長を越えて切削しました"};
        return 1;
    case kAlarmChip:
        text = {"Cut in an invalid part of bottom.", "内径の無効部分で切削しました"};
        return 1;
    case kAlarmTaper:
        text = {"Tool side (*tapa*) interfered.", "工具側テーパ部が干渉しました"};
        return 1;
    case kAlarmTooFast:
        text = {"RAPID Interference(Too fast Feedrate).", "早送り干渉(送り速度が速すぎます)"};
        return 1;
    case kAlarmOverload:
        // The load alarm is worded by the kind of cut recorded with the extremes; a kind other
        // than 1 to 3 gets the general text.
        switch (gInterferenceExtremes.cutKind) {
        case 1:
            text = {"Too heavy Cutting. Tool was dameged.(Vertical-Cut)",
                    "工具が過負荷で破損しました(垂直加工部)"};
            break;
        case 2:
            text = {"Too heavy Cutting. Tool was dameged.(Up-Cut)",
                    "工具が過負荷で破損しました(アップカット部)"};
            break;
        case 3:
            text = {"Too heavy Cutting. Tool was dameged.(Down-Cut)",
                    "工具が過負荷で破損しました(ダウンカット部)"};
            break;
        default:
            text = {"Too heavy Cutting. Tool was dameged.(General-Cut)",
                    "工具が過負荷で破損しました(全面加工部)"};
            break;
        }
        return 1;
    case kAlarmAttachment:
        text = {"Attachment interfered", "アタッチメントが干渉しました"};
        return 1;
    case kAlarmSpindleStop:
        text = {"Spindle Stop", "主軸回転停止中に干渉しました"};
        return 1;
    case kAlarmSpindleRange:
        // Just the lower limit is compared. A speed that is not below it is reported as too high,
        // so the code must be raised for a speed already found out of range.
        if (gIniSettings.spindleMin > gNcModalState.spindleSpeed)
            text = {"Low Spindle Speed", "主軸回転数が指定範囲より少ないです"};
        else
            text = {"Over Spindle Speed", "主軸回転数が指定範囲を超えています"};
        return 1;
    default:
        return 0;
    }
}

bool HolderFired() {
    const CutResultFlags& f = gCutResultFlags;
    return f.holderHit || f.attachmentHit || f.arborHit;
}

} // namespace

int FormatAlarmText(int code, int english, int forLog, std::string& text) {
    // Taking the base off leaves the plain NcErrorCode. The comparison is strict, so the base
    // itself goes on to the run table.
    if (code > kNcAlarmBase) return FormatNcErrorText(code - kNcAlarmBase, english, forLog, text);
    TextPair pair{};
    if (!RunAlarmText(code, pair)) return 0;
    text = english ? pair.english : pair.japanese;
    return 1;
}

// Both languages are formatted because ReportAlarmText makes the choice later; the result of the
// English call decides for both.
void ShowAlarm(uintptr_t window, int toLog, const char* ncPath, int code) {
    std::string english, japanese;
    if (!FormatAlarmText(code, 1, toLog, english)) return;
    FormatAlarmText(code, 0, toLog, japanese);
    ReportAlarmText(window, toLog, ncPath, english.c_str(), japanese.c_str());
}

void ReportAlarmText(uintptr_t window, int toLog, const char* ncPath, const char* english,
                     const char* japanese) {
    const char* chosen = gRunState.englishMode ? english : japanese;
    // Constructing a std::string from a null pointer is undefined, so a missing text becomes an
    // empty one.
    const std::string text = chosen != nullptr ? chosen : "";
    if (!toLog) {
        ShowMessageBox(window, ncPath != nullptr ? ncPath : "", text,
                       kMessageBoxOk | kMessageBoxTopmost);
        return;
    }
    FILE* log = gRunLog.file;
    if (log == nullptr) return;
    std::fprintf(log, "(%d) - ", gNcReaderState.mainLine);
    std::fputs(text.c_str(), log);
    // Flushing hands the entry to the system at once, so it does not sit in the stdio buffer if
    // the process ends abruptly.
    std::fflush(log);
}

int RapidMoveKind() {
    if (gCurrentMove.motion == kMoveRapid) return 1;
    // The limit itself counts as rapid: with 5000 set, F5000 gives 2 and F4999 gives 0.
    return gCurrentMove.feed >= gIniSettings.rapidFeedrate ? 2 : 0;
}

int SpindleCheckKind() {
    if (!gCutResultFlags.materialCut) return 0;
    // The stopped spindle is tested ahead of the range, so it is reported even when no range is
    // given.
    if (gCurrentMove.spindle == 0) return 1;
    // Only the clockwise state carries a speed to test.
    if (!gIniSettings.spindleRangeGiven || gCurrentMove.spindle != 1) return 0;
    const double speed = gNcModalState.spindleSpeed;
    // Both limits are allowed speeds: with a range of 1000 to 8000, 999 gives 2, 1000 and 8000
    // give 0, and 8001 gives 3.
    if (speed < gIniSettings.spindleMin) return 2;
    if (speed > gIniSettings.spindleMax) return 3;
    return 0;
}

int HasAbortCheckHit() {
    const RunState& run = gRunState;
    const CutResultFlags& f = gCutResultFlags;
    // RapidMoveKind judges the move alone, not whether anything was cut, so the answer has meaning
    // at an interfering position.
    if (run.rapidCheckMode == kRapidAbort && RapidMoveKind() != 0) return 1;
    if (run.holderCheckMode == kHolderAbort && HolderFired()) return 1;
    if (run.fluteLengthCheckMode == kFluteAbort && f.fluteHit) return 1;
    if (run.chipCheckMode == kChipAbort && f.chipHit) return 1;
    if (run.spindleCheckMode == kSpindleAbort && SpindleCheckKind() != 0) return 1;
    return 0;
}

int CollectPauseReasons(uint8_t* reasons) {
    const RunState& run = gRunState;
    const CutResultFlags& f = gCutResultFlags;
    for (int i = 0; i < kStopReasonCount; ++i)
        reasons[i] = 0;
    // Holder: one word at most, in this priority.
    if (run.holderCheckMode == kHolderPause) {
        if (f.holderHit)
            reasons[kStopTaper] = 1;
        else if (f.attachmentHit)
            reasons[kStopAttachment] = 1;
        else if (f.arborHit)
            reasons[kStopArbor] = 1;
    }
    if (run.fluteLengthCheckMode == kFlutePause && f.fluteHit) reasons[kStopOverLength] = 1;
    if (run.chipCheckMode == kChipPause && f.chipHit) reasons[kStopOverChip] = 1;
    if (run.spindleCheckMode == kSpindlePause) {
        switch (SpindleCheckKind()) {
        case 1:
            reasons[kStopSpindle] = 1;
            break;
        case 2:
            reasons[kStopLowSpindle] = 1;
            break;
        case 3:
            reasons[kStopOverSpindle] = 1;
            break;
        default:
            break;
        }
    }
    if (run.rapidCheckMode == kRapidPause) {
        const int rapid = RapidMoveKind();
        if (rapid == 1) reasons[kStopRapidG00] = 1;
        if (rapid == 2) reasons[kStopTooFast] = 1;
    }
    int count = 0;
    // Each entry is 0 or 1, so the sum is the number of words.
    for (int i = 0; i < kStopReasonCount; ++i)
        count += reasons[i];
    return count;
}

int EvaluateStopChecks() {
    const RunState& run = gRunState;
    // 1. Without a check in its pause mode every interference ends the run.
    const bool anyPause = run.rapidCheckMode == kRapidPause ||
                          run.holderCheckMode == kHolderPause ||
                          run.fluteLengthCheckMode == kFlutePause ||
                          run.chipCheckMode == kChipPause || run.spindleCheckMode == kSpindlePause;
    if (!anyPause) return 1;
    // 2-5. The words of the pausing checks that fired.
    uint8_t fired[kStopReasonCount];
    // The words are recorded before the abort test below, so they stay in the stop flags even when
    // the result is 1.
    const int count = CollectPauseReasons(fired);
    InterferenceStopFlags& stop = gInterferenceStopFlags;
    // Merging instead of copying keeps the reasons that earlier positions recorded.
    for (int i = 0; i < kStopReasonCount; ++i)
        if (fired[i]) stop.reasons[i] = 1;
    // 6. A word makes the stop pending.
    if (count > 0 && stop.state == kStopNone) stop.state = kStopPending;
    // 7. Pause only when nothing else demands the end.
    if (!run.overloadFlag && !HasAbortCheckHit() && count > 0) return 0;
    return 1;
}
