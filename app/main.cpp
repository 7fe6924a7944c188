// velmor: the program's entry point. The arguments go to the command-line
// parser as they came, one item each. With a display that answers, a run
// with drawing on shows the real window; otherwise the message model stays
// headless and its message boxes are written to the standard error stream.
#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/ui.h"
#include "shell/command_line.h"
#include "shell/startup.h"

namespace {

constexpr uintptr_t kInstance = 1;

void PrintMessageBox(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

} // namespace

int main(int argc, char** argv) {
    SetMessageBoxSink(PrintMessageBox);
    SetProgramArguments(argc, argv, IsScreenAvailable() ? 0 : 1);
    gStartupServices.startScreen = StartScreenBackend;
    return WinMain(kInstance, 0, "", kShowDefault);
}
