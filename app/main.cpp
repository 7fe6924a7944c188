// velmor: the program's entry point. The arguments go to the command-line
// parser as they came, one item each; message boxes of this back end, which
// has no screen, are written to the standard error stream.
#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/ui.h"
#include "shell/command_line.h"
#include "shell/startup.h"

namespace {

constexpr uintptr_t kInstance = 1;
// The back end linked in has no screen to show the window on.
constexpr int kNoScreen = 1;

void PrintMessageBox(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

} // namespace

int main(int argc, char** argv) {
    SetMessageBoxSink(PrintMessageBox);
    SetProgramArguments(argc, argv, kNoScreen);
    return WinMain(kInstance, 0, "", kShowDefault);
}
