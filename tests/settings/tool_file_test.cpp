// The tool-file reader: tool types, keyword order, arbor files, line ends,
// refused values and the end-of-read steps.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/message_box.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/setting_file_watch.h"
#include "settings/tool_table.h"
#include "workpiece/shell_services.h"

namespace {

// Feeds tool files to ReadToolFile and checks what it leaves in the global state. A test writes
// its own text with ReadText or names a stored file with ReadFixture; both set
// gSettingFilePaths.toolFile and read at once. The results are then found in gToolTable, in
// gDefaultArbor, in the statuses and times of gSettingFileWatch, and in gToolFileProblems for
// refused values. The table has to be allocated before the first read, which SetUp does. The
// geometry tests near the end call the helper functions directly and need no files.
const std::string kToolData = std::string(VELMOR_TEST_DATA) + "/settings/tools/";

// Gives each test an allocated table, default settings and an empty folder of its own, in which a
// tool file and the arbor files it names can lie side by side. The language is the default of
// RunState unless a test sets englishMode.
class ToolFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetToolTable();
        ASSERT_EQ(AllocToolTable(kDefaultMaxMagazine), 1);
        ResetToolPanelState();
        gSettingFileWatch = SettingFileWatch{};
        gSettingFilePaths = SettingFilePaths{};
        gIniSettings = IniSettings{};
        gRunState = RunState{};
        gRunState.noDisplay = 1;
        ResetMessageBoxes();
        char pattern[] = "/tmp/velmor_tool_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        ResetToolTable();
        ResetToolPanelState();
    }

    // Writes a file into the test's folder and returns its path.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        // Binary mode writes line ends and code-page bytes exactly as given. The unnamed stream
        // closes the file at the end of this statement, so the text is complete before it is read.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Writes the tool file and reads it.
    void ReadText(const std::string& text) {
        // Boxes of an earlier read go first, so a count of 1 speaks of this read alone. The table
        // is not cleared here: tests that read several texts in a row rely on ReadToolFile to
        // start afresh.
        ClearMessageBoxes();
        gSettingFilePaths.toolFile = Write("tools.ttl", text);
        ReadToolFile();
    }
    // Reads the stored file where it lies, so an arbor file it names without a folder is looked
    // for in kToolData. Message boxes of an earlier read stay in the log.
    void ReadFixture(const std::string& name) {
        gSettingFilePaths.toolFile = kToolData + name;
        ReadToolFile();
    }

    std::string dir_;
};

// The index is the magazine number itself. Row 0 exists but belongs to no tool, which is why the
// table has one row more than the highest number allowed.
const ToolRecord& Tool(int t) {
    return gToolTable.tools[t];
}

// --- Tool types ----------------------------------------------------------

struct TypeCase {
    int tool;
    int type;
    float diameter, cornerRadius, cornerOffset, cornerRadius2, taperAngle, tipDiameter;
    float fluteLength;
    const char* name;
};

TEST_F(ToolFileTest, EveryToolTypeOfTheFixtureFile) {
    ReadFixture("all_types.ttl");
    EXPECT_EQ(gSettingFileWatch.toolStatus, 1);
    // For a ball of radius 2 and a taper of 5 degrees, the flank drawn down to the level of the
    // tip has the diameter 2 * 2 * (1 / cos 5 - tan 5), about 3.66532. The taper-ball case of
    // CUTTER further down writes this same number as its diameter.
    const float taperBallDiameter =
        float(4.0 * (1.0 / std::cos(5.0 * M_PI / 180.0) - std::tan(5.0 * M_PI / 180.0)));
    // For the bull nose of diameter 12 and corner radius 2 the offset is 12 / 2 - 2 = 4. The
    // radius mill has 10 - 4 - sqrt(12), about 2.536, the value that ToolProfileOffset is tested
    // for with the same sizes.
    const TypeCase cases[] = {
        {1, kToolBall, 10, 5, 0, 5, 0, 0, 40, ""},
        {2, kToolFlat, 8, 0, 0, 0, 0, 0, 25, "Flat D8"},
        {3, kToolBullNose, 12, 2, 4, 2, 0, 0, 35, "Bull D12"},
        {4, kToolGeneral, 6, 0, 3, 0, 118, 0, 30, "ドリル"},
        {5, kToolScribing, 1, 0, 0, 0, 0, 0, 0.2f, "Scribe"},
        {6, kToolTaperBall, taperBallDiameter, 2, 0, 0, 0, 0, 30, "Taper ball"},
        {7, kToolVertical, 20, 0, 0, 0, 0, 0, 30, "Vertical"},
        {8, kToolOval, 20, 1, 6, 4, 0, 0, 25, "Oval R"},
        {9, kToolOval, 20, 0, 6, 4, 0, 0, 25, ""},
        {10, kToolBullNose, 20, 5, 5, 5, 0, 0, 5, "T-throw"},
        {11, kToolRadiusMill, 20, 4, float(10.0 - 4.0 - std::sqrt(12.0)), 2, 0, 0, 4, "Radius"},
        {12, kToolGeneral, 10, 2, 0, 0, 30, 4, 50, "Cutter"},
        {13, kToolScribing, 3, 0, 0, 0, 0, 0, 10, "kegaki flat"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.tool);
        const ToolRecord& tool = Tool(c.tool);
        EXPECT_EQ(tool.defined, 1);
        EXPECT_EQ(tool.type, c.type);
        EXPECT_FLOAT_EQ(tool.diameter, c.diameter);
        EXPECT_FLOAT_EQ(tool.cornerRadius, c.cornerRadius);
        // The offset can come out of a square root, so it gets a tolerance.
        EXPECT_NEAR(tool.cornerOffset, c.cornerOffset, 1e-5);
        EXPECT_FLOAT_EQ(tool.cornerRadius2, c.cornerRadius2);
        EXPECT_FLOAT_EQ(tool.taperAngle, c.taperAngle);
        EXPECT_FLOAT_EQ(tool.tipDiameter, c.tipDiameter);
        EXPECT_FLOAT_EQ(tool.fluteLength, c.fluteLength);
        EXPECT_EQ(tool.name, c.name);
    }
    EXPECT_FLOAT_EQ(Tool(6).neckTaperAngle, 5);
    EXPECT_FLOAT_EQ(Tool(6).shankDiameter, 8); // inside the holder's bounds
    EXPECT_FLOAT_EQ(Tool(7).tipWidth, 3);
    EXPECT_EQ(Tool(14).defined, 0);
    // The number follows the highest tool of the file. It does not start from 0: with no tool
    // defined it is 11, as the test of the missing tool file shows.
    EXPECT_EQ(gToolTable.highestTool, 13);
    // Scribing tools lose their length record, and with it the arbor.
    EXPECT_EQ(gToolTable.lengths[2].kind, 1);
    EXPECT_EQ(gToolTable.lengths[5].kind, 0);
    EXPECT_EQ(gToolTable.lengths[13].kind, 0);
    EXPECT_EQ(gToolTable.arbors[13].defined, 0);
    // The default arbor file is missing: its status says so, nothing else fails.
    EXPECT_EQ(gSettingFilePaths.defaultArborFile, kToolData + "no_such_arbor.atl");
    EXPECT_EQ(gSettingFileWatch.arborStatus, -1);
    EXPECT_EQ(gDefaultArbor.defined, 0);
    EXPECT_EQ(gToolTable.arbors[2].defined, 0);
    // A missing arbor file is told by its status only; it is not entered as a refused value.
    EXPECT_TRUE(gToolFileProblems.empty());
}

// A drill without a quoted name is named by the program in the language in force, while a name
// given in the line is kept.
TEST_F(ToolFileTest, DrillNameFollowsTheLanguage) {
    gRunState.englishMode = 1;
    ReadText("MAGAZINE12 DRILL 6,118,30\nMAGAZINE13 DRILL 6,118,30 \"Spot\"\n");
    EXPECT_EQ(Tool(12).name, "Drill");
    EXPECT_EQ(Tool(13).name, "Spot");
}

TEST_F(ToolFileTest, DrillTakesTheNeckTaperHeldBeforeIt) {
    // CUTTER leaves a neck taper of 45 degrees, and DRILL then changes the diameter to 6. The
    // second radius becomes 6 / 2 * tan 45 = 3 and the neck taper itself ends at 0. Had the old
    // diameter of 10 been used, the radius would be 5.
    ReadText("MAGAZINE1 CUTTER 10,0,0,0,0,45;8,50\nDRILL 6,118,30\n");
    EXPECT_EQ(Tool(1).type, kToolGeneral);
    EXPECT_FLOAT_EQ(Tool(1).cornerRadius2, 3.0f); // d/2 * tan(45)
    EXPECT_FLOAT_EQ(Tool(1).neckTaperAngle, 0.0f);
}

// --- Lines and items ----------------------------------------------------------

struct LineCase {
    const char* what;
    std::string text;
    // Runs after the text has been read. It needs no captures, since it looks only at global
    // tables.
    std::function<void()> check;
};

TEST_F(ToolFileTest, ItemScanCases) {
    // CUTTER names no type, so the reader finds it from the numbers. At diameter 10 a corner
    // radius of 5 is half the diameter and gives a ball, 0 gives a flat tool and 2 a bull nose; a
    // ball corner with the matching neck taper gives a taper ball.
    const LineCase cases[] = {
        {"cutter ball", "MAGAZINE1 CUTTER 10,5,0,0,0,0,50\n",
         [] {
             EXPECT_EQ(Tool(1).type, kToolBall);
             EXPECT_FLOAT_EQ(Tool(1).fluteLength, 50);
         }},
        {"cutter flat", "MAGAZINE1 CUTTER 10,0,0,0,0,0,50\n",
         [] { EXPECT_EQ(Tool(1).type, kToolFlat); }},
        {"cutter bull", "MAGAZINE1 CUTTER 10,2,0,0,0,0,50\n",
         [] { EXPECT_EQ(Tool(1).type, kToolBullNose); }},
        {"cutter taper ball", "MAGAZINE1 CUTTER 3.66532,2,0,2,0,5;0,30\n",
         [] { EXPECT_EQ(Tool(1).type, kToolTaperBall); }},
        {"bull concave", "MAGAZINE1 BULL 10,-2,30\n",
         [] {
             // A negative corner radius makes the tool a general one. The sign stays in
             // cornerRadius, the size 2 goes to cornerRadius2, and the offset is 0 where a bull
             // nose of +2 would have 10 / 2 - 2 = 3.
             EXPECT_EQ(Tool(1).type, kToolGeneral);
             EXPECT_FLOAT_EQ(Tool(1).cornerRadius, -2);
             EXPECT_FLOAT_EQ(Tool(1).cornerRadius2, 2);
             EXPECT_FLOAT_EQ(Tool(1).cornerOffset, 0);
         }},
        {"bull zero corner", "MAGAZINE1 BULL 10,0,30\n",
         [] { EXPECT_EQ(Tool(1).type, kToolFlat); }},
        {"t-throw ball", "MAGAZINE1 T-THROW 10,20,5,1,1\n",
         [] {
             // The 5 is half of the diameter 10, so the tool becomes a ball, and the 20 ends up as
             // its flute length.
             EXPECT_EQ(Tool(1).type, kToolBall);
             EXPECT_FLOAT_EQ(Tool(1).fluteLength, 20);
         }},
        {"no type word after a drill", "MAGAZINE1 DRILL 6,118,30 BALL 10,40 PEN 2\n",
         [] {
             // Once DRILL has been read, BALL on the same line neither changes the type nor
             // replaces the diameter 6 by 10. The scan still goes on and finds PEN behind it.
             EXPECT_EQ(Tool(1).type, kToolGeneral);
             EXPECT_FLOAT_EQ(Tool(1).diameter, 6);
             EXPECT_EQ(gToolTable.pen[1], 2);
         }},
        {"three-digit tool", "MAGAZINE100 BALL 10,40\n",
         [] {
             EXPECT_EQ(Tool(100).type, kToolBall);
             EXPECT_FLOAT_EQ(Tool(100).diameter, 10);
             EXPECT_EQ(gToolTable.highestTool, 100);
         }},
        {"lower-case words", "magazine1 ball 10,40\nlength 50\npen 2\n",
         [] {
             EXPECT_EQ(Tool(1).type, kToolBall);
             EXPECT_EQ(gToolTable.lengths[1].kind, 1);
             EXPECT_EQ(gToolTable.pen[1], 2);
         }},
        {"word passed letter by letter", "MAGAZINE1 BALL 10,40\nXPEN 3\n",
         [] { EXPECT_EQ(gToolTable.pen[1], 3); }},
        {"NAME= changes nothing", "MAGAZINE1 BALL 10,40 \"Ball\"\nNAME=\"Rough\"\n",
         [] { EXPECT_EQ(Tool(1).name, "Ball"); }},
        {"name in the Japanese code page", "MAGAZINE1 BALL 10,40 \"\x83\x7B\x81\x5B\x83\x8B\"\n",
         [] { EXPECT_EQ(Tool(1).name, "ボール"); }},
        {"flat named kegaki", "MAGAZINE1 FLAT 3,10 \"KeGaKi 3\"\n",
         [] { EXPECT_EQ(Tool(1).type, kToolScribing); }},
        {"shift separator", "MAGAZINE1 BALL 10,40\nSHIFT-5\nMAGAZINE2 BALL 10,40\nSHIFT -5\n",
         [] {
             // One character after the word is taken as the separator. In "SHIFT-5" that is the
             // minus, which leaves 5; in "SHIFT -5" it is the blank, and the minus remains a sign.
             EXPECT_FLOAT_EQ(gToolTable.shift[1], 5);
             EXPECT_FLOAT_EQ(gToolTable.shift[2], -5);
         }},
        {"comma value from the right", "MAGAZINE1 BALL 10 LENGTH 50,20\n",
         [] {
             // The flute length is sought behind the next comma, wherever that is. The scan passes
             // over "LENGTH 50" and reads 20, and because the position is then behind the word
             // LENGTH, no length record is made.
             EXPECT_FLOAT_EQ(Tool(1).fluteLength, 20);
             EXPECT_EQ(gToolTable.lengths[1].kind, 0);
         }},
        {"several items on a line", "MAGAZINE1 BALL 10,40 \"B\" LENGTH 50 PEN 4 SHIFT 2\n",
         [] {
             EXPECT_EQ(gToolTable.lengths[1].kind, 1);
             EXPECT_FLOAT_EQ(gToolTable.lengths[1].values[0], 50);
             EXPECT_EQ(gToolTable.pen[1], 4);
             EXPECT_FLOAT_EQ(gToolTable.shift[1], 2);
         }},
        {"limit percent", "MAGAZINE1 BALL 10,40\nLIMIT 30%\n",
         [] {
             // A percentage is taken of the circle area of the tool: diameter 10 gives 100 * pi /
             // 4 = 78.54, and 30 % of it is 23.56. The single value of LIMIT fills each of the
             // limits.
             EXPECT_EQ(gToolTable.limitKinds[1].kind, 1);
             for (float limit : gToolTable.limitKinds[1].limits)
                 EXPECT_NEAR(limit, 30 * 100 * M_PI * 0.0025, 1e-4);
         }},
        {"limits second percent", "MAGAZINE1 BALL 10,40\nLIMITS 5,6%,7,8\n",
         [] {
             // Only the value with the percent sign is scaled, 6 % of 78.54 being 4.71. Its
             // neighbours 5, 7 and 8 stay as written.
             const ToolLimitKind& entry = gToolTable.limitKinds[1];
             EXPECT_EQ(entry.kind, 2);
             EXPECT_FLOAT_EQ(entry.limits[0], 5);
             EXPECT_NEAR(entry.limits[1], 6 * 100 * M_PI * 0.0025, 1e-4);
             EXPECT_FLOAT_EQ(entry.limits[2], 7);
             EXPECT_FLOAT_EQ(entry.limits[3], 8);
         }},
        {"limits fourth percent", "MAGAZINE1 BALL 10,40\nLIMITSP 5,6,7,8%\n",
         [] {
             // The P adds 10 to the kind, so LIMITS gives 2 and LIMITSP 12. The last value has no
             // comma behind it, and PercentBeforeComma finds nothing without one, yet its percent
             // sign must count as well: 8 % of 78.54 is 6.28.
             const ToolLimitKind& entry = gToolTable.limitKinds[1];
             EXPECT_EQ(entry.kind, 12);
             EXPECT_FLOAT_EQ(entry.limits[2], 7);
             EXPECT_NEAR(entry.limits[3], 8 * 100 * M_PI * 0.0025, 1e-4);
         }},
        {"limit with report", "MAGAZINE1 BALL 10,40\nLIMITp 4\n",
         [] {
             // LIMIT is kind 1 and the added p, here in lower case, makes it 11. The one value
             // also reaches the last limit.
             EXPECT_EQ(gToolTable.limitKinds[1].kind, 11);
             EXPECT_FLOAT_EQ(gToolTable.limitKinds[1].limits[3], 4);
         }},
        {"feed table", "MAGAZINE1 BALL 10,40\nOPT-F(U) 1000,0.5,800,1.0,600\n",
         [] {
             // The letter in brackets selects the table, here number 2, and the others stay
             // unused. Feeds and thresholds alternate in the line: 1000, 0.5, 800, 1.0, 600 gives
             // three feeds and two thresholds, which count as two pairs.
             const ToolLimitRecord& r = gToolTable.limits[1];
             EXPECT_EQ(r.tableUsed[2], 1);
             EXPECT_EQ(r.tableUsed[0], 0);
             EXPECT_EQ(r.pairCount[2], 2);
             EXPECT_FLOAT_EQ(r.feeds[2][0], 1000);
             EXPECT_FLOAT_EQ(r.feeds[2][1], 800);
             EXPECT_FLOAT_EQ(r.feeds[2][2], 600);
             EXPECT_FLOAT_EQ(r.thresholds[2][0], 0.5);
             EXPECT_FLOAT_EQ(r.thresholds[2][1], 1.0);
         }},
        {"feed table threshold without feed", "MAGAZINE1 BALL 10,40\nOPT-F(d) 900,0.5\n",
         [] {
             // The threshold is stored, but a pair counts only when a further feed follows it, so
             // the count stays at 0. The table is still marked as used.
             const ToolLimitRecord& r = gToolTable.limits[1];
             EXPECT_EQ(r.tableUsed[3], 1);
             EXPECT_EQ(r.pairCount[3], 0);
             EXPECT_FLOAT_EQ(r.thresholds[3][0], 0.5);
         }},
        {"linear arbor ends only on a zero pair",
         "MAGAZINE1 BALL 10,40\nLENGTH 50\nARBOR2 40,30,0,20,50,0,0\n",
         [] {
             // After the first diameter 40 come pairs of length and diameter: 30 with 0, 20 with
             // 50, then 0 with 0. A single zero is an ordinary value; the list ends only where
             // both are 0, which leaves two steps.
             EXPECT_EQ(gToolTable.arbors[1].count, 2);
             EXPECT_FLOAT_EQ(gToolTable.arbors[1].diameters[2], 50);
         }},
        {"tool named twice keeps what the second does not set",
         "MAGAZINE1 BALL 10,40\nLENGTH 50\nPEN 2\nMAGAZINE1 \"again\"\n",
         [] {
             // The second MAGAZINE1 line drops the length record and the pen of the first, but the
             // type stays because nothing on the new line replaces it.
             EXPECT_EQ(Tool(1).type, kToolBall);
             EXPECT_EQ(gToolTable.lengths[1].kind, 0);
             EXPECT_EQ(gToolTable.pen[1], 0);
         }},
        {"lines before the first tool change nothing", "BALL 10,40\nPEN 3\nMAGAZINE2 FLAT 4,8\n",
         [] {
             // Row 0 would be the place where such lines could leave traces, so it is checked
             // along with the rows that follow.
             EXPECT_EQ(Tool(0).type, 0);
             EXPECT_EQ(Tool(1).defined, 0);
             EXPECT_EQ(gToolTable.pen[0], 0);
             EXPECT_EQ(gToolTable.pen[1], 0);
             EXPECT_EQ(Tool(2).type, kToolFlat);
         }},
        {"comment lines", "#MAGAZINE1 BALL 10,40\nMAGAZINE2 BALL 10,40\n# PEN 5\n",
         [] {
             // A comment mark in front hides the whole line, both one that would start a tool and
             // one that would belong to it.
             EXPECT_EQ(Tool(1).defined, 0);
             EXPECT_EQ(gToolTable.pen[2], 0);
         }},
        {"line longer than the line buffer", "MAGAZINE1 BALL 10" + std::string(1100, ' ') + ",40\n",
         [] {
             // The blanks make the line too long for one read, so it comes in two pieces. The
             // search for the comma ends with the first piece, and the flute length is left at 0.
             EXPECT_FLOAT_EQ(Tool(1).diameter, 10);
             EXPECT_FLOAT_EQ(Tool(1).fluteLength, 0); // ",40" is a line of its own
         }},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReadText(c.text);
        c.check();
        // Odd or incomplete items like these are accepted quietly; entries in this list are for
        // refused values.
        EXPECT_TRUE(gToolFileProblems.empty());
    }
}

TEST_F(ToolFileTest, KeywordThatIsAPrefixOfAnotherIsTestedAfterIt) {
    // Words such as LIMIT, LIMITS and LIMITSP begin alike. If the short word were tried first it
    // would match the long ones too, and the rest of the word would be taken as the start of its
    // values.
    ReadFixture("keyword_order.ttl");
    struct LengthCase {
        int tool, kind;
        float values[6];
    };
    // Kinds 12 and 13 hold the same values as 2 and 3; only the ten is added. Kinds 2 and 12 leave
    // places 3 and 4 at 0, while their last value still goes to place 5.
    const LengthCase lengths[] = {
        {1, 12, {50, 20, 5, 0, 0, 16}},   {2, 2, {50, 20, 5, 0, 0, 16}},
        {3, 13, {60, 20, 5, 10, 15, 18}}, {4, 3, {60, 20, 5, 10, 15, 18}},
        {5, 1, {45, 0, 0, 0, 0, 0}},
    };
    for (const LengthCase& c : lengths) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(gToolTable.lengths[c.tool].kind, c.kind);
        for (int v = 0; v < 6; ++v)
            EXPECT_FLOAT_EQ(gToolTable.lengths[c.tool].values[v], c.values[v]);
    }
    EXPECT_EQ(gToolTable.limitKinds[5].kind, 2);
    EXPECT_FLOAT_EQ(gToolTable.limitKinds[5].limits[3], 8);
    EXPECT_EQ(gToolTable.limitKinds[6].kind, 1);
    EXPECT_FLOAT_EQ(gToolTable.limitKinds[6].limits[2], 3);
    EXPECT_FLOAT_EQ(Tool(7).cornerRadius, 1); // OVALR reads the corner radius
    EXPECT_FLOAT_EQ(Tool(7).fluteLength, 25);
    EXPECT_FLOAT_EQ(Tool(8).cornerRadius, 0);
    EXPECT_FLOAT_EQ(Tool(8).fluteLength, 25);
    EXPECT_EQ(Tool(9).type, kToolTaperBall); // not read as BALL
    EXPECT_FLOAT_EQ(Tool(9).cornerRadius, 2);

    struct ArborCase {
        int tool, kind, count;
        float diameters[3], lengths[2];
        int taperFlag;
    };
    // Kinds 0, 1 and 2 come from ARBOR, ARBOR2 and ARBOR3. Kind 0 has one diameter for each
    // length. The other two have one diameter more than lengths, because a step runs from one
    // diameter to the next.
    const ArborCase arbors[] = {
        {10, 2, 1, {40, 30, 0}, {10, 0}, 1},
        {11, 1, 1, {40, 50, 0}, {30, 0}, 0},
        {12, 0, 2, {40, 50, 0}, {30, 20}, 0},
    };
    for (const ArborCase& c : arbors) {
        SCOPED_TRACE(c.tool);
        const ArborRecord& a = gToolTable.arbors[c.tool];
        EXPECT_EQ(a.defined, 1);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.count, c.count);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(a.diameters[i], c.diameters[i]);
        for (int i = 0; i < 2; ++i)
            EXPECT_FLOAT_EQ(a.lengths[i], c.lengths[i]);
        EXPECT_EQ(a.taperFlags[0], c.taperFlag);
    }
}

TEST_F(ToolFileTest, ArborListsStopAtTenSteps) {
    std::string flat = "ARBOR 10", linear = "ARBOR2 10", tapered = "ARBOR3 10";
    for (int i = 1; i <= 12; ++i) {
        // Step i adds the length i and then the diameter 10 + i, so the expected numbers follow
        // from the index. The tapered form has a flag of 1 between the two.
        flat += "," + std::to_string(i) + "," + std::to_string(10 + i);
        linear += "," + std::to_string(i) + "," + std::to_string(10 + i);
        tapered += "," + std::to_string(i) + ",1," + std::to_string(10 + i);
    }
    ReadText("MAGAZINE1 BALL 10,40\nLENGTH 50\n" + flat + "\nMAGAZINE2 BALL 10,40\nLENGTH 50\n" +
             linear + "\nMAGAZINE3 BALL 10,40\nLENGTH 50\n" + tapered + "\n");
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        const ArborRecord& a = gToolTable.arbors[t];
        // Twelve steps are offered and the last two are left out. The tenth length is 10, and the
        // diameter at which that step begins is 19.
        EXPECT_EQ(a.count, kArborMaxSteps);
        EXPECT_FLOAT_EQ(a.lengths[9], 10);
        EXPECT_FLOAT_EQ(a.diameters[9], 19);
    }
    EXPECT_FLOAT_EQ(gToolTable.arbors[3].diameters[10], 20); // the end of the last taper
    EXPECT_FLOAT_EQ(gToolTable.arbors[1].diameters[10], 0);  // not read
}

// --- Arbor files and the default arbor ----------------------------------------

TEST_F(ToolFileTest, DefaultArborFromTheToolFilesFolder) {
    // LENGTH and the comment are passed over in an arbor file. The pairs of ARBOR2 are 30 with 50
    // and 20 with 60, ended by 0 with 0, so there are two steps and the last diameter is 60.
    Write("holder.atl", "# holder\nLENGTH 5\nARBOR2 40,30,50,20,60,0,0\nARBOR 1,2\n");
    ReadText("ATL  holder.atl\nMAGAZINE1 BALL 10,40\nLENGTH 50\nMAGAZINE2 BALL 10,40\n");
    EXPECT_EQ(gSettingFilePaths.defaultArborFile, dir_ + "/holder.atl");
    EXPECT_EQ(gSettingFileWatch.arborStatus, 1);
    struct stat info;
    ASSERT_EQ(stat((dir_ + "/holder.atl").c_str(), &info), 0);
    // The time is kept as one count of nanoseconds: the seconds times 1000000000 plus the rest.
    // Without the rest, two saves within the same second would look alike.
    EXPECT_EQ(gSettingFileWatch.arborTime,
              int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
    EXPECT_EQ(gDefaultArbor.defined, 1);
    EXPECT_EQ(gDefaultArbor.kind, 1);
    EXPECT_EQ(gDefaultArbor.count, 2); // only the first arbor line counts
    const ArborRecord& a = gToolTable.arbors[1];
    // The tool has a length record and no arbor line of its own, so it gets the default arbor.
    EXPECT_EQ(a.defined, 1);
    EXPECT_EQ(a.count, 2);
    EXPECT_FLOAT_EQ(a.diameters[2], 60);
    // Tool 2 has no length record, so it has no arbor either.
    EXPECT_EQ(gToolTable.arbors[2].defined, 0);
}

TEST_F(ToolFileTest, ArborLinesBeforeTheFirstToolAndAToolsOwnArborFile) {
    Write("own.atl", "ARBOR3 30,10,1,35,0,0,0\n");
    // The tab and the double-byte full-width space before own.atl are both passed over as blanks.
    // Tool 1 names no arbor, tool 2 names a file that exists and tool 3 one that does not.
    ReadText("ARBOR 40,30\nMAGAZINE1 BALL 10,40\nLENGTH 50\nMAGAZINE2 BALL 10,40\nLENGTH 50\n"
             "ATL\t\x81\x40own.atl\nMAGAZINE3 BALL 10,40\nLENGTH 50\nATL missing.atl\n");
    EXPECT_EQ(gDefaultArbor.defined, 1);
    EXPECT_EQ(gToolTable.arbors[1].kind, 0);
    EXPECT_FLOAT_EQ(gToolTable.arbors[1].diameters[0], 40);
    EXPECT_EQ(gToolTable.arbors[2].kind, 2);
    EXPECT_FLOAT_EQ(gToolTable.arbors[2].diameters[1], 35);
    // A tool whose own arbor file is missing ends without an arbor; it does not fall back on the
    // default one.
    EXPECT_EQ(gToolTable.arbors[3].defined, 0);
    // A tool's own arbor file leaves the default arbor's status alone.
    EXPECT_EQ(gSettingFileWatch.arborStatus, 0);
}

TEST_F(ToolFileTest, ArborFileNamedWithAFolderIsTakenAsItIs) {
    const std::string path = Write("abs.atl", "ARBOR 25,40\n");
    std::string name = path;
    ArborRecord arbor;
    // A leftover count which the call must not keep. It becomes 1 when the file is read and 0 when
    // the file is not found.
    arbor.count = 7;
    EXPECT_EQ(ReadArborFile(name, arbor), 1);
    EXPECT_EQ(name, path);
    EXPECT_EQ(arbor.count, 1);
    // A Windows folder is not joined into another path: the file is not found.
    name = "C:\\data\\abs.atl";
    EXPECT_EQ(ReadArborFile(name, arbor), 0);
    // The name comes back as it was given, with no folder put in front of it.
    EXPECT_EQ(name, "C:\\data\\abs.atl");
    EXPECT_EQ(arbor.defined, 0);
    EXPECT_EQ(arbor.count, 0);
}

// --- Line ends --------------------------------------------------------------------

TEST_F(ToolFileTest, CrLfAndLfFilesGiveTheSameTable) {
    // Both files are held to the same expected values, so a carriage return that got into a name
    // or disturbed a number would fail under the name of the first file.
    for (const char* name : {"crlf.ttl", "lf.ttl"}) {
        SCOPED_TRACE(name);
        ReadFixture(name);
        EXPECT_EQ(gSettingFileWatch.toolStatus, 1);
        EXPECT_EQ(gSettingFileWatch.arborStatus, 1);
        EXPECT_EQ(gDefaultArbor.count, 2);
        EXPECT_EQ(Tool(1).name, "Ball");
        EXPECT_EQ(Tool(2).name, "Flat");
        EXPECT_EQ(Tool(2).type, kToolFlat);
        EXPECT_FLOAT_EQ(gToolTable.lengths[2].values[0], 60);
        EXPECT_EQ(gToolTable.pen[2], 3);
        EXPECT_EQ(gToolTable.arbors[2].count, 2);
        // The current tool and the number shown in the panel are stored separately and have to
        // agree after a read.
        EXPECT_EQ(ActiveToolNumber(), 2);
        EXPECT_EQ(gPanelToolNumber, 2);
    }
}

// --- Refused values and short lines --------------------------------------------------

struct BadCase {
    const char* what;
    std::string text;
    int line; // line of the one problem, 0 for none
    // Run after the problem list has been checked, to show what the refused value left unchanged.
    std::function<void()> check;
};

TEST_F(ToolFileTest, OutOfRangeValuesAreRefusedWithTheirLine) {
    // A refused value leaves what was there before: after PEN 2, the line PEN 9 keeps pen 2.
    // Reading then goes on, except after a bad MAGAZINE number, since the lines behind it would
    // have no tool to belong to. The "-nan" case has only a minus that looks like a number, which
    // reads as 0 and is no tool number.
    const BadCase cases[] = {
        {"tool number above the magazine", "MAGAZINE1 BALL 10,40\nI 201\n", 2,
         [] {
             EXPECT_EQ(ActiveToolNumber(), 1);
             EXPECT_EQ(gPanelToolNumber, 1);
         }},
        {"tool number 0", "MAGAZINE1 BALL 10,40\nI0\n", 2,
         [] { EXPECT_EQ(ActiveToolNumber(), 1); }},
        {"tool number too large for an int", "I 1e30\nMAGAZINE1 BALL 10,40\n", 1,
         [] { EXPECT_EQ(ActiveToolNumber(), 1); }},
        {"tool number not a number", "I -nan\n", 1, [] { EXPECT_EQ(ActiveToolNumber(), 1); }},
        {"pen above 7", "MAGAZINE1 BALL 10,40\nPEN 2\nPEN 9\n", 3,
         [] { EXPECT_EQ(gToolTable.pen[1], 2); }},
        {"pen below 0", "MAGAZINE1 BALL 10,40\nPEN -1\n", 2,
         [] { EXPECT_EQ(gToolTable.pen[1], 0); }},
        // A line read in pieces still counts as one line of the file.
        {"after a line longer than the line buffer",
         "MAGAZINE1 BALL 10" + std::string(1100, ' ') + ",40\nPEN 9\n", 2,
         [] { EXPECT_EQ(gToolTable.pen[1], 0); }},
        {"pen too large for an int", "MAGAZINE1 BALL 10,40\nPEN 1e20\n", 2,
         [] { EXPECT_EQ(gToolTable.pen[1], 0); }},
        {"magazine 0 ends the read",
         "MAGAZINE1 BALL 10,40\nMAGAZINE0 BALL 10,40\nMAGAZINE2 BALL 10,40\n", 2,
         [] {
             // The good MAGAZINE2 line behind the bad one is no longer read, while the tool before
             // it is kept.
             EXPECT_EQ(Tool(1).defined, 1);
             EXPECT_EQ(Tool(2).defined, 0);
         }},
        {"magazine above MAX MAGAZINE", "MAGAZINE201 BALL 10,40\n", 1,
         [] { EXPECT_EQ(gToolTable.highestTool, 11); }},
        {"magazine beyond any int", "MAGAZINE99999999999999999999 BALL 10,40\n", 1,
         [] { EXPECT_EQ(Tool(1).defined, 0); }},
        {"magazine without a number", "MAGAZINE\n", 1, [] {}},
        {"short lines",
         "MAGAZINE1 BALL 10,40\nARBOR\nARBOR2\nARBOR3\nLIMITP\nLIMITS\nOPT-F\nSHIFT\nPEN\n"
         "LENGTH3A\nATL\nI\nMAGAZINE2",
         12,
         [] {
             EXPECT_EQ(gToolTable.limitKinds[1].kind, 2);
             EXPECT_EQ(gToolTable.limits[1].tableUsed[0], 1);
             EXPECT_EQ(Tool(2).defined, 1);
         }},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReadText(c.text);
        // Refused values do not make the read a failure; the status still says that the file was
        // found.
        EXPECT_EQ(gSettingFileWatch.toolStatus, 1);
        if (c.line == 0) {
            EXPECT_TRUE(gToolFileProblems.empty());
            EXPECT_TRUE(gMessageBoxLog.shown.empty());
        } else {
            // Stops the test here when the count is wrong, because the next lines use the first
            // entry.
            ASSERT_EQ(gToolFileProblems.size(), 1u);
            EXPECT_EQ(gToolFileProblems[0].lineNumber, c.line);
            const std::string where = dir_ + "/tools.ttl(" + std::to_string(c.line) + ")";
            EXPECT_NE(gToolFileProblems[0].english.find(where), std::string::npos);
            EXPECT_NE(gToolFileProblems[0].japanese.find(where), std::string::npos);
            // One box is expected for the read, and it has to name the place in the file.
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
            EXPECT_NE(gMessageBoxLog.shown[0].text.find(where), std::string::npos);
        }
        c.check();
    }
}

// A negative, zero or infinite tool size refuses the tool (it stays
// undefined), a bad length record leaves the tool without one; both name the
// file and line. A concave corner and a missing flute length are sizes too.
TEST_F(ToolFileTest, ToolSizesThatAreNegativeZeroOrInfiniteAreRefused) {
    // Both helpers return a check for one tool number. The number is captured by value, because
    // the check runs long after the helper's parameter is gone.
    const auto defined = [](int t) { return [t] { EXPECT_EQ(Tool(t).defined, 1); }; };
    const auto refused = [](int t) {
        return [t] {
            EXPECT_EQ(Tool(t).defined, 0);
            // Checking the diameter as well shows that nothing of the refused size stays in the
            // row.
            EXPECT_EQ(Tool(t).diameter, 0.0f);
        };
    };
    const BadCase cases[] = {
        {"negative diameter", "MAGAZINE1 FLAT -10,30\n", 1, refused(1)},
        {"zero diameter", "MAGAZINE1 BALL 0,30\n", 1, refused(1)},
        {"no diameter", "MAGAZINE1 DRILL\n", 1, refused(1)},
        {"infinite diameter", "MAGAZINE1 FLAT 1e39,30\n", 1, refused(1)},
        {"negative flute length", "MAGAZINE1 FLAT 10,-5\n", 1, refused(1)},
        {"infinite corner radius", "MAGAZINE1 BULL 10,1e39,30\n", 1, refused(1)},
        {"taper ball of radius 0", "MAGAZINE1 TAPERBALL 0,5;8,30\n", 1, refused(1)},
        {"on a continuation line", "MAGAZINE1 FLAT 10,30\nMAGAZINE2 PEN 1\nFLAT -1\n", 3,
         [] {
             EXPECT_EQ(Tool(1).defined, 1);
             EXPECT_EQ(Tool(2).defined, 0);
         }},
        {"concave corner", "MAGAZINE1 BULL 10,-2,30\n", 0, defined(1)},
        {"no flute length", "MAGAZINE1 FLAT 10\n", 0, defined(1)},
        {"negative length", "MAGAZINE1 FLAT 10,30\nLENGTH -50\n", 2,
         [] {
             // A bad length costs only the length record. The tool keeps its definition, unlike
             // after a bad size.
             EXPECT_EQ(Tool(1).defined, 1);
             EXPECT_EQ(gToolTable.lengths[1].kind, 0);
         }},
        {"infinite holder rise", "MAGAZINE1 FLAT 10,30\nLENGTH2 50,25,1e39,20\n", 2,
         [] { EXPECT_EQ(gToolTable.lengths[1].kind, 0); }},
        {"a length record in range", "MAGAZINE1 FLAT 10,30\nLENGTH3 50,25,10,30,45,20\n", 0,
         [] { EXPECT_EQ(gToolTable.lengths[1].kind, 3); }},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReadText(c.text);
        if (c.line == 0) {
            EXPECT_TRUE(gToolFileProblems.empty());
        } else {
            ASSERT_EQ(gToolFileProblems.size(), 1u);
            EXPECT_EQ(gToolFileProblems[0].lineNumber, c.line);
            const std::string where = dir_ + "/tools.ttl(" + std::to_string(c.line) + "): ";
            // Position 0 makes this stricter than the test above: the text has to begin with the
            // place and a colon. The message box may have other words in front of it.
            EXPECT_EQ(gToolFileProblems[0].english.rfind(where, 0), 0u)
                << gToolFileProblems[0].english;
            EXPECT_EQ(gToolFileProblems[0].japanese.rfind(where, 0), 0u);
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
            EXPECT_NE(gMessageBoxLog.shown[0].text.find(where), std::string::npos);
        }
        c.check();
    }
}

TEST_F(ToolFileTest, BadValuesFixtureKeepsTheDefaults) {
    ReadFixture("bad_values.ttl");
    ASSERT_EQ(gToolFileProblems.size(), 3u); // PEN 9, I 999999, MAGAZINE999999999999
    EXPECT_EQ(gToolFileProblems[0].lineNumber, 3);
    EXPECT_EQ(gToolFileProblems[1].lineNumber, 5);
    EXPECT_EQ(gToolFileProblems[2].lineNumber, 11);
    EXPECT_EQ(gToolTable.pen[1], 0);
    EXPECT_EQ(ActiveToolNumber(), 1);
    // A refused pen or tool number does not spoil the definition of a later tool.
    EXPECT_EQ(Tool(3).type, kToolBall);
    EXPECT_EQ(Tool(4).defined, 0);
}

TEST_F(ToolFileTest, CurrentToolFromTheIlineAndTheCommandLine) {
    // I3 selects a tool that the file never defines, which is allowed because only the range is
    // checked. The LENGTH line behind it still belongs to tool 2, the tool of the last MAGAZINE
    // line.
    const std::string text = "MAGAZINE1 BALL 10,40\nMAGAZINE2 BALL 10,40\nI3\nLENGTH 50\n";
    ReadText(text);
    EXPECT_EQ(ActiveToolNumber(), 3);
    EXPECT_EQ(gPanelToolNumber, 3);
    EXPECT_EQ(gToolTable.lengths[2].kind, 1); // the I line does not move the lines' tool
    EXPECT_EQ(gToolTable.lengths[3].kind, 0);

    // A number from the command line takes the place of the one in the file, so 5 wins over I3.
    gCommandLineToolNumber = 5;
    ReadText(text);
    EXPECT_EQ(ActiveToolNumber(), 5);
    EXPECT_EQ(gPanelToolNumber, 5);

    gCommandLineToolNumber = 500;
    ReadText(text);
    EXPECT_EQ(ActiveToolNumber(), 3);
    ASSERT_EQ(gToolFileProblems.size(), 1u);
    EXPECT_EQ(gToolFileProblems[0].lineNumber, 0);
}

// --- Start and end of a read -------------------------------------------------------

TEST_F(ToolFileTest, MissingToolFileLeavesTheTableCleared) {
    // Fills the table first, so that the clearing by the failed read can be seen.
    ReadText("MAGAZINE1 BALL 10,40\nPEN 3\nI2\n");
    ASSERT_EQ(Tool(1).defined, 1);
    gToolPanelViewMode = 2;
    gSettingFilePaths.toolFile = dir_ + "/none.ttl";
    ClearMessageBoxes();
    ReadToolFile();
    EXPECT_EQ(gSettingFileWatch.toolStatus, -1);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_NE(gMessageBoxLog.shown[0].text.find(dir_ + "/none.ttl"), std::string::npos);
    // The time of the file read before must not remain once the reader has found no file.
    EXPECT_EQ(gSettingFileWatch.toolTime, 0);
    EXPECT_EQ(Tool(1).defined, 0);
    EXPECT_EQ(gToolTable.pen[1], 0);
    // The current tool falls back to 1, although the earlier file had chosen 2.
    EXPECT_EQ(ActiveToolNumber(), 1);
    EXPECT_EQ(gPanelToolNumber, 1);
    EXPECT_EQ(gToolTable.highestTool, 11);
    EXPECT_EQ(gToolPanelViewMode, 2); // the end steps do not run
}

TEST_F(ToolFileTest, ReadRecordsTheFileTimeAndResetsThePanel) {
    // The two marks have opposite fates: the read puts the view mode back to 0 and leaves the used
    // mark of tool 4 in place.
    gToolPanelViewMode = 1;
    gToolTable.toolUsed[4] = 1;
    ReadText("MAGAZINE4 BALL 10,40\n");
    struct stat info;
    ASSERT_EQ(stat(gSettingFilePaths.toolFile.c_str(), &info), 0);
    EXPECT_EQ(gSettingFileWatch.toolTime,
              int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
    EXPECT_EQ(gToolPanelViewMode, 0);
    EXPECT_EQ(gToolTable.toolUsed[4], 1); // the pre-scan's marks are not the reader's
}

TEST_F(ToolFileTest, ToolBasePointMovesTheControlPoint) {
    const std::string text = "MAGAZINE1 BALL 10,40\nLENGTH 50\nSHIFT 1\n"
                             "MAGAZINE2 FLAT 8,25\nLENGTH 60\n"
                             "MAGAZINE3 CUTTER 10,2,0,0,30;4,0,50\nLENGTH 70\n";
    struct BaseCase {
        int mode;
        float shift[3];
    };
    // The amount is added to the tool's own SHIFT, which is 1 for the ball and 0 for the others.
    // With the ball's radius of 5 that makes 1 + 5 = 6, and with its length of 50 it makes 1 + 50
    // = 51. The flat tool has no corner to add, and the third tool has a corner radius of 2 but a
    // tapered tip, so modes 1 and 3 leave both at 0.
    const BaseCase cases[] = {
        {0, {1, 0, 0}},
        {1, {6, 0, 0}},    // ball centre: the corner radius of balls only
        {3, {6, 0, 0}},    // corner height: not for a tapered tip
        {4, {51, 60, 70}}, // top of the length
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // Has to be set before the read, because the shift is worked out there. Each read starts
        // again from the shift in the file, so the modes do not add up from case to case.
        gIniSettings.toolBasePoint = c.mode;
        ReadText(text);
        for (int t = 0; t < 3; ++t)
            EXPECT_FLOAT_EQ(gToolTable.shift[t + 1], c.shift[t]);
    }
}

TEST_F(ToolFileTest, NumbersAreReadInTheCLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A copy is needed because a later call of setlocale may overwrite the text behind the
    // returned pointer.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    // In a locale with a decimal comma, a reader that follows it would stop at the point and take
    // 12 for 12.5.
    ReadText("MAGAZINE1 BULL 12.5,2.25,30\nLIMIT 1.5\n");
    // The old locale is put back before the checks, so a failed check cannot leave the rest of the
    // program with a decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_FLOAT_EQ(Tool(1).diameter, 12.5f);
    EXPECT_FLOAT_EQ(Tool(1).cornerRadius, 2.25f);
    EXPECT_FLOAT_EQ(gToolTable.limitKinds[1].limits[0], 1.5f);
}

TEST_F(ToolFileTest, SampleSetToolFile) {
    gSettingFilePaths.toolFile = std::string(VELMOR_TEST_DATA) + "/../../samples/sample.ttl";
    ReadToolFile();
    EXPECT_EQ(gSettingFileWatch.toolStatus, 1);
    EXPECT_EQ(gSettingFileWatch.arborStatus, 1);
    // Tool numbers start at 1 and this list at 0, hence the index t - 1 below.
    const int types[] = {kToolFlat, kToolBall, kToolBullNose, kToolGeneral};
    for (int t = 1; t <= 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Tool(t).type, types[t - 1]);
        EXPECT_EQ(gToolTable.pen[t], t);
        EXPECT_EQ(gToolTable.arbors[t].defined, 1);
        EXPECT_EQ(gToolTable.arbors[t].count, 2);
        EXPECT_FALSE(Tool(t).name.empty());
    }
    EXPECT_EQ(gToolTable.lengths[2].kind, 2);
    EXPECT_TRUE(gToolFileProblems.empty());
}

// --- Table and helpers ----------------------------------------------------------------

TEST_F(ToolFileTest, AllocToolTableRefusesBoundsOutsideItsRange) {
    // A refused bound must leave both the limit and the table as they were. The values lie just
    // outside the allowed range at both ends, with one negative number.
    for (int bad : {0, -1, kMaxMagazineLimit + 1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(AllocToolTable(bad), -1);
        EXPECT_EQ(gMaxMagazine, kDefaultMaxMagazine);
        // One row more than the bound, for the unused row 0.
        EXPECT_EQ(gToolTable.tools.size(), size_t(kDefaultMaxMagazine) + 1);
    }
    ASSERT_EQ(AllocToolTable(20), 1);
    EXPECT_EQ(gToolTable.pen.size(), 21u);
    // With the bound at 20 the first line is the last number allowed and the second is one too
    // high, so exactly one problem is expected.
    ReadText("MAGAZINE20 BALL 10,40\nMAGAZINE21 BALL 10,40\n");
    EXPECT_EQ(Tool(20).defined, 1);
    EXPECT_EQ(gToolFileProblems.size(), 1u);
}

// HolderGeometry changes the shank diameter through its last argument and keeps it between two
// bounds. With bounds of 10 and 50 a shank of 4 is raised to 10, one of 30 stays, and one of 80 is
// cut to 50.
TEST(ToolGeometryTest, HolderGeometryClampsTheShank) {
    struct Case {
        float d, r, taper, neck, flute, shank, expected;
    };
    // d 10, no corner, neck 45: lower = 10, upper = 2 (5 + 20 * 1) = 50.
    const Case cases[] = {
        {10, 0, 0, 45, 20, 4, 10},
        {10, 0, 0, 45, 20, 30, 30},
        {10, 0, 0, 45, 20, 80, 50},
        // Tapered tip 45 too: upper = 2 (5 + (20 - 5) * 1) = 40.
        {10, 0, 45, 45, 20, 80, 40},
    };
    for (const Case& c : cases) {
        float shank = c.shank;
        HolderGeometry(c.d, c.r, c.taper, c.neck, c.flute, shank);
        EXPECT_FLOAT_EQ(shank, c.expected);
    }
    // A corner radius widens the lower bound: 2 (5 + 2 sin 30 / tan 60).
    float shank = 0.0f;
    // A shank of 0 lies under the lower bound, so the result is the bound itself: 2 * (5 + 0.577),
    // about 11.155.
    HolderGeometry(10, 2, 0, 30, 20, shank);
    EXPECT_NEAR(shank, 2 * (5 + 2 * 0.5 / std::tan(60 * M_PI / 180)), 1e-5);
}

TEST(ToolGeometryTest, ProfileOffsetPercentAndScale) {
    EXPECT_NEAR(ToolProfileOffset(20, 4, 2), 10 - 4 - std::sqrt(12.0), 1e-12);
    // A second radius of 5 is larger than the corner radius of 4. The root then counts with the
    // full 4 and the offset is 10 - 4 - 4 = 2.
    EXPECT_DOUBLE_EQ(ToolProfileOffset(20, 4, 5), 10 - 4 - 4);
    // A percent sign counts only when it stands before the first comma and a comma really follows.
    // So "6%" alone gives 0, while "%," gives 1 even without a digit.
    const struct {
        const char* text;
        int expected;
    } percent[] = {{"6%,7", 1}, {"6,7%", 0}, {"6%", 0}, {"%,", 1}, {"", 0}};
    for (const auto& c : percent)
        EXPECT_EQ(PercentBeforeComma(c.text), c.expected) << c.text;
    // Scaling multiplies by the square of the diameter and by pi / 400: 30 * 100 * 0.00785398 =
    // 23.5619. This is the same amount that LIMIT 30% gives for a tool of diameter 10.
    float value = 30.0f;
    ScaleBySquare(value, 10.0f);
    EXPECT_NEAR(value, 23.5619449, 1e-5);
}

} // namespace
