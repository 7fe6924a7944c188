// Files dropped on the main window: one of each kind in the fixed order,
// each through its command with the dropped name; Ctrl makes a model the
// reference; a drop inside a drop is refused; the real commands load a
// dropped workpiece, colour file and NC program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/colour_resources.h"
#include "platform/key_state.h"
#include "resources/resource_ids.h"
#include "shell/command_dispatch.h"
#include "shell/dropped_files.h"
#include "shell/nc_selection.h"
#include "shell_test_support.h"
#include "workpiece/io/zoz_file.h"

namespace {

// A command as RecordingProc saw it. The path and both flags are copied on arrival, because the
// globals behind them can change before the test compares them.
struct Taken {
    int command;
    std::string path;
    int pending, workpieceDropped;
};
std::vector<Taken> gTaken;
// Names that RecordingProc drops a second time while it handles a command. An empty list means no
// nested drop.
std::vector<std::string> gNested;
WindowHandle gWindow = kNoWindow;

// Reads back the global where the drop code should have left the name for this command, so a name
// stored in the wrong place shows up as a wrong path. Commands without a case give an empty text.
std::string PathOf(int command) {
    switch (command) {
    case 32781:
        return gSettingFilePaths.toolFile;
    case 32782:
        return gSettingFilePaths.controllerFile;
    case 32783:
        return gSettingFilePaths.machineFile;
    case kCmdDesignateReference:
        return gReferenceModelPath;
    case kCmdLoadWork:
        return gWorkpiecePath;
    case kCmdSelectNc:
        return gNcProgramPath;
    default:
        return "";
    }
}

// Stands in for the main window: commands are noted instead of carried out, while drops still go
// to the real OnMainWindowDrop. The tests thus see the order and the names without loading
// anything.
intptr_t RecordingProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == Message::command) {
        const int command = int(LowWord(wparam));
        gTaken.push_back({command, PathOf(command), gDroppedFilePending, gWorkpieceDropped});
        // Taking the name lowers the flag. As the four-file test expects 1 in each record, the
        // drop code has to raise it again before every command.
        gDroppedFilePending = 0;
        if (!gNested.empty()) {
            // The outer drop is still in progress here, which is the state the refusal needs.
            // OnMainWindowDrop is called directly because a queued message would be handled after
            // the outer drop had ended.
            const uintptr_t inner = PostDroppedFiles(window, gNested, 5, 5);
            // Emptied before the inner call, so that a command sent by the inner drop could not
            // start yet another one.
            gNested.clear();
            OnMainWindowDrop(window, Message::dropFiles, inner, 0);
            EXPECT_EQ(GetDroppedFileCount(inner), -1); // finished, not taken
        }
        return 0;
    }
    if (message == Message::dropFiles) return OnMainWindowDrop(window, message, wparam, lparam);
    return DefaultWindowProc(window, message, wparam, lparam);
}

class DroppedFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        // The records are globals of the test program and outlive a fixture object, so each test
        // has to empty them.
        gTaken.clear();
        gNested.clear();
        gRunState.noDisplay = 1;
        gRunState.englishMode = 1;
        window = CreateWindowRecord("DroppedFilesTest", "", RecordingProc);
        gWindow = window;
    }
    void TearDown() override {
        DestroyWindowRecord(window);
        shell_test::ResetAll();
    }
    // Posts a drop and pumps the queue until it is empty, so all commands have been recorded on
    // return. A count of -1 shows that the drop handle was released.
    void Drop(const std::vector<std::string>& paths) {
        const uintptr_t drop = PostDroppedFiles(window, paths, 10, 10);
        QueuedMessage m;
        while (PeekAndRemoveMessage(&m))
            DispatchMessageRecord(m);
        EXPECT_EQ(GetDroppedFileCount(drop), -1); // finished
    }
    WindowHandle window = kNoWindow;
};

TEST_F(DroppedFilesTest, OneFileOfEachKindInTheFixedOrder) {
    // Six names give four commands. Of two files of a kind the first wins, so b.nc and other.ttl
    // are left out, and .CTL and .Mtl show that the case of the extension does not matter. The
    // commands follow the order of the kinds, not that of the names: a.nc is dropped first and
    // sent last.
    Drop({"/d/a.nc", "/d/tools.ttl", "/d/b.nc", "/d/fanuc.CTL", "/d/m.Mtl", "/d/other.ttl"});
    ASSERT_EQ(gTaken.size(), 4u);
    const Taken want[] = {{32783, "/d/m.Mtl", 1, 0},
                          {32782, "/d/fanuc.CTL", 1, 0},
                          {32781, "/d/tools.ttl", 1, 0},
                          {kCmdSelectNc, "/d/a.nc", 1, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(gTaken[i].command, want[i].command) << i;
        EXPECT_EQ(gTaken[i].path, want[i].path) << i;
        EXPECT_EQ(gTaken[i].pending, 1) << i;
    }
    EXPECT_EQ(gDroppedFilePending, 0);
}

TEST_F(DroppedFilesTest, CtrlMakesAModelTheReferenceOnlyWithAWorkpiece) {
    struct Case {
        const char* name;
        int ctrl, workpiece;
        std::vector<int> commands;
    };
    // Ctrl without a workpiece expects no command at all: the model is not loaded as a workpiece
    // instead.
    const Case cases[] = {
        {"Ctrl with a workpiece", 1, 1, {kCmdDesignateReference}},
        {"Ctrl without a workpiece", 1, 0, {}},
        {"no Ctrl", 0, 1, {kCmdLoadWork}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gTaken.clear();
        SetKeyDown(kKeyControl, c.ctrl);
        // The drop code takes a surfaceState of 1 as a workpiece being present and 0 as none; no
        // grid has to be built for this.
        gWorkpieceGrid.surfaceState = c.workpiece;
        Drop({"/d/part.dmfz"});
        ASSERT_EQ(gTaken.size(), c.commands.size());
        for (size_t i = 0; i < c.commands.size(); ++i) {
            EXPECT_EQ(gTaken[i].command, c.commands[i]);
            EXPECT_EQ(gTaken[i].path, "/d/part.dmfz");
        }
    }
    SetKeyDown(kKeyControl, 0);
    // A workpiece and an NC program: the NC selection knows the workpiece
    // came with the drop.
    gTaken.clear();
    Drop({"/d/p.nc", "/d/w.zoz"});
    ASSERT_EQ(gTaken.size(), 2u);
    EXPECT_EQ(gTaken[0].command, kCmdLoadWork);
    // The workpiece command itself still sees 0. The flag is up for the NC command that follows
    // and down again once the drop is over.
    EXPECT_EQ(gTaken[0].workpieceDropped, 0);
    EXPECT_EQ(gTaken[1].command, kCmdSelectNc);
    EXPECT_EQ(gTaken[1].workpieceDropped, 1);
    EXPECT_EQ(gWorkpieceDropped, 0);
}

TEST_F(DroppedFilesTest, ADropDuringADropOrARunIsRefused) {
    gNested = {"/d/second.nc"};
    Drop({"/d/first.nc"});
    ASSERT_EQ(gTaken.size(), 1u);
    EXPECT_EQ(gTaken[0].path, "/d/first.nc");
    gTaken.clear();
    // During a run the drop is refused before any command is sent, yet its handle must still be
    // finished, or it would stay allocated.
    gRunState.runMode = 1;
    const uintptr_t drop = PostDroppedFiles(window, {"/d/x.nc"}, 1, 1);
    OnMainWindowDrop(window, Message::dropFiles, drop, 0);
    EXPECT_TRUE(gTaken.empty());
    EXPECT_EQ(GetDroppedFileCount(drop), -1); // finished
    gRunState.runMode = 0;
    // A name too long for the path buffer is left out, never cut short.
    gTaken.clear();
    // The long name has 3 + 300 + 3 = 306 characters. Although it comes first, it does not use up
    // the place of the NC program, so short.nc is taken.
    Drop({"/d/" + std::string(300, 'a') + ".nc", "/d/short.nc"});
    ASSERT_EQ(gTaken.size(), 1u);
    EXPECT_EQ(gTaken[0].path, "/d/short.nc");
}

// Unlike RecordingProc, this one passes commands to OnMainWindowCommand, so the dropped files are
// really loaded.
intptr_t CommandProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == Message::command) return OnMainWindowCommand(window, message, wparam, lparam);
    if (message == Message::dropFiles) return OnMainWindowDrop(window, message, wparam, lparam);
    return DefaultWindowProc(window, message, wparam, lparam);
}

TEST_F(DroppedFilesTest, DroppedWorkpieceColourAndNcFilesLoad) {
    shell_test::TempFolder folder;
    // The pitch matches the one given to DefineStockGrid below: a stock of 10 by 5 at 1.0 has 10 +
    // 1 = 11 and 5 + 1 = 6 points.
    gIniSettings.workPitch = 1.0;
    gIniSettings.targetLogDir = folder.path;
    gSettingFilePaths.workpieceFolder = folder.path;
    gSettingFilePaths.workpieceDialogFolder = folder.path;
    gSettingFilePaths.ncFolder = folder.path;
    // A workpiece of 11 x 6 points saved, then the grid forgotten.
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{10, 5, 4}, 1.0), 1);
    ASSERT_EQ(SaveWorkpieceFile(folder.File("W.ZOZ").c_str()), 1);
    // Without this the grid would still have 11 x 6 points from its definition, and the checks
    // below would pass even if W.ZOZ were not loaded.
    ResetWorkpieceGrid();
    shell_test::WriteFile(folder.File("P.NC"), "G90G00X0Y0Z10\nM30\n");
    shell_test::WriteFile(folder.File("C.CTC"), "PEN3 COLOR (255,0,0)\n");
    const WindowHandle w = CreateWindowRecord("DroppedFilesLoad", "", CommandProc);
    // Kept from before the drop, since the check is that PEN3 changed, not which value it got.
    const uint32_t pen3 = gColourTable.colours[3];
    const uintptr_t drop = PostDroppedFiles(
        w, {folder.File("P.NC"), folder.File("C.CTC"), folder.File("W.ZOZ")}, 1, 1);
    // The commands run inside this call, so the results can be checked right after it without
    // pumping the queue.
    OnMainWindowDrop(w, Message::dropFiles, drop, 0);
    EXPECT_EQ(gWorkpieceGrid.nx, 11);
    EXPECT_EQ(gWorkpieceGrid.ny, 6);
    EXPECT_GT(gWorkpieceGrid.surfaceState, 0);
    EXPECT_EQ(gNcProgramPath, folder.File("P.NC"));
    EXPECT_GT(gNcSelectionState, 0);
    EXPECT_NE(gColourTable.colours[3], pen3);
    EXPECT_EQ(gDroppedFilePending, 0);
    // TearDown destroys just the fixture's own window, so this second one has to go here.
    DestroyWindowRecord(w);
}

} // namespace
