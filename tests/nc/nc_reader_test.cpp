// The NC reader: line ends and long lines, text replacement, the character
// check, optional block skip, every stop mode, the memory copy with its
// subprogram index, subprogram levels (regular files only), the look-ahead
// buffer, the editor link and the reader plug-in's elements.
#include "nc_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <vector>

namespace {

using nc_test::NcTest;
using nc_test::TempFolder;
using nc_test::WriteFile;

// Drives the NC reader by putting text in a temporary file, or state directly into the shared
// records, then calling ReadNcLine or one of its helpers and checking what they leave behind. The
// base fixture resets the records before and after a test, so settings are made in the test body,
// and a loop that opens several files has to reset between them. ReadNcLine takes its lines from
// the main file, a subprogram file, the memory copy or a reader plug-in. NcMemoryTest builds on
// this fixture and adds the memory copy, while the plug-in tests replace the file with fake
// callbacks.
class NcReaderTest : public NcTest {
  protected:
    // Writes text as the main NC file and opens it for the reader.
    void OpenMain(const std::string& text) {
        const std::string path = folder_.folder() + "main.nc";
        WriteFile(path, text);
        gNcProgramPath = path;
        // The reader state owns this handle: ResetNcRecords closes it during TearDown. The
        // assignment does not close an earlier handle, so reset before opening a second file in
        // the same test.
        gNcReaderState.ncFile = std::fopen(path.c_str(), "rb");
        ASSERT_NE(gNcReaderState.ncFile, nullptr);
    }

    // Every line ReadNcLine hands out until it returns 0.
    std::vector<std::string> ReadAll() {
        std::vector<std::string> lines;
        // The limit turns a reader that does not stop into a failed comparison instead of a
        // hanging test. ReadNcLine runs before the size is tested, so after 100 stored lines one
        // more line is read and dropped.
        while (ReadNcLine() == 1 && lines.size() < 100)
            lines.push_back(gNcReaderState.lineText);
        return lines;
    }

    // Destroyed after TearDown, so the reset has closed the NC files before the folder is removed.
    TempFolder folder_;
};

TEST_F(NcReaderTest, LinesAreHandedOutEndingInOneLineFeed) {
    OpenMain("G0 X0\r\nG1 X1\n\nG1 X2");
    // The file has three line ends but gives four lines: the CR before the first LF is dropped,
    // the empty line counts, and the unfinished last line gets a line feed.
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"G0 X0\n", "G1 X1\n", "\n", "G1 X2\n"}));
    EXPECT_EQ(gNcReaderState.mainLine, 4);
    EXPECT_EQ(gNcReaderState.executedBlock, 4);
    // endState becomes 2 here because no cycle steps are pending; with steps still in
    // gCycleStepList the same end of file gives 1.
    EXPECT_EQ(gNcModalState.endState, 2);
}

// LF, CR LF and a CR alone each end one line; a CR LF is one line end.
TEST_F(NcReaderTest, EveryKindOfLineEndEndsOneLine) {
    // One result serves for all the inputs below. In the mixed text the LF behind the CR LF is a
    // line of its own, which gives the empty third line, and the closing % gets its line feed from
    // the reader.
    const std::vector<std::string> expected{"%\n", "G0 X0\n", "\n", "G1 X1\n", "%\n"};
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"LF", "%\nG0 X0\n\nG1 X1\n%\n"},
        {"CR LF", "%\r\nG0 X0\r\n\r\nG1 X1\r\n%\r\n"},
        {"CR alone", "%\rG0 X0\r\rG1 X1\r%\r"},
        {"mixed, the last line without an end", "%\rG0 X0\r\n\nG1 X1\r%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed in each round: it closes the file of the previous case and puts the line counter
        // and the progress back to zero.
        nc_test::ResetEverything(); // also the progress
        // Must follow the reset, which switches the progress bar off. The CR LF text then counts
        // 22 bytes and the LF text 17, although both give the same five lines.
        gIniSettings.progressBar = 1;
        OpenMain(c.text);
        EXPECT_EQ(ReadAll(), expected);
        EXPECT_EQ(gNcReaderState.mainLine, 5);
        // Every byte of the file counts once in the progress.
        EXPECT_EQ(GetProgress(), std::strlen(c.text));
    }
}

TEST_F(NcReaderTest, LineLengthIsTakenBeforeTheLineEndRepair) {
    OpenMain("G1X1\r\nG2");
    ASSERT_EQ(ReadNcLine(), 1);
    // The six bytes are G1X1 and CR LF, while lineText holds five characters after the repair. The
    // last line shows the opposite: two bytes read, three characters in lineText.
    EXPECT_EQ(gNcReaderState.lineLength, 6);
    ASSERT_EQ(ReadNcLine(), 1);
    EXPECT_EQ(gNcReaderState.lineLength, 2);
    EXPECT_STREQ(gNcReaderState.lineText, "G2\n");
}

TEST_F(NcReaderTest, ALineLongerThanTheBufferIsOneBlock) {
    // 304 characters, with X9 at the far end so that a remainder handed out as a second block
    // would show up in the list.
    const std::string longLine = "G1" + std::string(300, ' ') + "X9";
    OpenMain(longLine + "\nG1X2\n");
    const std::vector<std::string> lines = ReadAll();
    ASSERT_EQ(lines.size(), 2u);
    // The line feed takes the last place before the terminating NUL, so kNcLineCapacity - 2
    // characters of the block itself survive and the rest is dropped.
    EXPECT_EQ(lines[0].size(), size_t(kNcLineCapacity - 1));
    EXPECT_EQ(lines[0], longLine.substr(0, kNcLineCapacity - 2) + "\n");
    EXPECT_EQ(lines[1], "G1X2\n");
    EXPECT_EQ(gNcReaderState.mainLine, 2);
}

TEST_F(NcReaderTest, EndOfTheMainFileResetsIncrementalAndWaitsForPendingSteps) {
    OpenMain("G91\n");
    // Nothing interprets the G91 in this test, so the flag is set by hand to see the end of the
    // file clear it.
    gNcModalState.incremental = 1;
    // Pending steps do not hold back the first read; they change the end state from 2 to 1, so
    // that the remaining steps can still be worked off.
    gCycleStepList.count = 2;
    ASSERT_EQ(ReadNcLine(), 1);
    EXPECT_EQ(ReadNcLine(), 0);
    EXPECT_EQ(gNcModalState.incremental, 0);
    EXPECT_EQ(gNcModalState.endState, 1);
}

TEST_F(NcReaderTest, AHeldLineIsHandedOutAgainWithoutReading) {
    OpenMain("G1X1\nG1X2\n");
    ASSERT_EQ(ReadNcLine(), 1);
    // The flag works once: the next call returns the line already in lineText, clears the flag and
    // leaves mainLine at 1. A call after that would read on in the file.
    gRunState.runPaused = 1;
    ASSERT_EQ(ReadNcLine(), 1);
    EXPECT_STREQ(gNcReaderState.lineText, "G1X1\n");
    EXPECT_EQ(gRunState.runPaused, 0);
    EXPECT_EQ(gNcReaderState.mainLine, 1);
}

TEST_F(NcReaderTest, ProgressCountsTheBytesOfMainFileLines) {
    gIniSettings.progressBar = 1;
    OpenMain("G1X1\r\nG2\n");
    ReadAll();
    // Six bytes for the first line with its CR LF and three for the second; counting the repaired
    // text would give 8.
    EXPECT_EQ(GetProgress(), 9u);
}

struct ReplaceCase {
    // Search text and replacement, in table order. The order matters, because at each position the
    // first pair that matches is taken.
    std::vector<std::array<const char*, 2>> pairs;
    std::string line;
    std::string expected;
};

TEST_F(NcReaderTest, ReplaceTablePairsApplyLeftToRight) {
    const std::string forty(40, 'A');
    const std::string thirtyB = std::string(30, 'B') + std::string(10, 'A');
    // In ABB the pair AB gives X, the search goes on behind it, and the remaining B gives Y. The
    // last row has 40 matches, of which the first 30 are replaced and 10 letters stay as they
    // were.
    const ReplaceCase cases[] = {
        {{{"A", "B"}}, "AA\n", "BB\n"},
        {{{"G1", "G01"}}, "G1X1G1Y1\n", "G01X1G01Y1\n"},
        {{{"G1", "G01"}}, "g1x1\n", "G01x1\n"},             // without regard to case
        {{{"G0", "G00"}, {"G", "Q"}}, "G0G5\n", "G00Q5\n"}, // first matching pair wins
        {{{"AB", "X"}, {"B", "Y"}}, "ABB\n", "XY\n"},       // matching resumes behind a match
        {{{"X", ""}}, "X1X2\n", "12\n"},
        {{{"A", "B"}}, forty + "\n", thirtyB + "\n"}, // 30 matches at most
    };
    for (const ReplaceCase& c : cases) {
        ReplaceTable& table = gControllerSettings.replaceTable;
        // Starts each row with an empty table, so pairs of the row before cannot match.
        table = ReplaceTable{};
        for (const auto& pair : c.pairs) {
            table.pairs[table.count].from = pair[0];
            table.pairs[table.count].to = pair[1];
            ++table.count;
        }
        char line[kNcLineCapacity];
        std::strcpy(line, c.line.c_str());
        // ApplyReplaceTable takes the length including the line feed and writes the new length
        // back through the same variable.
        int length = static_cast<int>(std::strlen(line));
        ApplyReplaceTable(length, line, kNcLineCapacity);
        EXPECT_EQ(std::string(line), c.expected) << c.line;
        EXPECT_EQ(length, int(c.expected.size()));
    }
}

TEST_F(NcReaderTest, AReplacementThatGrowsTheLineStaysInTheBuffer) {
    ReplaceTable& table = gControllerSettings.replaceTable;
    // The replacement consists of the search text itself, so it must not be searched again.
    table.pairs[0] = {"X", std::string(20, 'X')};
    table.count = 1;
    for (const char* ending : {"\n", ""}) {
        char line[kNcLineCapacity];
        // Fifteen X of 20 characters each would make 317 characters, more than the 304 that the
        // long-line test finds too long for the buffer. Fifteen matches also stay below the limit
        // of 30, so it is the buffer that stops the growth.
        std::snprintf(line, sizeof line, "G1X1X2X3X4X5X6X7X8X9X0X1X2X3X4X5%s", ending);
        int length = static_cast<int>(std::strlen(line));
        ApplyReplaceTable(length, line, kNcLineCapacity);
        EXPECT_EQ(length, int(std::strlen(line)));
        // Room is left for the line feed the reader may add.
        EXPECT_LE(length, kNcLineCapacity - 1);
        // A line feed present before the replacement must survive the cut at the buffer's end, and
        // one that was absent is not added here; that is left to the reader.
        EXPECT_EQ(line[length - 1] == '\n', *ending == '\n');
    }
}

TEST_F(NcReaderTest, ReplacementAppliesToEveryReadLine) {
    // The blank belongs to the search text. Without it G01 in the second line would match as well
    // and become G001.
    gControllerSettings.replaceTable.pairs[0] = {"G0 ", "G00 "};
    gControllerSettings.replaceTable.count = 1;
    OpenMain("G0 X1\nG01 X2\n");
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"G00 X1\n", "G01 X2\n"}));
}

struct CharacterCase {
    const char* line;
    int result;
    int errorCode;
    // Counted from 1, and compared just for rows that are refused.
    int column;
};

TEST_F(NcReaderTest, CharacterCheckRefusesUnlistedCharactersAndDoublePoints) {
    // The list names no digits and no line ends, yet the rows below pass with them: those
    // characters are accepted without being listed.
    gControllerSettings.checkCharList = "GXYZ .()";
    // In G01 A1 the A is the fifth character. In X1.2.3 the second point, also fifth, belongs to
    // the same number, while in X1.2Y3.4 the Y starts a new number that may have its own point.
    const CharacterCase cases[] = {
        {"G01 X1.5\n", 0, 0, 0},
        {"G01 A1\n", 1, kNcErrorInvalidChar, 5},
        {"G01 (any text + ?)\n", 0, 0, 0}, // not tested inside a comment
        {"X1.2.3\n", 1, kNcErrorDoubleDecimal, 5},
        {"X1.2Y3.4\n", 0, 0, 0},
        {"G01\r\n", 0, 0, 0},
        {"\n", 0, 0, 0},
    };
    for (const CharacterCase& c : cases) {
        // Cleared per row, so that a code left by a refused line is not taken for the result of
        // the next one.
        gNcErrorCode = 0;
        int column = 0;
        EXPECT_EQ(CheckLineCharacters(c.line, column), c.result) << c.line;
        EXPECT_EQ(gNcErrorCode, c.errorCode) << c.line;
        if (c.result) {
            EXPECT_EQ(column, c.column) << c.line;
        }
    }
    // The parentheses of a comment must be listed like any other character.
    gControllerSettings.checkCharList = "GX";
    int column = 0;
    EXPECT_EQ(CheckLineCharacters("G1(X)\n", column), 1);
    // The check stops at the opening parenthesis, the third character, before the comment rule
    // could exempt what follows.
    EXPECT_EQ(column, 3);
    EXPECT_EQ(gNcErrorDetail.character, '(');
    // Without a list only the points are tested.
    gControllerSettings.checkCharList.clear();
    EXPECT_EQ(CheckLineCharacters("G01 A1 %\n", column), 0);
    EXPECT_EQ(CheckLineCharacters("A1..\n", column), 1);
}

TEST_F(NcReaderTest, ACharacterErrorEndsReadingWithTheLineRepaired) {
    // Makes ReadNcLine run the character check on the lines it reads.
    gControllerSettings.codeCheck = 1;
    gControllerSettings.checkCharList = "GX ";
    OpenMain("G1 X1\r\nG1 Y1\r\n");
    ASSERT_EQ(ReadNcLine(), 1);
    EXPECT_EQ(ReadNcLine(), 0);
    EXPECT_EQ(gNcErrorCode, kNcErrorInvalidChar);
    // The refused line still has its CR LF reduced to one line feed, so a display of the faulty
    // block shows the same form as a good one.
    EXPECT_STREQ(gNcReaderState.lineText, "G1 Y1\n");
    std::string text;
    ASSERT_EQ(FormatNcErrorText(gNcErrorCode, 1, 0, text), 1);
    // The leading 4 is the column of the Y in G1 Y1, followed by the character kept in
    // gNcErrorDetail.
    EXPECT_EQ(text, "4\"Y\" - Invalid Character!");
}

struct SkipCase {
    const char* line;
    int skipped;
};

TEST_F(NcReaderTest, BlockSkipFollowsItsSwitches) {
    gControllerSettings.blockSkipSwitches[2] = 1;
    // The digit behind the slash picks the switch, and blanks or tabs may stand before the slash.
    // A slash behind the first word does not count. A slash without a digit belongs to switch 1,
    // which is why it is not skipped yet.
    const SkipCase switch2[] = {
        {"/2 G1X1\n", 1}, {"  \t/2 G1\n", 1}, {"/3 G1\n", 0},
        {"G1 /2\n", 0},   {"/ G1\n", 0},      {"/1 G1\n", 0},
    };
    for (const SkipCase& c : switch2) {
        nc_test::SetLine(c.line);
        EXPECT_EQ(IsBlockSkipped(), c.skipped) << c.line;
    }
    // Switch 1 covers /1 as well as a slash followed by a blank or a letter.
    gControllerSettings.blockSkipSwitches[1] = 1;
    for (const char* line : {"/ G1\n", "/1 G1\n", "/X\n"}) {
        nc_test::SetLine(line);
        EXPECT_EQ(IsBlockSkipped(), 1) << line;
    }
}

TEST_F(NcReaderTest, SkippedBlocksAreCountedButNotHandedOut) {
    gControllerSettings.blockSkipSwitches[2] = 1;
    gControllerSettings.blockSkipActive = 1;
    OpenMain("G1X1\n/2G1X2\n /2G1X3\n/3G1X4\n");
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"G1X1\n", "/3G1X4\n"}));
    // Skipped lines keep their numbers, so a block after them still points at the right line of
    // the file.
    EXPECT_EQ(gNcReaderState.mainLine, 4);
}

struct StopCase {
    int mode;
    const char* line;
    int stops;
};

TEST_F(NcReaderTest, StopModesDecideAtEachLine) {
    gControllerSettings.stopStrings = {"M06", "TOOL"};
    // Mode 0 does not stop, 1 stops at M00, 2 at M00 and M01, 3 at each line and 4 at a line
    // holding one of the stop strings. Modes 1 and 2 take the M value found last, so M00 M03 runs
    // on and M03 M00 stops. Comments are left out in mode 1 but searched in mode 4.
    const StopCase cases[] = {
        {0, "M00\n", 0},     {1, "G00 M00\n", 1}, {1, "M0\n", 1},      {1, "M01\n", 0},
        {1, "M03\n", 0},     {1, "(M00)\n", 0},   {1, "M00 M03\n", 0}, // the last M value decides
        {1, "M03 M00\n", 1}, {2, "M01\n", 1},     {2, "M00\n", 1},     {2, "M03\n", 0},
        {2, "G01 X1\n", 0},  {3, "G01 X1\n", 1},  {4, "T1 M06\n", 1},  {4, "(TOOL CHANGE)\n", 1},
        {4, "T1 m06\n", 0}, // case-sensitive
    };
    for (const StopCase& c : cases) {
        gRunState.stopMode = c.mode;
        EXPECT_EQ(TestStopAtLine(c.line), c.stops) << c.mode << " " << c.line;
    }
}

TEST_F(NcReaderTest, AStopRequestStopsOnceInEveryModeAlsoWithAPlugin) {
    for (int plugin : {-1, 0}) {
        gReaderPluginIndex = plugin;
        for (int mode = 0; mode <= 4; ++mode) {
            gRunState.stopMode = mode;
            // Set again for each mode because the test of a line uses the request up.
            gRunState.stopAtNextBlock = 1;
            EXPECT_EQ(TestStopAtLine("G01 X1\n"), 1);
            EXPECT_EQ(gRunState.stopAtNextBlock, 0);
        }
    }
}

TEST_F(NcReaderTest, StopModesOfTheTextNeverStopWithAReaderPlugin) {
    gReaderPluginIndex = 0;
    gControllerSettings.stopStrings = {"M00"};
    // With a plug-in there is no NC text to judge, so modes 1, 2 and 4 pass lines that would
    // otherwise stop. Mode 3 needs no text and still stops.
    const StopCase cases[] = {{1, "M00\n", 0}, {2, "M01\n", 0}, {4, "M00\n", 0}, {3, "\n", 1}};
    for (const StopCase& c : cases) {
        gRunState.stopMode = c.mode;
        EXPECT_EQ(TestStopAtLine(c.line), c.stops) << c.mode;
    }
}

TEST_F(NcReaderTest, TheCurrentLineIsThePreReadLineWhileTheBufferHoldsLines) {
    gRunState.stopMode = 1;
    // lineText holds a line without a stop and buffer entry 1 holds M00, so the result tells which
    // of the two was tested.
    nc_test::SetLine("G01 X1\n");
    std::strcpy(gPreReadBuffer.lines[1], "M00\n");
    gPreReadBuffer.count = 2;
    gPreReadBuffer.index = 1;
    EXPECT_EQ(TestStopAtCurrentLine(), 0); // PRE READ off: lineText
    gControllerSettings.preRead = 1;
    EXPECT_EQ(TestStopAtCurrentLine(), 1);
    gPreReadBuffer.count = 0;
    EXPECT_EQ(TestStopAtCurrentLine(), 0);
}

TEST_F(NcReaderTest, PreReadBufferAppendsAndAdvances) {
    nc_test::InstallEditor();
    // The editor link logs moves during a run, so both the link and a run mode are needed for the
    // log below.
    gRunState.runMode = 1;
    for (int k = 0; k < 3; ++k) {
        nc_test::SetLine("L" + std::to_string(k));
        // Stored with the buffered text, so that the editor can be moved to the line when its
        // entry is reached later.
        gNcReaderState.mainLine = 10 + k;
        ASSERT_EQ(AppendPreReadLine(), 1);
    }
    gLookaheadActive = 1;
    NextPreReadLine();
    NextPreReadLine();
    EXPECT_EQ(gPreReadBuffer.index, 2);
    EXPECT_EQ(nc_test::gEditorCalls.log, "M11 M12 ");
    NextPreReadLine(); // past the last: it moves to entry 0
    EXPECT_EQ(gPreReadBuffer.count, 1);
    EXPECT_EQ(gPreReadBuffer.index, 0);
    EXPECT_STREQ(gPreReadBuffer.lines[0], "L2\n");
    EXPECT_EQ(gPreReadBuffer.mainLines[0], 12);
    EXPECT_EQ(gLookaheadActive, 0);
    // At most 16 lines are held.
    for (int k = 0; k < kPreReadCapacity + 3; ++k)
        AppendPreReadLine();
    // One entry was left and 19 more were offered; those beyond the capacity are turned away
    // without overwriting the held ones.
    EXPECT_EQ(gPreReadBuffer.count, kPreReadCapacity);
}

TEST_F(NcReaderTest, PreReadHandsOutBufferedLinesWithoutReading) {
    gControllerSettings.preRead = 1;
    OpenMain("G1X1\nG1X2\n");
    // With a look-ahead running in compensation state 3 or 4, ReadNcLine serves the buffered
    // lines. mainLine staying 0 proves that the file was not touched.
    gCompensationState = 3;
    gLookaheadActive = 1;
    gPreReadBuffer.count = 3;
    gPreReadBuffer.index = 0;
    EXPECT_EQ(ReadNcLine(), 1);
    EXPECT_EQ(gNcReaderState.mainLine, 0);
    gCompensationState = 4;
    EXPECT_EQ(ReadNcLine(), 1);
    EXPECT_EQ(gNcReaderState.mainLine, 0);
    // At the last buffered line the look-ahead moves on and the file is read.
    gCompensationState = 3;
    // Index 2 is the last of three entries. Moving on keeps that entry as number 0, so count falls
    // to 1, and then the first line of the file is read.
    gPreReadBuffer.index = 2;
    EXPECT_EQ(ReadNcLine(), 1);
    EXPECT_EQ(gNcReaderState.mainLine, 1);
    EXPECT_EQ(gPreReadBuffer.count, 1);
}

TEST_F(NcReaderTest, TheEditorFollowsMainFileLinesDuringARun) {
    nc_test::InstallEditor();
    OpenMain("G1X1\nG1X2\n");
    ReadAll();
    EXPECT_EQ(nc_test::gEditorCalls.log, ""); // run mode 0
    // Closes the first file and sets the line counter back, so the second run counts from 1 again.
    // The editor is installed anew afterwards, with an empty log.
    nc_test::ResetEverything();
    nc_test::InstallEditor();
    gRunState.runMode = 2;
    OpenMain("G1X1\nG1X2\n");
    ReadAll();
    EXPECT_EQ(nc_test::gEditorCalls.log, "M1 M2 ");
}

// --- Memory copy -----------------------------------------------------------

class NcMemoryTest : public NcReaderTest {
  protected:
    void SetUp() override {
        // Has to come first: the reset in the base class would undo the run type and empty the
        // index set up below.
        NcReaderTest::SetUp();
        gControllerSettings.runTypeMemory = 1;
        AllocNcSubprogramIndex();
    }
    void Load(const std::string& text) {
        gNcProgramPath = folder_.folder() + "prog.nc";
        WriteFile(gNcProgramPath, text);
        // LoadNcProgram skips a file whose time it already knows. Two files written in quick
        // succession can share a time, so the stored one is cleared to force the load.
        gNcReaderState.memoryFileTime = 0;
        ASSERT_EQ(LoadNcProgram(), 1);
    }
};

TEST_F(NcMemoryTest, SubprogramsAfterTheMainProgramAreIndexed) {
    const std::string main = "O1\nG0X0\nM99\nM30\n"; // M99 in the main program: not indexed
    Load(main + "O2\nG1X5\nM99\nN10 O3\n(c)\nM99\n");
    NcReaderState& reader = gNcReaderState;
    ASSERT_EQ(reader.subprogramCount, 2);
    EXPECT_EQ(reader.subprogramNumbers[0], 2);
    EXPECT_EQ(reader.subprogramStartLines[0], 4);
    EXPECT_EQ(reader.subprogramNumbers[1], 3);
    EXPECT_EQ(reader.subprogramStartLines[1], 7);
    EXPECT_EQ(reader.mainLength, int64_t(main.size()));
    // The result is the place in the index, not the O number, and -1 when there is none. O1
    // belongs to the main program and is therefore not found.
    EXPECT_EQ(FindMemorySubprogram(3), 1);
    EXPECT_EQ(FindMemorySubprogram(1), -1);
    EXPECT_EQ(reader.programFolder, folder_.folder());
    // Each line ends in one NUL.
    const std::string copy(reader.memoryCopy.begin(), reader.memoryCopy.end());
    // The length 12 is given because the text contains NULs, at which a plain string constant
    // would end after O2.
    EXPECT_EQ(copy.substr(reader.subprogramOffsets[0], 12), std::string("O2\0G1X5\0M99\0", 12));
}

TEST_F(NcMemoryTest, IndexEdgeCases) {
    struct Case {
        const char* text;
        int count;
        int firstNumber;
    };
    // The index starts behind the end code of the main program, and a subprogram counts once its
    // own end is found. In the first row O6 begins while O5 is still open and takes its place.
    const Case cases[] = {
        {"M30\nO5\nG1\nO6\nM99\n", 1, 6},  // a subprogram without M99 is replaced
        {"M02\nO5\nM30\nO6\nM99\n", 1, 6}, // M30 inside a subprogram closes nothing
        {"O5\nM99\n", 0, 0},               // no end code: all main program
        {"M30\r\nO7\r\nM99\r\n", 1, 7},
        {"M30\rO7\rM99\r", 1, 7}, // CR alone ends the lines of the copy too
    };
    for (const Case& c : cases) {
        Load(c.text);
        EXPECT_EQ(gNcReaderState.subprogramCount, c.count) << c.text;
        if (c.count > 0) {
            EXPECT_EQ(gNcReaderState.subprogramNumbers[0], c.firstNumber) << c.text;
        }
    }
    // In this dialect RTS closes the subprogram in place of M99.
    gControllerSettings.dialect = kDialectOsp;
    Load("M30\nO8\nG1X1\nRTS\n");
    EXPECT_EQ(gNcReaderState.subprogramCount, 1);
}

TEST_F(NcMemoryTest, TheCopyIsMadeAgainOnlyWhenTheFileChanges) {
    Load("M30\nO2\nM99\n");
    EXPECT_EQ(LoadNcProgram(), 0);
    WriteFile(gNcProgramPath, "M30\nO4\nM99\n");
    // Leaves the access time alone and sets the modification time to 12345 seconds, far before the
    // loaded one. A different time is thus enough for a reload; it need not be newer.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, gNcProgramPath.c_str(), times, 0), 0);
    EXPECT_EQ(LoadNcProgram(), 1);
    EXPECT_EQ(gNcReaderState.subprogramNumbers[0], 4);
    gReaderPluginIndex = 0;
    // Would force a load without the plug-in, so the 0 below comes from the plug-in and not from
    // an unchanged file.
    gNcReaderState.memoryFileTime = 0;
    EXPECT_EQ(LoadNcProgram(), 0); // a reader plug-in supplies the program
}

TEST_F(NcMemoryTest, AMemorySubprogramIsReadLineByLine) {
    Load("G0X0\nM30\nO2\nG1X5\nM99\n");
    nc_test::InstallEditor();
    gRunState.runMode = 1;
    ASSERT_EQ(CallMemorySubprogram(2), 1);
    EXPECT_EQ(gNcReaderState.levels[1].name, "O0002");
    std::vector<int> lines;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(ReadNcLine(), 1);
        lines.push_back(gNcReaderState.paneLine);
    }
    EXPECT_STREQ(gNcReaderState.lineText, "M99\n");
    EXPECT_EQ(lines, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(gNcReaderState.subprogramStartLine, 2);
    // Entering the subprogram is a jump to its first line; the lines that follow in order are
    // plain moves.
    EXPECT_EQ(nc_test::gEditorCalls.log, "J3 M4 M5 ");
}

TEST_F(NcMemoryTest, ASubprogramRunningPastTheCopyEndsThere) {
    Load("M30\nO2\nG1X5\nM99"); // the last line has no line feed
    ASSERT_EQ(CallMemorySubprogram(2), 1);
    // Reading M99 does not leave the subprogram, since nothing interprets it here; the end of the
    // copy does, and it brings the level back to 0.
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"O2\n", "G1X5\n", "M99\n"}));
    EXPECT_EQ(gNcReaderState.level, 0);
}

TEST_F(NcMemoryTest, MemoryLinesAreReplacedOnceOnly) {
    gControllerSettings.replaceTable.pairs[0] = {"A", "AB"};
    gControllerSettings.replaceTable.count = 1;
    Load("M30\nO2\nA1\nM99\n");
    ASSERT_EQ(CallMemorySubprogram(2), 1);
    ReadNcLine();
    ASSERT_EQ(ReadNcLine(), 1);
    // A second pass over the line would find the new A and give ABB1.
    EXPECT_STREQ(gNcReaderState.lineText, "AB1\n");
}

TEST_F(NcReaderTest, TheEndOfASubprogramFileReturnsToTheOuterLevel) {
    OpenMain("G1X1\nG1X2\n");
    WriteFile(folder_.folder() + "SUB", "G1X7\n");
    // CallSubprogramFile looks for SUB here, and OpenMain does not fill it in.
    gNcReaderState.programFolder = folder_.folder();
    ASSERT_EQ(ReadNcLine(), 1);
    ASSERT_EQ(CallSubprogramFile("SUB"), 1);
    ASSERT_EQ(ReadNcLine(), 1);
    EXPECT_STREQ(gNcReaderState.lineText, "G1X7\n");
    EXPECT_EQ(gNcReaderState.levels[1].lineCounter, 1);
    // A 0 is therefore not yet the end of the program: level and endState tell the end of a
    // subprogram from the end of the main file, and the next call reads on behind the calling
    // line.
    EXPECT_EQ(ReadNcLine(), 0); // the file ended: back at level 0
    EXPECT_EQ(gNcReaderState.level, 0);
    EXPECT_NE(gNcModalState.endState, 2);
    ASSERT_EQ(ReadNcLine(), 1);
    EXPECT_STREQ(gNcReaderState.lineText, "G1X2\n");
    // Counts the lines of both levels: two of the main file and one of the subprogram.
    EXPECT_EQ(gNcReaderState.executedBlock, 3);
}

TEST_F(NcReaderTest, ASubprogramThatIsNoRegularFileIsNotEntered) {
    // A FIFO would hang the open; a folder holds no lines.
    OpenMain("G1X1\n");
    gNcReaderState.programFolder = folder_.folder();
    // Opening a FIFO for reading waits for a writer, and there is none, so the kind of the file
    // must be tested before the open.
    ASSERT_EQ(::mkfifo((folder_.folder() + "FIFO").c_str(), 0600), 0);
    std::filesystem::create_directory(folder_.folder() + "DIR");
    for (const char* name : {"FIFO", "DIR"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CallSubprogramFile(name), 0);
        EXPECT_EQ(gNcReaderState.level, 0);
    }
}

// --- Reader plug-in ----------------------------------------------------------

struct FakeElement {
    int32_t block;
    int32_t kind;
    double end[3];
    // Zero marks the last element.
    int32_t more;
};

const FakeElement kFakeElements[] = {
    {7, 1, {1, 2, 3}, 1},
    {0, 0, {4, 5, 6}, 1},
    {0, 1002, {0, 0, 0}, 1},
    {9, 1, {7, 8, 9}, 0},
};
// The callbacks are plain function pointers and carry no state, so the position lives here and is
// set by a test before it reads.
size_t gFakeNext = 0;

void FakeReadPath(int32_t* block, int32_t* kind, double*, double end[3], double*, int32_t* plane,
                  double* feed, char*, int32_t* colour, int32_t* more) {
    // Reads past the end repeat the last element, whose more is 0, instead of running out of the
    // table.
    const FakeElement& e = kFakeElements[std::min(gFakeNext, std::size(kFakeElements) - 1)];
    ++gFakeNext;
    *block = e.block;
    *kind = e.kind;
    for (int k = 0; k < 3; ++k)
        end[k] = e.end[k];
    *plane = 17;
    *feed = 100.0;
    *colour = 2;
    *more = e.more;
}

void FakeTotalBlock(const char*, int32_t* total) {
    *total = 4;
}

TEST_F(NcReaderTest, PluginElementsAreBlocks) {
    gFakeNext = 0;
    gPluginTables.reader[0].VLREADPATH = FakeReadPath;
    gPluginTables.reader[0].VLREADTOTALBLOCK = FakeTotalBlock;
    gReaderPluginIndex = 0;
    std::vector<int> lines;
    while (ReadNcLine() == 1)
        lines.push_back(gNcReaderState.mainLine);
    // The first element brings 7 itself; the second brings 0 and so becomes 8, one after its
    // predecessor.
    EXPECT_EQ(lines, (std::vector<int>{7, 8, 9})); // a block number 0 counts one on
    EXPECT_EQ(gNcReaderState.mainLine, 9);
    EXPECT_EQ(gNcModalState.endState, 2);
    EXPECT_EQ(GetProgress(), 4u);
    // The colour handed out by FakeReadPath is remembered in the slot of the plug-in.
    EXPECT_EQ(gPluginTables.reader[0].pathColours.lastIndex, 2);
    EXPECT_EQ(gPluginElement.kind, 1);
}

TEST_F(NcReaderTest, TheDisplayFetchLeavesTheStagingFields) {
    // Starts at the second element, the one with the end point 4, 5, 6 and more still to come.
    gFakeNext = 1;
    gPluginTables.reader[0].VLREADPATH = FakeReadPath;
    gReaderPluginIndex = 0;
    // A marker that the fetched element does not carry. The display fetch fills
    // gPluginDisplayElement, so the 3 must still be there afterwards.
    gPluginElement.kind = 3;
    int more = 0;
    ASSERT_EQ(ReadPluginBlockForDisplay(more), 1);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(gPluginDisplayElement.kind, 0);
    EXPECT_EQ(gPluginDisplayElement.end, (SlotTriple{4, 5, 6}));
    EXPECT_EQ(gPluginElement.kind, 3);
    // Without a plug-in in the slot nothing is read.
    gReaderPluginIndex = 2;
    EXPECT_EQ(ReadPluginBlock(more), 0);
    EXPECT_EQ(ReadNcLine(), 0);
}

} // namespace
