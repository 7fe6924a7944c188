// The command line: options, level suffixes, workpiece operations, output
// kinds, bare arguments and the steps after the scan, into CommandLineRequest
// and the settings the command line overrides.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell_test_support.h"

namespace {

using shell_test::InFolder;
using shell_test::Summary;

// Each test feeds a line or an argument list to ParseCommandLine and reads the result from global
// state, either field by field or as the one-line Summary. That state builds up from parse to
// parse, so ResetAll must run before each further command line within a test. The temporary folder
// holds real files because the parser looks at the disk: an NC program counts only if it opens,
// and links and missing extensions are resolved there.
class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        // Some tests look for English words in messages. Those that call ResetAll again before
        // such a check set the language anew.
        gRunState.englishMode = 1;
        // A fatal failure in SetUp makes the test framework skip the test body, so no files are
        // written below an empty path.
        ASSERT_FALSE(folder.path.empty());
        shell_test::WriteFile(folder.File("prog.nc"), "G0X0\n");
        shell_test::WriteFile(folder.File("prog2.nc"), "G0X0\n");
        // The blanks in both the folder and the file name serve the tests that join several words
        // into one path.
        std::filesystem::create_directory(folder.File("My Programs"));
        shell_test::WriteFile(folder.File("My Programs/part 1.nc"), "G0X0\n");
        // Symbolic links play the part of shortcuts. link.lnk leads straight to the program,
        // chain.lnk leads to another .lnk, and bad.lnk is a plain file that cannot be resolved at
        // all.
        ASSERT_EQ(::symlink(folder.File("prog.nc").c_str(), folder.File("link.lnk").c_str()), 0);
        ASSERT_EQ(::symlink(folder.File("link.lnk").c_str(), folder.File("chain.lnk").c_str()), 0);
        shell_test::WriteFile(folder.File("bad.lnk"), "not a link");
    }
    void TearDown() override { shell_test::ResetAll(); }
    // $D in a line stands for the temporary folder. The expanded string is a temporary that lives
    // until the end of the full expression, so the pointer is good for the duration of the call
    // only.
    void Parse(const std::string& line) { ParseCommandLine(InFolder(line, folder.path).c_str()); }
    shell_test::TempFolder folder;
};

TEST_F(CommandLineTest, CommandLinesBecomeRequests) {
    // The place of an argument matters for suffixes: "-X4s $D/prog.nc" gives sim=1, while
    // "$D/prog.nc -X4s" gives level 4 without it. Reports depend on the level: -V5 alone gives
    // report=5, but with -X4 it gives report=1. An output is dropped when a workpiece and an NC
    // program are both given without a level.
    const struct {
        const char* line;
        // The complete expected summary, so a field too many fails as well as one missing. Offset
        // codes join the letter and the digit: N3 gives 3, Z2 gives 12 and H2 gives 22. The output
        // kind follows the ending and its suffix: .stl gives 2, with ",b" 3 and with ",b2" 4.
        const char* summary;
    } cases[] = {
        // Levels, with the NC program before or after the level.
        {"-X4 $D/prog.nc", "level=4 nc=1 start=1"},
        {"$D/prog.nc -X2", "level=2 nc=1 start=1"},
        {"-X 5 $D/prog.nc", "level=5 exitOnAbort nc=1 start=1"},
        {"/X4 $D/prog.nc", "level=4 nc=1 start=1"},
        {"-X4 -O out.stl $D/prog.nc", "level=4 nc=1 out=2:out.stl start=1"},
        {"-X6f $D/prog.nc -O out.zoz",
         "level=6 noDisplay exitOnAbort nc=1 fast out=1:out.zoz start=1"},
        {"-X7 $D/prog.nc", "level=7 noDisplay exitOnAbort nc=1 start=1"},
        // Level suffixes in both positions; the first matching one wins.
        {"$D/prog.nc -X4s", "level=4 nc=1 start=1"},
        {"-X4s $D/prog.nc", "level=4 nc=1 sim=1 start=1"},
        {"-X3fn $D/prog.nc", "level=3 nc=1 noOpenOut fast start=1"},
        {"-X3NF $D/prog.nc", "level=3 nc=1 noOpenOut fast start=1"},
        {"-X3n $D/prog.nc", "level=3 nc=1 noOpenOut start=1"},
        {"-x4F $D/prog.nc", "level=4 nc=1 fast start=1"},
        {"-X4ns2 $D/prog.nc", "level=4 nc=1 noOpenOut sim=2 start=1"},
        {"-X4s3n $D/prog.nc", "level=4 nc=1 noOpenOut sim=3 start=1"},
        {"-X4sn $D/prog.nc", "level=4 nc=1 noOpenOut sim=1 start=1"},
        {"-X4s2 $D/prog.nc", "level=4 nc=1 sim=2 start=1"},
        {"-X5fn $D/prog.nc", "level=5 exitOnAbort nc=1 noOpenRep fast start=1"},
        {"-X5s2 $D/prog.nc", "level=5 exitOnAbort nc=1 sim=2 start=1"},
        {"-X5n $D/prog.nc", "level=5 exitOnAbort nc=1 noOpenRep start=1"},
        {"-X6s3 $D/prog.nc", "level=6 noDisplay exitOnAbort nc=1 sim=3 start=1"},
        {"-X6fn $D/prog.nc", "level=6 noDisplay exitOnAbort nc=1 fast start=1"},
        {"-X7f $D/prog.nc", "level=7 noDisplay exitOnAbort nc=1 start=1"},
        {"-X2f $D/prog.nc", "level=2 nc=1 start=1"},
        // Reports.
        {"-V5 $D/prog.nc", "nc=1 report=5 start=1"},
        {"-X4 -V5 $D/prog.nc", "level=4 nc=1 report=1 start=1"},
        {"-V6 $D/prog.nc", "noDisplay nc=1 report=6 start=1"},
        {"-VA -X3 $D/prog.nc", "level=3 nc=1 report=1 reportAfter start=1"},
        // Conversions: exactly one of a workpiece and an NC program.
        {"-D work.stl -O work.zoz", "noDisplay work=1 out=1:work.zoz start=1"},
        {"-D work.zoz -O \"my out.wrl\",z", "noDisplay work=1 out=6:my out.wrl start=1"},
        {"-D work.zoz -O out", "noDisplay work=1 out=1:out.ZOZ start=1"},
        {"-D work.zoz -O out.dmfz", "noDisplay work=1 out=1:out.dmfz start=1"},
        {"-D work.zoz -O out.stl,b2", "noDisplay work=1 out=4:out.stl start=1"},
        {"-X1 -D w.zoz -O o.wrl", "noDisplay work=1 out=5:o.wrl start=1"},
        {"-O out.stl,b $D/prog.nc", "noDisplay nc=1 out=3:out.stl start=1"},
        {"-D work.zoz $D/prog.nc -O out.zoz", "nc=1 work=1 start=1"},
        {"-O out.zoz", ""},
        // Workpiece operations: they need -D and -O and never run an NC program.
        {"-D work.zoz -XOH2 0.5 -O out.zoz", "noDisplay work=1 offset=22 out=1:out.zoz start=1"},
        {"-D w.zoz -XOH2 0.5 -O o.zoz -X4 $D/prog.nc",
         "noDisplay work=1 offset=22 out=1:o.zoz start=1"},
        {"-D w.zoz -XON3 1 -O o.zoz", "noDisplay work=1 offset=3 out=1:o.zoz start=1"},
        {"-D w.zoz -XOZ2 1 -O o.zoz", "noDisplay work=1 offset=12 out=1:o.zoz start=1"},
        {"-D w.zoz -XAL m.stl -O o.zoz", "noDisplay work=1 merge=-1 out=1:o.zoz start=1"},
        {"-D w.zoz -XMO(1,2,3) -O o.zoz", "noDisplay work=1 move=2 out=1:o.zoz start=1"},
        {"-D w.zoz -XMS(1,2,3) -O o.zoz", "noDisplay work=1 move=1 out=1:o.zoz start=1"},
        {"-D w.zoz -XR3 -O o.zoz", "noDisplay work=1 rotate=3 out=1:o.zoz start=1"},
        {"-D w.zoz -XPP -O o.zoz", "noDisplay work=1 paint=1 out=1:o.zoz start=1"},
        {"-D w.zoz -XPC -O o.zoz", "noDisplay work=1 paint=2 out=1:o.zoz start=1"},
        {"-D w.zoz -XP4C -O o.zoz", "noDisplay work=1 penStrip=4 out=1:o.zoz start=1"},
        {"-D w.zoz -XPAC -O o.zoz", "noDisplay work=1 penStrip=8 out=1:o.zoz start=1"},
        {"-D w.zoz -XD0.1HP -O o.zoz", "noDisplay work=1 difference=1 out=1:o.zoz start=1"},
        // Batch work that cannot be done is still started, to end with a log line.
        {"-XOH2 0.5 -O out.zoz", "noDisplay start=1 refusal=2"},
        {"-D w.zoz -XR9 -O o.zoz", "noDisplay work=1 out=1:o.zoz start=1 refusal=2"},
        {"-D w.zoz -XTrmod -O o.zoz", "noDisplay work=1 out=1:o.zoz start=1 refusal=2"},
        {"-X6 missing.nc", "noDisplay exitOnAbort start=1 refusal=1"},
        {"-X6", "noDisplay exitOnAbort start=1 refusal=1"},
        {"-X5 -D w.zoz", "exitOnAbort work=1 start=1 refusal=1"},
        {"-V6", "noDisplay report=6 start=1 refusal=1"},
        {"-V5", "report=5 start=1 refusal=1"},
        // A level without its NC program, or with nothing to do, is refused.
        {"-X4 missing.nc", "start=1 refusal=1"},
        {"missing.nc -X4", "start=1 refusal=1"},
        {"-X2", "start=1 refusal=3"},
        {"-Q -Z", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this reset a level, path or refusal from one row would show up in the summary of
        // the next.
        shell_test::ResetAll();
        Parse(c.line);
        EXPECT_EQ(Summary(), c.summary);
    }
}

// Paths of the setting files, the workpiece and the NC program, in one line.
std::string Files() {
    // All seven paths go into one string, so a single comparison also catches an argument that
    // landed in the wrong slot.
    const SettingFilePaths& p = gSettingFilePaths;
    return "ini=" + p.iniName + " colour=" + p.colourFileArg + " tool=" + p.toolFile +
           " ctl=" + p.controllerFile + " mtl=" + p.machineFile + " work=" + gWorkpiecePath +
           " nc=" + gNcProgramPath;
}

TEST_F(CommandLineTest, BareArgumentsByTheirEndingAndTheFirstOfEachKindWins) {
    // An option beats a bare argument of the same kind in either order: "-I other.ini setup.INI"
    // keeps other.ini, and "setup.INI -I other" ends with other.INI. Between two bare setting
    // files the first stays, so "a.ttl b.ttl" gives a.ttl. NC programs go the other way, and a
    // later one that does not open even clears the earlier one.
    const struct {
        const char* line;
        const char* files;
    } cases[] = {
        {"", "ini=velmor.ini colour= tool= ctl= mtl= work= nc="},
        {"a.INI b.ctc t.ttl c.CTL m.mtl w.stl $D/prog.nc",
         "ini=a.INI colour=b.ctc tool=t.ttl ctl=c.CTL mtl=m.mtl work=w.stl nc=$D/prog.nc"},
        {"w.DMFZ x.zoz", "ini=velmor.ini colour= tool= ctl= mtl= work=w.DMFZ nc="},
        {"-I other.ini setup.INI", "ini=other.ini colour= tool= ctl= mtl= work= nc="},
        {"setup.INI -I other", "ini=other.INI colour= tool= ctl= mtl= work= nc="},
        {"a.ttl b.ttl", "ini=velmor.ini colour= tool=a.ttl ctl= mtl= work= nc="},
        {"-T tools b.ttl", "ini=velmor.ini colour= tool=tools.TTL ctl= mtl= work= nc="},
        {"-D w.zoz x.stl", "ini=velmor.ini colour= tool= ctl= mtl= work=w.zoz nc="},
        {"-D w x.stl", "ini=velmor.ini colour= tool= ctl= mtl= work=w.ZOZ nc="},
        {"-IC colours x.ctc", "ini=velmor.ini colour=colours.CTC tool= ctl= mtl= work= nc="},
        {"-C my -M mach.mtl", "ini=velmor.ini colour= tool= ctl=my.CTL mtl=mach.mtl work= nc="},
        // A later NC program replaces an earlier one; one that does not open
        // takes the following words until it does.
        {"$D/prog.nc $D/prog2.nc", "ini=velmor.ini colour= tool= ctl= mtl= work= nc=$D/prog2.nc"},
        {"$D/prog.nc missing.nc", "ini=velmor.ini colour= tool= ctl= mtl= work= nc="},
        {"$D/My Programs/part 1.nc -X4",
         "ini=velmor.ini colour= tool= ctl= mtl= work= nc=$D/My Programs/part 1.nc"},
        {"\"$D/My Programs/part 1.nc\"",
         "ini=velmor.ini colour= tool= ctl= mtl= work= nc=$D/My Programs/part 1.nc"},
        // A shortcut is resolved once; its target is classified again.
        {"$D/link.lnk", "ini=velmor.ini colour= tool= ctl= mtl= work= nc=$D/prog.nc"},
        {"$D/chain.lnk", "ini=velmor.ini colour= tool= ctl= mtl= work= nc="},
        {"$D/bad.lnk", "ini=velmor.ini colour= tool= ctl= mtl= work= nc="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        Parse(c.line);
        // The expected text is expanded like the line itself, because the folder's path is known
        // only at run time.
        EXPECT_EQ(Files(), InFolder(c.files, folder.path));
    }
    // A missing NC program is remembered for the run log; a following option
    // is not swallowed into its name.
    shell_test::ResetAll();
    Parse("missing.nc -X6");
    EXPECT_EQ(gBatchState.missingNcPath, "missing.nc");
    // This flag comes from -X6, so it shows that the level was read as an option although the
    // program before it did not open.
    EXPECT_EQ(gRunState.exitOnAbort, 1);
    EXPECT_EQ(gBatchState.refusal, kBatchNoNcProgram);
}

TEST_F(CommandLineTest, OptionValuesReachTheirSettings) {
    // The two literals are joined by the compiler; the blank after "tools,5" keeps -K a separate
    // option.
    Parse("-(10,-20,800,600) -P(0.5,0.25) -S(1,2,3.5) -D(100,80,30,0,0,-30) -T tools,5 "
          "-K ref -G 3 -F 14 -XMO(7,8,9)");
    // A reference to the global, so the checks after each later ResetAll and Parse read the new
    // values through it.
    const IniSettings& s = gIniSettings;
    EXPECT_EQ(gCommandLineRequest.placementGiven, 1);
    EXPECT_EQ(s.windowX, 10);
    EXPECT_EQ(s.windowY, -20);
    EXPECT_EQ(s.windowWide, 800);
    EXPECT_EQ(s.windowHeight, 600);
    EXPECT_EQ(s.workPitch, 0.5);
    EXPECT_EQ(s.movePitch, 0.25);
    EXPECT_EQ(gToolPosition.z, 3.5);
    EXPECT_EQ(gCommandLineRequest.startPointGiven, 1);
    // The stock: sizes first, then the origin.
    EXPECT_EQ(gCommandLineRequest.stockGiven, 1);
    // The six numbers 100,80,30,0,0,-30 give a box from z = -30 to -30 + 30 = 0, with x ending at
    // 0 + 100 and y at 0 + 80.
    EXPECT_EQ(gWorkpieceGrid.boxMin.z, -30.0);
    EXPECT_EQ(gWorkpieceGrid.boxMax.x, 100.0);
    EXPECT_EQ(gWorkpieceGrid.boxMax.y, 80.0);
    EXPECT_EQ(gWorkpieceGrid.boxMax.z, 0.0);
    // A bracket after -D means a stock given by numbers, so no file name may be stored.
    EXPECT_TRUE(gWorkpiecePath.empty());
    // The ",5" is cut off as the tool number before the extension is added; otherwise it would
    // become part of the file name.
    EXPECT_EQ(gSettingFilePaths.toolFile, "tools.TTL");
    EXPECT_EQ(gCommandLineToolNumber, 5);
    EXPECT_EQ(gReferenceModelPath, "ref.ZOZ");
    EXPECT_EQ(gRequestedIdealProcessor, 3);
    EXPECT_EQ(gCommandLineValues.paneFontHeight, 14);
    EXPECT_EQ(gCommandLineValues.moveAmount[2], 9.0);

    shell_test::ResetAll();
    // The three digits 101 fill the keep flags in order: 1, 0, 1. The file name follows as a
    // separate word.
    Parse("-DPX101 w.zoz");
    EXPECT_EQ(gCommandLineValues.reverseLoad, 1);
    EXPECT_EQ(gCommandLineValues.reverseDirection, 1);
    EXPECT_EQ(gCommandLineValues.reverseKeep[0], 1);
    EXPECT_EQ(gCommandLineValues.reverseKeep[1], 0);
    EXPECT_EQ(gCommandLineValues.reverseKeep[2], 1);
    EXPECT_EQ(gWorkpiecePath, "w.zoz");

    shell_test::ResetAll();
    // The swing is about Y, axis 1, so the two centre values 5 and 6 go to indexes 0 and 2. The
    // third value is an angle in degrees: the sine of 30 is 0.5, compared with a tolerance because
    // the conversion to radians is not exact.
    Parse("-DY (5,6,30) w.stl");
    EXPECT_EQ(gCommandLineValues.axisSwingLoad, 1);
    EXPECT_EQ(gCommandLineValues.axisSwingAxis, 1);
    EXPECT_EQ(gCommandLineValues.axisSwingCentre[0], 5.0); // X
    EXPECT_EQ(gCommandLineValues.axisSwingCentre[2], 6.0); // Z
    EXPECT_NEAR(gCommandLineValues.axisSwingSin, 0.5, 1e-12);
    EXPECT_EQ(gWorkpiecePath, "w.stl");

    shell_test::ResetAll();
    // The value is split: the minus sign becomes area -1 and 0.5 the margin. The 3 is the pen, and
    // the number after the comma is the offset.
    Parse("-D w.zoz -XD-0.5N3K,0.2 -O o.zoz");
    EXPECT_EQ(s.differenceArea, -1);
    EXPECT_EQ(s.differenceMargin, 0.5);
    EXPECT_EQ(s.differenceDirection, 1);
    EXPECT_EQ(s.differencePenColouring, 1);
    EXPECT_EQ(s.differencePen, 3);
    EXPECT_EQ(s.differenceKeepSameColour, 0);
    EXPECT_EQ(s.differenceOffset, 0.2);

    shell_test::ResetAll();
    Parse("-D w.zoz -XOH 0.3 -O o.zoz -X6");
    // 0.3 rounded to a float and widened again differs from the double 0.3, so a comparison with
    // plain 0.3 would fail.
    EXPECT_EQ(s.offsetValue, double(0.3f)); // single precision
    EXPECT_EQ(gCommandLineRequest.offsetGiven, 1);
}

TEST_F(CommandLineTest, UnusableValuesAreRefusedWithOneMessageAndChangeNothing) {
    // Long enough to go over the path limit even without a folder or an ending.
    const std::string longName(300, 'a');
    const struct {
        // Held as std::string because some rows are built by joining longName; a pointer into such
        // a temporary would dangle before the loop runs.
        std::string line;
        const char* shown; // in the caption or text of the one message
    } cases[] = {
        {"-P(0,1) -X4 $D/prog.nc", "-P(0,1)"},
        {"-P(1,-2)", "-P(1,-2)"},
        {"-P(1)", "-P(1)"},
        {"-S(1,2)", "-S(1,2)"},
        {"-D(0,80,30,0,0,0)", "-D(0,80,30,0,0,0)"},
        {"-X9", "-X9"},
        {"-X6 " + longName + ".nc", "too long"},
        {"-T " + longName, "too long"},
        {"-O " + longName, "too long"},
        {"$D/bad.lnk", "cannot be resolved"},
        {"$D/chain.lnk", "cannot be resolved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        gRunState.englishMode = 1;
        Parse(c.line);
        // Fatal, because the next line takes the first entry and an empty list would be read out
        // of bounds.
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        const MessageBoxShown& box = gMessageBoxLog.shown[0];
        // Caption and text are searched together, since the fragment may stand in either.
        EXPECT_NE((box.caption + box.text).find(c.shown), std::string::npos);
        // The checks run for every row, whatever option it uses. For "-P(1,-2)" this means that
        // the usable first number is not stored either: the pair is taken whole or not at all.
        EXPECT_EQ(gIniSettings.workPitch, 0.0);
        EXPECT_EQ(gCommandLineRequest.startPointGiven, 0);
        EXPECT_EQ(gCommandLineRequest.stockGiven, 0);
        EXPECT_TRUE(gSettingFilePaths.toolFile.empty());
        EXPECT_EQ(gCommandLineRequest.outputKind, 0);
        // A name that is too long must not be stored at its full length, whatever else becomes of
        // it.
        EXPECT_LE(gNcProgramPath.size(), kMaxCommandLinePath);
    }
}

TEST_F(CommandLineTest, AValueThatDoesNotEndItsItemIsRefusedAndTheScanGoesOn) {
    // Each refused item is followed by a complete -X4 job, so the checks can tell whether the scan
    // went on after the message.
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"-(10,20 -X4 $D/prog.nc", "-(10,20"},
        {"-F 12x -X4 $D/prog.nc", "-F"},
        {"-D w.zoz -XOH2 0.5mm -O o.zoz -X4 $D/prog.nc", "-XOH2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        Parse(c.line);
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        EXPECT_NE(gMessageBoxLog.shown[0].text.find(c.shown), std::string::npos);
        EXPECT_EQ(gCommandLineRequest.placementGiven, 0);
        // "12x" begins with a usable number, yet the height stays 0 and not 12: a value counts
        // only if it ends where its item ends. The same holds for "0.5mm" in the third row.
        EXPECT_EQ(gCommandLineValues.paneFontHeight, 0);
        EXPECT_EQ(gCommandLineRequest.offsetRequest, 0);
        // What follows is read, and the batch it asks for ends refused.
        EXPECT_EQ(gRunState.batchLevel, 4);
        EXPECT_NE(gBatchState.refusal, kBatchNotRefused);
    }
}

// The arguments main hands over, parsed as they came.
void ParseArguments(std::vector<std::string> args) {
    // The first entry is the program's own name, as main receives it.
    std::vector<const char*> argv = {"velmor"};
    // Must be a reference: the stored pointers point into the strings of args, and a copy made for
    // each round would be gone before the parse.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    SetProgramArguments(int(argv.size()), argv.data(), 0);
    // Once arguments are set, the text passed here must not be read. If it were, its -X7 would
    // show up as level 7 in the summaries.
    ParseCommandLine("ignored -X7 text");
}

TEST_F(CommandLineTest, EveryArgumentStaysOneItemWhateverItHolds) {
    // A program named with quotes, blanks and an option inside its name.
    const std::string odd = folder.File("my \"prog\" -O\"x.zoz\" .nc");
    shell_test::WriteFile(odd, "G0X0\n");
    ParseArguments({"-X4", odd});
    EXPECT_EQ(gNcProgramPath, odd);
    // The summary has no output field, so the -O inside the file name was not taken for an option.
    EXPECT_EQ(Summary(), "level=4 nc=1 start=1");
    EXPECT_TRUE(gMessageBoxLog.shown.empty());

    // The same for option values: a quoted output name and a stock in one item.
    shell_test::ResetAll();
    ParseArguments({"-D", "w.zoz", "-O", "out \"a\" -O b.zoz"});
    // Quotes and blanks stay in the name, and the inner -O does not start a second output.
    EXPECT_EQ(gCommandLineRequest.outputPath, "out \"a\" -O b.zoz");
    shell_test::ResetAll();
    ParseArguments({"-D(100, 80, 30, 0, 0, -30)", "-X4", folder.File("prog.nc")});
    EXPECT_EQ(gCommandLineRequest.stockGiven, 1);
    EXPECT_EQ(gWorkpieceGrid.boxMax.x, 100.0);

    // Words of an unquoted path with blanks are still joined until it opens.
    shell_test::ResetAll();
    // The three words are joined with single blanks. The first one alone names nothing, since only
    // "My Programs" exists in the folder.
    ParseArguments({folder.File("My"), "Programs/part", "1.nc"});
    EXPECT_EQ(gNcProgramPath, folder.File("My Programs/part 1.nc"));
}

TEST_F(CommandLineTest, AnOptionWithoutItsValueIsRefusedAndTheNextArgumentIsItself) {
    const std::string prog = folder.File("prog.nc");
    // A refused option does not stop the rest from being read: after "-P" without a value, "-O
    // out.zoz" still sets the output, and the batch starts with refusal=4. A lone "--help" asks
    // for no batch work, so it only brings the message and leaves the summary empty.
    const struct {
        std::vector<std::string> args;
        const char* refused; // in the one message
        const char* summary;
    } cases[] = {
        {{"-X6", prog, "-P", "-O", "out.zoz"},
         "-P",
         "level=6 noDisplay exitOnAbort nc=1 out=1:out.zoz start=1 refusal=4"},
        {{"-X", "-D(100,80,30,0,0,-30)", prog}, "-X", "nc=1 work=1 start=1 refusal=4"},
        {{"-X6", prog, "-C", "-O", "o.zoz"},
         "-C",
         "level=6 noDisplay exitOnAbort nc=1 out=1:o.zoz start=1 refusal=4"},
        {{"-X6", prog, "-T", "-X7"}, "-T", "level=7 noDisplay exitOnAbort nc=1 start=1 refusal=4"},
        {{"-X6", "-S", "(1,2)", prog, "-O", "o.zoz"},
         "-S",
         "level=6 noDisplay exitOnAbort nc=1 out=1:o.zoz start=1 refusal=4"},
        {{"-X6", "-F", "12x", prog}, "-F", "level=6 noDisplay exitOnAbort nc=1 start=1 refusal=4"},
        // Unknown options and levels are refused the same way.
        {{"--help"}, "--help", ""},
        {{"-X8", prog}, "-X8", "nc=1 start=1 refusal=4"},
        {{"-V", "-P", "0.5", prog}, "-P", "nc=1 report=1 start=1 refusal=4"},
        {{"-Q", "-X6", prog}, "-Q", "level=6 noDisplay exitOnAbort nc=1 start=1 refusal=4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        shell_test::ResetAll();
        gRunState.englishMode = 1;
        ParseArguments(c.args);
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        // The quotation marks are part of the search, so that "-X" is not found inside a longer
        // item such as "-X8".
        EXPECT_NE(gMessageBoxLog.shown[0].text.find(std::string("\"") + c.refused + "\""),
                  std::string::npos)
            << gMessageBoxLog.shown[0].text;
        EXPECT_EQ(Summary(), c.summary);
    }
    // A negative number is a value, not an option.
    shell_test::ResetAll();
    ParseArguments({"-D", "w.zoz", "-XOH2", "-0.5", "-O", "o.zoz"});
    EXPECT_EQ(gIniSettings.offsetValue, -0.5);
    EXPECT_EQ(Summary(), "noDisplay work=1 offset=22 out=1:o.zoz start=1");
}

TEST_F(CommandLineTest, ASettingFileNamedWithoutItsExtensionIsFoundAsItExists) {
    shell_test::WriteFile(folder.File("lower.ctl"), "");
    shell_test::WriteFile(folder.File("upper.CTL"), "");
    shell_test::WriteFile(folder.File("bare"), "");
    shell_test::WriteFile(folder.File("work.zoz"), "");
    // A name without an ending is tried against the files on disk: "lower" finds lower.ctl,
    // "upper" finds upper.CTL and "bare" is taken as it stands. With no match at all the
    // upper-case ending is added, so "none" becomes none.CTL.
    const struct {
        const char* line;
        const char* controller;
    } cases[] = {
        {"-C $D/lower", "$D/lower.ctl"},     {"-C $D/upper", "$D/upper.CTL"},
        {"-C $D/bare", "$D/bare"},           {"-C $D/none", "$D/none.CTL"},
        {"-C $D/lower.ctl", "$D/lower.ctl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        Parse(c.line);
        EXPECT_EQ(gSettingFilePaths.controllerFile, InFolder(c.controller, folder.path));
    }
    shell_test::ResetAll();
    // The tool number has to be split off before the disk is searched, since no file is called
    // "bare,3".
    Parse("-T $D/bare,3 -D $D/work");
    EXPECT_EQ(gSettingFilePaths.toolFile, folder.File("bare"));
    EXPECT_EQ(gCommandLineToolNumber, 3);
    // A workpiece is taken by its ending, so never as given without one.
    EXPECT_EQ(gWorkpiecePath, folder.File("work.zoz"));
    shell_test::ResetAll();
    Parse("-D $D/bare");
    // The file "bare" exists, yet the ending is added, unlike for the controller and tool files
    // above.
    EXPECT_EQ(gWorkpiecePath, folder.File("bare.ZOZ"));
}

TEST_F(CommandLineTest, WithoutADisplayACommandLineWithoutBatchWorkEndsTheProgram) {
    // Refusal 5 is for command lines that ask for no batch work. A level without a program keeps
    // its own reason, 3 or 1, and a conversion runs without any refusal because it needs no
    // display.
    const struct {
        std::vector<std::string> args;
        const char* summary;
    } cases[] = {
        {{}, "start=1 refusal=5"},
        {{"-T", "tools"}, "start=1 refusal=5"},
        {{"-X4"}, "start=1 refusal=3"},
        {{"-X4", "missing.nc"}, "start=1 refusal=1"},
        {{"-X1", "-D", "w.zoz", "-O", "o.zoz"}, "noDisplay work=1 out=1:o.zoz start=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        shell_test::ResetAll();
        // Built here and not through ParseArguments, because that helper passes 0 as the last
        // value, which stands for a display being present.
        std::vector<const char*> argv = {"velmor"};
        for (const std::string& a : c.args)
            argv.push_back(a.c_str());
        SetProgramArguments(int(argv.size()), argv.data(), 1);
        ParseCommandLine("");
        EXPECT_EQ(Summary(), c.summary);
    }
}

TEST_F(CommandLineTest, AnOptionGivenAsOneArgumentWithItsValueIsReadAsTyped) {
    // The blank inside "-XON 1" separates the option from its value, although both came as one
    // argument. Blanks inside a file name, by contrast, stay part of the name.
    ParseArguments({"work.zoz", "-XON 1", "-O", "off.zoz"});
    EXPECT_EQ(gCommandLineRequest.offsetRequest, 1);
    EXPECT_EQ(gIniSettings.offsetValue, 1.0);
}

TEST_F(CommandLineTest, PathHelpers) {
    // A "\" that is the second byte of a Shift-JIS character is not a separator.
    EXPECT_EQ(FindLastCharDbcs("C:\\dir\\\x95\x5C.nc", '\\'), 6);
    EXPECT_EQ(FindLastCharDbcs("C:\\a\\b", '\\'), 4);
    EXPECT_EQ(FindLastCharDbcs("abc", '\\'), -1);
    // A null text gives the same answer as a character that is not found.
    EXPECT_EQ(FindLastCharDbcs(nullptr, '\\'), -1);
    char out[256];
    const std::string prog = folder.File("prog.nc");
    EXPECT_EQ(GetOnDiskPath(prog.c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), prog);
    EXPECT_EQ(GetOnDiskPath(prog.c_str(), out, prog.size()), 0); // no room for the terminator
    EXPECT_EQ(GetOnDiskPath(folder.File("none").c_str(), out, sizeof out), 0);
    std::string link = folder.File("link.lnk");
    size_t length = 0;
    // The path is replaced in place and its new length is returned through the second argument.
    EXPECT_EQ(ResolveShortcut(link, length), 1);
    EXPECT_EQ(link, prog);
    EXPECT_EQ(length, prog.size());
    std::string bad = folder.File("bad.lnk");
    EXPECT_EQ(ResolveShortcut(bad, length), 0);
    // On failure the path keeps its old value, so it still names the shortcut that was given.
    EXPECT_EQ(bad, folder.File("bad.lnk"));
}

} // namespace
