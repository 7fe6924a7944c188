// The dialog stand-ins of the workpiece commands: Cancel, or a test's answer.
#include "shell/file_dialogs.h"

#include "workpiece/shell_services.h"

int gWorkpieceFileKind = 1;
int gSaveFileKind = 1;
DialogStandIns gDialogStandIns;

namespace {

// A hook's answer; on OK the chosen file's folder becomes the start folder.
int AskFileDialog(FileDialogAnswer answer, int kind, std::string& folder, std::string& path) {
    if (answer == nullptr) return 0;
    // The hook works on a copy that starts as the current path, so a cancelled or empty answer
    // leaves both path and folder as they were.
    std::string chosen = path;
    if (answer(kind, chosen) != 1 || chosen.empty()) return 0;
    path = chosen;
    char directory[256];
    DirectoryOfPath(path.c_str(), directory);
    folder = directory;
    return 1;
}

} // namespace

int OpenFileDialog(WindowHandle owner, int kind, std::string& folder, std::string& path) {
    (void)owner;
    return AskFileDialog(gDialogStandIns.openFile, kind, folder, path);
}

int SaveFileDialog(WindowHandle owner, int kind, std::string& folder, std::string& path) {
    (void)owner;
    return AskFileDialog(gDialogStandIns.saveFile, kind, folder, path);
}

// Without a hook the answer is 0, the same as a cancelled file dialog.
int ShowRotaryMethodDialog(WindowHandle owner) {
    (void)owner;
    return gDialogStandIns.rotaryMethod ? gDialogStandIns.rotaryMethod() : 0;
}

int ShowReverseSettingDialog(WindowHandle owner) {
    (void)owner;
    return gDialogStandIns.reverseSetting ? gDialogStandIns.reverseSetting() : 0;
}

// Unlike the other dialogs here, this one answers 1 when no hook is set, so a caller sees a
// different default.
int ShowOptimizeNcDialog(WindowHandle owner) {
    (void)owner;
    return gDialogStandIns.optimizeNc ? gDialogStandIns.optimizeNc() : 1;
}

// Drops the hooks too, so after a reset each dialog gives its default answer until a hook is set
// again.
void ResetFileDialogs() {
    gWorkpieceFileKind = 1;
    gSaveFileKind = 1;
    gDialogStandIns = DialogStandIns{};
}
