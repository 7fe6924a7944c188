// The batch driver: timer 7 runs RunNextBatchStep once, which sends the main
// window the menu commands of the command line's work in a fixed order (each
// by SendMessage, so each has finished when the next is sent) and ends the
// program when the work asks for it. The answer of every load, operation,
// run and save is checked: work that was not done ends an unattended batch
// with a line in the run log, the same line on the error stream, and exit
// code -1; with a user at the window it is shown and the window stays open.
#include <cstdio>
#include <string>

#include "nc/nc_records.h"
#include "platform/message_box.h"
#include "platform/ui.h"
#include "resources/resource_ids.h"
#include "shell/command_dispatch.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/run_log.h"
#include "workpiece/shell_services.h"

namespace {

// Event texts of the run log, English and Japanese (the reasons, without the
// leading " - " and the line end).
struct LogText {
    std::string english;
    std::string japanese;
};

const LogText kNoNcProgram = {"The NC data does not exist.", "NCデータが存在しません"};
const LogText kWorkNotLoaded = {"The Work data cannot be loaded; the batch work ends.",
                                "被切削材データを読み込めないため一括処理を終了します"};
const LogText kNcError = {"The NC data has an error; the batch work ends.",
                          "NCデータにエラーがあるため一括処理を終了します"};
const LogText kDroppedOperation = {
    "A workpiece operation needs a workpiece (-D) and an output file (-O); it is not done.",
    "被切削材の操作には被切削材(-D)と出力ファイル(-O)が必要です。操作をしません"};
const LogText kNothingToDo = {"The command line leaves no batch work to do.",
                              "コマンドラインに一括処理の指示がありません"};
const LogText kBadOption = {"The command line has an option that cannot be used; the batch "
                            "work ends.",
                            "コマンドラインに使えないオプションがあるため一括処理を終了します"};
const LogText kRunNotClean = {"The run was aborted or ended with an alarm.",
                              "加工が中断されたかアラームで終了しました"};

const std::string& Chosen(const LogText& text) {
    return gRunState.englishMode ? text.english : text.japanese;
}

intptr_t SendCommand(int id, intptr_t lparam) {
    return SendMessageTo(gMainWindowHandles.mainWindow, Message::command, uintptr_t(id), lparam);
}

// Sends a command whose answer tells whether it did its work; the reason of
// a failure is in gCommandFailure.
intptr_t SendChecked(int id, intptr_t lparam) {
    ClearCommandFailure();
    return SendCommand(id, lparam);
}

bool DidNotWork(intptr_t answer) {
    return answer == kNotActive || answer == kCommandFailed;
}

// The reason of the last command that did not do its work.
LogText CommandFailureText() {
    const CommandFailure& f = gCommandFailure;
    LogText text{f.english.empty() ? "A command did not do its work." : f.english,
                 f.japanese.empty() ? "処理が行われませんでした。" : f.japanese};
    text.english += " The batch work ends.";
    text.japanese += "一括処理を終了します。";
    return text;
}

// The path a batch's log line names: the NC program, else the workpiece.
std::string SubjectPath() {
    return gNcProgramPath.empty() ? gWorkpiecePath : gNcProgramPath;
}

// Ends the program through the main window's destruction. An output that
// was not written whole makes the code -1.
void EndBatch() {
    if (gRunState.outputFailed) gRunState.exitCode = -1;
    SendMessageTo(gMainWindowHandles.mainWindow, Message::destroy, 0, 0);
}

// The line that ends a failed batch, on the error stream too.
void EchoFailure(const std::string& line) {
    std::fprintf(stderr, "velmor: %s\n", line.c_str());
}

// The reason written after the path of the log line: on the run's own line
// while the run keeps the log open (its line end comes when the batch
// closes the log), else as an entry of its own. Returns the line as logged,
// or path and reason when the log cannot be written.
std::string WriteFailureLine(const std::string& path, const std::string& reason) {
    const std::string text = " - " + reason;
    if (gRunLog.file != nullptr) {
        std::fputs(text.c_str(), gRunLog.file);
        std::fflush(gRunLog.file);
    } else {
        WriteRunLogEntry(path.c_str(), (text + "\n").c_str());
    }
    const std::string line = RunLogLineSoFar();
    return line.empty() || line.find(text) == std::string::npos ? path + text : line;
}

// Levels 5 to 7 end the line the run started in the run log, close it and
// end the program; a batch that ends with code -1 says so on the error
// stream with the run's line.
void EndLoggedBatch(bool echoed = false) {
    if (gRunState.exitCode == -1 && !echoed) {
        const std::string line = RunLogLineSoFar();
        EchoFailure(line.empty() ? SubjectPath() + " - " + Chosen(kRunNotClean) : line);
    }
    if (gRunLog.file) {
        std::fputc('\n', gRunLog.file);
        CloseRunLog();
    }
    gRunLog.openForRun = 0;
    EndBatch();
}

// Batch work that cannot go on: the log line and the error stream, exit
// code -1, the end.
void FailBatch(const std::string& path, const LogText& text) {
    EchoFailure(WriteFailureLine(path, Chosen(text)));
    gRunState.exitCode = -1;
    EndLoggedBatch(true);
}

// Nobody can answer for the batch: the levels that end by themselves, and
// every batch of a program without a display.
bool Unattended(int level) {
    return level > 4 || gProgramArguments.noScreen != 0;
}

// A command of levels 2 to 4 that did not do its work: the batch ends when
// nobody is at the window, else the user is told and the window stays open.
// Returns true when the batch ended.
bool CheckAttended(intptr_t answer, int level) {
    if (!DidNotWork(answer)) return false;
    const LogText text = CommandFailureText();
    if (Unattended(level)) {
        FailBatch(SubjectPath(), text);
        return true;
    }
    ShowTopmostMessage(text.japanese.c_str(), text.english.c_str(), "VELMOR2000",
                       kMessageBoxIconWarning);
    return false;
}

bool OperationLeft(const CommandLineRequest& r) {
    return r.offsetRequest || r.mergeRequest || r.moveRequest || r.rotateRequest ||
           r.paintRequest || r.penStripRequest || r.modifierRequest || r.differenceRequest;
}

// Sends the one workpiece operation of the batch (the first asked for) with
// its request value, and clears the request. Returns the command's answer.
intptr_t SendOperation(CommandLineRequest& r) {
    struct Operation {
        int* request;
        int command;
        bool valueInLparam;
    };
    const Operation operations[] = {
        {&r.offsetRequest, kCmdOffsetWork, true},
        {&r.mergeRequest, kCmdMergeWork, true},
        {&r.moveRequest, kCmdMoveWork, true},
        {&r.rotateRequest, kCmdRotateMirror, true},
        {&r.paintRequest, kCmdPaintAll, false},
        {&r.penStripRequest, kCmdStripPen, true},
        {&r.modifierRequest, kCmdModifierBase, false},
        {&r.differenceRequest, kCmdDifferencePaint, false},
    };
    for (const Operation& op : operations) {
        const int value = *op.request;
        if (value == 0) continue;
        int command = op.command;
        if (op.request == &r.paintRequest && value != 1) command = kCmdRemovePaint;
        if (op.request == &r.modifierRequest) command = kCmdModifierBase + value;
        *op.request = 0;
        return SendChecked(command, op.valueInLparam ? intptr_t(value) : 0);
    }
    return 0;
}

// The save of the output file; 0 when there is none to save.
intptr_t SaveOutput(CommandLineRequest& r) {
    if (r.outputKind <= 0) return 0;
    const int kind = r.outputKind;
    r.outputKind = 0;
    return SendChecked(kCmdSaveWork, kind);
}

// The run of levels 4 to 6: the fast engine, a simulator plug-in, or the
// machining that shows the result.
intptr_t SendLevelFourRun(CommandLineRequest& r) {
    if (r.fastEngine) {
        r.fastEngine = 0;
        return SendChecked(kCmdFastMachineAndShow, 0);
    }
    if (r.simulatorSlot > 0) {
        const int slot = r.simulatorSlot;
        r.simulatorSlot = 0;
        return SendChecked(kCmdSimulatorBase + slot, 0);
    }
    return SendChecked(kCmdMachineAndShow, 0);
}

// After the run of a level that ends with a code: an alarm, an interpreter
// error or an abort of any kind makes the code -1.
void NoteRunOutcome() {
    const RunState& run = gRunState;
    if (run.exitOnAbort && (run.alarmCode != 0 || gNcErrorCode > 0 || gBatchState.runAborted))
        gRunState.exitCode = -1;
}

// The log text of a command line refusal.
const LogText& RefusalText(int refusal) {
    switch (refusal) {
    case kBatchNoNcProgram:
        return kNoNcProgram;
    case kBatchDroppedOperation:
        return kDroppedOperation;
    case kBatchBadOption:
        return kBadOption;
    default:
        return kNothingToDo;
    }
}

} // namespace

void NoteRunAborted() {
    gBatchState.runAborted = 1;
    if (gRunState.exitOnAbort) gRunState.exitCode = -1;
}

void SendReportCommand(int level) {
    CommandLineRequest& r = gCommandLineRequest;
    if (gNcErrorCode == 0)
        SendCommand(kCmdVerifyReport, (level < 5 && r.noOpenOutputs == 0) ? 0 : 1);
    r.reportAfter = 0;
    r.reportRequest = 0;
}

void RunNextBatchStep() {
    CommandLineRequest& r = gCommandLineRequest;
    RunState& run = gRunState;
    BatchState& batch = gBatchState;

    // Work the command line asked for but cannot be done.
    if (batch.refusal != kBatchNotRefused) {
        const int refusal = batch.refusal;
        batch.refusal = kBatchNotRefused;
        if (refusal == kBatchNoDisplay) {
            // Nothing to log: the program was started without work or a screen.
            EchoFailure(Chosen({"There is no display to show the window on; give the work on "
                                "the command line (see the options above).",
                                "ウィンドウを表示する画面がありません。コマンドラインで処理を"
                                "指定してください（上のオプションを参照）。"}));
            run.exitCode = -1;
            gMainWindowLife.unattendedEnd = 1; // nobody used the window: its INI stays
            EndBatch();
            return;
        }
        FailBatch(batch.refusalPath, RefusalText(refusal));
        return;
    }

    // A. One workpiece operation: load, operate, save, end.
    if (OperationLeft(r)) {
        const intptr_t load = SendChecked(kCmdLoadWork, 0);
        if (load == 1 || DidNotWork(load)) {
            FailBatch(gWorkpiecePath, load == 1 ? kWorkNotLoaded : CommandFailureText());
            return;
        }
        SendMessageTo(gMainWindowHandles.mainWindow, Message::paint, 0, 0);
        r.workpieceGiven = 0;
        if (DidNotWork(SendOperation(r)) || DidNotWork(SaveOutput(r))) {
            FailBatch(gWorkpiecePath, CommandFailureText());
            return;
        }
        EndBatch();
        return;
    }

    // B. Load, select, report, run.
    const int level = run.batchLevel; // the run start sets it to -1 when it has read it
    const bool conversion = level < 2 && r.outputKind > 0;
    if (r.workpieceGiven == 1) {
        const intptr_t load = SendChecked(kCmdLoadWork, 0);
        const bool missing = !gWorkpiecePath.empty() && load == 1;
        // Levels 5 to 7 and a conversion cannot go on without their workpiece.
        if ((missing || DidNotWork(load)) && (Unattended(level) || conversion)) {
            // A stock has no path of its own: the line names the program.
            FailBatch(gWorkpiecePath.empty() ? SubjectPath() : gWorkpiecePath,
                      missing ? kWorkNotLoaded : CommandFailureText());
            return;
        }
    }
    if (r.ncGiven) {
        SendCommand(kCmdSelectNc, 0);
        if ((level > 4 || r.reportRequest > 4) && gNcErrorCode > 0) {
            FailBatch(gNcProgramPath, kNcError);
            return;
        }
    }
    r.workpieceGiven = 0;
    r.ncGiven = 0;

    // The report before the run.
    if (r.reportRequest > 0 && r.reportAfter == 0) {
        if (gNcErrorCode == 0) {
            const bool open = level < 5 && r.reportRequest < 5 && r.noOpenOutputs == 0;
            SendCommand(kCmdVerifyReport, open ? 0 : 1);
        }
        if (level < 1 && r.reportRequest > 4) {
            r.reportRequest = 0;
            EndBatch();
            return;
        }
        if (level > 4 && gNcErrorCode > 0) {
            FailBatch(gNcProgramPath, kNcError);
            return;
        }
        r.reportRequest = 0;
    }

    // The run of the level, and what follows it.
    auto reportAfter = [&](int reportLevel) {
        if (r.reportRequest > 0 && r.reportAfter) SendReportCommand(reportLevel);
    };
    // Levels 2 to 4: the run, the report and the save; the program stays open.
    auto attendedRun = [&](intptr_t runAnswer, int reportLevel) {
        if (CheckAttended(runAnswer, level)) return false;
        if (DidNotWork(runAnswer)) return true; // nothing was run to report on or save
        reportAfter(reportLevel);
        return !CheckAttended(SaveOutput(r), level);
    };
    batch.runAborted = 0;
    switch (level) {
    case 2:
        if (!attendedRun(SendChecked(kCmdRealMachining, 0), 2)) return;
        break;
    case 3: {
        intptr_t answer = 0;
        if (r.fastEngine) {
            r.fastEngine = 0;
            answer = SendChecked(kCmdFastSkipMachining, 0);
        } else {
            answer = SendChecked(kCmdSkipMachining, 0);
        }
        if (!attendedRun(answer, 3)) return;
        break;
    }
    case 4:
        if (!attendedRun(SendLevelFourRun(r), 4)) return;
        break;
    case 5:
    case 6:
    case 7: {
        const intptr_t answer =
            level == 7 ? SendChecked(kCmdOptimisingRun, 0) : SendLevelFourRun(r);
        if (DidNotWork(answer)) {
            FailBatch(SubjectPath(), CommandFailureText());
            return;
        }
        NoteRunOutcome();
        reportAfter(5);
        if (DidNotWork(SaveOutput(r))) {
            FailBatch(SubjectPath(), CommandFailureText());
            return;
        }
        EndLoggedBatch();
        return;
    }
    default: // -1, 0, 1: a conversion saves and ends; else the program stays open
        if (r.outputKind > 0) {
            if (DidNotWork(SaveOutput(r))) {
                FailBatch(SubjectPath(), CommandFailureText());
                return;
            }
            EndBatch();
            return;
        }
        break;
    }
    r.noOpenOutputs = 0;
    // The program stays open for the user: a later run is not a batch run.
    run.batchLevel = -1;
}
