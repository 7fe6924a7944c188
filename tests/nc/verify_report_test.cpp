// The verify report: a template that uses every keyword against its expected
// report, single keywords and their edge cases, the fixed summary without a
// template, the report's name and folder, appending, and an output that
// cannot be created.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "nc/prescan.h"
#include "nc/run_reports.h"
#include "nc/verify_report.h"
#include "platform/message_box.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

namespace fs = std::filesystem;

// The build must define VELMOR_TEST_DATA as a string literal holding the test data root.
const fs::path kData = fs::path(VELMOR_TEST_DATA) / "nc" / "verify";

// The report code reads its input from globals, so each of these has to return to its defaults
// between tests. New global input to the report belongs here too.
void ResetAll() {
    ResetPreScan();
    ResetRunReports();
    ResetSettings();
    ResetControllerSettings();
    ResetMachineSettings();
    ResetToolTable();
    ResetWorkpieceGrid();
    ResetDisplayServices();
    ResetShellServices();
    gNcProgramPath.clear();
    gSettingFilePaths = SettingFilePaths{};
}

// Binary mode keeps CR and LF as written, so line ends are part of every comparison. A file that
// cannot be opened gives an empty string.
std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // report code reads it. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> gOpened;

// Stands in for the shell call, so a test can see which report would be opened without starting a
// program.
void RecordOpen(uintptr_t, const char* path) {
    gOpened.push_back(path);
}

// Each test runs inside its own temporary folder, because the template, the report and the program
// are named by relative paths.
class VerifyReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be saved before the folder changes; TearDown returns to it.
        previous_ = fs::current_path();
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/velmor_verify_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::current_path(folder_);
        // The reset comes before the assignments below, which would otherwise be lost to it.
        ResetAll();
        gOpened.clear();
        gReportServices.openWithShell = RecordOpen;
        gRunState.englishMode = 1;
        gRunState.noDisplay = 1;
        gNcProgramPath = "PART1.NC";
        WriteFile("PART1.NC", "%\nG00X0\n%\n");
    }

    void TearDown() override {
        ResetAll();
        // Leaves the temporary folder before it is deleted, so the process does not stay in a
        // folder that no longer exists.
        fs::current_path(previous_);
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, so cleanup cannot
        // fail a test that passed.
        fs::remove_all(folder_, ignored);
    }

    // The report of a one-off template.
    std::string ReportOf(const std::string& form) {
        WriteFile(kVerifyTemplateName, form);
        // A second argument of 1 keeps the report from being opened in the shell. EXPECT is used
        // because ASSERT cannot return from a function that has a result.
        EXPECT_EQ(WriteVerifyReport(0, 1), 1);
        return ReadWholeFile("verify.txt");
    }

    fs::path previous_;
    fs::path folder_;
};

// The statistics, settings and workpiece behind the full template.
void FillReportSources() {
    // Many values carry fractions, so the expected report also fixes how lengths and times are
    // rounded.
    NcStatistics& s = gNcStatistics;
    s.g00Length = 1234.4;
    s.nonG00Length = 5678.5;
    s.rapidLength = 1300.2;
    s.feedLength = 5612.6;
    s.g00Time = 725.4;
    s.nonG00Time = 3000.0;
    s.rapidTime = 800.5;
    s.feedTime = 2925.1;
    s.stageCount = 3;
    s.stageTool[0] = 1;
    s.stageTool[1] = 12;
    s.stageTool[2] = 105;
    s.stageTime[0] = 100.4;
    s.stageTime[1] = 3600.0;
    // 360000 seconds are exactly 100 hours, which needs a third hour digit.
    s.stageTime[2] = 360000.0;
    s.stageFeedLength[0] = 10.5;
    // The third stage gets no feed length and keeps the reset value, while its time and total
    // length are set.
    s.stageFeedLength[1] = 200.2;
    s.stageLength[0] = 20.4;
    s.stageLength[1] = 300.0;
    s.stageLength[2] = 5.5;
    s.allMax = {100.5, 50.25, 30.0};
    s.allMin = {-10.0, -20.125, -5.0};
    s.cutMax = {90.0, 40.0, 0.0};
    s.cutMin = {0.0, 0.0, -4.5};
    s.maxSpindleSpeed = 12000.0;
    s.maxFeedBelowRapid = 2500.0;
    s.maxFeed = 10000.0;
    s.minFeed = 100.0;
    s.lineCount = 42;
    for (int d : {1, 2, 12})
        s.dUsage[d] = 1;
    // Mixes motion codes with the work code 54, which the report can list separately.
    for (int g : {0, 1, 2, 54, 90})
        s.gUsage[g] = 1;
    for (int m : {3, 30})
        s.mUsage[m] = 1;

    // ASSERT returns from this helper only, which is why the helper has to be void.
    ASSERT_EQ(AllocToolTable(20), 1);
    gToolTable.highestTool = 11;
    gToolTable.toolUsed[3] = 1;
    gToolTable.toolUsed[11] = 1;
    gToolTable.toolUsed[15] = 1; // beyond the highest tool: not listed

    gSettingFilePaths.toolFile = "/set/atc.ttl";
    gSettingFilePaths.controllerFile = "/set/velmor.ctl";
    gSettingFilePaths.machineFile = "/set/velmor.mtl";
    WorkOffsetTable& offsets = gControllerSettings.workOffsetTable;
    offsets.entries[0] = Vec3{1.0, 2.0, 3.0};
    offsets.entries[1] = Vec3{10.0, 20.0, 30.0};
    offsets.entries[6] = Vec3{-1.5, 0.0, 0.0};
    offsets.entries[7] = Vec3{0.5, 0.5, 0.5};
    offsets.entries[12] = Vec3{7.0, 8.0, 9.0};
    gIniSettings.rapidFeedrate = 9000.0;
    gMachineSettings.rapidRate[0] = 20000.0f;
    gMachineSettings.rapidRate[1] = 15000.0f;
    gMachineSettings.rapidRate[2] = 8000.0f;

    // 1 mm cut from an inner point and a corner point since the undo copy.
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -10}, Vec3{4, 4, 0}, 1.0), 1);
    // A 4 by 4 stock at pitch 1 has 5 points a row, so index 2 * 5 + 2 = 12 is the middle point
    // and index 0 a corner. The two are cut equally but lie differently on the grid's border.
    gWorkpieceGrid.heights[2 * 5 + 2] -= 1.0f;
    gWorkpieceGrid.heights[0] -= 1.0f;
}

TEST_F(VerifyReportTest, ATemplateOfEveryKeywordGivesTheExpectedReport) {
    FillReportSources();
    fs::copy_file(kData / "verify_form.def", kVerifyTemplateName);
    // With 0 as second argument the finished report is also handed to the shell, once and under
    // its relative name.
    ASSERT_EQ(WriteVerifyReport(0, 0), 1);
    EXPECT_EQ(ReadWholeFile("verify.txt"), ReadWholeFile(kData / "verify_expected.txt"));
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], "verify.txt");
}

TEST_F(VerifyReportTest, KeywordsAndTheirEdgeCases) {
    struct Case {
        const char* what;
        std::string form;
        std::string expected;
        // A plain function pointer, so the lambdas in the table may not capture anything.
        void (*prepare)();
    };
    // Times are rounded one by one, then added: 725.4 and 3000 give 3725, which is 01:02:05. Two
    // times of 2147483647 give 4294967294, so the sum must not be held in an int. Infinite, NaN
    // and oversized values print stars. $WK takes two characters, so the bar after $WK5 and the x
    // after $WK1 disappear. In OSP $gcodew is read as $gcode followed by a plain w.
    const Case cases[] = {
        {"totals add the rounded parts", "Time $TIM\n$TIME|\n", "Time  01:02:05\n   3725|\n",
         [] {
             gNcStatistics.g00Time = 725.4;
             gNcStatistics.nonG00Time = 3000.0;
         }},
        {"rounded parts", "$TIME|$TIM", "     31| 00:00:31",
         [] {
             gNcStatistics.g00Time = 10.4;
             gNcStatistics.nonG00Time = 20.5;
         }},
        {"totals beyond the int range", "$TIME|$TIM\n", "4294967294| 1193046:28:14\n",
         [] {
             gNcStatistics.g00Time = 2147483647.0;
             gNcStatistics.nonG00Time = 2147483647.0;
         }},
        {"a time too large to show", "$TIME|$TIME1|$TIME2|$TIM|$TIM2\n",
         "*******|*******|     10| **:**:**| 00:00:10\n",
         [] {
             gNcStatistics.g00Time = 1e38;
             gNcStatistics.nonG00Time = 10.0;
         }},
        {"times and lengths that are no numbers", "$TIMEF|$TIMF|$LEN|$LEN1|$LEN2\n",
         "*******| **:**:**|*******|*******|      5\n",
         [] {
             gNcStatistics.feedTime = -std::numeric_limits<double>::infinity();
             gNcStatistics.g00Length = std::numeric_limits<double>::quiet_NaN();
             gNcStatistics.nonG00Length = 5.0;
         }},
        {"a stage too long to show", "$EP_SUMMERY", "  1 | T01  | ******** |       20 | **:**:**\n",
         [] {
             NcStatistics& s = gNcStatistics;
             s.stageCount = 1;
             s.stageTool[0] = 1;
             s.stageFeedLength[0] = 1e300;
             s.stageLength[0] = 20.4;
             s.stageTime[0] = std::numeric_limits<double>::infinity();
         }},
        {"no D code", "[$DCODE]\n", "[None]\n", [] {}},
        {"keywords ignore case", "$lenr|$Len1\n", "      0|      0\n", [] {}},
        {"G53 and G5 without digit print nothing", "[$G53][$G5x]\n", "[][x]\n", [] {}},
        {"an unknown keyword goes with one character", "a$Qb$\n$", "ab\n", [] {}},
        {"no rapid feedrate set", "[$RAPIDFEEDRATE]\n", "[NO]\n", [] {}},
        {"WK numbers take two characters", "$WK5|$WK1x\n",
         "(    5.000,    5.000,    5.000)(    1.000,    1.000,    1.000)\n",
         [] {
             gControllerSettings.workOffsetTable.entries[5] = Vec3{5.0, 5.0, 5.0};
             gControllerSettings.workOffsetTable.entries[1] = Vec3{1.0, 1.0, 1.0};
         }},
        {"work codes leave the G list", "$GCODEW;$GCODE\n", "54,59;00,90\n",
         [] {
             for (int g : {0, 54, 59, 90})
                 gNcStatistics.gUsage[g] = 1;
         }},
        {"no work-code keyword in OSP", "$gcodew\n", "00,54w\n",
         [] {
             gControllerSettings.dialect = kDialectOsp;
             for (int g : {0, 54})
                 gNcStatistics.gUsage[g] = 1;
         }},
        {"CR LF lines end with LF", "a $NC\r\nb\r\n", "a PART1.NC\nb\n", [] {}},
        {"an empty template gives an empty report", "", "", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Statistics and dialect left by one case would change the next, such as OSP switching off
        // $GCODEW. The resets must come before prepare, which fills the same globals.
        ResetPreScan();
        ResetControllerSettings();
        c.prepare();
        EXPECT_EQ(ReportOf(c.form), c.expected);
    }
}

// $GCODEW takes the work codes out of a later $GCODE in the same report. That must not alter the
// usage table for good: the second report, without $GCODEW, lists 54 again.
TEST_F(VerifyReportTest, TheGListStaysWholeForTheNextReport) {
    for (int g : {1, 54})
        gNcStatistics.gUsage[g] = 1;
    EXPECT_EQ(ReportOf("$GCODEW $GCODE\n"), "54 01\n");
    EXPECT_EQ(ReportOf("$GCODE\n"), "01,54\n");
}

TEST_F(VerifyReportTest, CodeListsAndClockTimes) {
    struct HmsCase {
        double seconds;
        const char* expected;
    };
    // Hours are not cut to two digits: 360000 gives 100:00:00. Negative seconds count as 0, while
    // NaN and values too large to convert print stars.
    const HmsCase hms[] = {
        {0, " 00:00:00"},      {3725, " 01:02:05"},
        {359999, " 99:59:59"}, {360000, " 100:00:00"},
        {-5, " 00:00:00"},     {4294967294.0, " 1193046:28:14"},
        {1e20, " **:**:**"},   {std::numeric_limits<double>::quiet_NaN(), " **:**:**"},
    };
    for (const HmsCase& c : hms) {
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        PrintHms(file, c.seconds);
        // C streams need a repositioning call between writing and reading; here it also returns to
        // the start of the text.
        std::rewind(file);
        char text[32] = {};
        ASSERT_NE(std::fgets(text, sizeof text, file), nullptr);
        std::fclose(file);
        EXPECT_STREQ(text, c.expected);
    }
    std::array<uint8_t, 10> usage{};
    usage[3] = usage[9] = 1;
    struct ListCase {
        int first, last;
        const char* expected;
    };
    // The table has indexes 0 to 9, so the range ending at 50 must stop at the table's end. A
    // range with no used code, or with first above last, prints None.
    const ListCase lists[] = {
        {0, 9, "03,09"}, {4, 9, "09"}, {4, 8, "None"}, {9, 3, "None"}, {0, 50, "03,09"},
    };
    for (const ListCase& c : lists) {
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        PrintCodeList(file, c.first, c.last, usage);
        std::rewind(file);
        char text[32] = {};
        ASSERT_NE(std::fgets(text, sizeof text, file), nullptr);
        std::fclose(file);
        EXPECT_STREQ(text, c.expected);
    }
}

// The two times show that rounding comes before adding: 1.5 and 2.5 become 2 and 3, so the summary
// says 5, while the plain sum would be 4. The feed length 20.5 rounds up to 21.
TEST_F(VerifyReportTest, WithoutATemplateTheFixedSummaryIsWritten) {
    NcStatistics& s = gNcStatistics;
    s.g00Length = 10.4;
    s.nonG00Length = 20.5;
    s.g00Time = 1.5;
    s.nonG00Time = 2.5;
    s.allMax = {1.0, 2.0, 3.0};
    s.allMin = {-1.0, -2.0, -3.0};
    ASSERT_EQ(WriteVerifyReport(0, 1), 1);
    EXPECT_EQ(ReadWholeFile("verify.txt"), "<<< \"PART1.NC\" Cutting Information >>>\n"
                                           "\xE2\x80\xBB:\"verify_form.def\" is not found.\n"
                                           "Length of Rapid Path:     10\n"
                                           "Length of Feed Path:     21\n"
                                           "Time:      5\n"
                                           "Maximum X:    1.000 ,Y:    2.000 ,Z:    3.000\n"
                                           "Minimum X:   -1.000 ,Y:   -2.000 ,Z:   -3.000\n");
    EXPECT_TRUE(gOpened.empty());

    // In Japanese, and with the program's Z on machine slot 0.
    gRunState.englishMode = 0;
    // The extents are stored by machine slot and printed by program axis. With X on slot 2 and Z
    // on slot 0, the maximum X line shows 3 and Z shows 1; Y stays at 2.
    AxisAssignment& axes = gControllerSettings.axisAssignment;
    axes.programXSlot = 2;
    axes.programZSlot = 0;
    ASSERT_EQ(WriteVerifyReport(0, 1), 1);
    EXPECT_EQ(ReadWholeFile("verify.txt"),
              "<<< \"PART1.NC\" の加工情報出力 >>>\n"
              "\xE2\x80\xBB:\"verify_form.def\"が見つかりません。一部適当に出力しておきます。\n"
              "早送り長さ:     10\n"
              "切削送り長さ:     21\n"
              "全加工時間:      5\n"
              "最大 X:    3.000 ,Y:    2.000 ,Z:    1.000\n"
              "最小 X:   -3.000 ,Y:   -2.000 ,Z:   -1.000\n");
}

// The first report is made while the current folder has no template, so the one in the program's
// folder is used. Once both exist, the current folder's template wins.
TEST_F(VerifyReportTest, TheTemplateIsAlsoFoundInTheProgramsFolder) {
    fs::create_directory("program");
    WriteFile("program/verify_form.def", "from the program's folder\n");
    gSettingFilePaths.programFolder = "program/";
    ASSERT_EQ(WriteVerifyReport(0, 1), 1);
    EXPECT_EQ(ReadWholeFile("verify.txt"), "from the program's folder\n");
    WriteFile(kVerifyTemplateName, "from the current folder\n");
    ASSERT_EQ(WriteVerifyReport(0, 1), 1);
    EXPECT_EQ(ReadWholeFile("verify.txt"), "from the current folder\n");
}

// Mode 1 puts a fixed name in the target folder. Mode 2 ignores that folder and writes beside the
// program, dropping just the last extension: PART.A.NC gives PART.A_verify.txt. Both slash styles
// count as folder separators in the program path. Slashes in the suffix become underscores, so a
// suffix cannot lead into another folder.
TEST_F(VerifyReportTest, ReportNamesFollowTheNamingModeAndStayBounded) {
    // 300 characters exceed the limit of 255 for one name. The stem is cut to 255 - 8 - 3 = 244,
    // which leaves room for "_verify." and "txt".
    const std::string longStem(300, 'p');
    struct Case {
        int naming;
        std::string folder, suffix, ncPath, expected;
    };
    const Case cases[] = {
        {1, "", "txt", "/nc/PART1.NC", "verify.txt"},
        {1, "/out", "lst", "/nc/PART1.NC", "/out/verify.lst"},
        {2, "/out", "txt", "/nc/PART1.NC", "/nc/PART1_verify.txt"},
        {2, "", "txt", "C:\\NC\\PART.A.NC", "C:\\NC\\PART.A_verify.txt"},
        {2, "", "txt", "C:\\NC\\PART", "C:\\NC\\PART_verify.txt"},
        {2, "", "../x", "/nc/PART.NC", "/nc/PART_verify..._x"},
        {1, "/out", "a/../../b", "/nc/PART.NC", "/out/verify.a_.._.._b"},
        {2, "", "txt", "/nc/" + longStem + ".NC",
         "/nc/" + std::string(255 - 8 - 3, 'p') + "_verify.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        gIniSettings.namingModeVerify = c.naming;
        gIniSettings.targetVerifyDir = c.folder;
        gIniSettings.verifySuffix = c.suffix;
        gNcProgramPath = c.ncPath;
        const std::string path = VerifyReportFileName();
        EXPECT_EQ(path, c.expected);
        const std::string name = fs::path(path).filename().string();
        EXPECT_LE(name.size(), 255u);
    }
}

// With createModeVerify at 1 the second run adds to the file, so the program's name appears twice.
// $NC prints the path as it was given, folder included, and each run opens the report again.
TEST_F(VerifyReportTest, AutomaticNamesGoBesideTheProgramAndAppendOnRequest) {
    fs::create_directory("nc");
    gNcProgramPath = "nc/PART.A.NC";
    WriteFile(gNcProgramPath, "G00X0\n");
    gIniSettings.namingModeVerify = 2;
    gIniSettings.createModeVerify = 1;
    WriteFile(kVerifyTemplateName, "$NC\n");
    ASSERT_EQ(WriteVerifyReport(0, 0), 1);
    ASSERT_EQ(WriteVerifyReport(0, 0), 1);
    EXPECT_EQ(ReadWholeFile("nc/PART.A_verify.txt"), "nc/PART.A.NC\nnc/PART.A.NC\n");
    EXPECT_EQ(gOpened, (std::vector<std::string>{"nc/PART.A_verify.txt", "nc/PART.A_verify.txt"}));
}

// A plain file stands where the folder should be, so neither the folder nor the report can be
// created. The call returns 0 and shows one message with the report's path as caption. Nothing is
// opened, although the second argument asks for it.
TEST_F(VerifyReportTest, AReportThatCannotBeCreatedIsReportedAndNothingIsWritten) {
    WriteFile("plain-file", "x");
    gIniSettings.targetVerifyDir = "plain-file/sub";
    WriteFile(kVerifyTemplateName, "$NC\n");
    EXPECT_EQ(WriteVerifyReport(0, 0), 0);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "Write protect");
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "plain-file/sub/verify.txt");
    EXPECT_TRUE(gOpened.empty());
}

// The line count is right-aligned in 8 columns, so 7 comes after seven spaces.
TEST_F(VerifyReportTest, AMissingReportFolderIsCreated) {
    gIniSettings.targetVerifyDir = "reports";
    WriteFile(kVerifyTemplateName, "$LINES\n");
    gNcStatistics.lineCount = 7;
    ASSERT_EQ(WriteVerifyReport(0, 1), 1);
    EXPECT_EQ(ReadWholeFile("reports/verify.txt"), "       7\n");
}

} // namespace
