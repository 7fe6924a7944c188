// The interference, limit and alarm reports of a run and the required
// dimension file. Every writer tests its stream: a report that could not be
// opened was reported once (OpenOutputFile's message, or the run log in batch
// work) and is skipped for the rest of the run.
#include "nc/run_reports.h"
#include "platform/c_locale.h"

#include <locale.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_records.h"
#include "nc/alarms.h"
#include "nc/display_report_services.h"
#include "nc/nc_handover.h"
#include "nc/nc_records.h"
#include "platform/ui.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/paths.h"
#include "settings/tool_table.h"
#include "workpiece/shell_services.h"

ReportServices gReportServices;
InterferenceReport gInterferenceReport;
LimitReport gLimitReport;
AlarmReport gAlarmReport;
RequiredDimensionFile gRequiredDimensionFile;

namespace {

const char kInterferenceName[] = "interference.txt";
const char kInterference2Name[] = "interference2.txt";
const char kLimitName[] = "limitp.txt";
const char kLimitRateName[] = "limitsp.txt";
const char kAlarmName[] = "alarm.txt";
const char kAutoLengthSuffix[] = "_length.txt";

// The headers: a title line and fourteen dashes, no line end.
const char kInterferenceHeader[] = "<<< INTERFERENCE INFORMATION >>>\n--------------";
const char kInterference2Header[] = "<<< INTERFERENCE2 INFORMATION >>>\n--------------";
const char kAlarmHeader[] = "<<< ALARM INFORMATION >>>\n--------------";

const char kSystemHandSound[] = "SystemHand";

// Limit kinds of the tool table that write a report.
constexpr int kLimitVolumeReport = 11; // LIMIT P: "limitp.txt"
constexpr int kLimitRateReport = 12;   // LIMITS P: "limitsp.txt"

constexpr int kRadiusListOpen = 2; // "CHECK RADIUS OFFSET" OPEN: list and show it
constexpr int kComputeMode = 1;    // the check mode that computes required dimensions
constexpr int kFirstPathDisplayMode = 4;

// "NAMING MODE(LENGTH)".
constexpr int kNamingFixed = 1;
constexpr int kNamingAuto = 2;

// "LENGTH TYPE" values that raise the required protrusion.
constexpr int kLengthType1 = 1;
constexpr int kLengthType4 = 4;

// Formatted output in the C locale, whatever the user's locale. Formats are
// literals of this file; texts from outside go through "%s" or fputs.
__attribute__((format(printf, 2, 3))) void WriteFormatted(FILE* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintCLocale(file, format, args);
    va_end(args);
}

// Opens a report of the current folder for writing; a failure is reported
// (once per run: openFailed stops further tries).
FILE* OpenReport(const char* name, int& openFailed) {
    if (openFailed) return nullptr;
    FILE* file = OpenOutputFile(0, name, "", 1);
    if (file == nullptr) openFailed = 1;
    return file;
}

bool FileExists(const char* name) {
    struct stat info {};
    return ::stat(name, &info) == 0;
}

// The NC line of the block being executed, for an entry: the subprogram's
// name and line inside a subprogram, else the main-file line. The line text
// keeps its own line end.
int ActiveLineKey() {
    const NcReaderState& reader = gNcReaderState;
    if (reader.level > 0 && reader.level <= kMaxSubprogramLevel)
        return reader.levels[reader.level].lineCounter;
    return reader.mainLine;
}

void WriteNcLine(FILE* file) {
    const NcReaderState& reader = gNcReaderState;
    if (reader.level > 0 && reader.level <= kMaxSubprogramLevel)
        WriteFormatted(file, "%s:%d:", reader.levels[reader.level].name.c_str(), ActiveLineKey());
    else
        WriteFormatted(file, "%d:", reader.mainLine);
    std::fputs(reader.lineText, file);
}

// Opens a finished report with the shell when a hook is registered.
void OpenWithShell(const char* path) {
    if (gReportServices.openWithShell != nullptr)
        gReportServices.openWithShell(gMainWindowHandles.mainWindow, path);
}

// Closes a report; 0 when it was not written whole (reported by the closer).
int CloseStream(FILE*& file) {
    if (file == nullptr) return 1;
    const int closed = CloseOutputFile(file);
    file = nullptr;
    return closed;
}

// The required-dimension file of the first computing check, by language.
const char* CheckFileName() {
    const RunState& run = gRunState;
    const bool english = run.englishMode != 0;
    if (run.holderCheckMode == kComputeMode) return english ? "length.txt" : "突出し長.txt";
    if (run.fluteLengthCheckMode == kComputeMode) return english ? "height.txt" : "有効刃長.txt";
    return english ? "chip-w.txt" : "チップ幅.txt";
}

// Length kinds 12 and 13 are kinds 2 and 3 with the flutes carried up the
// taper; 11 (plug-ins) is kind 1.
int BaseLengthKind(int kind) {
    return kind > 10 ? kind - 10 : kind;
}

void ClearRequiredDimensions() {
    gRequiredToolDimensions = RequiredToolDimensions{};
    gRunState.toolMoved = 0;
}

// The holder section of a required-dimension line: protrusion, under-neck length and
// taper length of the holder check.
void WriteHolderSection(FILE* file, bool english) {
    RequiredToolDimensions& need = gRequiredToolDimensions;
    const ActiveTool& tool = gActiveTool;
    const int kind = BaseLengthKind(tool.length.kind);
    const int lengthType = gIniSettings.lengthType;
    if (tool.arbor.defined || tool.attachment.defined) {
        // The holder's bottom must also clear what the taper needs.
        double least = need.requiredProtrusion;
        if (lengthType == kLengthType1 && kind == 2)
            least = need.requiredLu + tool.length.values[2];
        else if (lengthType == kLengthType1 && kind == 3)
            least = need.requiredLu + gToolEnvelope.holderTaperTop;
        else if (lengthType == kLengthType4 && (kind == 2 || kind == 3))
            least = need.requiredLu;
        if (least > need.requiredProtrusion) need.requiredProtrusion = least;
        WriteFormatted(file, english ? ":Length=%8.3f" : ":突出=%8.3f以上",
                       need.requiredProtrusion + 1.0);
    } else {
        std::fputs(english ? ":ARBOR not defined " : ":ARBOR未定義（算出不能） ", file);
    }
    if (kind != 2 && kind != 3) return;
    if (need.requiredLt >= 0.0)
        WriteFormatted(file, english ? ":Lu=%7.3f or Lt=%7.3f" : ":首下=%7.3f or Lt=%7.3f以上",
                       need.requiredLu + 1.0, need.requiredLt + 1.0);
    else
        WriteFormatted(file, english ? ":Lu=%7.3f or Lt= NG" : ":首下=%7.3f or Lt= NG",
                       need.requiredLu + 1.0);
}

// The chip section: tip width of a vertical mill, centre height of a radius mill.
void WriteChipSection(FILE* file, bool english) {
    const RequiredToolDimensions& need = gRequiredToolDimensions;
    switch (gActiveTool.tool.type) {
    case kToolVertical:
        WriteFormatted(file, english ? ":TipW=%8.3f" : ":チップ幅=%8.3f以上",
                       need.requiredTipWidth);
        break;
    case kToolRadiusMill:
        WriteFormatted(file, english ? ":CenterH=%8.3f" : ":中心高さ=%8.3f以上",
                       need.requiredCentreHeight);
        break;
    default:
        std::fputs(english ? ":NOT VERTICAL " : ":NOT VERTICAL（算出不能）", file);
        break;
    }
}

// The stop warning at the end of the line: why the run ended early.
void WriteStopWarning(FILE* file, bool english, int operatorStop, int alarmCode) {
    const char* text = nullptr;
    if (operatorStop)
        text = english ? " *Warning*STOP(Operation)" : " *警告*中断(操作)";
    else if (alarmCode == kAlarmOverload)
        text = english ? " *Warning*STOP(Over Load)" : " *警告*中断(過負荷)";
    else if (alarmCode > kNcAlarmBase)
        text = english ? " *Warning*STOP(NC Error)" : " *警告*中断(NCエラー)";
    else if (alarmCode > 0)
        text = english ? " *Warning*STOP(Interference etc)" : " *警告*中断(干渉など)";
    if (text != nullptr) std::fputs(text, file);
}

// The words of "interference2.txt" for the current position, joined by "+".
void WriteDetailedWords(FILE* file) {
    const RunState& run = gRunState;
    const CutResultFlags& f = gCutResultFlags;
    const char* words[5];
    int count = 0;
    if (run.rapidCheckMode == 2) {
        const int rapid = RapidMoveKind();
        if (rapid == 2) words[count++] = "TOO FAST";
        if (rapid == 1) words[count++] = "RAPID(G00)";
    }
    if (run.fluteLengthCheckMode == 3 && f.fluteHit) words[count++] = "LENGTH";
    if (run.chipCheckMode == 3 && f.chipHit) words[count++] = "CHIP";
    if (run.holderCheckMode == 4) {
        if (f.holderHit)
            words[count++] = "TAPER";
        else if (f.arborHit)
            words[count++] = "ARBOR";
    }
    if (run.spindleCheckMode == 2) {
        const int spindle = SpindleCheckKind();
        if (spindle == 1) words[count++] = "SPINDLE";
        if (spindle == 2) words[count++] = "LOW SPINDLE";
        if (spindle == 3) words[count++] = "OVER SPINDLE";
    }
    for (int i = 0; i < count; ++i) {
        if (i > 0) std::fputc('+', file);
        std::fputs(words[i], file);
    }
}

} // namespace

// --- Interference reports ---------------------------------------------------

void OpenInterference2Report() {
    InterferenceReport& report = gInterferenceReport;
    if (report.file != nullptr) return;
    uint8_t reasons[kStopReasonCount];
    if (CollectPauseReasons(reasons) == 0) return;
    report.detailedMode = 0;
    // The user asks for the detailed report by creating the file.
    if (!FileExists(kInterference2Name)) return;
    report.file = OpenReport(kInterference2Name, report.detailedOpenFailed);
    // One that cannot be written leaves the run with the ordinary report.
    if (report.file == nullptr) return;
    report.detailedMode = 1;
    std::fputs(kInterference2Header, report.file);
    report.lastDetailedLine = 0;
}

void WriteInterference2Line() {
    InterferenceReport& report = gInterferenceReport;
    if (!report.detailedMode || report.file == nullptr) return;
    const int key = ActiveLineKey();
    if (key != report.lastDetailedLine) {
        std::fputc('\n', report.file);
        WriteNcLine(report.file);
        report.lastDetailedLine = key;
    }
    WriteDetailedWords(report.file);
    std::fputc(':', report.file);
}

void WriteInterference2Step(int step, int steps, const Vec3& position) {
    InterferenceReport& report = gInterferenceReport;
    if (!report.detailedMode || report.file == nullptr) return;
    WriteFormatted(report.file, "%d/%d:X%fY%fZ%f\n", step, steps, position.x, position.y,
                   position.z);
}

void WriteInterferenceLine() {
    InterferenceReport& report = gInterferenceReport;
    InterferenceStopFlags& stop = gInterferenceStopFlags;
    // 1-3. The entry of "interference.txt": the reasons, then the NC line.
    if (!report.detailedMode) {
        if (report.file == nullptr) {
            report.file = OpenReport(kInterferenceName, report.openFailed);
            if (report.file != nullptr) std::fputs(kInterferenceHeader, report.file);
        }
        if (report.file != nullptr) {
            std::fputc('\n', report.file);
            int written = 0;
            for (int i = 0; i < kStopReasonCount; ++i) {
                if (!stop.reasons[i]) continue;
                if (written++ > 0) std::fputs(" + ", report.file);
                std::fputs(kStopReasonWords[i], report.file);
            }
            std::fputc('\n', report.file);
            WriteNcLine(report.file);
        }
    }
    // Both modes: the run pauses on this entry.
    gRunState.cutSoundState = 0;
    ClearStopReasons();
    if (gIniSettings.viewT) {
        if (!gRunState.noDisplay && gMainWindowHandles.toolPanel != 0)
            SendMessageTo(gMainWindowHandles.toolPanel, Message::paint, 0, 0);
        gRunState.toolPanelMode = 1;
    }
    if (gIniSettings.sound && gReportServices.playSystemSound != nullptr)
        gReportServices.playSystemSound(kSystemHandSound);
    stop.state = kStopWritten;
}

void CloseInterferenceReport() {
    InterferenceReport& report = gInterferenceReport;
    InterferenceStopFlags& stop = gInterferenceStopFlags;
    if (stop.state == kStopPending) WriteInterferenceLine();
    stop.state = kStopNone;
    ClearStopReasons();
    if (report.file != nullptr) {
        if (CloseStream(report.file) && !gRunState.noDisplay && !gCommandLineRequest.noOpenOutputs)
            OpenWithShell(report.detailedMode ? kInterference2Name : kInterferenceName);
    }
    report.detailedMode = 0;
    report.lastDetailedLine = 0;
    report.openFailed = 0;
    report.detailedOpenFailed = 0;
}

// --- Limit reports ----------------------------------------------------------

void OpenLimitReport(int toolNumber) {
    LimitReport& report = gLimitReport;
    if (report.file != nullptr) return;
    const std::vector<ToolLimitKind>& kinds = gToolTable.limitKinds;
    if (toolNumber < 0 || size_t(toolNumber) >= kinds.size()) return;
    const int kind = kinds[size_t(toolNumber)].kind;
    if (kind != kLimitVolumeReport && kind != kLimitRateReport) return;
    const bool volume = kind == kLimitVolumeReport;
    report.file = OpenReport(volume ? kLimitName : kLimitRateName, report.openFailed);
    if (report.file == nullptr) return;
    report.lineCount = 0;
    report.fileKind = volume ? 1 : 2;
}

void WriteLimitToolLine(int toolNumber) {
    OpenLimitReport(toolNumber);
    if (gLimitReport.file == nullptr) return;
    WriteFormatted(gLimitReport.file, "T%02d\n", toolNumber);
}

void WriteLimitMeasureLine(int line, const Vec3& position, double measure, int directionCode) {
    LimitReport& report = gLimitReport;
    OpenLimitReport(gActiveTool.toolNumber);
    if (report.file == nullptr) return;
    const char* direction = directionCode == 1   ? "(V)\n"
                            : directionCode == 2 ? "(U)\n"
                            : directionCode == 3 ? "(D)\n"
                                                 : "(A)\n";
    WriteFormatted(report.file, "%d:X%fY%fZ%f:%f", line, position.x, position.y, position.z,
                   measure);
    std::fputs(direction, report.file);
    ++report.lineCount;
}

void CloseLimitReport() {
    CloseStream(gLimitReport.file);
    gLimitReport.openFailed = 0;
}

// --- Alarm report -----------------------------------------------------------

void WriteRadiusOffsetEntry(double radiusOffset) {
    AlarmReport& report = gAlarmReport;
    if (gControllerSettings.radiusCheckList == 0) return;
    if (report.file == nullptr) {
        report.file = OpenReport(kAlarmName, report.openFailed);
        if (report.file == nullptr) return;
        std::fputs(kAlarmHeader, report.file);
    }
    WriteFormatted(report.file, "\nINTERFERENCE IN RADIUS(%.3f) OFFSET\n", radiusOffset);
    WriteFormatted(report.file, "%d:", gNcReaderState.mainLine);
    std::fputs(gNcReaderState.lineText, report.file);
}

void CloseAlarmReport() {
    AlarmReport& report = gAlarmReport;
    gRadiusOffsetAlarm = 0;
    if (report.file != nullptr) {
        if (CloseStream(report.file) && !gRunState.noDisplay &&
            gControllerSettings.radiusCheckList == kRadiusListOpen)
            OpenWithShell(kAlarmName);
    }
    report.openFailed = 0;
}

// --- Required dimensions ----------------------------------------------------

int RequiredDimensionsComputed() {
    const RunState& run = gRunState;
    return run.holderCheckMode == kComputeMode || run.fluteLengthCheckMode == kComputeMode ||
           run.chipCheckMode == kComputeMode;
}

std::string RequiredDimensionFileName() {
    const IniSettings& ini = gIniSettings;
    if (ini.namingModeLength == kNamingFixed) return JoinPath(ini.targetLengthDir, "length.txt");
    if (ini.namingModeLength == kNamingAuto) {
        // The extension is the text from the last "." of the file name on.
        std::string path = gNcProgramPath;
        const size_t nameStart = path.find_last_of("/\\");
        const size_t dot = path.rfind('.');
        if (dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart))
            path.resize(dot);
        return path + kAutoLengthSuffix;
    }
    return JoinPath(ini.targetLengthDir, CheckFileName());
}

int OpenRequiredDimensionFile() {
    RequiredDimensionFile& report = gRequiredDimensionFile;
    if (!RequiredDimensionsComputed() || gRunState.runMode >= kFirstPathDisplayMode) return 0;
    CloseStream(report.file);
    report.path = RequiredDimensionFileName();
    const IniSettings& ini = gIniSettings;
    // A file that cannot be opened is reported; the run goes on without it.
    report.file = OpenOutputFile(ini.createModeLength ? 1 : 0, report.path.c_str(),
                                 ini.targetLengthDir.c_str(), 1);
    if (report.file != nullptr) WriteFormatted(report.file, "%s\n", gNcProgramPath.c_str());
    ClearRequiredDimensions();
    return report.file != nullptr ? 1 : 0;
}

void WriteRequiredToolReport(int operatorStop, int alarmCode) {
    const RunState& run = gRunState;
    if (!RequiredDimensionsComputed() || run.runMode >= kFirstPathDisplayMode || !run.toolMoved)
        return;
    FILE* file = gRequiredDimensionFile.file;
    if (file != nullptr) {
        const bool english = run.englishMode != 0;
        // 1. The tool.
        std::string name;
        GetToolTypeName(gActiveTool.tool, name);
        if (gPluginToolActive || gActiveTool.toolNumber == 0)
            WriteFormatted(file, "TMP:%s", name.c_str());
        else
            WriteFormatted(file, "T%02d:%s", gActiveTool.toolNumber, name.c_str());
        // 2-4. The checks that compute.
        if (run.holderCheckMode == kComputeMode) WriteHolderSection(file, english);
        if (run.fluteLengthCheckMode == kComputeMode)
            WriteFormatted(file, english ? ":Height=%8.3f" : ":刃長=%8.3f以上",
                           gRequiredToolDimensions.requiredFlute + 1.0);
        if (run.chipCheckMode == kComputeMode) WriteChipSection(file, english);
        // 5-6. The stop warning and the line end.
        WriteStopWarning(file, english, operatorStop, alarmCode);
        std::fputc('\n', file);
    }
    ClearRequiredDimensions();
}

void CloseRequiredDimensionFile() {
    CloseStream(gRequiredDimensionFile.file);
}

// --- Run lifecycle ----------------------------------------------------------

void ClearInterferenceStopState() {
    gInterferenceStopFlags.state = kStopNone;
}

void PrepareRunReports() {
    gInterferenceStopFlags.state = kStopNone;
    ClearStopReasons();
    CloseStream(gInterferenceReport.file);
    gInterferenceReport = InterferenceReport{};
    CloseStream(gLimitReport.file);
    gLimitReport = LimitReport{};
    CloseStream(gAlarmReport.file);
    gAlarmReport = AlarmReport{};
}

void ResetRunReports() {
    PrepareRunReports();
    CloseStream(gRequiredDimensionFile.file);
    gRequiredDimensionFile = RequiredDimensionFile{};
    gReportServices = ReportServices{};
}
