// Topmost message boxes in the language of the run state; while the run log
// is open for a run the text goes to the log instead.
#include <string>

#include "platform/message_box.h"
#include "workpiece/shell_services.h"

// Writes " - caption - text" onto the run's log line, after the stamp's path
// or what came before: line breaks of the text become spaces, and the line
// end is left to the end of the batch, so that the line ends once.
static void WriteMessageToRunLog(const std::string& text, const std::string& caption) {
    std::string line = " - " + (caption.empty() ? text : caption + " - " + text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fputs(line.c_str(), gRunLog.file);
    std::fflush(gRunLog.file);
}

int ShowTopmostMessage(const char* textJapanese, const char* textEnglish, const char* caption,
                       unsigned flags) {
    const char* chosen = gRunState.englishMode ? textEnglish : textJapanese;
    std::string text = chosen ? chosen : "";
    std::string title = caption ? caption : "";
    if (gRunLog.openForRun && gRunLog.file) {
        WriteMessageToRunLog(text, title);
        // Nobody answers a logged question: the same safe answer as an unscripted box.
        return (flags & kMessageBoxButtonMask) == kMessageBoxYesNo ? kMessageBoxAnswerNo
                                                                   : kMessageBoxAnswerOk;
    }
    return ShowMessageBox(gMainWindowHandles.mainWindow, text, title, flags | kMessageBoxTopmost);
}
