// WinMain: the start-up in its fixed order, the main window's class and
// creation, the message loop with accelerator table 109, and the teardown in
// its fixed order with the exit code.
#include "shell/startup.h"
#include "shell/instance_sync.h"
#include "shell/editor_link.h"

#include <cstring>

#include "display/colour_resources.h"
#include "engine/cutter.h"
#include "engine/sweep_move.h"
#include "engine/worker_pool.h"
#include "nc/move_generator.h"
#include "nc/run_reports.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "platform/sound.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/nc_record_services.h"
#include "settings/tool_table.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/menu_texts.h"
#include "shell/sounds.h"
#include "shell/system_info.h"
#include "workpiece/shell_services.h"
#include "workpiece/stroke_path.h"
#include "workpiece/workpiece_grid.h"

WheelSupport gWheelSupport;
SharedBlock gSyncBarrierBlock;
SharedBlock gSyncMapBlock;

namespace {

void OpenReportWithShell(uintptr_t owner, const char* path) {
    (void)owner;
    if (path != nullptr) OpenWithAssociatedProgram(path);
}

void PlaySystemSoundToEnd(const char* name) {
    if (name != nullptr) PlaySoundNamed(name, kSoundToEnd);
}

constexpr size_t kClassNameBuffer = 11; // the class name is loaded into 11 characters

// The start-up's steps over the functions that exist.
int StepNotActive() {
    return kNotActive;
}
// A step over a function that answers nothing: done.
template <void (*Fn)()> int StepDone() {
    Fn();
    return 1;
}
// The stroke store's buffers are fixed arrays: the first pen-down byte set.
int StepStrokeBuffers() {
    gStrokePath.penDown[0] = 1;
    return 1;
}
int StepDescribeOs() {
    DescribeOs(nullptr, nullptr, nullptr);
    return 1;
}
int StepParseCommandLine(const char* text) {
    ParseCommandLine(text);
    return 1;
}
int StepCountProcessors() {
    gProcessorCount = CountProcessors();
    return 1;
}
int StepQueryDwmComposition() {
    QueryDwmComposition(nullptr, nullptr);
    return 1;
}
// The display's objects, then the back buffer, which the window made.
int StepDeleteGdiResources() {
    DeleteGdiResources();
    FreeMemoryBitmap(gMainWindowSurface.backBuffer);
    return 1;
}

// The main window's placement for the INI writer.
int QueryMainWindowPlacement(uintptr_t window, WindowPlacement& placement) {
    int state = 0;
    UiRect restored;
    if (!GetWindowPlacementRecord(window, &state, &restored)) return 0;
    placement.showState = state;
    placement.minimised = state == kShowMinimized ? 1 : 0;
    placement.left = restored.left;
    placement.top = restored.top;
    placement.right = restored.right;
    placement.bottom = restored.bottom;
    return 1;
}

// Step 5: an old wheel driver answers the registered support message; else
// the system's own wheel, when there is one.
void SetUpWheel() {
    const Message support = RegisterMessageName("MSH_WHEELSUPPORT_MSG");
    const WindowHandle driver = FindWindowRecord("MouseZ", "Magellan MSWHEEL");
    if (static_cast<uint32_t>(support) != 0 && driver != kNoWindow) {
        SendMessageTo(driver, support, 0, 0);
        gWheelSupport.rollMessage = RegisterMessageName("MSWHEEL_ROLLMSG");
        gWheelSupport.wheelMode = 1;
    } else if (IsMouseWheelPresent()) {
        gWheelSupport.wheelMode = 2;
    }
}

// Step 15: the instance-sync block the INI asks for. A block that cannot be
// opened is reported and the instance runs without synchronisation, rather
// than with a block that is not there.
void OpenSyncMemory() {
    RunState& run = gRunState;
    if (run.syncMode != 1 && run.syncMode != 2) return;
    SharedBlock& block = run.syncMode == 1 ? gSyncBarrierBlock : gSyncMapBlock;
    const size_t size = run.syncMode == 1 ? kSyncBarrierBytes : kSyncMapBytes;
    std::string error;
    if (OpenSharedBlock(gIniSettings.syncShareName, size, block, &error) != 1) {
        const std::string english =
            "The shared memory \"" + gIniSettings.syncShareName +
            "\" of the instance sync cannot be opened; this instance runs without it.\n" + error;
        const std::string japanese = "同期用の共有メモリ \"" + gIniSettings.syncShareName +
                                     "\" を開けません。同期なしで動作します。\n" + error;
        ShowTopmostMessage(japanese.c_str(), english.c_str(), "VELMOR2000", kMessageBoxIconWarning);
        run.syncMode = 0;
        return;
    }
    // A starting instance clears its own barrier byte only: the other bytes
    // belong to instances that may be waiting at the barrier right now.
    if (!CheckSyncSettings()) {
        CloseSharedBlock(block);
        run.syncMode = 0;
        return;
    }
    PrepareSyncAtRunStart();
}

// The teardown after the message loop, in its fixed order.
int TearDown(int quitCode) {
    StartupServices& s = gStartupServices;
    // 1. The sync block.
    if (gRunState.syncMode == 1) CloseSharedBlock(gSyncBarrierBlock);
    if (gRunState.syncMode == 2) CloseSharedBlock(gSyncMapBlock);
    // 2-13.
    s.freeWorkerTables();
    s.freeReplaceTable();
    s.deleteGdiResources();
    s.freeToolTable();
    s.freeGridArrays();
    s.freeReferenceHeights();
    s.freeStrokeBuffers();
    s.freeThemeLibrary();
    s.freeSounds();
    s.freeNcBuffers();
    s.freeCheckCharList();
    s.unloadPlugins();
    // 14. The exit code.
    return gRunState.exitCode == -1 ? -1 : quitCode;
}

// The message loop. The headless back end has nobody to work the window:
// when nothing can arrive any more, the window is closed for good (without
// writing the INI file back) and the loop ends at its quit message.
int RunMessageLoop(const AcceleratorTable* accelerators) {
    QueuedMessage msg;
    for (;;) {
        const int got = GetMessageRecord(&msg);
        if (got == 0) return int(msg.wparam);
        if (got < 0) {
            const WindowHandle main = gMainWindowHandles.mainWindow;
            if (!gMainWindowLife.destroyed && IsWindowRecord(main)) {
                gMainWindowLife.unattendedEnd = 1;
                DestroyWindowRecord(main);
                continue;
            }
            return 0;
        }
        if (!TranslateAcceleratorRecord(msg.window, accelerators, msg)) {
            TranslateMessageRecord(msg);
            DispatchMessageRecord(msg);
        }
    }
}

} // namespace

StartupServices DefaultStartupServices() {
    StartupServices s{};
    s.openMessageFile = OpenMessageFile;
    s.describeOs = StepDescribeOs;
    s.loadPlugins = StepDone<LoadPlugins>;
    s.parseCommandLine = StepParseCommandLine;
    s.startScreen = StepNotActive;
    s.countProcessors = StepCountProcessors;
    s.setIdealProcessor = SetMainThreadIdealProcessor;
    s.readSettings = StepDone<ReadSettings>;
    s.readToolFile = StepDone<ReadToolFile>;
    s.readControllerFile = ReadControllerFile;
    s.readMachineFile = StepDone<ReadMachineFile>;
    s.loadSounds = StepDone<LoadSounds>;
    s.createGdiResources = CreateGdiResources;
    s.queryDwmComposition = StepQueryDwmComposition;
    s.allocWorkerTables = AllocWorkerTables;
    s.allocStrokeBuffers = StepStrokeBuffers;
    s.freeWorkerTables = StepDone<FreeWorkerTables>;
    s.freeReplaceTable = StepDone<FreeReplaceTable>;
    s.deleteGdiResources = StepDeleteGdiResources;
    s.freeToolTable = StepDone<FreeToolTable>;
    s.freeGridArrays = StepDone<FreeGridArrays>;
    s.freeReferenceHeights = StepDone<FreeReferenceHeights>;
    s.freeStrokeBuffers = StepDone<ResetStrokePath>;
    s.freeThemeLibrary = StepDone<FreeThemeLibrary>;
    s.freeSounds = StepDone<FreeSounds>;
    s.freeNcBuffers = StepDone<FreeNcBuffers>;
    s.freeCheckCharList = StepDone<FreeCheckCharList>;
    s.unloadPlugins = StepDone<UnloadPlugins>;
    return s;
}

StartupServices gStartupServices = DefaultStartupServices();

int RegisterMainClass(uintptr_t instance) {
    (void)instance;
    WindowClass c;
    c.name = gMainWindowHandles.className;
    c.proc = MainWindowProc;
    c.styles = kClassHorizontalRedraw | kClassVerticalRedraw;
    c.iconResource = kMainIconResource;
    c.smallIconResource = kMainIconResource;
    c.menuResource = kMainMenuResource;
    return RegisterWindowClass(c);
}

int CreateMainWindow(uintptr_t instance, int showCommand) {
    MainWindowHandles& h = gMainWindowHandles;
    const IniSettings& s = gIniSettings;
    // 1-2. The placement: the INI's (or the command line's), else the system's.
    h.instance = instance;
    int x = kUseDefaultPlace, y = kUseDefaultPlace;
    int width = kUseDefaultPlace, height = kUseDefaultPlace;
    int show = showCommand;
    if (s.saveDisplay != 0 || gCommandLineRequest.placementGiven) {
        x = s.windowX;
        y = s.windowY;
        width = s.windowWide;
        height = s.windowHeight;
        show = s.windowShow;
    }
    // 3-4. The window; its creation message runs inside this call.
    const WindowHandle window =
        CreateWindowOfClass(h.className, "", kExStyleAcceptFiles, kStyleOverlappedWindow, x, y,
                            width, height, kNoWindow);
    if (window == kNoWindow) return 0;
    // 5-6. Shown (minimised with drawing off, and not brought to the front),
    // then its first paint.
    ShowWindowRecord(window, gRunState.noDisplay ? kShowMinNoActive : show);
    h.mainWindow = window;
    UpdateWindowRecord(window);
    return 1;
}

int WinMain(uintptr_t instance, uintptr_t previousInstance, const char* commandLine,
            int showCommand) {
    (void)previousInstance;
    StartupServices& s = gStartupServices;
    gWindowPlacementQuery = QueryMainWindowPlacement;

    // 1-4. The language, the system, the plug-ins (the command line matches
    // file names against their endings).
    s.openMessageFile();
    gProcessBitness = GetProcessBitness();
    s.describeOs();
    s.loadPlugins();
    // 5-7. The wheel, the selected files, the command line.
    SetUpWheel();
    gReferenceModelPath.clear();
    gWorkpiecePath.clear();
    s.parseCommandLine(commandLine ? commandLine : "");
    if (!gProgramArguments.noScreen && !gRunState.noDisplay) s.startScreen();
    // 8. The processors.
    s.countProcessors();
    s.setIdealProcessor();
    // 9. The setting files: the INI names the others unless the command line did.
    s.readSettings();
    s.readToolFile();
    s.readControllerFile();
    s.readMachineFile();
    // 10-14.
    s.loadSounds();
    s.createGdiResources(instance);
    s.queryDwmComposition();
    s.allocWorkerTables();
    // The cutter reads the current move's line and kind through the interpreter.
    SetCutMoveReader(ReadCutMoveFacts);
    SetSweepMoveAccess(ReadSweepMoveFacts, WriteSweepMoveRadius);
    // Finished reports open with their associated program; the end alarm's
    // system sound.
    gReportServices.openWithShell = OpenReportWithShell;
    gReportServices.playSystemSound = PlaySystemSoundToEnd;
    RegisterEditorServices();
    s.allocStrokeBuffers();
    // 15. Instance synchronisation.
    OpenSyncMemory();
    // 16-18. The class and the window. A window that cannot be made ends the
    // process with code 0; what was started is released first.
    std::string name = LoadStringResource(kClassNameString);
    if (name.size() >= kClassNameBuffer) name.resize(kClassNameBuffer - 1);
    gMainWindowHandles.className = name;
    SetMenuResourceLoader(LoadMenuResource);
    RegisterMainClass(instance);
    if (!CreateMainWindow(instance, showCommand)) {
        TearDown(0);
        return 0;
    }
    // 19-20. The accelerators and the message loop.
    const int quitCode = RunMessageLoop(LoadAcceleratorResource(kMainAcceleratorResource));
    return TearDown(quitCode);
}

void ResetStartup() {
    gWheelSupport = WheelSupport{};
    CloseSharedBlock(gSyncBarrierBlock);
    CloseSharedBlock(gSyncMapBlock);
    gSyncBarrierBlock = SharedBlock{};
    gSyncMapBlock = SharedBlock{};
    gStartupServices = DefaultStartupServices();
    ResetEditorLink();
}
