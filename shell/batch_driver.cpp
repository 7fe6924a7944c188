// The batch driver: timer 7 runs RunNextBatchStep once, which sends the main
// window the menu commands of the command line's work in a fixed order (each
// by SendMessage, so each has finished when the next is sent) and ends the
// program when the work asks for it. Work that cannot be done ends the
// program too, with a line in the run log and exit code -1.
#include <cstdio>
#include <string>

#include "nc/nc_records.h"
#include "platform/ui.h"
#include "resources/resource_ids.h"
#include "shell/command_line.h"
#include "shell/run_log.h"
#include "workpiece/shell_services.h"

namespace {

// Event texts of the run log, English and Japanese.
struct LogText {
    const char* english;
    const char* japanese;
};

constexpr LogText kNoNcProgram = {" - The NC data does not exist.\n",
                                  " - NCデータが存在しません\n"};
constexpr LogText kWorkNotLoaded = {" - The Work data cannot be loaded; the batch work ends.\n",
                                    " - 被切削材データを読み込めないため一括処理を終了します\n"};
constexpr LogText kNcError = {" - The NC data has an error; the batch work ends.\n",
                              " - NCデータにエラーがあるため一括処理を終了します\n"};
constexpr LogText kDroppedOperation = {
    " - A workpiece operation needs a workpiece (-D) and an output file (-O); it is not done.\n",
    " - 被切削材の操作には被切削材(-D)と出力ファイル(-O)が必要です。操作をしません\n"};
constexpr LogText kOperationFailed = {
    " - The workpiece operation cannot be done; the batch work ends.\n",
    " - 被切削材の操作ができないため一括処理を終了します\n"};
constexpr LogText kNothingToDo = {" - The command line leaves no batch work to do.\n",
                                  " - コマンドラインに一括処理の指示がありません\n"};

intptr_t SendCommand(int id, intptr_t lparam) {
    return SendMessageTo(gMainWindowHandles.mainWindow, Message::command, uintptr_t(id), lparam);
}

// Ends the program through the main window's destruction.
void EndBatch() {
    SendMessageTo(gMainWindowHandles.mainWindow, Message::destroy, 0, 0);
}

// Batch work that cannot go on: the log line, exit code -1, the end.
void FailBatch(const std::string& path, const LogText& text) {
    WriteRunLogEntry(path.c_str(), gRunState.englishMode ? text.english : text.japanese);
    gRunState.exitCode = -1;
    EndBatch();
}

bool OperationLeft(const CommandLineRequest& r) {
    return r.offsetRequest || r.mergeRequest || r.moveRequest || r.rotateRequest ||
           r.paintRequest || r.penStripRequest || r.modifierRequest || r.differenceRequest;
}

// Sends the one workpiece operation of the batch (the first asked for) with
// its request value, and clears the request. Returns the command's answer
// (0 done).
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
        return SendCommand(command, op.valueInLparam ? intptr_t(value) : 0);
    }
    return 0;
}

void SaveOutput(CommandLineRequest& r) {
    if (r.outputKind <= 0) return;
    const int kind = r.outputKind;
    r.outputKind = 0;
    SendCommand(kCmdSaveWork, kind);
}

// The run of levels 4 to 6: the fast engine, a simulator plug-in, or the
// machining that shows the result.
void SendLevelFourRun(CommandLineRequest& r) {
    if (r.fastEngine) {
        r.fastEngine = 0;
        SendCommand(kCmdFastMachineAndShow, 0);
    } else if (r.simulatorSlot > 0) {
        const int slot = r.simulatorSlot;
        r.simulatorSlot = 0;
        SendCommand(kCmdSimulatorBase + slot, 0);
    } else {
        SendCommand(kCmdMachineAndShow, 0);
    }
}

// After the run of a level that ends with a code: an alarm, an interpreter
// error or an abort of any kind makes the code -1.
void NoteRunOutcome() {
    const RunState& run = gRunState;
    if (run.exitOnAbort && (run.alarmCode != 0 || gNcErrorCode > 0 || gBatchState.runAborted))
        gRunState.exitCode = -1;
}

// Levels 5 to 7 end the line the run started in the run log, close it and
// end the program.
void EndLoggedBatch() {
    if (gRunLog.file) {
        std::fputc('\n', gRunLog.file);
        CloseRunLog();
    }
    gRunLog.openForRun = 0;
    EndBatch();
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
        FailBatch(batch.refusalPath, refusal == kBatchNoNcProgram        ? kNoNcProgram
                                     : refusal == kBatchDroppedOperation ? kDroppedOperation
                                                                         : kNothingToDo);
        return;
    }

    // A. One workpiece operation: load, operate, save, end.
    if (OperationLeft(r)) {
        const intptr_t load = SendCommand(kCmdLoadWork, 0);
        if (!gWorkpiecePath.empty() && load == 1) {
            FailBatch(gWorkpiecePath, kWorkNotLoaded);
            return;
        }
        SendMessageTo(gMainWindowHandles.mainWindow, Message::paint, 0, 0);
        r.workpieceGiven = 0;
        if (SendOperation(r) != 0) {
            FailBatch(gWorkpiecePath, kOperationFailed);
            return;
        }
        SaveOutput(r);
        EndBatch();
        return;
    }

    // B. Load, select, report, run.
    const int level = run.batchLevel; // the run start sets it to -1 when it has read it
    if (r.workpieceGiven == 1) {
        const intptr_t load = SendCommand(kCmdLoadWork, 0);
        const bool failed = !gWorkpiecePath.empty() && load == 1;
        // Levels 5 to 7 and a conversion cannot go on without their workpiece.
        if (failed && (level > 4 || (level < 2 && r.outputKind > 0))) {
            FailBatch(gWorkpiecePath, kWorkNotLoaded);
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
    batch.runAborted = 0;
    switch (level) {
    case 2:
        SendCommand(kCmdRealMachining, 0);
        reportAfter(2);
        SaveOutput(r);
        break;
    case 3:
        if (r.fastEngine) {
            r.fastEngine = 0;
            SendCommand(kCmdFastSkipMachining, 0);
        } else {
            SendCommand(kCmdSkipMachining, 0);
        }
        reportAfter(3);
        SaveOutput(r);
        break;
    case 4:
        SendLevelFourRun(r);
        reportAfter(4);
        SaveOutput(r);
        break;
    case 5:
    case 6:
    case 7:
        if (level == 7)
            SendCommand(kCmdOptimisingRun, 0);
        else
            SendLevelFourRun(r);
        NoteRunOutcome();
        reportAfter(5);
        SaveOutput(r);
        EndLoggedBatch();
        return;
    default: // -1, 0, 1: a conversion saves and ends; else the program stays open
        if (r.outputKind > 0) {
            SaveOutput(r);
            EndBatch();
            return;
        }
        break;
    }
    r.noOpenOutputs = 0;
    // The program stays open for the user: a later run is not a batch run.
    run.batchLevel = -1;
}
