/*
 * Sorts a drop by running passes over one list of names, so the order in which the files were
 * dropped does not decide the order of loading. Each pass takes the first name that matches,
 * copies it to gDroppedPath and, except for colour files, sends a menu command with
 * gDroppedFilePending raised. OnMainWindowDrop holds gDropBusy around all passes and clears
 * gWorkpieceDropped after the last one.
 */
#include "shell/dropped_files.h"

#include <cctype>
#include <cstring>
#include <thread>
#include <vector>

#include "display/colour_resources.h"
#include "display/view_frame.h"
#include "platform/key_state.h"
#include "platform/sound.h"
#include "resources/resource_ids.h"
#include "settings/colour_file.h"
#include "settings/ini_settings.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "workpiece/display_services.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

std::string gDroppedPath;
int gWorkpieceDropped = 0;

namespace {

constexpr size_t kDroppedPathCapacity = 256;
constexpr int kCmdSelectToolFile = 32781;
constexpr int kCmdSelectControllerFile = 32782;
constexpr int kCmdSelectMachineFile = 32783;

int gDropBusy = 0;

// Compares without regard to case. For "part.stl" and ".STL" n is 4, so the loop starts at index 4
// of the name. The casts keep toupper defined for bytes above 127.
bool EndsWith(const std::string& name, const char* ending) {
    const size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - n + i])) !=
            std::toupper(static_cast<unsigned char>(ending[i])))
            return false;
    return true;
}

bool IsModelFile(const std::string& name) {
    return EndsWith(name, ".ZOZ") || EndsWith(name, ".DMFZ") || EndsWith(name, ".STL");
}

bool IsLoaderFile(const std::string& name) {
    return FindModelLoaderSlot(name.c_str()) >= 0;
}

// What this rejects is taken as an NC program, so an ending that gets a pass of its own must be
// listed here too, or its file would be taken twice.
bool IsKnownKind(const std::string& name) {
    return EndsWith(name, ".TTL") || EndsWith(name, ".CTL") || EndsWith(name, ".MTL") ||
           EndsWith(name, ".CTC") || IsModelFile(name) || IsLoaderFile(name);
}

// The names of the drop, shortcuts replaced by their targets. A name longer
// than the path buffer holds is left out rather than cut to another name.
std::vector<std::string> DroppedNames(uintptr_t drop) {
    std::vector<std::string> names;
    const int n = GetDroppedFileCount(drop);
    for (int i = 0; i < n; ++i) {
        std::string name = GetDroppedFile(drop, i);
        if (EndsWith(name, ".lnk")) {
            size_t length = name.size();
            ResolveShortcut(name, length);
        }
        // Tested after the shortcut is resolved, because a short link name can have a long target.
        // 255 bytes still pass and 256 do not, which leaves room for the terminating null.
        if (name.empty() || name.size() >= kDroppedPathCapacity) continue;
        names.push_back(name);
    }
    return names;
}

// The result points into names, so the vector must outlive it and stay unchanged.
template <class Match> const std::string* First(const std::vector<std::string>& names, Match m) {
    for (const std::string& name : names)
        if (m(name)) return &name;
    return nullptr;
}

// The menu's command takes the dropped name instead of asking for one.
void SendWithDroppedName(WindowHandle window, int command) {
    gDroppedFilePending = 1;
    SendMessageTo(window, Message::command, uintptr_t(command), 0);
    // A command that did not take the name leaves no stale request behind.
    gDroppedFilePending = 0;
}

void TakeColourFile(WindowHandle window) {
    if (ReadColourFile(gDroppedPath.c_str()) == 1) ApplyColourChanges();
    // The redraw is requested even when the file could not be read; only applying the colours
    // depends on the result 1.
    gViewRedrawFlags.viewOnly = 1;
    gViewRedrawFlags.fullRender = 1;
    const UiRect view = ViewRect();
    InvalidateWindowRect(window, &view, 1);
    UpdateWindowRecord(window);
    SetModeCursor();
    if (gIniSettings.sound) {
        PlaySoundNamed("workset", kSoundAsync);
        std::this_thread::yield();
    }
}

void HandleDrop(WindowHandle window, uintptr_t drop) {
    const std::vector<std::string> names = DroppedNames(drop);
    // The order of the rows is the order of loading. The path is stored before the command is
    // sent, so its handler already finds the new name.
    const struct {
        const char* ending;
        int command;
        std::string* path;
    } settingPasses[] = {
        {".MTL", kCmdSelectMachineFile, &gSettingFilePaths.machineFile},
        {".CTL", kCmdSelectControllerFile, &gSettingFilePaths.controllerFile},
        {".TTL", kCmdSelectToolFile, &gSettingFilePaths.toolFile},
    };
    for (const auto& pass : settingPasses) {
        const std::string* name = First(names, [&](const std::string& s) {
            return EndsWith(s, pass.ending);
        });
        if (name == nullptr) continue;
        gDroppedPath = *name;
        *pass.path = gDroppedPath;
        SendWithDroppedName(window, pass.command);
    }
    if (const std::string* name =
            First(names, [](const std::string& s) { return EndsWith(s, ".CTC"); })) {
        gDroppedPath = *name;
        TakeColourFile(window);
    }
    if (const std::string* name = First(
            names, [](const std::string& s) { return IsModelFile(s) || IsLoaderFile(s); })) {
        gDroppedPath = *name;
        // Ctrl has no effect on a name that a model loader claims: it is loaded as the workpiece
        // even if its ending is also a model ending.
        if (IsModelFile(*name) && !IsLoaderFile(*name) && GetKeyStateBits(kKeyControl) != 0) {
            // With surfaceState 0 a Ctrl drop of a model is ignored; it does not fall back to
            // loading a workpiece.
            if (gWorkpieceGrid.surfaceState != 0) {
                gReferenceModelPath = gDroppedPath;
                SendWithDroppedName(window, kCmdDesignateReference);
            }
        } else {
            gWorkpiecePath = gDroppedPath;
            SendWithDroppedName(window, kCmdLoadWork);
            // Set only after the load command returns, so that command still sees 0 while the NC
            // pass below sees 1.
            gWorkpieceDropped = 1;
        }
    }
    // A name without any extension, such as "O1000", lands here too unless a loader claims it.
    if (const std::string* name =
            First(names, [](const std::string& s) { return !IsKnownKind(s); })) {
        gDroppedPath = *name;
        gNcProgramPath = gDroppedPath;
        SendWithDroppedName(window, kCmdSelectNc);
    }
}

} // namespace

intptr_t OnMainWindowDrop(WindowHandle window, Message, uintptr_t wparam, intptr_t) {
    const uintptr_t drop = wparam;
    // The refused drop is finished here as well, since its handle would otherwise stay open.
    if (gDropBusy || IsRunInProgress()) {
        FinishDrop(drop);
        return 0;
    }
    gDropBusy = 1;
    HandleDrop(window, drop);
    FinishDrop(drop);
    gWorkpieceDropped = 0;
    gDropBusy = 0;
    return 0;
}

void ResetDroppedFiles() {
    gDroppedPath.clear();
    gWorkpieceDropped = 0;
    gDropBusy = 0;
}
