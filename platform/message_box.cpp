// Headless message boxes: recorded or handed to the sink, answered from the
// script or by the safe default.
#include "platform/message_box.h"

#include "platform/ui_backend.h"

MessageBoxLog gMessageBoxLog;

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                   unsigned flags) {
    int answer = (flags & kMessageBoxButtonMask) == kMessageBoxYesNo ? kMessageBoxAnswerNo
                                                                     : kMessageBoxAnswerOk;
    // A back end with a screen shows a real box, with its own loop.
    const UiBackend* backend = GetUiBackend();
    if (backend && backend->messageBox) return backend->messageBox(owner, text, caption, flags);
    if (!gMessageBoxLog.script.empty()) {
        answer = gMessageBoxLog.script.front();
        gMessageBoxLog.script.pop_front();
    }
    if (gMessageBoxLog.sink) {
        gMessageBoxLog.sink(text, caption);
        return answer;
    }
    gMessageBoxLog.shown.push_back(MessageBoxShown{owner, text, caption, flags, answer});
    return answer;
}

void ScriptMessageBoxAnswer(int answer) {
    gMessageBoxLog.script.push_back(answer);
}

void SetMessageBoxSink(MessageBoxSink sink) {
    gMessageBoxLog.sink = sink;
}

void ClearMessageBoxes() {
    gMessageBoxLog.shown.clear();
    gMessageBoxLog.script.clear();
}

void ResetMessageBoxes() {
    gMessageBoxLog = MessageBoxLog{};
}
