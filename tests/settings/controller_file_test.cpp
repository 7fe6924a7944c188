// The controller definition file reader: the three dialect files, defaults,
// every keyword, bad values, re-reads and the stale wait files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "nc/nc_records.h"
#include "platform/message_box.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/setting_file_watch.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"

namespace {

namespace fs = std::filesystem;

// Writes small controller definition files, or picks ready ones, has ReadControllerFile read them
// and checks what ends up in the global settings, NC state, problem list and message log. The
// fixture gives each test its own current folder and clears the globals; Read and ReadData set up
// the file and start the reader. Tables of file text with expected results drive the keyword and
// bad value tests, which reset the globals before each row. The plane tests at the end need no
// file: they fill the axis assignment directly, call the mapping functions and reset the settings
// themselves.
ControllerSettings& S() {
    return gControllerSettings;
}

std::string DataFile(const char* name) {
    return std::string(VELMOR_TEST_DATA) + "/settings/controller/" + name;
}

// Replaces any earlier content. Binary mode keeps the bytes as given, which the tests with CR LF
// line ends and CP932 names depend on.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Looks at the entry itself and does not follow a symbolic link, so a link whose target is gone
// still counts as existing.
bool Exists(const fs::path& path) {
    return fs::exists(fs::symlink_status(path));
}

// Each test runs inside a fresh temporary folder "work" (the current folder,
// where wait files are deleted), below a root that holds its parent files.
class ControllerFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // it has chosen.
        char pattern[] = "/tmp/velmor_ctl_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        work_ = root_ / "work";
        fs::create_directory(work_);
        // Saved before the change of folder, for TearDown to go back to. The tests must run in a
        // folder of their own, because reading a controller file deletes wait files from the
        // current one.
        savedFolder_ = fs::current_path();
        fs::current_path(work_);
        ResetAll();
        // Set after ResetAll, and with an absolute path, so the file is found whatever the current
        // folder is.
        gSettingFilePaths.controllerFile = (work_ / "test.ctl").string();
    }

    void TearDown() override {
        // The process leaves the temporary folder before it is removed; otherwise it would stand
        // in a deleted folder and the next test's fs::current_path() would fail.
        fs::current_path(savedFolder_);
        // With an error code remove_all reports through it and does not throw, so leftovers in the
        // temporary folder do not fail a test.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        ResetAll();
        // Cleared here and not in ResetAll, because the table tests call ResetAll before each row
        // and the following Read still needs the path.
        gSettingFilePaths.controllerFile.clear();
    }

    // Clears the global state a read can change or report through. Tests that loop over a table
    // call it for each row, since some values, such as the name and the R tolerance, outlive a
    // re-read and would leak from one row into the next.
    static void ResetAll() {
        ResetControllerSettings();
        ResetNcRecords();
        gRunState = RunState{};
        gSettingFileWatch = SettingFileWatch{};
        ResetMessageBoxes();
    }

    // Overwrites the file at the current path and reads it, so a second call in one test is a
    // re-read of the same file with new content. The result is the reader's own: 1 for a file that
    // was read, even with bad values in it, and -1 for one that could not be.
    int Read(const std::string& text) {
        WriteFile(gSettingFilePaths.controllerFile, text);
        return ReadControllerFile();
    }

    // Leaves the path pointing at the shared data file. Read writes to whatever path is set, so
    // calling it afterwards in the same test would overwrite that data file.
    int ReadData(const char* name) {
        gSettingFilePaths.controllerFile = DataFile(name);
        return ReadControllerFile();
    }

    // Joins the English problem texts, one to a line, both for searching and as the failure
    // message, so a failed check shows what the reader complained about.
    std::string ProblemsText() const {
        std::string all;
        for (const ControllerFileProblem& problem : gControllerFileProblems)
            all += problem.english + "\n";
        return all;
    }

    // root_ is the temporary folder that TearDown removes whole; work_ lies one level below it, so
    // that a name such as "../x" points at a file the test owns.
    fs::path root_, work_, savedFolder_;
};

// --- The dialect files ------------------------------------------------------

TEST_F(ControllerFileTest, FanucTypeFile) {
    ASSERT_EQ(ReadData("fanuc.ctl"), 1);
    EXPECT_EQ(gSettingFileWatch.controllerStatus, 1);
    EXPECT_NE(gSettingFileWatch.controllerTime, 0);
    EXPECT_TRUE(gControllerFileProblems.empty()) << ProblemsText();
    EXPECT_EQ(S().controllerName, "FANUC TYPE MC");
    EXPECT_EQ(S().controllerNameLength, 13);
    EXPECT_EQ(S().nameBackColour[2], 128);
    EXPECT_EQ(S().dialect, kDialectFanuc);
    // The unit is kept as steps per whole: 1000 stands for an increment of 1/1000 and 100000 for
    // 1/100000.
    EXPECT_EQ(S().unit, 1000);
    EXPECT_EQ(S().unitScale, 100000);
    EXPECT_EQ(S().decimalPoint, 0);
    EXPECT_EQ(S().g49Mode, 1);
    EXPECT_EQ(S().g00Mode, 1);
    EXPECT_EQ(S().checkF0, 1);
    EXPECT_FLOAT_EQ(S().rTolerance, 0.01f);
    ASSERT_EQ(S().replaceTable.count, 1);
    EXPECT_EQ(S().replaceTable.pairs[0].from, "G0 ");
    EXPECT_EQ(S().replaceTable.pairs[0].to, "G00 ");
    EXPECT_EQ(S().stopStrings, (std::vector<std::string>{"M06", "M98"}));
    EXPECT_EQ(gRunState.stopMode, 2);
    EXPECT_EQ(S().blockSkipSwitches[1], 1);
    EXPECT_EQ(S().blockSkipActive, 1);
    EXPECT_FLOAT_EQ(S().g83Retract, 0.5f);
    // Clearances are indexed from the first cycle code, which is 70: G83 is at 83 - 70 = 13, as
    // G81 is at 11 in the keyword table below.
    EXPECT_DOUBLE_EQ(S().cycleClearance[83 - kFirstCycleCode], 1.0);
    EXPECT_EQ(S().endOfRecord, '%');
    EXPECT_FLOAT_EQ(S().offsetMemory.dWear[1], 0.1f);
    EXPECT_FLOAT_EQ(S().offsetMemory.hWear[1], -0.02f);
    // Entry 0 holds the external offset EXOFS and entry n holds WKn, with G54 to G59 as entries 1
    // to 6, so this is the Z of WK2.
    EXPECT_DOUBLE_EQ(S().workOffsetTable.entries[2].z, -5.0);
    // Reference points are numbered from 1 in the file and stored from 0, so this is REF-PT1.
    EXPECT_EQ(S().referencePoints[0].defined, 1);
    EXPECT_FLOAT_EQ(S().referencePoints[0].position[2], 300.0f);
    // FANUC type: WK1 plus EXOFS.
    EXPECT_EQ(gNcModalState.workIndex, 1);
    EXPECT_DOUBLE_EQ(gTotalWorkOffset.x, 11.0);
    EXPECT_EQ(gCurrentMove.planeCode, 17);
}

TEST_F(ControllerFileTest, OspFile) {
    ASSERT_EQ(ReadData("osp.ctl"), 1);
    EXPECT_TRUE(gControllerFileProblems.empty()) << ProblemsText();
    EXPECT_EQ(S().dialect, kDialectOsp);
    EXPECT_EQ(S().ospProduct, 1);
    EXPECT_EQ(S().decimalPoint, 1);
    EXPECT_EQ(S().returnLevel, 0);
    EXPECT_EQ(S().checkCharList, "GXYZIJKFSMTNO.- ");
    EXPECT_EQ(S().codeCheck, 1);
    EXPECT_EQ(S().runTypeMemory, 1);
    // Running from memory needs the subprogram index, so the reader allocates it at its full size;
    // with RUN TYPE FILE it stays empty.
    EXPECT_EQ(gNcReaderState.subprogramNumbers.size(), size_t(kSubprogramIndexSize));
    EXPECT_EQ(S().waitCodes, (std::vector<int>{100, 101}));
    // waitFiles runs parallel to waitCodes. A code given without a name gets "waitfile", here
    // M101.
    EXPECT_EQ(S().waitFiles, (std::vector<std::string>{"DOOR", "waitfile"}));
    // OSP: the external offset alone, work entry 0.
    EXPECT_EQ(gNcModalState.workIndex, 0);
    EXPECT_DOUBLE_EQ(gTotalWorkOffset.x, 1.0);
    EXPECT_DOUBLE_EQ(gTotalWorkOffset.y, 0.0);
}

TEST_F(ControllerFileTest, HeidenhainFile) {
    ASSERT_EQ(ReadData("heidenhain.ctl"), 1);
    EXPECT_TRUE(gControllerFileProblems.empty()) << ProblemsText();
    EXPECT_EQ(S().dialect, kDialectHeidenhain);
    EXPECT_EQ(S().heidenhainProduct, 1);
    EXPECT_EQ(S().unit, 10000);
    // Half of the increment: 1/10000 gives 0.00005, as the default 1/1000 gives 0.0005.
    EXPECT_DOUBLE_EQ(S().unitTolerance, 0.00005);
    EXPECT_EQ(S().decimalPoint, 3);
    EXPECT_EQ(S().onlyG40, 2);
    EXPECT_EQ(S().radiusCheck, 1);
    EXPECT_EQ(S().radiusCheckStop, 1);
    EXPECT_EQ(S().radiusCheckList, 1);
    EXPECT_EQ(S().g00Path, 1);
    EXPECT_FLOAT_EQ(S().offsetMemory.dGeometry[2], 4.0f);
    EXPECT_FLOAT_EQ(S().offsetMemory.dWear[2], 0.05f);
    // Other dialects: the work entry alone.
    EXPECT_EQ(gNcModalState.workIndex, 1);
    EXPECT_DOUBLE_EQ(gTotalWorkOffset.x, 10.0);
}

TEST_F(ControllerFileTest, SampleSetFile) {
    // The sample file lies outside the test data, two levels up from it. Reading it here keeps the
    // sample in step with the reader: a keyword value the reader rejects would show in the problem
    // list.
    gSettingFilePaths.controllerFile = std::string(VELMOR_TEST_DATA) + "/../../samples/sample.ctl";
    ASSERT_EQ(ReadControllerFile(), 1);
    EXPECT_TRUE(gControllerFileProblems.empty()) << ProblemsText();
    EXPECT_EQ(S().dialect, kDialectFanuc);
    EXPECT_EQ(S().unit, 1000);
    EXPECT_EQ(S().decimalPoint, 3);
    // A blank stands for no end-of-record character; it is also the default.
    EXPECT_EQ(S().endOfRecord, ' ');
    EXPECT_TRUE(S().waitCodes.empty());
}

// --- Defaults -----------------------------------------------------------------

void ExpectDefaults() {
    // A fresh object supplies the expected unit; the other checks use literal values, so a changed
    // default in the structure is noticed and does not silently become the expected result. The
    // run state, current move and modal state are checked as well, since the reader sets those
    // too.
    const ControllerSettings fresh;
    EXPECT_EQ(S().unit, fresh.unit);
    EXPECT_DOUBLE_EQ(S().unitTolerance, 0.0005);
    EXPECT_EQ(S().unitScale, 1000);
    EXPECT_EQ(S().unitDeg, 1000);
    EXPECT_EQ(S().decimalPoint, 0);
    EXPECT_EQ(S().dialect, kDialectFanuc);
    EXPECT_EQ(S().onlyG40, 1);
    EXPECT_EQ(S().initialPlane, 17);
    EXPECT_EQ(S().returnLevel, 1);
    EXPECT_EQ(S().offsetMemoryType, 3);
    EXPECT_EQ(S().concaveArcFeed, 1);
    EXPECT_EQ(S().nameTextColour, (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(S().nameBackColour, (std::array<int, 3>{255, 255, 0}));
    EXPECT_EQ(S().scaleEffect, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(S().endOfRecord, ' ');
    EXPECT_EQ(S().replaceTable.count, 0);
    EXPECT_TRUE(S().stopStrings.empty());
    EXPECT_TRUE(S().waitCodes.empty());
    EXPECT_EQ(gRunState.stopMode, 0);
    EXPECT_EQ(S().axisAssignment.planeTable, (std::array<int, 3>{17, 18, 19}));
    // Pane labels carry a leading tab before the axis letter, and CHAR(X) A turns the first one
    // into a tab and "A".
    EXPECT_EQ(S().axisAssignment.paneLabels[2], "\tZ");
    EXPECT_EQ(gCurrentMove.planeCode, 17);
    // Axes are counted from 0, so 2 is Z, the tool axis that belongs to plane 17.
    EXPECT_EQ(gCurrentMove.toolAxis, 2);
    EXPECT_EQ(gNcModalState.workIndex, 1);
    EXPECT_DOUBLE_EQ(gTotalWorkOffset.x, 0.0);
}

TEST_F(ControllerFileTest, EmptyFileGivesDefaults) {
    // Set to values other than the defaults first, so the test shows that the read itself puts
    // them back and not just that nothing touched them.
    gRunState.stopMode = 3;
    gCurrentMove.planeCode = 18;
    EXPECT_EQ(Read(""), 1);
    EXPECT_EQ(gSettingFileWatch.controllerStatus, 1);
    EXPECT_TRUE(gControllerFileProblems.empty());
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    ExpectDefaults();
}

TEST_F(ControllerFileTest, MissingFileKeepsDefaultsAndIsReported) {
    // This read moves the unit and the dialect away from their defaults. The failed read that
    // follows must therefore undo them, not merely leave things as they were.
    ASSERT_EQ(Read("UNIT 1/10000\nPRODUCT OSP\n"), 1);
    gSettingFilePaths.controllerFile = (work_ / "absent.ctl").string();
    // Drops whatever the first read may have shown, so the count of one below belongs to the
    // missing file alone.
    ClearMessageBoxes();
    EXPECT_EQ(ReadControllerFile(), -1);
    EXPECT_EQ(gSettingFileWatch.controllerStatus, -1);
    ExpectDefaults();
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    const std::string& text = gMessageBoxLog.shown[0].text;
    EXPECT_NE(text.find("absent.ctl"), std::string::npos) << text;
    EXPECT_NE(text.find("コントローラー定義ファイルが見つかりません"), std::string::npos) << text;
}

TEST_F(ControllerFileTest, ReReadKeepsOnlyTheKeptValues) {
    // The first five lines set values that outlive a re-read: name, R tolerance, smooth angle and
    // the two retracts. The rest set values that must fall back when the next file does not
    // mention them.
    ASSERT_EQ(Read("NAME(MAX20) MILL\nR-TOLERANCE 0.02\nSMOOTH ANGLE 5\nG73_D 0.3\nG83_D 0.4\n"
                   "UNIT 1/10000\nMEMORY D01= 5.0\nREPLACE 'A' 'B'\nCHECK CHAR \"GX\"\n"
                   "X-CODE Y\nY-CODE X\n"),
              1);
    // These lie outside ControllerSettings. They are filled by hand to show that a re-read also
    // clears the local shifts and the program copy in memory and returns the reader to level 0.
    gNcModalState.localShiftTable[3].x = 7.0;
    gNcReaderState.memoryCopy.assign(10, 'x');
    gNcReaderState.level = 2;
    // An empty line sets nothing, so what is found afterwards was either kept or reset by the read
    // itself.
    ASSERT_EQ(Read("\n"), 1);
    EXPECT_EQ(S().controllerName, "MILL");
    EXPECT_FLOAT_EQ(S().rTolerance, 0.02f);
    EXPECT_FLOAT_EQ(S().smoothAngle, 5.0f);
    EXPECT_FLOAT_EQ(S().g73Retract, 0.3f);
    EXPECT_FLOAT_EQ(S().g83Retract, 0.4f);
    EXPECT_EQ(S().unit, 1000);
    EXPECT_FLOAT_EQ(S().offsetMemory.dGeometry[1], 0.0f);
    EXPECT_EQ(S().replaceTable.count, 0);
    EXPECT_TRUE(S().checkCharList.empty());
    EXPECT_EQ(S().axisAssignment.axisLetter, (std::array<char, 3>{'X', 'Y', 'Z'}));
    EXPECT_DOUBLE_EQ(gNcModalState.localShiftTable[3].x, 0.0);
    EXPECT_TRUE(gNcReaderState.memoryCopy.empty());
    EXPECT_EQ(gNcReaderState.level, 0);
}

TEST_F(ControllerFileTest, CrLfLinesAndCp932Names) {
    // The two bytes are one CP932 character whose second byte, 0x5C, is also the backslash. It has
    // to be converted as a pair, and the CR before the line feed must end up neither in the name
    // nor in the stop string.
    ASSERT_EQ(Read("NAME(MAX20) = \x95\x5C MILL\r\nSTOP CHARACTER = M06\r\n"), 1);
    EXPECT_EQ(S().controllerName, "\xE8\xA1\xA8 MILL"); // 表 in UTF-8
    EXPECT_EQ(S().stopStrings, (std::vector<std::string>{"M06"}));
    // The same character, already in UTF-8, must pass unchanged and not be converted a second time
    // as if it were CP932.
    ASSERT_EQ(Read("NAME(MAX20) = \xE8\xA1\xA8\r\n"), 1);
    EXPECT_EQ(S().controllerName, "\xE8\xA1\xA8");
}

TEST_F(ControllerFileTest, LongNameIsCutWithoutSplittingACharacter) {
    // One byte short of the limit, so the character added next has its first byte inside the limit
    // and two bytes beyond it. A plain cut would leave that lone first byte, which is not valid
    // UTF-8; the whole character goes, and the length is the limit less one.
    std::string name(kMaxControllerNameLength - 1, 'A');
    name += "\xE8\xA1\xA8"; // a three-byte character across the limit
    ASSERT_EQ(Read("NAME(MAX20) " + name + "\n"), 1);
    EXPECT_EQ(S().controllerName, std::string(kMaxControllerNameLength - 1, 'A'));
    EXPECT_EQ(S().controllerNameLength, kMaxControllerNameLength - 1);
}

TEST_F(ControllerFileTest, NumbersAreReadInTheCLocale) {
    // Copied into a string on the next line, because the text that setlocale returns may be
    // overwritten by a later call.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous != nullptr ? previous : "C";
    // German numbers use a decimal comma, so a conversion that follows the locale would stop at
    // the point and read "0.25" as 0. Without that locale on the system the test has nothing to
    // show and is skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    int result = Read("R-TOLERANCE 0.25\nMEMORY D01= 1.5,0.25\n");
    // Restored before the first check, because a failing ASSERT leaves the function and would hand
    // the German locale to the tests after it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(result, 1);
    EXPECT_FLOAT_EQ(S().rTolerance, 0.25f);
    EXPECT_FLOAT_EQ(S().offsetMemory.dGeometry[1], 1.5f);
}

// --- Every keyword --------------------------------------------------------------

struct NumberCase {
    const char* text;
    // A plain function pointer, which a lambda without captures converts to. It is called after
    // the read, so it fetches the value from the globals as they are then.
    double (*value)();
    double expected;
};

// One row checks one value, so a line with several effects appears several times. Rows of two
// lines show what a later line does to an earlier one: "DECIMAL POINT YES" then "NONE" ends at 0,
// while an unknown increment such as 1/1000000 leaves the 10000 before it. The tolerance follows
// the unit for 1/10000 and 0.001, but UNIT .01 sets 100 steps and leaves it at 0.0005. OPTIONAL
// BLOCK SKIP 0 turns on switch 1, and colours are clamped to 0 to 255, so 300,-5 becomes 255,0.
const NumberCase kNumberCases[] = {
    {"NAME COLOR 10,20,30,40,50,60", [] { return double(S().nameTextColour[1]); }, 20},
    {"NAME COLOR 10,20,30,40,50,60", [] { return double(S().nameBackColour[2]); }, 60},
    {"NAME COLOR 300,-5,0,0,0,0", [] { return double(S().nameTextColour[0]); }, 255},
    {"NAME COLOR 300,-5,0,0,0,0", [] { return double(S().nameTextColour[1]); }, 0},
    {"UNIT(SCALE) 1/100000", [] { return double(S().unitScale); }, 100000},
    {"UNIT(SCALE) .00001", [] { return double(S().unitScale); }, 100000},
    {"UNIT(SCALE) 1/100000\nUNIT(SCALE) 0.001", [] { return double(S().unitScale); }, 1000},
    // 1/10000 is not 1/1000, although it begins with it.
    {"UNIT(SCALE) 1/100000\nUNIT(SCALE) 1/10000", [] { return double(S().unitScale); }, 100000},
    {"UNIT(DEG) 0.00001", [] { return double(S().unitDeg); }, 100000},
    {"UNIT 1/10000", [] { return double(S().unit); }, 10000},
    {"UNIT 1/10000", [] { return S().unitTolerance; }, 0.00005},
    {"unit = 0.0001", [] { return double(S().unit); }, 10000},
    {"UNIT .01", [] { return double(S().unit); }, 100},
    {"UNIT .01", [] { return S().unitTolerance; }, 0.0005},
    {"UNIT 1/10000\nUNIT=0.001", [] { return double(S().unit); }, 1000},
    {"UNIT 1/10000\nUNIT=0.001", [] { return S().unitTolerance; }, 0.0005},
    {"UNIT(MM) 1/10000", [] { return double(S().unit); }, 1000},
    {"UNIT 1/10000\nUNIT 1/1000000", [] { return double(S().unit); }, 10000},
    {"DECIMAL POINT NORMAL", [] { return double(S().decimalPoint); }, 3},
    {"DECIMAL POINT YES", [] { return double(S().decimalPoint); }, 1},
    {"DECIMAL POINT YES\nDECIMAL POINT NONE", [] { return double(S().decimalPoint); }, 0},
    {"DECIMAL POINT ON", [] { return double(S().decimalPoint); }, 2},
    {"PRODUCT OSP", [] { return double(S().dialect); }, kDialectOsp},
    {"PRODUCT SIEMENS", [] { return double(S().siemensProduct); }, 1},
    {"PRODUCT SIEMENS", [] { return double(S().dialect); }, kDialectFanuc},
    {"PRODUCT HEIDENHAIN", [] { return double(S().dialect); }, kDialectHeidenhain},
    {"PRODUCT MAZAK", [] { return double(S().dialect); }, kDialectFanuc},
    {"PRE READ 3", [] { return double(S().preRead); }, 3},
    {"PRE READ NEW", [] { return double(S().preRead); }, 10},
    {"ONLY G40 RESET", [] { return double(S().onlyG40); }, 2},
    {"ONLY G40 RESET\nONLY G40 OFFSET", [] { return double(S().onlyG40); }, 1},
    {"INITIAL PLANE ZX", [] { return double(S().initialPlane); }, 18},
    {"INITIAL PLANE ZX", [] { return double(gCurrentMove.planeCode); }, 18},
    {"INITIAL PLANE ZX", [] { return double(gCurrentMove.toolAxis); }, 1},
    {"INITIAL PLANE G19", [] { return double(gCurrentMove.planeCode); }, 19},
    {"INITIAL PLANE G19\nINITIAL PLANE = XY", [] { return double(S().initialPlane); }, 17},
    {"RETURN LEVEL R", [] { return double(S().returnLevel); }, 0},
    {"RETURN LEVEL G99", [] { return double(S().returnLevel); }, 0},
    {"RETURN LEVEL R\nRETURN LEVEL G98", [] { return double(S().returnLevel); }, 1},
    {"CHECK F0 YES", [] { return double(S().checkF0); }, 1},
    {"CHECK F0 NO", [] { return double(S().checkF0); }, 0},
    {"R-TOLERANCE = 0.005", [] { return double(S().rTolerance); }, 0.005f},
    {"CODE CHECK YES", [] { return double(S().codeCheck); }, 1},
    {"CHECK RADIUS OFFSET STOP+LIST", [] { return double(S().radiusCheckStop); }, 1},
    {"CHECK RADIUS OFFSET STOP+LIST", [] { return double(S().radiusCheckList); }, 1},
    {"CHECK RADIUS OFFSET OPEN", [] { return double(S().radiusCheckList); }, 2},
    {"CHECK RADIUS OFFSET PENKI", [] { return double(S().radiusCheckMark); }, 1},
    {"CHECK RADIUS OFFSET PENKI", [] { return double(S().radiusCheck); }, 1},
    {"CHECK RADIUS OFFSET NO", [] { return double(S().radiusCheck); }, 0},
    {"CHECK REVERSE ARC YES", [] { return double(S().checkReverseArc); }, 1},
    {"CHECK OVER OFFSET YES", [] { return double(S().checkReverseArc); }, 0},
    {"SMOOTH ANGLE 5", [] { return double(S().smoothAngle); }, 5},
    {"FEEDRATE INDIRECT", [] { return double(S().feedrateMode); }, 1},
    {"FEEDRATE AUTO1", [] { return double(S().feedrateMode); }, 2},
    {"FEEDRATE AUTO2", [] { return double(S().feedrateMode); }, 3},
    {"FEEDRATE AUTO2\nFEEDRATE DIRECT", [] { return double(S().feedrateMode); }, 0},
    {"TOOL OFFSET MEMORY A", [] { return double(S().offsetMemoryType); }, 1},
    {"TOOL OFFSET MEMORY = B", [] { return double(S().offsetMemoryType); }, 2},
    {"TOOL OFFSET MEMORY a", [] { return double(S().offsetMemoryType); }, 3},
    {"G10MODE FANUC-B", [] { return double(S().offsetMemoryType); }, 2},
    {"G10MODE FANUC-A", [] { return double(S().offsetMemoryType); }, 1},
    {"G92MODE MOVE", [] { return double(S().g92Mode); }, 1},
    {"G49MODE KEEP", [] { return double(S().g49Mode); }, 1},
    {"G00MODE ASYNC1", [] { return double(S().g00Mode); }, 1},
    {"G00MODE ASYNC2", [] { return double(S().g00Mode); }, 2},
    {"G00MODE ASYNC", [] { return double(S().g00Mode); }, 1},
    {"G00MODE UNKNOWN", [] { return double(S().g00Mode); }, 9},
    {"G00PATH LINE", [] { return double(S().g00Path); }, 1},
    {"OPTIONAL BLOCK SKIP 0", [] { return double(S().blockSkipSwitches[1]); }, 1},
    {"OPTIONAL BLOCK SKIP 0", [] { return double(S().blockSkipActive); }, 1},
    {"OPTIONAL BLOCK SKIP 2,3", [] { return double(S().blockSkipSwitches[1]); }, 0},
    {"OPTIONAL BLOCK SKIP 2,3", [] { return double(S().blockSkipSwitches[2]); }, 1},
    {"OPTIONAL BLOCK SKIP 2,3", [] { return double(S().blockSkipSwitches[3]); }, 1},
    {"CONCAVE-ARC FEED KEEP", [] { return double(S().concaveArcFeed); }, 0},
    {"STOP OPTION NORMAL", [] { return double(gRunState.stopMode); }, 1},
    {"STOP OPTION M01", [] { return double(gRunState.stopMode); }, 2},
    {"STOP OPTION SINGLE", [] { return double(gRunState.stopMode); }, 3},
    {"STOP OPTION DEFINE", [] { return double(gRunState.stopMode); }, 4},
    {"STOP OPTION DEFINE\nSTOP OPTION NONE", [] { return double(gRunState.stopMode); }, 0},
    {"CYCLE(D) 0.5", [] { return double(S().g73Retract); }, 0.5},
    {"CYCLE(D) 0.5", [] { return double(S().g83Retract); }, 0.5},
    {"G73_D 0.2", [] { return double(S().g73Retract); }, 0.2f},
    {"G83_D 0.3", [] { return double(S().g83Retract); }, 0.3f},
    {"G81 CLEARANCE 2.5", [] { return S().cycleClearance[11]; }, 2.5},
    {"G73 CLEARANCE = 1", [] { return S().cycleClearance[3]; }, 1},
    {"CYCLE(L0) IGNORE", [] { return double(S().cycleL0Ignore); }, 1},
    {"CYCLE(K0) IGNORE", [] { return double(S().cycleK0Ignore); }, 1},
    {"SCALE EFFECT(Y) OFF", [] { return double(S().scaleEffect[1]); }, 0},
    {"SCALE EFFECT(Y) OFF", [] { return double(S().scaleEffect[0]); }, 1},
    {"SCALE(X) 0.5", [] { return S().scaleDefault[0]; }, 0.5},
    {"SCALE(Y) = 1.5", [] { return S().scaleDefault[1]; }, 1.5},
    {"SCALE(Z) 2.0", [] { return S().scaleDefault[2]; }, 2},
    {"ROTATION ANGLE 30", [] { return S().rotationAngleDefault; }, 30},
    {"X-CODE -X", [] { return double(S().axisAssignment.negate[0]); }, 1},
    {"X-CODE -X", [] { return double(S().axisAssignment.planeTable[0]); }, -17},
    {"Z-CODE -Z", [] { return double(S().axisAssignment.planeTable[1]); }, -18},
    {"X-CODE -X\nX-CODE X", [] { return double(S().axisAssignment.negate[0]); }, 0},
    // Swapped X and Y: G17 runs on the machine's XY plane reversed.
    {"X-CODE Y\nY-CODE X", [] { return double(S().axisAssignment.planeTable[0]); }, -17},
    {"X-CODE Y\nY-CODE X", [] { return double(gCurrentMove.planeCode); }, -17},
    {"X-CODE Y\nY-CODE X", [] { return double(S().axisAssignment.centreLetter[1]); }, 'I'},
    // Program XY on the machine's ZX plane: the tool axis is machine Y.
    {"X-CODE Z\nY-CODE X\nZ-CODE Y", [] { return double(S().axisAssignment.programZSlot); }, 1},
    {"MEMORY D01= 5.0,0.1", [] { return double(S().offsetMemory.dGeometry[1]); }, 5},
    {"MEMORY D01= 5.0,0.1", [] { return double(S().offsetMemory.dWear[1]); }, 0.1f},
    {"MEMORY D01= 5.0 0.1", [] { return double(S().offsetMemory.dWear[1]); }, 0.1f},
    {"MEMORY D01= 5.0\t0.1", [] { return double(S().offsetMemory.dWear[1]); }, 0.1f},
    {"MEMORY D01= 5.0", [] { return double(S().offsetMemory.dWear[1]); }, 0},
    {"MEMORY D12= -1.5", [] { return double(S().offsetMemory.dGeometry[12]); }, -1.5},
    {"MEMORY H999= 2,1", [] { return double(S().offsetMemory.hGeometry[999]); }, 2},
    {"MEMORY H999= 2,1", [] { return double(S().offsetMemory.hWear[999]); }, 1},
    {"MEMORY F3 = 1500", [] { return double(S().feedTable.feed[3]); }, 1500},
    {"MEMORY EXOFS = (1,2,3)", [] { return S().workOffsetTable.entries[0].z; }, 3},
    {"MEMORY WK100= (1.0,2.0,3.0)", [] { return S().workOffsetTable.entries[100].x; }, 1},
    {"MEMORY WK100= (1.0,2.0,3.0)", [] { return S().workOffsetTable.entries[100].z; }, 3},
    {"MEMORY G54= (1,2,3)", [] { return S().workOffsetTable.entries[1].y; }, 2},
    {"MEMORY G59= (4,5,6)", [] { return S().workOffsetTable.entries[6].z; }, 6},
    {"MEMORY G54= (1,2,3)", [] { return gTotalWorkOffset.y; }, 2},
    {"MEMORY REF-PT2 = 10, 20, -30", [] { return double(S().referencePoints[1].defined); }, 1},
    {"MEMORY REF-PT2 = 10, 20, -30", [] { return double(S().referencePoints[1].position[2]); },
     -30},
    {"MEMORY REF-PT2 = 10, 20, -30", [] { return double(S().referencePoints[0].defined); }, 0},
    {"D-CODE VALUE AUTO", [] { return double(S().dCodeAuto); }, 1},
    {"H-CODE VALUE AUTO", [] { return double(S().hCodeAuto); }, 1},
    {"RUN TYPE MEMORY", [] { return double(S().runTypeMemory); }, 1},
    {"RUN TYPE MEMORY", [] { return double(gNcReaderState.subprogramOffsets.size()); }, 1000},
    {"RUN TYPE FILE", [] { return double(gNcReaderState.subprogramOffsets.size()); }, 0},
    {"RIGID TAP ON", [] { return double(S().replaceTable.count); }, 0},
    {"D05= 3.0", [] { return double(S().offsetMemory.dGeometry[5]); }, 3},
    {"H2=1.5,0.5", [] { return double(S().offsetMemory.hWear[2]); }, 0.5},
    {"F1=100", [] { return double(S().feedTable.feed[1]); }, 100},
    {"REPLACE \"G0 \" \"G00 \"", [] { return double(S().replaceTable.count); }, 1},
    {"REPLACE 'A' ''", [] { return double(S().replaceTable.count); }, 1},
    {"REPLACE \"\" \"X\"", [] { return double(S().replaceTable.count); }, 0},
    {"REPLACE \"A' 'B\"", [] { return double(S().replaceTable.count); }, 0},
    {"REPLACE 'M6' \"T\"", [] { return double(S().replaceTable.count); }, 0},
};

TEST_F(ControllerFileTest, EveryKeywordSetsItsField) {
    for (const NumberCase& row : kNumberCases) {
        // Some values survive a re-read, so without this a row could pass on what an earlier row
        // had set.
        ResetAll();
        ASSERT_EQ(Read(std::string(row.text) + "\n"), 1) << row.text;
        // The margin absorbs the rounding of float fields widened to double and is still fine
        // enough to tell a tolerance of 0.0005 from 0.00005.
        EXPECT_NEAR(row.value(), row.expected, 1e-7) << row.text;
        // Holds for the rows that set nothing too: an unknown product, UNIT(MM) or a REPLACE with
        // unmatched quotes is passed over in silence, unlike the values in kBadCases.
        EXPECT_TRUE(gControllerFileProblems.empty()) << row.text << "\n" << ProblemsText();
    }
}

// The counterpart of NumberCase for text. Lists and single characters are turned into a string by
// the function, and the comparison is exact, so blanks count.
struct TextCase {
    const char* text;
    std::string (*value)();
    const char* expected;
};

// Puts a bar between the parts, so {"M06", "M00"} becomes "M06|M00" and a wrong split or a wrong
// order shows in a single comparison.
std::string Joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& part : parts)
        all += (all.empty() ? "" : "|") + part;
    return all;
}

// Gives each code with its file name, as in "100:DOOR|101:waitfile". The names are taken by the
// index of the code, so it relies on the two lists having the same length.
std::string WaitList() {
    std::string all;
    for (size_t k = 0; k < S().waitCodes.size(); ++k) {
        if (k) all += '|';
        all += std::to_string(S().waitCodes[k]) + ":" + S().waitFiles[k];
    }
    return all;
}

// Fixes how text is cut. NAME keeps its trailing blank, while a wait file name loses its own. Stop
// strings may be parted by blanks, commas or tabs, and a second STOP CHARACTER line adds to the
// first. In WAIT M-CODE a number starts a new code and a name belongs to the code before it. CHAR
// turns its letter into a capital, and EOR takes effect only with an equals sign.
const TextCase kTextCases[] = {
    {"NAME(MAX20) = VERTICAL MC 2 ", [] { return S().controllerName; }, "VERTICAL MC 2 "},
    {"REPLACE 'A' ''",
     [] { return S().replaceTable.pairs[0].from + ">" + S().replaceTable.pairs[0].to; }, "A>"},
    {"REPLACE \"G0 \" \"G00 \"\nREPLACE 'M6' 'T'",
     [] { return S().replaceTable.pairs[1].from + ">" + S().replaceTable.pairs[1].to; }, "M6>T"},
    {"CHECK CHAR = \"GXYZ .\"", [] { return S().checkCharList; }, "GXYZ ."},
    {"STOP CHARACTER = M06 T01,(STOP)\tM98", [] { return Joined(S().stopStrings); },
     "M06|T01|(STOP)|M98"},
    {"STOP CHARACTER = M06\nSTOP CHARACTER = M00", [] { return Joined(S().stopStrings); },
     "M06|M00"},
    {"WAIT M-CODE 100, DOOR, 101", [] { return WaitList(); }, "100:DOOR|101:waitfile"},
    {"WAIT M-CODE = 7,Gate2  ", [] { return WaitList(); }, "7:Gate2"},
    {"CHAR(X) A", [] { return std::string(1, S().axisAssignment.axisLetter[0]); }, "A"},
    {"CHAR(X) A", [] { return S().axisAssignment.paneLabels[0]; }, "\tA"},
    {"CHAR(Y) b", [] { return std::string(1, S().axisAssignment.axisLetter[1]); }, "B"},
    {"CHAR(Z) = W", [] { return std::string(1, S().axisAssignment.canonicalLetter[2]); }, "W"},
    {"EOR = %", [] { return std::string(1, S().endOfRecord); }, "%"},
    {"EOR %", [] { return std::string(1, S().endOfRecord); }, " "},
};

TEST_F(ControllerFileTest, TextKeywords) {
    for (const TextCase& row : kTextCases) {
        ResetAll();
        ASSERT_EQ(Read(std::string(row.text) + "\n"), 1) << row.text;
        EXPECT_EQ(row.value(), row.expected) << row.text;
    }
}

// --- Bad values ----------------------------------------------------------------

struct BadCase {
    const char* text;
    const char* problem; // part of the English problem text
};

// Many rows lie just past a limit: offset 1000 where 999 is accepted, reference points 0 and 5,
// G53 before the first work offset, 10 characters where 9 fit and 15 where 14 fit. "H1e9" must not
// be taken for offset 1, and 99999999999 does not fit a 32-bit int, so it has to be refused and
// not wrapped round. The names "a/b" and "../x" are both refused, but with different messages.
const BadCase kBadCases[] = {
    {"MEMORY D1000= 1", "offset number out of range"},
    {"MEMORY D-1= 1", "offset number out of range"},
    {"MEMORY H1e9= 1", "offset number out of range"},
    {"H1000=1,2", "offset number out of range"},
    {"MEMORY F1000= 5", "F number out of range"},
    {"MEMORY WK201= (1,2,3)", "work offset number out of range"},
    {"MEMORY WK-1= (1,2,3)", "work offset number out of range"},
    {"MEMORY G53= (1,2,3)", "work offset code out of range"},
    {"MEMORY G510= (1,2,3)", "work offset code out of range"},
    {"MEMORY REF-PT0= 1,2,3", "reference point number out of range"},
    {"MEMORY REF-PT5= 1,2,3", "reference point number out of range"},
    {"OPTIONAL BLOCK SKIP 10", "block skip switch out of range"},
    {"OPTIONAL BLOCK SKIP 99999999999", "block skip switch out of range"},
    {"SCALE EFFECT(W) OFF", "names no axis"},
    {"X-CODE Q", "names no axis"},
    {"Y-CODE -", "names no axis"},
    {"CHAR(Y) 1", "needs one letter"},
    {"CHAR(Y)", "needs one letter"},
    {"INITIAL PLANE G20", "names no plane"},
    {"STOP CHARACTER = ABCDEFGHIJ", "longer than 9"},
    {"WAIT M-CODE 100, ABCDEFGHIJKLMNO", "longer than 14"},
    {"WAIT M-CODE 100, a/b", "not a plain file name"},
    {"WAIT M-CODE 100, x..y", "not a plain file name"},
    {"WAIT M-CODE 100, ../x", "neither an M code nor a file name"},
};

TEST_F(ControllerFileTest, BadValuesAreReportedAndNotUsed) {
    for (const BadCase& row : kBadCases) {
        ResetAll();
        // The comment line in front puts the bad line second, so the check for "test.ctl(2)"
        // proves that lines are counted from 1 and that comment lines count. The read still
        // returns 1: a bad value costs its own line and not the file.
        ASSERT_EQ(Read(std::string("# first line\n") + row.text + "\n"), 1) << row.text;
        // Exactly one: the bad line is reported once, and the comment line before it gives no
        // problem.
        ASSERT_EQ(gControllerFileProblems.size(), 1u) << row.text << "\n" << ProblemsText();
        const std::string& english = gControllerFileProblems[0].english;
        EXPECT_NE(english.find(row.problem), std::string::npos) << english;
        EXPECT_NE(english.find("test.ctl(2)"), std::string::npos) << english;
        EXPECT_FALSE(gControllerFileProblems[0].japanese.empty());
        // Nothing was written: the tables and letters are as they start.
        const ControllerSettings fresh;
        // A fresh object gives the starting values, so these checks hold whatever the defaults
        // are.
        EXPECT_EQ(S().blockSkipSwitches, fresh.blockSkipSwitches) << row.text;
        EXPECT_EQ(S().scaleEffect, fresh.scaleEffect) << row.text;
        EXPECT_EQ(S().axisAssignment.axisLetter, fresh.axisAssignment.axisLetter) << row.text;
        EXPECT_EQ(S().initialPlane, 17) << row.text;
        EXPECT_TRUE(S().stopStrings.empty()) << row.text;
        for (const Vec3& entry : S().workOffsetTable.entries)
            EXPECT_EQ(entry.x, 0.0) << row.text;
        for (float value : S().offsetMemory.hGeometry)
            EXPECT_EQ(value, 0.0f) << row.text;
        for (const ReferencePoint& point : S().referencePoints)
            EXPECT_EQ(point.defined, 0);
        // When a wait file name is refused, its M code may stay in the list, but then with the
        // default name. The loop also holds when the list is empty, as it is for rows about other
        // keywords.
        for (const std::string& name : S().waitFiles)
            EXPECT_EQ(name, "waitfile") << row.text;
    }
}

TEST_F(ControllerFileTest, TableLimits) {
    std::string text;
    // Each of the three tables is given one entry more than it holds: 31 replace pairs, 23 stop
    // strings and 11 wait codes. The last of each must be reported and dropped without writing
    // past the table.
    for (int k = 0; k < kMaxReplacePairs + 1; ++k)
        text += "REPLACE 'A" + std::to_string(k) + "' 'B'\n";
    text += "STOP CHARACTER =";
    for (int k = 0; k < kMaxStopStrings + 1; ++k)
        text += " S" + std::to_string(k);
    text += "\nWAIT M-CODE ";
    for (int k = 0; k < kMaxWaitCodes + 1; ++k)
        text += std::to_string(100 + k) + ",";
    text += "\n";
    ASSERT_EQ(Read(text), 1);
    EXPECT_EQ(S().replaceTable.count, kMaxReplacePairs);
    // Pairs A0 to A29 fill the table, so A29 in the last place shows that the surplus A30 was left
    // out and did not overwrite it.
    EXPECT_EQ(S().replaceTable.pairs[kMaxReplacePairs - 1].from, "A29");
    EXPECT_EQ(S().stopStrings.size(), size_t(kMaxStopStrings));
    EXPECT_EQ(S().waitCodes.size(), size_t(kMaxWaitCodes));
    EXPECT_EQ(S().waitFiles.size(), size_t(kMaxWaitCodes));
    std::string problems = ProblemsText();
    EXPECT_NE(problems.find("test.ctl(31): more than 30 REPLACE"), std::string::npos) << problems;
    EXPECT_NE(problems.find("more than 22 stop strings"), std::string::npos) << problems;
    EXPECT_NE(problems.find("more than 10 wait M-codes"), std::string::npos) << problems;
    // All problems of one read in one message, in the run's language.
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    // The log holds Japanese text while the problem list above was searched in English; each
    // problem carries both.
    EXPECT_NE(gMessageBoxLog.shown[0].text.find("REPLACEは30組までです"), std::string::npos);
}

// --- Stale wait files ---------------------------------------------------------

TEST_F(ControllerFileTest, ReadingDeletesPlainWaitFilesOfTheCurrentFolder) {
    WriteFile(work_ / "DOOR", "x");
    WriteFile(work_ / "waitfile", "x");
    // Named by no WAIT entry, so it must still be there after the read.
    WriteFile(work_ / "KEEP", "x");
    // The file that "../x" would reach from work_, and below it the one that "a/b" would reach.
    // Both really exist, so their survival shows that the names were refused and not merely that
    // nothing was found.
    WriteFile(root_ / "x", "x");
    fs::create_directory(work_ / "a");
    WriteFile(work_ / "a" / "b", "x");
    // M100 has DOOR and M101 has no name, so it waits on "waitfile"; both files go. The names
    // after M102 and M103 are refused, which makes the two problems counted at the end.
    ASSERT_EQ(Read("WAIT M-CODE 100, DOOR, 101, 102, ../x, 103, a/b\n"), 1);
    EXPECT_FALSE(Exists(work_ / "DOOR"));
    EXPECT_FALSE(Exists(work_ / "waitfile"));
    EXPECT_TRUE(Exists(work_ / "KEEP"));
    EXPECT_TRUE(Exists(root_ / "x"));
    EXPECT_TRUE(Exists(work_ / "a" / "b"));
    EXPECT_EQ(gControllerFileProblems.size(), 2u) << ProblemsText();
}

TEST_F(ControllerFileTest, AFolderIsNoControllerFile) {
    // On Linux a folder can be opened like a file and fails only when read, so opening it is not
    // proof enough. It must give the same result as a missing file.
    gSettingFilePaths.controllerFile = work_.string();
    EXPECT_EQ(ReadControllerFile(), -1);
    EXPECT_EQ(gSettingFileWatch.controllerStatus, -1);
}

TEST_F(ControllerFileTest, MissingFileDeletesNoWaitFile) {
    // This is the default wait file name, the likeliest to be deleted by mistake. Wait files are
    // to be removed after a file has been read, not when there was none to read.
    WriteFile(work_ / "waitfile", "x");
    gSettingFilePaths.controllerFile = (work_ / "absent.ctl").string();
    EXPECT_EQ(ReadControllerFile(), -1);
    EXPECT_TRUE(Exists(work_ / "waitfile"));
}

TEST_F(ControllerFileTest, DeleteStaleWaitFilesRefusesPaths) {
    fs::path folder = root_ / "waits";
    fs::create_directory(folder);
    fs::create_directory(folder / "a");
    fs::create_directory(folder / "sub");
    WriteFile(folder / "DOOR", "x");
    WriteFile(folder / "a" / "b", "x");
    WriteFile(root_ / "x", "x");
    // Filled directly, past the file reader, which would have refused two of these names. This
    // tests the check that DeleteStaleWaitFiles makes for itself.
    S().waitCodes = {100, 101, 102, 103, 104};
    // One plain file, two names with a path, a folder and a name that does not exist. Just the
    // first may be deleted.
    S().waitFiles = {"DOOR", "../x", "a/b", "sub", "absent"};
    // The folder is passed in, so this works outside the current folder, and "../x" is taken from
    // there and means the file in root_.
    EXPECT_EQ(DeleteStaleWaitFiles(folder.string()), 1);
    EXPECT_FALSE(Exists(folder / "DOOR"));
    EXPECT_TRUE(Exists(root_ / "x"));
    EXPECT_TRUE(Exists(folder / "a" / "b"));
    EXPECT_TRUE(Exists(folder / "sub"));
    // The two names with a path are reported, in list order. A folder and a missing file are
    // passed over without a problem.
    ASSERT_EQ(gControllerFileProblems.size(), 2u) << ProblemsText();
    EXPECT_NE(gControllerFileProblems[0].english.find("\"../x\""), std::string::npos);
    EXPECT_NE(gControllerFileProblems[1].english.find("\"a/b\""), std::string::npos);
}

// --- Plane table ----------------------------------------------------------------

struct PlaneCase {
    // Entry k stands for machine plane 17 + k and holds the program plane it carries, negative
    // when reversed. In {-17, -19, -18} program plane 18 sits in the third entry, so a request for
    // 18 gives machine plane 19, reversed: -19.
    std::array<int, 3> planeTable;
    int requested;
    // The axes follow from the size of the code and not from its sign: 17 gives axes 0 and 1 with
    // tool axis 2, 18 gives 2 and 0 with 1, and 19 gives 1 and 2 with 0.
    int code, axis1, axis2, toolAxis;
};

// The sign of the result comes from the table and not from the request: 17 and -17 on the same
// table both give -17. In {-19, 17, -19} plane 17 is found in the second entry, positive, so the
// code is 18. A plane found nowhere falls back to -19 with the axes of plane 19.
const PlaneCase kPlaneCases[] = {
    {{17, 18, 19}, 17, 17, 0, 1, 2},
    {{17, 18, 19}, 18, 18, 2, 0, 1},
    {{17, 18, 19}, 19, 19, 1, 2, 0},
    {{17, 18, 19}, 0, 19, 1, 2, 0},   // any other code counts as 19
    {{17, 18, 19}, -18, 18, 2, 0, 1}, // a stored negative code by its magnitude
    {{-17, -19, -18}, 17, -17, 0, 1, 2},
    {{-17, -19, -18}, -17, -17, 0, 1, 2},
    {{-17, -19, -18}, 18, -19, 1, 2, 0},
    {{-17, -19, -18}, 19, -18, 2, 0, 1},
    {{-19, 17, -19}, 17, 18, 2, 0, 1},
    {{19, 19, 19}, 17, -19, 1, 2, 0}, // no machine plane carries it
};

TEST(ControllerPlaneTest, MapPlaneToMachine) {
    for (const PlaneCase& row : kPlaneCases) {
        // Just the plane table is set, because the expected codes depend on nothing else. The
        // assignment goes to the global settings, so they are reset after the loop for the tests
        // that follow.
        gControllerSettings.axisAssignment.planeTable = row.planeTable;
        // No axis has the number -1, so an output that the function does not write shows up in the
        // checks.
        int axis1 = -1, axis2 = -1, toolAxis = -1;
        int code = MapPlaneToMachine(row.requested, axis1, axis2, toolAxis);
        EXPECT_EQ(code, row.code) << row.requested << " on " << row.planeTable[0];
        EXPECT_EQ(axis1, row.axis1) << row.requested;
        EXPECT_EQ(axis2, row.axis2) << row.requested;
        EXPECT_EQ(toolAxis, row.toolAxis) << row.requested;
    }
    ResetControllerSettings();
}

struct PermutationCase {
    const char* letters; // axis letters of slots 0, 1, 2
    // A 1 reverses the axis in that slot. It turns the sign of the two planes the axis lies in:
    // with slot 0 negated, planes 17 and 18 become negative and 19 stays. Two negated axes in one
    // plane cancel out, so {1, 0, 1} leaves 18 positive.
    std::array<int, 3> negate;
    std::array<int, 3> planeTable;
    std::array<int, 3> slots; // program X, Y, Z slots
};

// In "YZX" the machine's plane 18 runs over slots 2 and 0, the letters X and Y, so it carries
// program plane 17 and the slots are 2, 0, 1. In "YXZ" plane 17 holds Y and X, the XY plane
// reversed: the entry is -17 and the slots stay 0, 1, 2. The slots thus follow the plane that
// carries program XY, and the swap of letters shows in the sign.
const PermutationCase kPermutationCases[] = {
    {"XYZ", {0, 0, 0}, {17, 18, 19}, {0, 1, 2}},   {"YXZ", {0, 0, 0}, {-17, -19, -18}, {0, 1, 2}},
    {"XYZ", {1, 0, 0}, {-17, -18, 19}, {0, 1, 2}}, {"XYZ", {1, 0, 1}, {-17, 18, -19}, {0, 1, 2}},
    {"YZX", {0, 0, 0}, {19, 17, 18}, {2, 0, 1}},   {"ZXY", {0, 0, 0}, {18, 19, 17}, {1, 2, 0}},
};

TEST(ControllerPlaneTest, DeriveAxisPermutation) {
    for (const PermutationCase& row : kPermutationCases) {
        // Each row starts from the default letters, signs and slots, so nothing derived for the
        // row before can make this one pass.
        ResetControllerSettings();
        AxisAssignment& axes = gControllerSettings.axisAssignment;
        for (int slot = 0; slot < 3; ++slot)
            axes.axisLetter[slot] = row.letters[slot];
        axes.negate = row.negate;
        DeriveAxisPermutation();
        EXPECT_EQ(axes.planeTable, row.planeTable) << row.letters;
        EXPECT_EQ(axes.programXSlot, row.slots[0]) << row.letters;
        EXPECT_EQ(axes.programYSlot, row.slots[1]) << row.letters;
        EXPECT_EQ(axes.programZSlot, row.slots[2]) << row.letters;
    }
    ResetControllerSettings();
}

TEST(ControllerPlaneTest, SlotsStayWhenNoPlaneCarriesProgramXY) {
    ResetControllerSettings();
    AxisAssignment& axes = gControllerSettings.axisAssignment;
    // A valid order other than the default 0, 1, 2, so the test can tell slots left alone from
    // slots set back to their defaults.
    axes.programXSlot = 2;
    axes.programYSlot = 0;
    axes.programZSlot = 1;
    // No two of these letters form a program plane, so all three entries get the fallback -19 and
    // none carries plane 17, from which the slots would be taken.
    axes.axisLetter = {'A', 'B', 'C'};
    DeriveAxisPermutation();
    EXPECT_EQ(axes.planeTable, (std::array<int, 3>{-19, -19, -19}));
    EXPECT_EQ(axes.programXSlot, 2);
    EXPECT_EQ(axes.programZSlot, 1);
    ResetControllerSettings();
}

} // namespace
