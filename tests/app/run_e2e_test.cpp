// Whole batch runs of the velmor program with drawing off: a small program
// whose machined shape is known by construction, the optimising run with its
// outputs, the same run on one and on all cutting workers, a stop mode that
// must not hold an unattended run, an interference that aborts, a pocket
// cut with cutter radius compensation, and the bundled sample set as the
// main job runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/velmor_process.h"
#include "workpiece/io/dmfz_file.h"
#include "workpiece/workpiece_grid.h"

namespace {

using velmor_process::Outcome;
using velmor_process::ReadFile;
using velmor_process::RunVelmor;
using velmor_process::WriteFile;

namespace fs = std::filesystem;

// Stock 20 x 20 x 10 with its top at Z 0, grid pitch 0.5 (41 x 41 points).
const char kStock[] = "-D(20,20,10,0,0,-10)";

// A flat end mill of diameter 4 plunges 2 mm at (5, 10) and cuts along X to
// (15, 10): every grid point within 2 mm of that segment ends at Z -2.
const char kSlotProgram[] = "%\n"
                            "T1 M06\n"
                            "G90 G00 X5. Y10. Z5.\n"
                            "G01 Z-2. F500\n"
                            "X15.\n"
                            "G00 Z5.\n"
                            "M30\n"
                            "%\n";

std::string Ini(const std::string& workers, const std::string& extra = "") {
    return "[Table]\nTOOL_TABLE=tools.ttl\nCONTROLLER_TABLE=ctl.ctl\nMACHINE_TABLE=mach.mtl\n"
           "[OUTPUTdata]\nTarget_LOGdir=\nTarget_LENGTHdir=\n"
           "[Optimize]\nOPT-NC=YES\nCUT-DATA=NO\nTarget_OPT-NCdir=\n"
           "[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=0.25\nCONTROL POINT=(0,0,50)\n"
           "PROGRESS BAR=NO\nSOUND=OFF\nthreadnc=" +
           workers + "\n" + extra;
}

class RunE2eTest : public velmor_process::FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        if (HasFatalFailure()) return;
        velmor_process::WriteSettingSet(folder, Ini("1"));
        WriteFile(Path("slot.nc"), kSlotProgram);
    }
};

// The log with its time stamps masked.
std::string MaskTimes(const std::string& log) {
    static const std::regex stamp("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(log, stamp, "YYYY/MM/DD hh:mm:ss");
}

// The lines of an optimised program whose feed word is 0 or negative.
std::string LinesWithoutAFeed(const std::string& program) {
    static const std::regex noFeed("F(-|0(?![0-9]))");
    std::string found;
    for (size_t at = 0, end; (end = program.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = program.substr(at, end - at);
        if (std::regex_search(line, noFeed)) found += line + "\n";
    }
    return found;
}

// The height of the saved workpiece at the grid point nearest (x, y).
struct SavedGrid {
    int loaded = 0;
    float At(double x, double y) const {
        const WorkpieceGrid& g = gWorkpieceGrid;
        const int i = int(std::lround((x - g.origin.x) / g.pitch));
        const int j = int(std::lround((y - g.origin.y) / g.pitch));
        return g.heights[size_t(j) * size_t(g.nx) + size_t(i)];
    }
};

SavedGrid LoadSaved(const std::string& path) {
    ResetWorkpieceGrid();
    SavedGrid saved;
    saved.loaded = LoadWorkpieceFile(path.c_str()) == 1 ? 1 : 0;
    return saved;
}

TEST_F(RunE2eTest, TheSlotIsMachinedAsConstructed) {
    const Outcome out = RunVelmor(folder, {"-X6", kStock, "slot.nc", "-O", "slot.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
    const SavedGrid grid = LoadSaved(Path("slot.zoz"));
    ASSERT_EQ(grid.loaded, 1);
    EXPECT_EQ(gWorkpieceGrid.nx, 41);
    EXPECT_EQ(gWorkpieceGrid.ny, 41);
    const struct {
        double x, y;
        float z;
    } points[] = {
        {10.0, 10.0, -2.0f}, {10.0, 11.5, -2.0f}, {10.0, 8.5, -2.0f}, {3.5, 10.0, -2.0f},
        {16.5, 10.0, -2.0f}, {10.0, 12.5, 0.0f},  {10.0, 7.5, 0.0f},  {2.5, 10.0, 0.0f},
        {17.5, 10.0, 0.0f},  {0.0, 0.0, 0.0f},    {20.0, 20.0, 0.0f},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << "X" << p.x << " Y" << p.y);
        EXPECT_NEAR(grid.At(p.x, p.y), p.z, 1e-4);
    }
    // The run log: one line, the stamp with the program, nothing after it.
    EXPECT_EQ(MaskTimes(Log()), "YYYY/MM/DD hh:mm:ss：" + Path("slot.nc") + "\n");
}

TEST_F(RunE2eTest, TheScribingToolAndTheRadiusMillMachineTheSlot) {
    // The scribing tool (diameter 4, depth 2) grooves 2 mm below the start
    // surface within 2 mm of the feed moves. The radius mill (diameter 16,
    // corner radius 3, centre height 1) has its ring bottom 5 mm from the
    // axis: the ring's front reaches the tip height along the slot, the flat
    // centre stays 1 mm above it behind the plunge, and the ring rises to the
    // rim 8 mm out.
    const struct {
        const char* name;
        const char* tools;
        const char* ini;
        std::vector<std::array<double, 3>> points;
    } cases[] = {
        {"scribing tool",
         "I1\nMAGAZINE1 KEGAKI 4,2\n",
         "",
         {{10, 10, -2}, {10, 11.5, -2}, {3.5, 10, -2}, {10, 12.5, 0}, {17.5, 10, 0}}},
        {"scribing tool without undo copies",
         "I1\nMAGAZINE1 KEGAKI 4,2\n",
         "[DMFdata]\nDATA_LEVEL=3\n",
         {{10, 10, -2}, {10, 11.5, -2}, {10, 12.5, 0}}},
        {"radius mill",
         "I1\nMAGAZINE1 RADIUS 16,3,1\nLENGTH 50\n",
         "",
         {{10, 10, -2}, {12, 10, -2}, {10, 14, -2}, {3, 10, -1}, {10, 18.5, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("tools.ttl"), c.tools);
        WriteFile(Path("velmor.ini"), Ini("1", c.ini));
        fs::remove(Path("cut.zoz"));
        const Outcome out = RunVelmor(folder, {"-X6", kStock, "slot.nc", "-O", "cut.zoz"});
        ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
        const SavedGrid grid = LoadSaved(Path("cut.zoz"));
        ASSERT_EQ(grid.loaded, 1);
        for (const auto& p : c.points) {
            SCOPED_TRACE(testing::Message() << "X" << p[0] << " Y" << p[1]);
            EXPECT_NEAR(grid.At(p[0], p[1]), p[2], 1e-4);
        }
    }
}

TEST_F(RunE2eTest, OneWorkerAndAllWorkersGiveTheSameBytes) {
    ASSERT_EQ(RunVelmor(folder, {"-X6", kStock, "slot.nc", "-O", "one.zoz"}).exitCode, 0);
    WriteFile(Path("velmor.ini"), Ini("YES"));
    ASSERT_EQ(RunVelmor(folder, {"-X6", kStock, "slot.nc", "-O", "all.zoz"}).exitCode, 0);
    const std::string one = ReadFile(Path("one.zoz"));
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == ReadFile(Path("all.zoz")));
}

TEST_F(RunE2eTest, TheOptimisingRunWritesTheOptimisedProgram) {
    const Outcome out = RunVelmor(folder, {"-X7", kStock, "slot.nc", "-O", "opt.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
    // In the controller's unit of 1/1000 mm: the tool change, the rapid
    // approach, the entry above the stock at the slowed feed, the cut at the
    // programmed feed and the retract.
    EXPECT_EQ(ReadFile(Path("OPTNC.NC")), "T01M06\n"
                                          "G00Z3000\n"
                                          "X5000Y10000\n"
                                          "Z250\n"
                                          "G01Z0F50\n"
                                          "Z-2000F500\n"
                                          "X15000\n"
                                          "G00Z5000\n"
                                          "M30\n");
    // The optimising run cuts the same shape.
    const SavedGrid grid = LoadSaved(Path("opt.zoz"));
    ASSERT_EQ(grid.loaded, 1);
    EXPECT_NEAR(grid.At(10.0, 10.0), -2.0f, 1e-4);
    EXPECT_NEAR(grid.At(10.0, 12.5), 0.0f, 1e-4);
}

// Every feed of the optimised programs of these runs is above 0: rapids that
// cut or are written plain before the first F, under each air-cut and cut
// setting.
TEST_F(RunE2eTest, NoOptimisedProgramCarriesAFeedOfZero) {
    WriteFile(Path("plunge.nc"), "%\nT1 M06\nG90 G00 X5. Y10. Z-1.\nX15.\nG01 Y12. F400\n"
                                 "G00 Z5.\nM30\n%\n");
    WriteFile(Path("stops.nc"), "%\nT1 M06\nG90 G00 X5. Y10. Z5.\nG01 Z-2. F500\nM00\n"
                                "X15.\nG00 Z5.\nM30\n%\n");
    const struct {
        const char* program;
        const char* settings;
    } runs[] = {
        {"slot.nc", ""},
        {"stops.nc", ""},
        {"plunge.nc", ""},
        {"slot.nc", "[Optimize]\nOPT-AIRCUT=NO\n"},
        {"plunge.nc", "[Optimize]\nOPT-AIRCUT=NO\nOPT-CUT=NO\n"},
        {"plunge.nc", "[Optimize]\nOPT-AIRCUT=MAXOPTF\nOPT-CUT=ESCAPE\n"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.program) + " " + run.settings);
        WriteFile(Path("velmor.ini"), Ini("1") + run.settings);
        fs::remove(Path("OPTNC.NC"));
        const Outcome out = RunVelmor(folder, {"-X7", kStock, run.program, "-O", "opt.zoz"});
        ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
        const std::string program = ReadFile(Path("OPTNC.NC"));
        ASSERT_FALSE(program.empty());
        EXPECT_EQ(LinesWithoutAFeed(program), "") << program;
    }
}

// A move pitch that would need more steps than a move may take ends the
// batch with code 255 and the alarm in the run log; no move goes uncut.
TEST_F(RunE2eTest, AMovePitchBeyondTheStepCapEndsTheBatchWithAnAlarm) {
    const Outcome out =
        RunVelmor(folder, {"-X6", kStock, "-P(0.5,1e-9)", "slot.nc", "-O", "slot.zoz"});
    EXPECT_EQ(out.exitCode, 255) << out.errors;
    EXPECT_EQ(MaskTimes(Log()), "YYYY/MM/DD hh:mm:ss：" + Path("slot.nc") +
                                    "(3) - PITCH(MOVE) 1e-09 needs 1.22e+10 steps, more than "
                                    "1000000000 - 番号が範囲外です!(3行目)\n");
}

// The verify report's lengths and times stay sane whatever the machine file
// or the program holds: machine values out of their ranges are refused, so
// the report equals the one without them, and a time too large to show is
// shown as such. Under the sanitizers no sum overflows.
TEST_F(RunE2eTest, TheVerifyReportsTimesStaySane) {
    const auto report = [&](const std::string& machine, const char* program) {
        WriteFile(Path("mach.mtl"), "NAME TEST\nATC TYPE DIRECT\n" + machine);
        fs::remove(Path("verify.txt"));
        const Outcome out = RunVelmor(folder, {program, "-V6"});
        EXPECT_EQ(out.exitCode, 0) << out.errors;
        return ReadFile(Path("verify.txt"));
    };
    const std::string plain = report("", "slot.nc");
    ASSERT_NE(plain.find("全加工時間:      "), std::string::npos) << plain;
    for (const char* line :
         {"TOOL CHANGE TIME 1e38\n", "TOOL CHANGE TIME -1e39\n", "ACCELERATION(X) 1e-30\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(report(line, "slot.nc"), plain);
    }
    // A coordinate of 400 digits: a feed length and a time beyond any clock.
    WriteFile(Path("far.nc"), "%\nT1 M06\nG90 G00 X5. Y10. Z5.\nG01 Z-2. F500\nX" +
                                  std::string(400, '9') + ".\nM30\n%\n");
    const std::string far = report("", "far.nc");
    EXPECT_NE(far.find("切削送り長さ:*******\n全加工時間:*******\n"), std::string::npos) << far;
}

TEST_F(RunE2eTest, AStopModeDoesNotHoldAnUnattendedRun) {
    WriteFile(Path("ctl.ctl"), "PRODUCT = FANUC\nUNIT = 1/1000\nSTOP OPTION = SINGLE\n");
    WriteFile(Path("stops.nc"), "%\nT1 M06\nG90 G00 X5. Y10. Z5.\nG01 Z-2. F500\nM00\n"
                                "X15.\nG00 Z5.\nM30\n%\n");
    const Outcome out = RunVelmor(folder, {"-X6", kStock, "stops.nc", "-O", "stops.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
    ASSERT_EQ(RunVelmor(folder, {"-X6", kStock, "slot.nc", "-O", "slot.zoz"}).exitCode, 0);
    EXPECT_TRUE(ReadFile(Path("stops.zoz")) == ReadFile(Path("slot.zoz")));
}

TEST_F(RunE2eTest, ARapidIntoTheMaterialAbortsWithCode255AndAnAlarmInTheLog) {
    WriteFile(Path("velmor.ini"), Ini("1", "INTERFERENCE=TOOL\n"));
    WriteFile(Path("rapid.nc"), "%\nT1 M06\nG90 G00 X5. Y10. Z5.\nZ-2.\nX15.\nM30\n%\n");
    // The normal run and the fast run alike.
    for (const char* level : {"-X6", "-X6f"}) {
        SCOPED_TRACE(level);
        fs::remove(Path("velmor.log"));
        fs::remove(Path("rapid.zoz"));
        const Outcome out = RunVelmor(folder, {level, kStock, "rapid.nc", "-O", "rapid.zoz"});
        EXPECT_EQ(out.exitCode, 255) << out.errors;
        // The alarm follows the stamp with the program and the line that hit.
        EXPECT_EQ(MaskTimes(Log()), "YYYY/MM/DD hh:mm:ss：" + Path("rapid.nc") +
                                        "(4) - 工具が破損しました(G00干渉)\n");
        // The same line on the error stream, for a user at a terminal.
        EXPECT_NE(MaskTimes(out.errors)
                      .find("velmor: YYYY/MM/DD hh:mm:ss：" + Path("rapid.nc") +
                            "(4) - 工具が破損しました(G00干渉)\n"),
                  std::string::npos)
            << out.errors;
        // The workpiece of an aborted run is still saved.
        EXPECT_TRUE(fs::exists(Path("rapid.zoz")));
    }
}

TEST_F(RunE2eTest, AG41PocketIsMachinedInsideItsContour) {
    // The pocket 5 < X < 15, 5 < Y < 15 run counter-clockwise; D1 takes the
    // tool's radius (2) when the D word is read.
    WriteFile(Path("ctl.ctl"), "PRODUCT = FANUC\nUNIT = 1/1000\nD-CODE VALUE = AUTO\n");
    const std::string contour = "X15.\nY15.\nX5.\nY5.\nX10.\n";
    WriteFile(Path("g41.nc"), "%\nT1 M06\nG90 G00 X10. Y10. Z5.\nG01 Z-2. F500\n"
                              "G41 D1 X10. Y5.\n" +
                                  contour + "G40 X10. Y10.\nG00 Z5.\nM30\n%\n");
    WriteFile(Path("plain.nc"), "%\nT1 M06\nG90 G00 X10. Y10. Z5.\nG01 Z-2. F500\n"
                                "X10. Y5.\n" +
                                    contour + "X10. Y10.\nG00 Z5.\nM30\n%\n");
    const Outcome out = RunVelmor(folder, {"-X6", kStock, "g41.nc", "-O", "g41.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
    ASSERT_EQ(RunVelmor(folder, {"-X6", kStock, "plain.nc", "-O", "plain.zoz"}).exitCode, 0);
    EXPECT_FALSE(ReadFile(Path("g41.zoz")) == ReadFile(Path("plain.zoz")));
    // One pitch outside the contour the material stands with G41 and is cut
    // without it; one pitch inside both cut.
    const SavedGrid g41 = LoadSaved(Path("g41.zoz"));
    ASSERT_EQ(g41.loaded, 1);
    EXPECT_NEAR(g41.At(10.0, 4.5), 0.0f, 1e-4);
    EXPECT_NEAR(g41.At(15.5, 10.0), 0.0f, 1e-4);
    EXPECT_NEAR(g41.At(10.0, 5.5), -2.0f, 1e-4);
    EXPECT_NEAR(g41.At(14.5, 10.0), -2.0f, 1e-4);
    const SavedGrid plain = LoadSaved(Path("plain.zoz"));
    ASSERT_EQ(plain.loaded, 1);
    EXPECT_NEAR(plain.At(10.0, 4.5), -2.0f, 1e-4);
    EXPECT_NEAR(plain.At(15.5, 10.0), -2.0f, 1e-4);
    // The PRE READ look-ahead machines the same workpiece.
    WriteFile(Path("ctl.ctl"),
              "PRODUCT = FANUC\nUNIT = 1/1000\nD-CODE VALUE = AUTO\nPRE READ = 5\n");
    ASSERT_EQ(RunVelmor(folder, {"-X6", kStock, "g41.nc", "-O", "preread.zoz"}).exitCode, 0);
    EXPECT_TRUE(ReadFile(Path("preread.zoz")) == ReadFile(Path("g41.zoz")));
}

TEST_F(RunE2eTest, TheBundledSamplesRunAsTheMainJobRunsThem) {
    const fs::path samples = fs::path(VELMOR_TEST_DATA) / ".." / ".." / "samples";
    ASSERT_TRUE(fs::exists(samples / "sample.nc"));
    fs::copy(samples, Path("samples"));
    fs::create_directory(Path("out"));
    const Outcome out = RunVelmor(Path("samples"), {"-X7", "-D(100,80,30,0,0,-30)", "sample.nc",
                                                    "-VA", "-O", "../out/machined.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << ReadFile(Path("out/velmor.log"));
    EXPECT_TRUE(fs::exists(Path("out/machined.zoz")));
    EXPECT_FALSE(ReadFile(Path("out/OPTNC.NC")).empty());
    EXPECT_EQ(LinesWithoutAFeed(ReadFile(Path("out/OPTNC.NC"))), "");
    EXPECT_EQ(MaskTimes(ReadFile(Path("out/velmor.log"))),
              "YYYY/MM/DD hh:mm:ss：" + Path("samples/sample.nc") + "\n");
    // The verify report after the run, and the required flute lengths: the
    // program path, then one line per tool in the order the tools were used.
    EXPECT_NE(ReadFile(Path("out/verify.txt")).find(Path("samples/sample.nc")), std::string::npos);
    const std::string lengths = ReadFile(Path("out/有効刃長.txt"));
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = lengths.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(lengths.substr(at, end - at));
    ASSERT_EQ(lines.size(), 5u) << lengths;
    EXPECT_EQ(lines[0], Path("samples/sample.nc"));
    const char* tools[] = {"T01:", "T03:", "T02:", "T04:"};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(lines[k + 1].rfind(tools[k], 0), 0u) << lines[k + 1];
    const SavedGrid grid = LoadSaved(Path("out/machined.zoz"));
    ASSERT_EQ(grid.loaded, 1);
    // Faced 1 mm everywhere the face passes, the pocket 6 mm deep at its middle.
    EXPECT_NEAR(grid.At(50.0, 10.0), -1.0f, 1e-3);
    EXPECT_NEAR(grid.At(50.0, 40.0), -6.0f, 1e-3);
}

// The fast run of the sample job machines what the normal run machines: at
// a move pitch of 0.02 mm every height agrees within 1 micrometre plus half
// a step, the most a position between two steps of the normal run can add.
TEST_F(RunE2eTest, TheFastRunMachinesTheSampleAsTheNormalRunDoes) {
    const fs::path samples = fs::path(VELMOR_TEST_DATA) / ".." / ".." / "samples";
    fs::copy(samples, Path("samples"));
    fs::create_directory(Path("out"));
    const double movePitch = 0.02;
    const char* stock = "-D(100,80,30,0,0,-30)";
    std::vector<float> heights[2];
    const char* levels[2] = {"-X6", "-X6f"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(levels[k]);
        const std::string saved = std::string("../out/") + (k ? "fast" : "normal") + ".zoz";
        const Outcome out = RunVelmor(Path("samples"),
                                      {levels[k], stock, "-P(0.2,0.02)", "sample.nc", "-O", saved});
        ASSERT_EQ(out.exitCode, 0) << out.errors << ReadFile(Path("out/velmor.log"));
        const SavedGrid grid = LoadSaved(Path("samples/" + saved));
        ASSERT_EQ(grid.loaded, 1);
        // Faced 1 mm where the face passes, the pocket 6 mm deep at its middle.
        EXPECT_NEAR(grid.At(50.0, 10.0), -1.0f, 1e-3);
        EXPECT_NEAR(grid.At(50.0, 40.0), -6.0f, 1e-3);
        const WorkpieceGrid& g = gWorkpieceGrid;
        heights[k].assign(g.heights, g.heights + size_t(g.nx) * size_t(g.ny));
    }
    ASSERT_EQ(heights[0].size(), heights[1].size());
    const double tolerance = 0.001 + movePitch / 2.0;
    int apart = 0;
    double most = 0.0;
    for (size_t c = 0; c < heights[0].size(); ++c) {
        const double d = std::fabs(double(heights[0][c]) - double(heights[1][c]));
        most = std::max(most, d);
        if (d > tolerance) ++apart;
    }
    EXPECT_EQ(apart, 0) << "largest difference " << most;
}

// Every file a run leaves in a folder, by name; the run log with its times
// masked.
std::vector<std::pair<std::string, std::string>> FilesOf(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        std::string bytes = ReadFile(e.path().string());
        if (name == "velmor.log") bytes = MaskTimes(bytes);
        files.emplace_back(name, bytes);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The sample job and the slot program, each run on one thread, on three
// workers and on every worker, with the cut-data log on: the workpiece, the
// optimised program, the cut data and every report are the same bytes. Run
// without optimising or checks, the workers cut positions in batches (one
// thread cuts one at a time). The outputs name the folder they were written
// to, so every run has the same one.
TEST_F(RunE2eTest, TheOutputsAreTheSameBytesOnAnyWorkerCount) {
    const fs::path samples = fs::path(VELMOR_TEST_DATA) / ".." / ".." / "samples";
    fs::copy(samples, Path("samples"));
    const std::string sampleIni = ReadFile(Path("samples/velmor.ini"));
    const struct {
        const char* name;
        std::string runFolder;
        std::vector<std::string> args;
        int checksOff; // 1: no interference check, so positions are cut in batches
    } jobs[] = {
        {"sample job",
         Path("samples"),
         {"-X7", "-D(100,80,30,0,0,-30)", "sample.nc", "-VA", "-O", "../out/machined.zoz"},
         0},
        {"slot program", folder, {"-X7", kStock, "slot.nc", "-O", "out/slot.zoz"}, 0},
        {"sample job without optimising or checks",
         Path("samples"),
         {"-X6", "-D(100,80,30,0,0,-30)", "sample.nc", "-VA", "-O", "../out/machined.zoz"},
         1},
        {"slot program without optimising or checks",
         folder,
         {"-X6", kStock, "slot.nc", "-O", "out/slot.zoz"},
         1},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.name);
        std::vector<std::vector<std::pair<std::string, std::string>>> outcomes;
        for (const char* workers : {"1", "4", "YES"}) {
            SCOPED_TRACE(std::string("threadnc=") + workers);
            std::string ini = sampleIni;
            const size_t at = ini.find("threadnc=YES");
            ASSERT_NE(at, std::string::npos);
            ini.replace(at, 12, std::string("threadnc=") + workers);
            const size_t cut = ini.find("CUT-DATA=NO");
            ASSERT_NE(cut, std::string::npos);
            ini.replace(cut, 11, "CUT-DATA=YES");
            if (job.checksOff) {
                for (const char* check : {"INTERFERENCE=YES", "ARBOR CHECK=YES"}) {
                    const size_t k = ini.find(check);
                    ASSERT_NE(k, std::string::npos);
                    ini.replace(k + std::string(check).size() - 3, 3, "NO");
                }
            }
            WriteFile(Path("samples/velmor.ini"), ini);
            std::string slotIni =
                Ini(workers, job.checksOff ? "INTERFERENCE=NO\nARBOR CHECK=NO\n" : "");
            for (const char* key : {"Target_LOGdir=", "Target_LENGTHdir=", "Target_OPT-NCdir="}) {
                const size_t k = slotIni.find(std::string(key) + "\n");
                ASSERT_NE(k, std::string::npos);
                slotIni.insert(k + std::string(key).size(), "out");
            }
            slotIni.replace(slotIni.find("CUT-DATA=NO"), 11,
                            "CUT-DATA=YES\nTarget_CUT-DATAdir=out");
            WriteFile(Path("velmor.ini"), slotIni);
            std::error_code error;
            fs::remove_all(Path("out"), error);
            fs::create_directory(Path("out"));
            const Outcome out = RunVelmor(job.runFolder, job.args);
            ASSERT_EQ(out.exitCode, 0) << out.errors;
            outcomes.push_back(FilesOf(Path("out")));
            ASSERT_GE(outcomes.back().size(), job.checksOff ? 2u : 3u);
        }
        for (size_t k = 1; k < outcomes.size(); ++k) {
            ASSERT_EQ(outcomes[k].size(), outcomes[0].size());
            for (size_t f = 0; f < outcomes[0].size(); ++f) {
                EXPECT_EQ(outcomes[k][f].first, outcomes[0][f].first);
                EXPECT_TRUE(outcomes[k][f].second == outcomes[0][f].second)
                    << outcomes[0][f].first << " differs for run " << k;
            }
        }
    }
}

} // namespace
