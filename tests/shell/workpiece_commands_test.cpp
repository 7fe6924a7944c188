// The workpiece load and save commands: ZOZ and DMFZ loads with their
// temporary file, the refused files that leave the old workpiece, the
// missing file (box or run log), the command line's stock box, the reversed
// and the swung loads, STL models, loader and saver plug-ins, and the saves
// by the command line and the dialog, ZOZ, STL and VRML.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/compression.h"
#include "platform/dialogs.h"
#include "platform/sound.h"
#include "resources/resource_ids.h"
#include "resources/workpiece_dialog_templates.h"
#include "shell/command_dispatch.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/workpiece_commands.h"
#include "shell_test_support.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/io/dmfz_file.h"
#include "workpiece/io/zoz_file.h"
#include "workpiece/reference_model.h"

namespace {

namespace fs = std::filesystem;
using shell_test::ReadFile;
using shell_test::TempFolder;
using shell_test::WriteFile;

// --- A fake loader and saver plug-in ---------------------------------------------

struct FakeLoader {
    // Answered by FakeLoadParameter. A status of 0 makes the load end with kCommandFailed and
    // without a message box; 1 lets it go on to the size and the heights.
    int32_t status = 1;
    // With 0 the tool goes to the grid's origin corner at its top, with 1 it keeps its X and Y and
    // is raised to the top, and with 2 it takes start as given.
    int32_t hasStart = 0;
    double start[3] = {0, 0, 0};
    // At pitch 1 the corners (0, 0) and (4, 3) give 4 / 1 + 1 = 5 columns and 3 / 1 + 1 = 4 rows.
    // The 8 is not what the top becomes: after a load, topZ follows the highest height filled in,
    // which is 3 here.
    double farCorner[3] = {4, 3, 8};
    double origin[3] = {0, 0, -2};
    // Given in mm per cell. 0 leaves the choice to the automatic pitch, and a negative pitch is
    // refused without a box.
    double pitch = 1.0;
    // Tells a refusal made from the reported size, where it stays 0, from one made after the
    // heights were read, and a straight reading of a reference model from a resampled one.
    int loadCalls = 0;
    int dipAt = -1; // a cell of row 1 left at the floor
};
// The plug-in table holds plain function pointers that carry no context, so the fake functions
// find their answers here. A test changes the fields before the load; the fixture's ResetAll puts
// the defaults back.
FakeLoader gFakeLoader;

void FakeLoadParameter(int32_t* status) {
    *status = gFakeLoader.status;
}
// The start point is written whatever hasStart says, so the tests with 0 and 1 also show that the
// load ignores it in those cases.
void FakeLoadStartPoint(int32_t* hasStart, double start[3]) {
    *hasStart = gFakeLoader.hasStart;
    for (int i = 0; i < 3; ++i)
        start[i] = gFakeLoader.start[i];
}
// Reports the model's extent and pitch, from which the command works out the number of points
// before it asks for the heights. A test that spoils farCorner or pitch can so have the load
// refused with loadCalls still at 0.
void FakeLoadWorkSize(const char*, double farCorner[3], double origin[3], double* pitch) {
    for (int i = 0; i < 3; ++i) {
        farCorner[i] = gFakeLoader.farCorner[i];
        origin[i] = gFakeLoader.origin[i];
    }
    *pitch = gFakeLoader.pitch;
}
// Heights rise by 1 per column from the floor + 1; one dip may stay at the floor.
void FakeLoadWork(const char*, double*, int32_t* nx, int32_t* ny, float* heights, uint8_t*,
                  int32_t*) {
    // Here nx and ny are inputs: the caller has sized the heights array for them, and the loops
    // write exactly nx * ny values, row by row with X running fastest.
    ++gFakeLoader.loadCalls;
    // With the floor at -2 the columns hold -1, 0, 1, 2, 3 for nx = 5. Each row is the same ramp,
    // except that column dipAt of row 1 gets -2; the default of -1 matches no column and leaves
    // the ramp whole.
    for (int32_t row = 0; row < *ny; ++row)
        for (int32_t col = 0; col < *nx; ++col)
            heights[row * *nx + col] = (row == 1 && col == gFakeLoader.dipAt)
                                           ? float(gFakeLoader.origin[2])
                                           : float(gFakeLoader.origin[2] + 1 + col);
}

// Puts the fake into slot 0 as the one loader in use. Files taken by this slot get the file kind
// 6, and those of slot 1 get 7.
void InstallFakeLoader() {
    LoaderPlugin& p = gPluginTables.loader[0];
    p.VLLOADPARAMETER = FakeLoadParameter;
    p.VLLOADSTARTPOINT = FakeLoadStartPoint;
    p.VLLOADGETWORKSIZE = FakeLoadWorkSize;
    p.VLLOADLOADWORK = FakeLoadWork;
    // Endings are parted by semicolons. The tests load part.vlw and part.vlx in small letters, so
    // the comparison with these capitals must ignore case.
    p.suffix = ".VLW;.VLX";
    gPluginTables.loaderCount = 1;
}

// Keeps copies of what the save command handed over. The arguments are pointers into the caller's
// data, so the values are taken during the call and checked after it has returned.
struct FakeSaver {
    int saveCalls = 0;
    std::string path;
    int32_t nx = 0, ny = 0;
    double farCorner[3] = {0, 0, 0};
    int basicModelCalls = 0;
};
FakeSaver gFakeSaver;

void FakeSaveBasicModel(float*) {
    ++gFakeSaver.basicModelCalls;
}
void FakeSaveWork(const char* path, double farCorner[3], double*, double*, int32_t* nx, int32_t* ny,
                  float*, uint8_t*, int32_t*) {
    ++gFakeSaver.saveCalls;
    gFakeSaver.path = path;
    gFakeSaver.nx = *nx;
    gFakeSaver.ny = *ny;
    for (int i = 0; i < 3; ++i)
        gFakeSaver.farCorner[i] = farCorner[i];
}

// The optional entry decides the outcome: with VLSAVEGETBASICMODEL set and no basic model chosen
// the save is refused before FakeSaveWork is reached, while with a null entry the grid is written
// at once.
void InstallFakeSaver(bool basicModel) {
    SaverPlugin& p = gPluginTables.saver[0];
    p.VLSAVESAVEWORK = FakeSaveWork;
    p.VLSAVEGETBASICMODEL = basicModel ? FakeSaveBasicModel : nullptr;
    p.suffix = ".VLS";
    gPluginTables.saverCount = 1;
}

// --- Dialog answers -------------------------------------------------------------------

std::string gDialogPath;   // the file the open and save dialogs choose
std::string gProposedName; // what the save dialog was handed
// The filter a save dialog returns. The tests use 1 for the ZOZ and DMFZ saves, 4 for STL, 5 and 6
// for VRML and 7 for the saver plug-in in slot 0.
int gDialogSaveKind = 1;
int gReverseDirection = 1;

// Every file dialog picks gDialogPath; a save dialog picks the filter gDialogSaveKind.
int ChooseDialogPath(const FileDialogRequest& request, FileDialogResult* result) {
    // The proposed name is noted before the answer is filled in, so a test can check what the user
    // would have seen. An open dialog gets its own filter back unchanged; the result 1 means a
    // file was chosen, not Cancel.
    gProposedName = request.fileName;
    result->path = gDialogPath;
    result->filterIndex = request.save ? gDialogSaveKind : request.filterIndex;
    return 1;
}
// The reverse-setting dialog of the next reversed load answers GO with the
// direction gReverseDirection.
void ScriptGoReverse() {
    // The script has to be in place before the load that opens the dialog, and one is needed for
    // each reversed load, because a dialog without a script counts as cancelled.
    ScriptDialog({kReverseSettingDialogId,
                  {{DialogActionKind::click,
                    gReverseDirection == 1 ? kReverseXButton : kReverseYButton, "", 0},
                   {DialogActionKind::click, kDialogOk, "", 0}}});
}
// The axis-swing dialog of the next swung load answers GO about X by 0 degrees.
void ScriptGoSwing() {
    // Three steps are needed: the axis button, the angle and GO. Turning by 0 degrees takes the
    // load through the whole swing path without asking the test to work out a turned shape.
    ScriptDialog({kRotaryMethodDialogId,
                  {{DialogActionKind::click, kSwingAxisButtons[0], "", 0},
                   {DialogActionKind::type, kSwingAngleEdit, "0", 0},
                   {DialogActionKind::click, kDialogOk, "", 0}}});
}

// --- Grids ----------------------------------------------------------------------------

struct GridCopy {
    // Owns its heights, so it stays valid when a later load frees or refills the arrays of
    // gWorkpieceGrid.
    int nx = 0, ny = 0;
    double pitch = 0, topZ = 0;
    Vec3 origin;
    std::vector<float> heights;
};

GridCopy Capture() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    GridCopy c;
    c.nx = g.nx;
    c.ny = g.ny;
    c.pitch = g.pitch;
    c.topZ = g.topZ;
    c.origin = g.origin;
    // A grid without a heights array is legal, for instance after ResetWorkpieceGrid; the copy
    // then has an empty vector.
    if (g.heights) c.heights.assign(g.heights, g.heights + g.cellCount);
    return c;
}

// Heights are compared for exact equality with no tolerance, so a save and load must give back
// each float unchanged, and a refused load must leave each cell as it was.
void ExpectGrid(const GridCopy& a, const GridCopy& b) {
    EXPECT_EQ(a.nx, b.nx);
    EXPECT_EQ(a.ny, b.ny);
    EXPECT_DOUBLE_EQ(a.pitch, b.pitch);
    EXPECT_DOUBLE_EQ(a.origin.x, b.origin.x);
    EXPECT_DOUBLE_EQ(a.origin.y, b.origin.y);
    EXPECT_DOUBLE_EQ(a.origin.z, b.origin.z);
    EXPECT_EQ(a.heights, b.heights);
}

// A block of nx by ny points at the pitch from (ox, oy, 0) to topZ, whose
// heights differ from cell to cell.
void SculptedBlock(int nx, int ny, double pitch, double ox, double oy, double topZ) {
    // The far corner lies nx - 1 steps from the origin, not nx: 5 points at pitch 0.5 from X 10
    // end at 12. A failed ASSERT leaves this helper alone and the calling test goes on, so the
    // check marks the test as failed but does not stop it.
    ASSERT_EQ(DefineStockGrid(Vec3{ox, oy, 0},
                              Vec3{ox + (nx - 1) * pitch, oy + (ny - 1) * pitch, topZ}, pitch),
              1);
    WorkpieceGrid& g = gWorkpieceGrid;
    // For topZ 7 the cells hold 7, 6.5, 6, 5.5, 5 and then 7 again. The cycle of five does not
    // match the row lengths used for these blocks, except for 5 columns, where each row repeats
    // the same five steps.
    for (int k = 0; k < g.cellCount; ++k)
        g.heights[k] = float(topZ - (k % 5) * 0.5);
    // 2 is the state a surface read from an STL model or a plug-in has, against 1 for a plain
    // stock box and 0 for no workpiece.
    g.surfaceState = 2;
}

// Each test runs in a folder of its own, which is also the working folder, the workpiece folder
// and the log folder. Relative names, searches by bare name and velmor.log therefore end up in one
// place that the test can inspect.
class WorkpieceCommandsTest : public ::testing::Test {
  protected:
    // Inside the class the plain name ResetAll means the static member below, so the shell's reset
    // has to be called with its namespace. Both run before the settings, which they could
    // otherwise wipe out.
    void SetUp() override {
        shell_test::ResetAll();
        ResetAll();
        // Must be read before the switch to the test's folder, as TearDown returns to it.
        previous_ = fs::current_path();
        fs::current_path(dir_.path);
        gRunState.noDisplay = 1;
        // The expected captions and texts in the tests are the English ones.
        gRunState.englishMode = 1;
        // The stock box and the STL loads take their pitch from here, while ZOZ and plug-in loads
        // replace it with their own. The expected sizes, such as 5 x 4 points for the 4 by 3 STL
        // block, depend on this 1.0.
        gIniSettings.workPitch = 1.0;
        // The run log velmor.log is written here, where the unattended cases read it back.
        gIniSettings.targetLogDir = dir_.path;
        gSettingFilePaths.workpieceFolder = dir_.path;
        gSettingFilePaths.workpieceDialogFolder = dir_.path;
    }
    // The working folder is left first, so that the process no longer stands in the test's folder
    // when the member dir_ is destroyed after this method.
    void TearDown() override {
        fs::current_path(previous_);
        ResetAll();
        shell_test::ResetAll();
    }
    // Clears the global state that the load and save commands share. It runs before and after each
    // test, since a leftover dialog answer, failure setting or workpiece name would change the
    // result of the next one.
    static void ResetAll() {
        ResetFileDialogs();
        ResetDialogs();
        ResetReverseSettings();
        ResetAxisSwing();
        ResetZozFile();
        ResetCompression();
        ClearSoundCalls();
        gWorkpieceName.clear();
        // -1 switches the forced shortage off; 0 makes the next grid allocation fail.
        gGridAllocFailCountdown = -1;
        gFakeLoader = FakeLoader{};
        gFakeSaver = FakeSaver{};
        gDialogPath.clear();
        gProposedName.clear();
        gDialogSaveKind = 1;
        gReverseDirection = 1;
    }

    // The workpiece the tests expect a refused load to leave.
    GridCopy ExistingWorkpiece() {
        // Its 3 x 3 points with heights from 5 to 7 differ from the 5 x 4 block of WriteWorkpiece,
        // so a load that wrongly went through shows in ExpectGrid. It replaces the current grid,
        // so files have to be written before it is called.
        SculptedBlock(3, 3, 1.0, 0, 0, 7.0);
        return Capture();
    }
    // A ZOZ (or DMFZ) file of a sculpted 5 x 4 block; the grid is freed after.
    GridCopy WriteWorkpiece(const std::string& path, bool compressed) {
        // The block spans X 10 to 12 and Y 20 to 21.5 with heights from 10 to 12. Its origin is
        // away from zero, so a load that lost the origin would be noticed.
        SculptedBlock(5, 4, 0.5, 10, 20, 12.0);
        const GridCopy written = Capture();
        // The flag picks the content, not the file's name. Tests use this to put compressed data
        // under a .zoz name and plain data under .DMFZ.
        EXPECT_EQ(compressed ? SaveDmfzFile(path.c_str()) : SaveWorkpieceFile(path.c_str()), 1);
        // Without this, a load that did nothing could still pass the comparison with the grid left
        // in memory.
        ResetWorkpieceGrid();
        return written;
    }
    // Sets up what the command line parser would leave behind and runs the command. An empty path
    // stands for the stock box from boxMin and boxMax. The result is 0 for success, 1 for a
    // missing file and kCommandFailed for a refusal. Tests of the open dialog call OnLoadWorkpiece
    // directly, without workpieceGiven.
    intptr_t LoadFromCommandLine(const std::string& path, int command = kCmdLoadWork) {
        gWorkpiecePath = path;
        gCommandLineRequest.workpieceGiven = 1;
        return OnLoadWorkpiece(kNoWindow, command);
    }
    static bool Exists(const std::string& path) { return fs::exists(path); }
    // Counts by name and by manner of playing, so a sound played to its end and the same sound
    // played in the background are told apart.
    static int SoundsNamed(const std::string& name, int how) {
        int n = 0;
        for (const SoundCall& c : SoundCalls())
            if (c.name == name && c.how == how) ++n;
        return n;
    }
    // Puts the boxes shown into one text for failure messages, so that an unexpected box is named
    // and not merely counted.
    static std::string Boxes() {
        std::string all;
        for (const MessageBoxShown& b : gMessageBoxLog.shown)
            all += b.caption + ": " + b.text + "\n";
        return all;
    }

    TempFolder dir_;
    fs::path previous_;
};

// --- ZOZ and DMFZ loads -------------------------------------------------------------

TEST_F(WorkpieceCommandsTest, CompressedFileIsExpandedInMemoryAndLeavesTheFolderAlone) {
    const GridCopy written = WriteWorkpiece(dir_.File("A.dmfz"), true);
    // A user's "tmp.zoz" in the working folder is neither read nor touched.
    SculptedBlock(3, 3, 1.0, 0, 0, 2.0);
    // The relative name lands in the test's folder, because SetUp made it the working folder. The
    // content differs from A.dmfz, so the load would give the wrong grid if it read this file.
    ASSERT_EQ(SaveWorkpieceFile("tmp.zoz"), 1);
    const std::string users = ReadFile(dir_.File("tmp.zoz"));
    // The grid in memory is now 3 x 3, so the comparison after the load can pass only with the 5 x
    // 4 block of A.dmfz.
    SculptedBlock(3, 3, 1.0, 0, 0, 2.0);

    EXPECT_EQ(LoadFromCommandLine(dir_.File("A.dmfz")), 0);
    ExpectGrid(Capture(), written);
    EXPECT_EQ(ReadFile(dir_.File("tmp.zoz")), users);
    EXPECT_EQ(gWorkpieceName, "A");
    EXPECT_EQ(gWorkpieceFileKind, 1);
    EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
    // The work pitch follows the loaded file: its 0.5 replaces the 1.0 from SetUp.
    EXPECT_DOUBLE_EQ(gIniSettings.workPitch, 0.5);
}

TEST_F(WorkpieceCommandsTest, CompressedFileNamedTmpZozLoadsItself) {
    // Compressed data under a .zoz name: the load has to see from the content that it must be
    // expanded. The bytes are compared afterwards because the input bears the very name a
    // temporary file might use.
    const GridCopy written = WriteWorkpiece(dir_.File("tmp.zoz"), true);
    const std::string bytes = ReadFile(dir_.File("tmp.zoz"));
    EXPECT_EQ(LoadFromCommandLine(dir_.File("tmp.zoz")), 0);
    ExpectGrid(Capture(), written);
    EXPECT_EQ(ReadFile(dir_.File("tmp.zoz")), bytes);
    EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
}

TEST_F(WorkpieceCommandsTest, ConcurrentCompressedLoadsInOneFolderEachGetTheirOwnWorkpiece) {
    // Two processes load different DMFZ files in the same working folder at once.
    const GridCopy a = WriteWorkpiece(dir_.File("A.dmfz"), true);
    // 7 x 3 points against the 5 x 4 of A.dmfz, so a process that got the other's data shows it in
    // nx already.
    SculptedBlock(7, 3, 0.25, -4, 1, 3.0);
    const GridCopy b = Capture();
    ASSERT_EQ(SaveDmfzFile(dir_.File("B.dmfz").c_str()), 1);
    ResetWorkpieceGrid();
    // Starts a child that loads its file again and again, and returns the child's process id to
    // the test. After fork each child has its own copy of the global grid, so the two share
    // nothing but the folder. A fork that fails gives -1, which is also returned and caught by the
    // checks below.
    auto loads = [&](const char* name, const GridCopy& expected) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        int wrong = 0;
        // A single load could be over before the other process starts; 40 rounds make it likely
        // that the two overlap. A wrong grid is counted and the loop goes on, so each child does
        // its full work.
        for (int k = 0; k < 40; ++k) {
            gWorkpiecePath = dir_.File(name);
            gCommandLineRequest.workpieceGiven = 1;
            OnLoadWorkpiece(kNoWindow, kCmdLoadWork);
            const GridCopy got = Capture();
            if (got.nx != expected.nx || got.ny != expected.ny || got.heights != expected.heights)
                ++wrong;
        }
        ::_exit(wrong == 0 ? 0 : 1);
    };
    // Both children are started before either is waited for; waiting in between would run them one
    // after the other. Each child leaves by _exit, so it runs neither the fixture's TearDown nor
    // the rest of the test program.
    const pid_t first = loads("A.dmfz", a);
    const pid_t second = loads("B.dmfz", b);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    for (const pid_t pid : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit status has a meaning only if the child ended normally, so WIFEXITED comes
        // first; a child killed by a signal fails the test as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_FALSE(Exists(dir_.File("tmp.zoz")));
}

TEST_F(WorkpieceCommandsTest, PlainZozLoadTakesPitchPlacesToolAndKeepsUndo) {
    const GridCopy written = WriteWorkpiece(dir_.File("W.ZOZ"), false);
    // With the automatic move pitch on, the move pitch becomes the factor times the file's pitch:
    // 2.0 * 0.5 = 1.0, as checked below.
    gIniSettings.autoMovePitch = 1;
    gIniSettings.movePitchFactor = 2.0;
    // A place no expected value shares, so the checks at the end prove that the load moved the
    // tool.
    gToolPosition = Vec3{99, 99, 99};
    EXPECT_EQ(LoadFromCommandLine(dir_.File("W.ZOZ")), 0);
    ExpectGrid(Capture(), written);
    EXPECT_DOUBLE_EQ(gIniSettings.movePitch, 1.0);
    EXPECT_EQ(gWorkpieceGrid.arraysAllocated, 1);
    EXPECT_EQ(gWorkpieceGrid.markLevel, 0);
    EXPECT_EQ(gUndoSnapshot.valid, 1);
    // BOX-TOP: the origin at the stock top.
    EXPECT_DOUBLE_EQ(gToolPosition.x, 10.0);
    EXPECT_DOUBLE_EQ(gToolPosition.y, 20.0);
    EXPECT_DOUBLE_EQ(gToolPosition.z, gWorkpieceGrid.topZ);
}

TEST_F(WorkpieceCommandsTest, ControlPointFollowsNewControlPointSetting) {
    struct Case {
        int mode;
        bool startGiven;
        Vec3 before, expected;
    };
    const Case cases[] = {
        {1, false, Vec3{1, 2, 3}, Vec3{1, 2, 12}},  // CURRENT below the top: raised
        {1, false, Vec3{1, 2, 50}, Vec3{1, 2, 50}}, // CURRENT above: kept
        {2, false, Vec3{1, 2, 3}, Vec3{5, 6, 70}},  // SPECIFY
        {0, true, Vec3{1, 2, 3}, Vec3{1, 2, 3}},    // the command line's start point stays
    };
    // The block's top is at Z 12, the height to which the first case expects the tool to be
    // raised. One file serves the four cases, since loading does not alter it.
    WriteWorkpiece(dir_.File("W.zoz"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gIniSettings.newControlPointDefault = c.mode;
        gIniSettings.specifiedPointDefault[0] = 5;
        gIniSettings.specifiedPointDefault[1] = 6;
        gIniSettings.specifiedPointDefault[2] = 70;
        // The load uses the mark up, as the last check of the loop shows, so it is set again for
        // each case.
        gCommandLineRequest.startPointGiven = c.startGiven ? 1 : 0;
        gToolPosition = c.before;
        EXPECT_EQ(LoadFromCommandLine(dir_.File("W.zoz")), 0);
        EXPECT_DOUBLE_EQ(gToolPosition.x, c.expected.x);
        EXPECT_DOUBLE_EQ(gToolPosition.y, c.expected.y);
        EXPECT_DOUBLE_EQ(gToolPosition.z, c.expected.z);
        EXPECT_EQ(gCommandLineRequest.startPointGiven, 0);
    }
}

TEST_F(WorkpieceCommandsTest, BottomFilterRaisesHeightsBelowTheFloor) {
    SculptedBlock(3, 3, 1.0, 0, 0, 5.0);
    // Cell 4 is the middle of the 3 x 3 block, whose floor is at 0. The filter is switched on
    // after the save, so the file really holds -3 and the correction to 0 has to come from the
    // load.
    gWorkpieceGrid.heights[4] = -3.0f;
    ASSERT_EQ(SaveWorkpieceFile(dir_.File("low.zoz").c_str()), 1);
    gIniSettings.bottomFilter = 1;
    EXPECT_EQ(LoadFromCommandLine(dir_.File("low.zoz")), 0);
    EXPECT_FLOAT_EQ(gWorkpieceGrid.heights[4], 0.0f);
}

TEST_F(WorkpieceCommandsTest, RefusedFilesLeaveTheWorkpieceAndSayWhy) {
    struct Case {
        const char* name;
        std::string bytes; // empty: a plain ZOZ file
        const char* caption;
    };
    // Four ways to be broken: a DMFZ name on plain data, data that starts like a compressed file
    // but cannot be expanded, a header that ends too early, and a complete header whose grid sizes
    // are 0.
    const Case cases[] = {
        {"B.DMFZ", "", "Warning"}, // plain content
        {"C.dmfz", std::string("\x0A") + "not compressed at all", "Compressed ZOZ?"},
        {"D.zoz", std::string(40, 'x'), "Warning"},                   // header cut short
        {"E.zoz", std::string(kZozHeaderBytes + 3, '\0'), "Warning"}, // sizes of 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File(c.name);
        // No bytes in the table means a proper plain ZOZ file, which is refused here just because
        // of its .DMFZ name.
        if (c.bytes.empty())
            WriteWorkpiece(path, false);
        else
            WriteFile(path, c.bytes);
        // Has to follow the writing of the file, because WriteWorkpiece ends with an empty grid.
        const GridCopy before = ExistingWorkpiece();
        // An expansion that fails never reads a "tmp.zoz" of the folder instead.
        if (c.bytes[0] == '\x0A') {
            ASSERT_EQ(SaveWorkpieceFile("tmp.zoz"), 1);
        }
        // The folder lasts for the whole loop: a tmp.zoz made for the second case is still there
        // in the third and fourth. The check after the load is therefore that nothing changed, not
        // that the file is absent.
        const bool hadTmp = Exists(dir_.File("tmp.zoz"));
        // The log of boxes grows from case to case, and the count of one below holds for this load
        // alone.
        ClearMessageBoxes();
        EXPECT_EQ(LoadFromCommandLine(path), kCommandFailed);
        ExpectGrid(Capture(), before);
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u) << Boxes();
        EXPECT_EQ(gMessageBoxLog.shown[0].text, "Broken Data?");
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, c.caption);
        EXPECT_EQ(Exists(dir_.File("tmp.zoz")), hadTmp);
        EXPECT_TRUE(gWorkpieceName.empty());
    }
}

TEST_F(WorkpieceCommandsTest, GridMemoryShortageSaysSoAndLeavesNoWorkpiece) {
    struct Case {
        const char* name; // empty: the command line's stock
    };
    // Three routes to a new grid: a ZOZ file, a loader plug-in and the command line's stock box.
    // Each must report the shortage with the same box.
    const Case cases[] = {{"W.zoz"}, {"part.vlw"}, {""}};
    WriteWorkpiece(dir_.File("W.zoz"), false);
    WriteFile(dir_.File("part.vlw"), "fake");
    InstallFakeLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExistingWorkpiece();
        ClearMessageBoxes();
        // For the case with the empty name, whose load builds its grid from this box.
        gWorkpieceGrid.boxMin = Vec3{0, 0, 0};
        gWorkpieceGrid.boxMax = Vec3{5, 5, 5};
        // The failure is armed after ExistingWorkpiece, which needs an allocation of its own, and
        // switched off again after the load so that the next round can build its block.
        gGridAllocFailCountdown = 0;
        EXPECT_EQ(LoadFromCommandLine(*c.name ? dir_.File(c.name) : ""), kCommandFailed);
        gGridAllocFailCountdown = -1;
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u) << Boxes();
        EXPECT_EQ(gMessageBoxLog.shown[0].text, "Memory over! Try again!");
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, "Work Size");
        // Unlike a refused file, a shortage costs the old workpiece: state 0 means there is none.
        EXPECT_EQ(gWorkpieceGrid.surfaceState, 0);
    }
}

TEST_F(WorkpieceCommandsTest, MissingFileReturnsOneWithABoxOrARunLogLine) {
    struct Case {
        int batchLevel;
        int paintRequest;
        bool logged;
    };
    // The line goes to the run log from batch level 5 on, while 4 still shows the box. A paint
    // request is logged even at level -1.
    const Case cases[] = {{-1, 0, false}, {4, 0, false}, {5, 0, true}, {-1, 1, true}};
    for (const Case& c : cases) {
        // Gives -10, 40, 50 and -9, a different number for each case.
        SCOPED_TRACE(c.batchLevel * 10 + c.paintRequest);
        const GridCopy before = ExistingWorkpiece();
        // Two cases write the log. Removing it makes sure that a line found below comes from this
        // load, and that its absence in the box cases means something.
        std::remove(dir_.File("velmor.log").c_str());
        ClearMessageBoxes();
        gRunState.batchLevel = c.batchLevel;
        gCommandLineRequest.paintRequest = c.paintRequest;
        gDroppedFilePending = 0;
        const std::string path = dir_.File("gone.zoz");
        // A missing file gives 1, not kCommandFailed, so callers can tell it from a file that was
        // found and refused.
        EXPECT_EQ(LoadFromCommandLine(path), 1);
        ExpectGrid(Capture(), before);
        if (c.logged) {
            EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
            const std::string log = ReadFile(dir_.File("velmor.log"));
            EXPECT_NE(log.find(path + " - The Work data does not exist.\n"), std::string::npos)
                << log;
        } else {
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
            // The message stands in the caption and the path in the text, the other way round from
            // what one might expect.
            EXPECT_EQ(gMessageBoxLog.shown[0].caption, "The Work data does not exist.");
            EXPECT_EQ(gMessageBoxLog.shown[0].text, path);
            EXPECT_FALSE(Exists(dir_.File("velmor.log")));
        }
    }
}

TEST_F(WorkpieceCommandsTest, CommandLineNameIsFoundInTheWorkpieceFolder) {
    fs::create_directory(dir_.File("work"));
    const GridCopy written = WriteWorkpiece(dir_.File("work/W.zoz"), false);
    // W.zoz is not in the working folder, so the bare name can be found only through the dialog
    // folder. The full path is then stored in gWorkpiecePath, as the last check shows.
    gSettingFilePaths.workpieceDialogFolder = dir_.File("work");
    EXPECT_EQ(LoadFromCommandLine("W.zoz"), 0);
    ExpectGrid(Capture(), written);
    EXPECT_EQ(gWorkpiecePath, dir_.File("work/W.zoz"));
}

// --- The command line's stock box -------------------------------------------------------

TEST_F(WorkpieceCommandsTest, CommandLineStockIsAGridOfAtLeastTwoByTwo) {
    struct Case {
        double width, depth, height, pitch;
        int nx, ny;
    };
    // The number of points is the length over the pitch plus 1: 10 / 1 + 1 = 11, 5 / 1 + 1 = 6, 10
    // / 2 + 1 = 6. Lengths shorter than one pitch, such as 0.3 or 0.4, would leave a single point
    // and are raised to 2.
    const Case cases[] = {
        {0.3, 0.2, 10, 1.0, 2, 2}, {10, 5, 3, 1.0, 11, 6}, {10, 0.4, 3, 2.0, 6, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        gIniSettings.workPitch = c.pitch;
        // The box starts away from zero and ends at Z 0, so the checks tell the origin, the floor
        // at -height and the top apart.
        gWorkpieceGrid.boxMin = Vec3{-5, 2, -c.height};
        gWorkpieceGrid.boxMax = Vec3{-5 + c.width, 2 + c.depth, 0};
        gToolPosition = Vec3{};
        EXPECT_EQ(LoadFromCommandLine(""), 0);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.ny, c.ny);
        EXPECT_DOUBLE_EQ(g.pitch, c.pitch);
        EXPECT_DOUBLE_EQ(g.origin.x, -5);
        EXPECT_DOUBLE_EQ(g.origin.z, -c.height);
        EXPECT_DOUBLE_EQ(g.topZ, 0);
        EXPECT_EQ(g.surfaceState, 1);
        EXPECT_FLOAT_EQ(g.heights[g.cellCount - 1], 0.0f);
        EXPECT_DOUBLE_EQ(gToolPosition.x, -5);
        EXPECT_DOUBLE_EQ(gToolPosition.z, 0);
    }
}

TEST_F(WorkpieceCommandsTest, CommandLineStockWithoutAPitchKeepsTheWorkpiece) {
    const GridCopy before = ExistingWorkpiece();
    // Without a pitch the number of points cannot be worked out. The refusal has to come before
    // the old grid is given up, which the comparison at the end proves.
    gIniSettings.workPitch = 0.0;
    gWorkpieceGrid.boxMin = Vec3{0, 0, 0};
    gWorkpieceGrid.boxMax = Vec3{10, 10, 10};
    EXPECT_EQ(LoadFromCommandLine(""), kCommandFailed);
    ExpectGrid(Capture(), before);
}

// --- Interactive, reversed and swung loads -------------------------------------------------

TEST_F(WorkpieceCommandsTest, ReversedLoadPlaysPressAndNotWorkset) {
    struct Case {
        int command;
        int press, workset;
    };
    // The reversed load goes first, so the plain load after it also shows that no reverse setting
    // was carried over.
    const Case cases[] = {{kCmdLoadReversed, 1, 0}, {kCmdLoadWork, 0, 1}};
    WriteWorkpiece(dir_.File("P.zoz"), false);
    gDialogPath = dir_.File("P.zoz");
    AnswerFileDialogsWith(ChooseDialogPath);
    gIniSettings.sound = 1;
    gRunState.noDisplay = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ClearSoundCalls();
        // Just the reversed load opens the reverse dialog; scripting one for the plain load would
        // leave an answer that nothing uses.
        if (c.command == kCmdLoadReversed) ScriptGoReverse();
        EXPECT_EQ(OnLoadWorkpiece(kNoWindow, c.command), 0);
        EXPECT_EQ(SoundsNamed("press", kSoundToEnd), c.press);
        EXPECT_EQ(SoundsNamed("workset", kSoundAsync), c.workset);
        EXPECT_EQ(gReverseSettings.flag, 0);
        EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    }
}

TEST_F(WorkpieceCommandsTest, ReversedLoadTurnsTheLoadedSurfaceOver) {
    SculptedBlock(3, 2, 1.0, 0, 0, 50.0);
    for (int k = 0; k < 6; ++k)
        gWorkpieceGrid.heights[k] = 50.0f;
    gWorkpieceGrid.heights[0] = 30.0f; // a pocket 20 deep at column 0
    ASSERT_EQ(SaveWorkpieceFile(dir_.File("pocket.zoz").c_str()), 1);
    // From the command line (-DPX): the reverse settings come with the file.
    gCommandLineValues.reverseLoad = 1;
    gCommandLineValues.reverseDirection = 1;
    EXPECT_EQ(LoadFromCommandLine(dir_.File("pocket.zoz")), 0);
    // The rows stay and the columns are mirrored, so the pocket moves from column 0 to column 2 of
    // row 0. Each expected height is 60 less the old one: 60 - 50 = 10 around it and 60 - 30 = 30
    // at the pocket.
    const float expected[6] = {10, 10, 30, 10, 10, 10};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(gWorkpieceGrid.heights[k], expected[k]) << k;
    EXPECT_EQ(gReverseSettings.flag, 0);
    // The command line's request is used up by the load, so a later load in the same run is not
    // turned over again.
    EXPECT_EQ(gCommandLineValues.reverseLoad, 0);
}

TEST_F(WorkpieceCommandsTest, PlainLoadMakesTheFileTheReferenceUnlessABasicModelIsSet) {
    struct Case {
        int command;
        int basicModel;
        std::string expected; // "$W" the loaded file
    };
    // A plain load names the loaded file as the reference unless a basic model is set, which is
    // kept. A reversed or swung load leaves the path empty.
    const Case cases[] = {{kCmdLoadWork, 0, "$W"},
                          {kCmdLoadWork, 1, "basic.zoz"},
                          {kCmdLoadReversed, 0, ""},
                          {kCmdLoadAxisSwing, 0, ""}};
    WriteWorkpiece(dir_.File("R.zoz"), false);
    gDialogPath = dir_.File("R.zoz");
    AnswerFileDialogsWith(ChooseDialogPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command * 10 + c.basicModel);
        if (c.command == kCmdLoadReversed) ScriptGoReverse();
        if (c.command == kCmdLoadAxisSwing) ScriptGoSwing();
        gIniSettings.basicModel = c.basicModel;
        // Set in each round because the load before may have replaced or emptied it.
        gReferenceModelPath = "basic.zoz";
        EXPECT_EQ(OnLoadWorkpiece(kNoWindow, c.command), 0);
        EXPECT_EQ(gReferenceModelPath, c.expected == "$W" ? gDialogPath : c.expected);
        EXPECT_EQ(gWorkpieceName, "R");
        EXPECT_EQ(gAxisSwing.flag, 0);
    }
}

TEST_F(WorkpieceCommandsTest, CancelledDialogsLoadNothingAndClearTheFlags) {
    struct Case {
        int command;
        bool fileChosen;
    };
    const Case cases[] = {
        {kCmdLoadWork, false}, {kCmdLoadReversed, true}, {kCmdLoadAxisSwing, true}};
    WriteWorkpiece(dir_.File("R.zoz"), false);
    gDialogPath = dir_.File("R.zoz");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const GridCopy before = ExistingWorkpiece();
        // Null cancels the file dialog itself. In the two special loads a file is chosen, and it
        // is the reverse or swing dialog after it that is cancelled.
        AnswerFileDialogsWith(c.fileChosen ? ChooseDialogPath : nullptr);
        // Unscripted, both special-load dialogs are cancelled.
        gReferenceModelPath = "basic.zoz";
        // Cancelling is no failure: the result is 0, as after a load, and no box appears.
        EXPECT_EQ(OnLoadWorkpiece(kNoWindow, c.command), 0);
        ExpectGrid(Capture(), before);
        EXPECT_EQ(gReverseSettings.flag, 0);
        EXPECT_EQ(gAxisSwing.flag, 0);
        EXPECT_EQ(gReferenceModelPath, "basic.zoz");
        EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
    }
}

TEST_F(WorkpieceCommandsTest, ChosenFileThatIsGoneIsReportedAndChangesNothing) {
    const GridCopy before = ExistingWorkpiece();
    gDialogPath = dir_.File("vanished.dmfz");
    AnswerFileDialogsWith(ChooseDialogPath);
    // The same result 1 and the same message as for a missing file on the command line, although
    // the name came from the dialog.
    EXPECT_EQ(OnLoadWorkpiece(kNoWindow, kCmdLoadWork), 1);
    ExpectGrid(Capture(), before);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u) << Boxes();
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "The Work data does not exist.");
}

TEST_F(WorkpieceCommandsTest, CommandLineAxisSwingTurnsTheStockAboutY) {
    // A block 4 wide and 10 high turned a quarter about Y lies 10 wide.
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{4, 2, 10}, 1.0), 1);
    ASSERT_EQ(SaveWorkpieceFile(dir_.File("S.zoz").c_str()), 1);
    // The load takes the sine and cosine as given next to the angle, so the three must agree: 90
    // degrees with 1 and 0. Axis 1 is Y, and 0 is X.
    gCommandLineValues.axisSwingLoad = 1;
    gCommandLineValues.axisSwingAxis = 1;
    gCommandLineValues.axisSwingAngle = 90.0;
    gCommandLineValues.axisSwingSin = 1.0;
    gCommandLineValues.axisSwingCos = 0.0;
    EXPECT_EQ(LoadFromCommandLine(dir_.File("S.zoz")), 0);
    const WorkpieceGrid& g = gWorkpieceGrid;
    // The old height of 10 becomes the width, and the old width of 4 the height. The tolerance is
    // one pitch, as the turned shape is sampled again on a grid.
    EXPECT_NEAR(g.gridMax[0] - g.origin.x, 10.0, 1.0);
    EXPECT_NEAR(g.topZ - g.origin.z, 4.0, 1.0);
    EXPECT_EQ(gAxisSwing.flag, 0);
}

// A text STL of a block from (0, 0, 0) to (4, 3, 2): its top and bottom.
const char kStlBlock[] = "solid block\n"
                         "facet normal 0 0 1\nouter loop\n"
                         "vertex 0 0 2\nvertex 4 0 2\nvertex 4 3 2\nendloop\nendfacet\n"
                         "facet normal 0 0 1\nouter loop\n"
                         "vertex 0 0 2\nvertex 4 3 2\nvertex 0 3 2\nendloop\nendfacet\n"
                         "facet normal 0 0 -1\nouter loop\n"
                         "vertex 0 0 0\nvertex 4 3 0\nvertex 4 0 0\nendloop\nendfacet\n"
                         "endsolid block\n";

TEST_F(WorkpieceCommandsTest, StlModelBecomesTheWorkpiece) {
    ExistingWorkpiece();
    WriteFile(dir_.File("block.stl"), kStlBlock);
    gToolPosition = Vec3{9, 9, 9};
    EXPECT_EQ(LoadFromCommandLine(dir_.File("block.stl")), 0);
    const WorkpieceGrid& g = gWorkpieceGrid;
    EXPECT_EQ(gWorkpieceFileKind, 2);
    // 4 / 1 + 1 = 5 columns and 3 / 1 + 1 = 4 rows at the work pitch from SetUp. Top and bottom
    // facets cover the same cells, and the higher one gives the height, so each cell holds 2.
    EXPECT_EQ(g.nx, 5);
    EXPECT_EQ(g.ny, 4);
    EXPECT_DOUBLE_EQ(g.origin.z, 0.0);
    EXPECT_DOUBLE_EQ(g.topZ, 2.0);
    for (int k = 0; k < g.cellCount; ++k)
        EXPECT_FLOAT_EQ(g.heights[k], 2.0f) << k;
    EXPECT_EQ(g.surfaceState, 2);
    EXPECT_EQ(gUndoSnapshot.valid, 1);
    EXPECT_EQ(gWorkpieceName, "block");
    EXPECT_DOUBLE_EQ(gToolPosition.z, 2.0); // BOX-TOP
    EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
}

TEST_F(WorkpieceCommandsTest, StlFilterFillsTheLoneFloorColumnBetweenFacets) {
    // Two level facets at 1 leave the column at X 2 on the floor (0).
    const char model[] = "solid gap\n"
                         "facet normal 0 0 1\nouter loop\n"
                         "vertex 0 0 1\nvertex 1.9 0 1\nvertex 1.9 4 1\nendloop\n"
                         "outer loop\nvertex 0 0 1\nvertex 1.9 4 1\nvertex 0 4 1\nendloop\n"
                         "outer loop\nvertex 2.1 0 1\nvertex 4 0 1\nvertex 4 4 1\nendloop\n"
                         "outer loop\nvertex 2.1 0 1\nvertex 4 4 1\nvertex 2.1 4 1\nendloop\n"
                         "outer loop\nvertex 0 0 0\nvertex 4 4 0\nvertex 4 0 0\nendloop\n"
                         "endsolid gap\n";
    WriteFile(dir_.File("gap.stl"), model);
    // The same file is loaded with the filter off and then on, so the setting alone accounts for
    // the difference at column 2.
    for (int filter : {0, 1}) {
        SCOPED_TRACE(filter);
        gIniSettings.stlFilter = filter;
        EXPECT_EQ(LoadFromCommandLine(dir_.File("gap.stl")), 0);
        const WorkpieceGrid& g = gWorkpieceGrid;
        ASSERT_EQ(g.nx, 5);
        for (int row = 0; row < g.ny; ++row) {
            // Column 1 lies under a facet and must stay at 1 both times. Column 2 at X 2 falls
            // between the facet edges 1.9 and 2.1; the filter lifts it to the level of its
            // neighbours, which are both 1.
            EXPECT_FLOAT_EQ(g.heights[row * g.nx + 1], 1.0f);
            EXPECT_FLOAT_EQ(g.heights[row * g.nx + 2], filter ? 1.0f : 0.0f);
        }
    }
}

TEST_F(WorkpieceCommandsTest, RefusedStlModelsKeepTheWorkpieceAndSayWhy) {
    std::string notANumber = kStlBlock;
    // The 12 is the length of the replaced text "vertex 4 0 2", which occurs first in the top
    // facet. The model stays well formed except for that one coordinate, so the refusal is due to
    // the number.
    notANumber.replace(notANumber.find("vertex 4 0 2"), 12, "vertex -nan 0 2");
    // The table keeps a pointer into notANumber, so the string must not be changed while the cases
    // run.
    const struct {
        const char* content;
        const char* text;
        const char* caption;
    } cases[] = {
        {"no model here", "Data Destroyed!", "Data error"},
        {notANumber.c_str(),
         "Data Destroyed! A coordinate is not a number or lies beyond 1000000 mm.", "Data error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const GridCopy before = ExistingWorkpiece();
        ClearMessageBoxes();
        WriteFile(dir_.File("bad.stl"), c.content);
        EXPECT_EQ(LoadFromCommandLine(dir_.File("bad.stl")), kCommandFailed);
        ExpectGrid(Capture(), before);
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u) << Boxes();
        EXPECT_EQ(gMessageBoxLog.shown[0].text, c.text);
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, c.caption);
    }
    // Unattended: the reason goes to the run log instead of a box.
    ClearMessageBoxes();
    // bad.stl still holds the last case's model. Its longer message begins with the same words, so
    // the search for the short text finds it in the log.
    gRunState.batchLevel = 6;
    EXPECT_EQ(LoadFromCommandLine(dir_.File("bad.stl")), kCommandFailed);
    EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
    EXPECT_NE(ReadFile(dir_.File("velmor.log")).find(dir_.File("bad.stl") + " - Data Destroyed!"),
              std::string::npos)
        << ReadFile(dir_.File("velmor.log"));
}

// --- Loader plug-ins ---------------------------------------------------------------------

TEST_F(WorkpieceCommandsTest, LoaderPluginFillsTheGridAtItsPitchOrTheChosenOne) {
    struct Case {
        double pitch;
        int autoPitch;
        double expectedPitch;
        int nx, ny;
    };
    // Pitch 0: the automatic pitch picks the first pitch whose grid fits 50 cells.
    const Case cases[] = {{1.0, 0, 1.0, 5, 4}, {2.0, 0, 2.0, 3, 3}, {0.0, 1, 0.5, 9, 7}};
    InstallFakeLoader();
    WriteFile(dir_.File("part.vlx"), "fake");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        gFakeLoader.pitch = c.pitch;
        gIniSettings.autoPitch = c.autoPitch;
        gIniSettings.autoPitchLimit = 80;
        EXPECT_EQ(LoadFromCommandLine(dir_.File("part.vlx")), 0);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(gWorkpieceFileKind, 6);
        EXPECT_DOUBLE_EQ(g.pitch, c.expectedPitch);
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.ny, c.ny);
        EXPECT_DOUBLE_EQ(g.origin.z, -2.0);
        // The top follows the highest height loaded: floor + 1 + last column.
        EXPECT_DOUBLE_EQ(g.topZ, -2.0 + c.nx);
        EXPECT_EQ(g.surfaceState, 2);
        EXPECT_DOUBLE_EQ(gToolPosition.z, g.topZ);
    }
}

TEST_F(WorkpieceCommandsTest, LoaderPluginRefusalsEndQuietlyAndKeepTheWorkpiece) {
    struct Case {
        int32_t status;
        double pitch;
        double farX;
        const char* caption; // nullptr: no box
    };
    // In turn: the plug-in reports failure, the pitch is negative, the far corner is not a number,
    // the far corner lies before the origin, and 4e6 / 1e-9 = 4e15 columns are far more than an
    // int32_t can count.
    const Case cases[] = {{0, 1.0, 4, nullptr},
                          {1, -1.0, 4, nullptr},
                          {1, 1.0, NAN, "Warning"},
                          {1, 1.0, -10, "Warning"},
                          {1, 1e-9, 4e6, "Work Size"}};
    InstallFakeLoader();
    WriteFile(dir_.File("part.vlw"), "fake");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        const GridCopy before = ExistingWorkpiece();
        // The move pitch may follow the work pitch on a load, so a refusal must leave it alone
        // too.
        const double movePitch = gIniSettings.movePitch;
        ClearMessageBoxes();
        gFakeLoader = FakeLoader{};
        gFakeLoader.status = c.status;
        gFakeLoader.pitch = c.pitch;
        gFakeLoader.farCorner[0] = c.farX;
        EXPECT_EQ(LoadFromCommandLine(dir_.File("part.vlw")), kCommandFailed);
        ExpectGrid(Capture(), before);
        EXPECT_DOUBLE_EQ(gIniSettings.movePitch, movePitch);
        // Each refusal is made from the status, pitch and size alone, before the plug-in is asked
        // for heights.
        EXPECT_EQ(gFakeLoader.loadCalls, 0);
        if (c.caption == nullptr) {
            EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
        } else {
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u) << Boxes();
            EXPECT_EQ(gMessageBoxLog.shown[0].caption, c.caption);
        }
    }
}

TEST_F(WorkpieceCommandsTest, LoaderPluginWithoutEndingsTakesNoFile) {
    // Slot 0 has no endings; slot 1 is the same plug-in with its own.
    InstallFakeLoader();
    // The copy has to be made before slot 0 loses its endings, as slot 1 is to keep them.
    gPluginTables.loader[1] = gPluginTables.loader[0];
    gPluginTables.loader[0].suffix.clear();
    const struct {
        const char* name;
        int loaderCount;
        int kind; // WorkpieceFileKind after the load
        int loadCalls;
    } cases[] = {
        {"part.vlx", 1, 2, 0}, // no slot claims it: read as STL
        {"m.stl", 1, 2, 0},
        {"part.vlx", 2, 7, 1}, // the slot with endings still takes its files
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.loaderCount));
        WriteFile(dir_.File(c.name), "solid m\nendsolid m\n");
        gPluginTables.loaderCount = c.loaderCount;
        gFakeLoader.loadCalls = 0;
        // Cleared so that the kind checked below was set by this load and not left from the round
        // before.
        gWorkpieceFileKind = 0;
        // The result is not checked: the text is a model without facets, and what matters is which
        // reader was picked for the name.
        LoadFromCommandLine(dir_.File(c.name));
        EXPECT_EQ(gWorkpieceFileKind, c.kind);
        EXPECT_EQ(gFakeLoader.loadCalls, c.loadCalls);
    }
}

TEST_F(WorkpieceCommandsTest, LoaderPluginStartPointAndStlFilter) {
    struct Case {
        int32_t hasStart;
        Vec3 before, expected;
    };
    // The grid's top is -2 + 5 = 3.
    const Case cases[] = {{0, Vec3{9, 9, 9}, Vec3{0, 0, 3}},
                          {1, Vec3{9, 9, -1}, Vec3{9, 9, 3}},
                          {2, Vec3{9, 9, 9}, Vec3{1, 2, 33}}};
    InstallFakeLoader();
    WriteFile(dir_.File("part.vlw"), "fake");
    gIniSettings.stlFilter = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hasStart);
        gFakeLoader.hasStart = c.hasStart;
        gFakeLoader.start[0] = 1;
        gFakeLoader.start[1] = 2;
        gFakeLoader.start[2] = 33;
        // Puts one cell, row 1 and column 2, on the floor at -2. Its neighbours hold 0 and 2, so
        // the filter sets it to (0 + 2) * 0.5 = 1, the value the ramp would have had there.
        gFakeLoader.dipAt = 2;
        gToolPosition = c.before;
        EXPECT_EQ(LoadFromCommandLine(dir_.File("part.vlw")), 0);
        EXPECT_DOUBLE_EQ(gToolPosition.x, c.expected.x);
        EXPECT_DOUBLE_EQ(gToolPosition.y, c.expected.y);
        EXPECT_DOUBLE_EQ(gToolPosition.z, c.expected.z);
        // The abort position is set along with the tool, so it must not keep a height from before
        // the load.
        EXPECT_DOUBLE_EQ(gRunState.abortPosition.z, c.expected.z);
        // The lone dip between columns 1 and 3 is filled with their mean.
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_FLOAT_EQ(g.heights[g.nx + 2], float(((-2 + 2) + (-2 + 4)) * 0.5));
    }
}

TEST_F(WorkpieceCommandsTest, LoaderPluginWithAxisSwingReadsBackWithoutAFile) {
    InstallFakeLoader();
    WriteFile(dir_.File("part.vlw"), "fake");
    gCommandLineValues.axisSwingLoad = 1;
    gCommandLineValues.axisSwingAxis = 0;
    gCommandLineValues.axisSwingAngle = 0.0;
    EXPECT_EQ(LoadFromCommandLine(dir_.File("part.vlw")), 0);
    // The swing works on the grid already loaded, so the plug-in is asked for its heights once and
    // not a second time.
    EXPECT_EQ(gFakeLoader.loadCalls, 1);
    // The swung read goes through memory: the folder holds the input alone.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_.path)) {
        EXPECT_EQ(entry.path().filename(), "part.vlw");
        ++files;
    }
    EXPECT_EQ(files, 1);
    // Turning by 0 degrees keeps the 5 x 4 points of the plug-in's grid.
    EXPECT_EQ(gWorkpieceGrid.nx, 5);
    EXPECT_EQ(gWorkpieceGrid.ny, 4);
    EXPECT_GT(gWorkpieceGrid.surfaceState, 0);
    EXPECT_EQ(gAxisSwing.flag, 0);
}

// --- Saves --------------------------------------------------------------------------------

TEST_F(WorkpieceCommandsTest, CommandLineSaveWithoutAFolderGoesIntoTheWorkpieceFolder) {
    fs::create_directory(dir_.File("ini"));
    gSettingFilePaths.workpieceFolder = dir_.File("ini");
    // This folder is not created, and the dialog's folder differs from the workpiece folder on
    // purpose: a bare output name has to go to the latter.
    gSettingFilePaths.workpieceDialogFolder = dir_.File("elsewhere");
    SculptedBlock(4, 3, 1.0, 0, 0, 5.0);
    const GridCopy saved = Capture();
    gCommandLineRequest.outputPath = "OUT.zoz";
    EXPECT_EQ(OnSaveWorkpiece(kNoWindow, 1), 0);
    ASSERT_TRUE(Exists(dir_.File("ini/OUT.zoz")));
    // The grid is dropped so that the comparison rests on what the file holds.
    ResetWorkpieceGrid();
    EXPECT_EQ(LoadFromCommandLine(dir_.File("ini/OUT.zoz")), 0);
    ExpectGrid(Capture(), saved);
}

TEST_F(WorkpieceCommandsTest, DmfzSavesRoundTripByCommandLineAndByDialog) {
    struct Case {
        intptr_t lparam;
        const char* name;
    };
    // 1 saves by the command line and 0 through the dialog. The dialog's filter stays at 1, so the
    // ending alone, in capitals or not, asks for compression.
    const Case cases[] = {{1, "R.DMFZ"}, {0, "S.dmfz"}};
    AnswerFileDialogsWith(ChooseDialogPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SculptedBlock(6, 5, 0.25, 1, 2, 9.0);
        const GridCopy saved = Capture();
        const std::string path = dir_.File(c.name);
        gCommandLineRequest.outputPath = path;
        gDialogPath = path;
        EXPECT_EQ(OnSaveWorkpiece(kNoWindow, c.lparam), 0);
        // Looks at the content, because a plain file under the same name would have the right
        // ending too.
        EXPECT_EQ(IsCompressedFile(path.c_str()), 1);
        EXPECT_FALSE(Exists(dir_.File("tmp.zoz")));
        ResetWorkpieceGrid();
        EXPECT_EQ(LoadFromCommandLine(path), 0);
        ExpectGrid(Capture(), saved);
        EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
    }
}

TEST_F(WorkpieceCommandsTest, DialogSaveProposesTheWorkpieceNameAndCancelWritesNothing) {
    SculptedBlock(3, 3, 1.0, 0, 0, 5.0);
    gWorkpiecePath = dir_.File("sub/Part7.zoz");
    // The proposed name is the workpiece's name without folder and ending. It is stored in
    // outputPath even though the dialog is then cancelled, and the cancelled save still returns 0.
    EXPECT_EQ(OnSaveWorkpiece(kNoWindow, 0), 0); // no answer: Cancel
    EXPECT_EQ(gCommandLineRequest.outputPath, "Part7");
    EXPECT_FALSE(Exists(dir_.File("Part7")));
    EXPECT_FALSE(Exists(dir_.File("Part7.zoz")));
    AnswerFileDialogsWith(ChooseDialogPath);
    gDialogPath = dir_.File("Part7.zoz");
    EXPECT_EQ(OnSaveWorkpiece(kNoWindow, 0), 0);
    EXPECT_EQ(gProposedName, "Part7");
    EXPECT_TRUE(Exists(dir_.File("Part7.zoz")));
}

TEST_F(WorkpieceCommandsTest, FailedSavesShowTheirBoxes) {
    struct Case {
        int error;
        const char* caption;
    };
    // A shortage of memory has its own caption; the write error EIO is shown as a full disk.
    const Case cases[] = {{EIO, "Disk Over?"}, {ENOMEM, "Resource Over!"}};
    SculptedBlock(3, 3, 1.0, 0, 0, 5.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ClearMessageBoxes();
        // Makes the ZOZ write fail with this error code, so the test needs neither a full disk nor
        // a real shortage.
        gZozWriteFailErrno = c.error;
        gCommandLineRequest.outputPath = dir_.File("fail.zoz");
        EXPECT_EQ(OnSaveWorkpiece(kNoWindow, 1), kCommandFailed);
        EXPECT_NE(gCommandFailure.english.find("writing failed"), std::string::npos);
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u) << Boxes();
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, c.caption);
    }
}

TEST_F(WorkpieceCommandsTest, StlAndVrmlSavesByCommandLineAndDialog) {
    SculptedBlock(4, 3, 1.0, 0, 0, 5.0);
    struct Case {
        intptr_t lparam; // 0: the dialog with this save kind
        int dialogKind;
        const char* name;
        const char* starts;
    };
    // 3 on the command line and 4 in the dialog write an STL that starts with the file's name,
    // while 2 writes one that starts with "solid". 5 and 6 are both VRML with the same first line,
    // so their difference is checked after the loop.
    const Case cases[] = {{3, 0, "OUT.STL", "OUT.STL "},
                          {2, 0, "t.stl", "solid\n"},
                          {5, 0, "f.wrl", "#VRML V2.0 utf8\n"},
                          {6, 0, "g.wrl", "#VRML V2.0 utf8\n"},
                          {0, 4, "d.stl", "d.stl "},
                          {0, 6, "e.wrl", "#VRML V2.0 utf8\n"}};
    AnswerFileDialogsWith(ChooseDialogPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCommandLineRequest.outputPath = c.name;
        gDialogPath = dir_.File(c.name);
        gDialogSaveKind = c.dialogKind;
        EXPECT_EQ(OnSaveWorkpiece(kNoWindow, c.lparam), 0);
        const std::string written = ReadFile(dir_.File(c.name));
        // Looking backwards from position 0 can match only at the very start, so this tests the
        // beginning of the file.
        EXPECT_EQ(written.rfind(c.starts, 0), 0u) << written.substr(0, 40);
        EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
    }
    EXPECT_NE(ReadFile(dir_.File("g.wrl")).find("ElevationGrid"), std::string::npos);
    EXPECT_NE(ReadFile(dir_.File("f.wrl")).find("IndexedFaceSet"), std::string::npos);
    EXPECT_EQ(gRunState.exitCode, 0);
}

TEST_F(WorkpieceCommandsTest, FailedStlSavesAreReported) {
    SculptedBlock(4, 3, 1.0, 0, 0, 5.0);
    // The command line's save: a failure with the missing folder named, no box;
    // the batch driver writes the line.
    gCommandLineRequest.outputPath = dir_.File("no/folder/out.stl");
    EXPECT_EQ(OnSaveWorkpiece(kNoWindow, 3), kCommandFailed);
    EXPECT_NE(gCommandFailure.english.find("the folder does not exist"), std::string::npos)
        << gCommandFailure.english;
    EXPECT_EQ(gMessageBoxLog.shown.size(), 0u) << Boxes();
    // The dialog's save: a box.
    gRunState.exitCode = 0;
    AnswerFileDialogsWith(ChooseDialogPath);
    gDialogSaveKind = 5;
    gDialogPath = dir_.File("no/folder/out.wrl");
    EXPECT_EQ(OnSaveWorkpiece(kNoWindow, 0), kCommandFailed);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u) << Boxes();
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "Disk Over?");
    EXPECT_EQ(gRunState.exitCode, 0);
}

TEST_F(WorkpieceCommandsTest, SaverPluginGetsTheGridOrAsksForTheBasicModel) {
    struct Case {
        bool basicModel;
        intptr_t lparam; // 0 the dialog with filter 7, 7 the command line
        int saves;
        size_t boxes;
    };
    // With the basic model entry present, both ways refuse and nothing is saved, but only the
    // dialog's save shows a box; the command line returns the failure alone.
    const Case cases[] = {{false, 7, 1, 0}, {false, 0, 1, 0}, {true, 0, 0, 1}, {true, 7, 0, 0}};
    SculptedBlock(4, 3, 1.0, 0, 0, 5.0);
    AnswerFileDialogsWith(ChooseDialogPath);
    gDialogSaveKind = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lparam + (c.basicModel ? 100 : 0));
        gFakeSaver = FakeSaver{};
        ClearMessageBoxes();
        // Installed again in each round, because the basic model entry changes with the case.
        InstallFakeSaver(c.basicModel);
        gCommandLineRequest.outputPath = dir_.File("out.vls");
        gDialogPath = dir_.File("out.vls");
        EXPECT_EQ(OnSaveWorkpiece(kNoWindow, c.lparam), c.saves ? 0 : kCommandFailed);
        EXPECT_EQ(gFakeSaver.saveCalls, c.saves);
        EXPECT_EQ(gMessageBoxLog.shown.size(), c.boxes) << Boxes();
        if (c.boxes) {
            EXPECT_EQ(gMessageBoxLog.shown[0].text, "Please select!");
        }
        if (c.saves) {
            EXPECT_EQ(gFakeSaver.path, dir_.File("out.vls"));
            EXPECT_EQ(gFakeSaver.nx, 4);
            EXPECT_EQ(gFakeSaver.ny, 3);
            // The far corner's Z is the top of the block.
            EXPECT_DOUBLE_EQ(gFakeSaver.farCorner[2], 5.0);
        }
    }
}

} // namespace

namespace {

// A loader plug-in's model (heights col - 1 on 5 x 4 points at pitch 1) as
// the reference: read straight onto its own grid, resampled onto another,
// refused with a message when its size cannot be a grid.
TEST_F(WorkpieceCommandsTest, ALoaderPlugInsModelIsTheReferenceStraightOrResampled) {
    InstallFakeLoader();
    struct Case {
        double pitch;
        int loadCalls;
    };
    // At pitch 1 the grid has the model's own points and the heights are read straight in with one
    // call. At 0.5 the points differ, and the resampling takes a second call. The finer grid has
    // to come last, since the check at the end relies on it.
    for (const Case& c : {Case{1.0, 1}, Case{0.5, 2}}) {
        SCOPED_TRACE(c.pitch);
        ResetWorkpieceGrid();
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -10}, Vec3{4, 3, 0}, c.pitch), 1);
        gReferenceModel.mergeMode = 0;
        ASSERT_EQ(LoadReferenceModel(kNoWindow, "model.vlw"), 1);
        EXPECT_EQ(gReferenceModel.fileKind, kModelKindPluginBase);
        EXPECT_EQ(gFakeLoader.loadCalls, c.loadCalls);
        const WorkpieceGrid& g = gWorkpieceGrid;
        // The model's height is X - 1, and a point's X is its column times the pitch. At pitch
        // 0.5, column 3 lies at 1.5 and must hold 0.5, halfway between the model's 0 and 1.
        for (int32_t k = 0; k < g.cellCount; ++k)
            EXPECT_NEAR(g.referenceHeights[k], (k % g.nx) * g.pitch - 1.0, 1e-5) << k;
    }
    gFakeLoader.farCorner[0] = -5.0; // before the origin
    gMessageBoxLog = MessageBoxLog{};
    EXPECT_EQ(LoadReferenceModel(kNoWindow, "model.vlw"), 0);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "Broken Data?");
    // Column 1 at pitch 0.5 still holds 1 * 0.5 - 1 = -0.5 from the last good load: a refused
    // model leaves the reference heights alone.
    EXPECT_NEAR(gWorkpieceGrid.referenceHeights[1], -0.5, 1e-5); // as it was
}

} // namespace
