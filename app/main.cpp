// velmor: the program's entry point. The arguments become the command-line
// text that the start-up parses; message boxes of this back end, which has
// no screen, are written to the standard error stream.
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
    const std::string commandLine = BuildCommandLineText(argc, argv);
    return WinMain(kInstance, 0, commandLine.c_str(), kShowDefault);
}
