// The start-up and the teardown in their order, the exit code, the main
// window's placement and show state, instance-sync memory, the accelerators
// of the message loop and a window that cannot be made.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell_test_support.h"

namespace {

// Runs the program's start-up and teardown inside the test process, with the start-up and main
// window hooks replaced by stubs that write their names into gOrder. WinMain walks through the
// hooks, and the commands sent on the way land in gCommands through RecordCommand; the tests then
// compare these lists, the exit code and the state left in the program's globals. Stubs and tests
// share the variables here, so a test that loops over whole start-ups calls ResetAll and SetUp
// before each one. A hook or flag of a test's own has to be set after SetUp, which would overwrite
// it.
std::vector<std::string> gOrder;
std::vector<int> gCommands;
// Nonzero makes RecordCommand report an aborted run when command 32776 arrives.
int gRunAborts = 0;
int gKeysPosted = 0; // paints seen by PostKeys

// Returns 1 for the stubbed steps, with which WinMain goes on to the next step, so one run records
// the full sequence.
int Step(const char* name) {
    gOrder.push_back(name);
    return 1;
}

// Records the step and still parses the text for real, because the batch cases need their switches
// and file names to take effect later in the same run.
int parseCommandLine(const char* text) {
    gOrder.push_back("parseCommandLine");
    ParseCommandLine(text);
    return 1;
}
int createGdiResources(uintptr_t) {
    gOrder.push_back("createGdiResources");
    return 1;
}
// Fills the initPlugins slot of the main window services and makes no window itself: the "window"
// entry marks the moment that hook is called.
int createWindow(uintptr_t, uintptr_t, int) {
    gOrder.push_back("window");
    return 1;
}
// Writes no settings. A write-back in a plain run would show up as an extra entry, since the
// expected order holds no "saveSettings".
int saveSettings(uintptr_t) {
    gOrder.push_back("saveSettings");
    return 1;
}
// Takes the place of the command handler, so no command does its real work. Only the low word of
// wparam is the command number; Win32 keeps the high word for the notification code or the
// accelerator flag.
intptr_t RecordCommand(WindowHandle, Message, uintptr_t wparam, intptr_t) {
    gCommands.push_back(LowWord(wparam));
    if (gRunAborts && LowWord(wparam) == 32776) NoteRunAborted();
    return 0;
}

// Fixture for whole runs of WinMain. Its SetUp is also called by hand from tests that loop over
// cases, so it must stay repeatable within one test, while TearDown runs once at the end.
class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come first: the clock, the hooks and the log folder set below are part of the
        // state a later reset could undo.
        shell_test::ResetAll();
        UseFakeClock(5000);
        gOrder.clear();
        gCommands.clear();
        gRunAborts = 0;
        gKeysPosted = 0;
        StartupServices& s = gStartupServices;
        s.openMessageFile = [] { return Step("openMessageFile"); };
        s.describeOs = [] { return Step("describeOs"); };
        s.loadPlugins = [] { return Step("loadPlugins"); };
        s.parseCommandLine = parseCommandLine;
        s.countProcessors = [] { return Step("countProcessors"); };
        s.setIdealProcessor = [] { return Step("setIdealProcessor"); };
        s.readSettings = [] { return Step("readSettings"); };
        s.readToolFile = [] { return Step("readToolFile"); };
        s.readControllerFile = [] { return Step("readControllerFile"); };
        s.readMachineFile = [] { return Step("readMachineFile"); };
        s.loadSounds = [] { return Step("loadSounds"); };
        s.createGdiResources = createGdiResources;
        s.queryDwmComposition = [] { return Step("queryDwmComposition"); };
        s.allocWorkerTables = [] { return Step("allocWorkerTables"); };
        s.allocStrokeBuffers = [] { return Step("allocStrokeBuffers"); };
        s.freeWorkerTables = [] { return Step("freeWorkerTables"); };
        s.freeReplaceTable = [] { return Step("freeReplaceTable"); };
        s.deleteGdiResources = [] { return Step("deleteGdiResources"); };
        s.freeToolTable = [] { return Step("freeToolTable"); };
        s.freeGridArrays = [] { return Step("freeGridArrays"); };
        s.freeReferenceHeights = [] { return Step("freeReferenceHeights"); };
        s.freeStrokeBuffers = [] { return Step("freeStrokeBuffers"); };
        s.freeThemeLibrary = [] { return Step("freeThemeLibrary"); };
        s.freeSounds = [] { return Step("freeSounds"); };
        s.freeNcBuffers = [] { return Step("freeNcBuffers"); };
        s.freeCheckCharList = [] { return Step("freeCheckCharList"); };
        s.unloadPlugins = [] { return Step("unloadPlugins"); };
        MainWindowServices& w = gMainWindowServices;
        w.initPlugins = createWindow;
        w.saveSettings = saveSettings;
        w.freePlugins = [] { return Step("freePlugins"); };
        w.commandHandler = RecordCommand;
        // The batch cases name this file as $D/prog.nc; without it they would take the path of the
        // missing file and send no command.
        shell_test::WriteFile(folder.File("prog.nc"), "G0X0\n");
        gIniSettings.targetLogDir = folder.path;
    }
    void TearDown() override {
        shell_test::ResetAll();
        // The fake clock would otherwise stay in force for later tests in the same process.
        UseRealClock();
    }
    // Puts the test's folder into the line where it says $D, then runs the program from start to
    // exit on this thread and returns its exit code.
    int Start(const std::string& line) {
        return WinMain(1, 0, shell_test::InFolder(line, folder.path).c_str(), kShowNormal);
    }
    shell_test::TempFolder folder;
};

TEST_F(StartupTest, StartsUpAndTearsDownInTheirOrder) {
    EXPECT_EQ(Start(""), 0);
    // Compared as a whole list, so a step that is left out, repeated, added or moved fails the
    // test.
    const std::vector<std::string> expected = {
        "openMessageFile", "describeOs", "loadPlugins", "parseCommandLine", "countProcessors",
        "setIdealProcessor", "readSettings", "readToolFile", "readControllerFile",
        "readMachineFile", "loadSounds", "createGdiResources", "queryDwmComposition",
        "allocWorkerTables", "allocStrokeBuffers",
        // The window is made, used and destroyed; nobody worked it, so the
        // INI file is not written back.
        "window", "freePlugins",
        // The teardown.
        "freeWorkerTables", "freeReplaceTable", "deleteGdiResources", "freeToolTable",
        "freeGridArrays", "freeReferenceHeights", "freeStrokeBuffers", "freeThemeLibrary",
        "freeSounds", "freeNcBuffers", "freeCheckCharList", "unloadPlugins"};
    EXPECT_EQ(gOrder, expected);
    EXPECT_EQ(gMainWindowHandles.className, "VELMOR");
    EXPECT_NE(FindWindowClass("VELMOR"), nullptr);
}

TEST_F(StartupTest, TheExitCodeIsMinusOneOnlyForAnAbortedUnattendedBatch) {
    // The second and third cases differ only in the switch: the same abort gives -1 with -X6 and 0
    // with -X4. A missing file under -X6 gives -1 without a single command.
    const struct {
        const char* line;
        int aborts;
        int exitCode;
        const char* commands;
    } cases[] = {
        {"-X6 $D/prog.nc", 0, 0, "32771 32776"},
        {"-X6 $D/prog.nc", 1, -1, "32771 32776"},
        {"-X4 $D/prog.nc", 1, 0, "32771 32776"},
        {"-X6 missing.nc", 0, -1, ""},
        {"-D w.zoz -XPP -O o.zoz", 0, 0, "32784 32789 32786"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        SetUp();
        // Set after SetUp, which puts it back to 0.
        gRunAborts = c.aborts;
        EXPECT_EQ(Start(c.line), c.exitCode);
        // Joins the recorded numbers with blanks, so 32771 followed by 32776 becomes "32771 32776"
        // and both the order and the count are checked in one comparison.
        std::string commands;
        for (int id : gCommands) {
            if (!commands.empty()) commands += ' ';
            commands += std::to_string(id);
        }
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(gOrder.back(), "unloadPlugins"); // the teardown ran to its end
    }
}

TEST_F(StartupTest, TheWindowIsPlacedByTheIniOrTheCommandLineAndMinimisedWithDrawingOff) {
    const struct {
        int display;   // [Save] DISPLAY
        int placement; // given on the command line
        int noDisplay;
        int left, width; // expected outer rectangle
        int state;
    } cases[] = {
        {1, 0, 0, 30, 640, kShowMaximized}, // the INI's placement and SHOW
        {0, 1, 0, 30, 640, kShowMaximized}, // the command line's, even with DISPLAY 0
        {0, 0, 0, 0, 1024, kShowNormal},    // the system's default and the process's
        {1, 0, 1, 30, 640, kShowMinimized}, // drawing off: minimised whatever SHOW says
    };
    for (const auto& c : cases) {
        // Packs the case into one number for the failure message: display 1, placement 0 and
        // drawing off give 101.
        SCOPED_TRACE(c.display * 100 + c.placement * 10 + c.noDisplay);
        shell_test::ResetAll();
        gMainWindowServices.saveSettings = saveSettings;
        // This test registers the class and makes the window without WinMain, so it has to supply
        // the class name itself.
        gMainWindowHandles.className = "VELMOR";
        IniSettings& s = gIniSettings;
        s.saveDisplay = c.display;
        gCommandLineRequest.placementGiven = c.placement;
        // The same rectangle is set in all cases. The third case expects left 0 and width 1024,
        // which shows that these values are ignored when neither DISPLAY nor the command line asks
        // for them.
        s.windowX = 30;
        s.windowY = 40;
        s.windowWide = 640;
        s.windowHeight = 480;
        s.windowShow = kShowMaximized;
        gRunState.noDisplay = c.noDisplay;
        ASSERT_EQ(RegisterMainClass(1), 1);
        ASSERT_EQ(CreateMainWindow(1, kShowNormal), 1);
        const WindowHandle w = gMainWindowHandles.mainWindow;
        int state = 0;
        UiRect restored;
        // Gives the restored rectangle apart from the show state, so a maximised or minimised
        // window still reports left 30 and width 640.
        GetWindowPlacementRecord(w, &state, &restored);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(restored.left, c.left);
        EXPECT_EQ(restored.right - restored.left, c.width);
        EXPECT_EQ(GetWindowExStyle(w) & kExStyleAcceptFiles, kExStyleAcceptFiles);
        EXPECT_EQ(gMainWindowHandles.instance, 1u);
        EXPECT_EQ(IsWindowInvalid(w), 0); // painted once
    }
}

// Sets the INI's sync settings where the settings are read.
std::string gShareName;
int gSyncMode = 0;
int ReadSyncSettings() {
    // With three instances and index 1, this instance's barrier byte is byte 1 and the control
    // byte follows the instances' bytes at 3.
    gRunState.syncMode = uint8_t(gSyncMode);
    gRunState.syncTotal = 3;
    gRunState.syncIndex = 1;
    gIniSettings.syncShareName = gShareName;
    return 1;
}

// A starting instance may find the others waiting at the barrier: it clears
// its own byte and the control byte only.
TEST_F(StartupTest, AStartingInstanceClearsItsOwnBarrierByteButNotTheHandOverBlock) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        shell_test::ResetAll();
        SetUp();
        // The process id and the mode keep the block apart from those of other test processes and
        // of the other pass.
        gShareName = "velmor_test_sync_" + std::to_string(::getpid()) + "_" + std::to_string(mode);
        gSyncMode = mode;
        gStartupServices.readSettings = ReadSyncSettings;
        // Another instance holds the block with bytes of its own.
        const size_t size = mode == 1 ? kSyncBarrierBytes : kSyncMapBytes;
        SharedBlock other;
        ASSERT_EQ(OpenSharedBlock(gShareName, size, other, nullptr), 1);
        // A nonzero pattern, so that a byte cleared by the starting instance can be told from one
        // left alone.
        std::memset(other.data, 0x5A, size);
        Start("");
        const unsigned char* bytes = static_cast<const unsigned char*>(other.data);
        for (size_t i = 0; i < size; ++i) {
            // In mode 1 bytes 1 and 3 must be 0 and the rest 0x5A; in mode 2 nothing may be
            // cleared, so the whole block must still hold 0x5A.
            const bool cleared = mode == 1 && (i == 1 || i == 3); // own byte, control byte
            EXPECT_EQ(bytes[i], cleared ? 0 : 0x5A) << i;
        }
        EXPECT_EQ(gMessageBoxLog.shown.size(), 0u);
        EXPECT_EQ(gSyncBarrierBlock.data, nullptr); // unmapped by the teardown
        EXPECT_EQ(gSyncMapBlock.data, nullptr);
        // Kept open until here because the bytes are read through this mapping after the run has
        // dropped its own.
        CloseSharedBlock(other);
    }
}

TEST_F(StartupTest, ABlockThatCannotBeOpenedIsReportedAndTheInstanceRunsWithoutSync) {
    gShareName = "no/such block"; // refused by the shared-memory layer
    gSyncMode = 1;
    gStartupServices.readSettings = ReadSyncSettings;
    EXPECT_EQ(Start(""), 0);
    // The failed open switches sync off for the run, and the single message box below is the only
    // sign of it; the exit code stays 0.
    EXPECT_EQ(gRunState.syncMode, 0);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
}

// Posts key messages when the window first paints in a test.
int PostKeys(WindowHandle window) {
    // Posts on the first paint only, when the window exists to receive the keys; a repaint would
    // otherwise post them again and add commands to the list.
    if (!gKeysPosted++) {
        for (int c : {'?', '/', 'a'})
            PostMessageTo(window, Message::systemCharacter, uintptr_t(c), 0);
        PostMessageTo(window, Message::character, '?', 0);
    }
    PaintRecord paint;
    BeginPaintRecord(window, &paint);
    return 1;
}

TEST_F(StartupTest, AltQuestionMarkAndAltSlashOpenTheVersionDialogAndNothingElseIsAnAccelerator) {
    gMainWindowServices.paintView = PostKeys;
    EXPECT_EQ(Start(""), 0);
    // Four keys were posted and two commands arrive: Alt+? and Alt+/ give 104 each, while Alt+a
    // and a plain ? give none.
    EXPECT_EQ(gCommands, (std::vector<int>{104, 104}));
}

// By the Win32 convention, -1 in answer to the create message makes the creation of the window
// fail.
intptr_t RefusingCreate(WindowHandle, Message message, uintptr_t, intptr_t) {
    return message == Message::create ? -1 : 0;
}

TEST_F(StartupTest, AWindowThatCannotBeMadeEndsTheProcessWithZero) {
    WindowClass refusing;
    refusing.name = "VELMOR"; // the class name is taken by a class that refuses windows
    refusing.proc = RefusingCreate;
    ASSERT_EQ(RegisterWindowClass(refusing), 1);
    // Starts from the value an aborted batch would leave, so the 0 expected below must come from
    // the run itself.
    gRunState.exitCode = -1; // no batch runs without a window
    EXPECT_EQ(Start("-X6 $D/prog.nc"), 0);
    EXPECT_EQ(gOrder.back(), "unloadPlugins");
    EXPECT_TRUE(gCommands.empty());
}

} // namespace
