// The velmor program started as a user starts it: with a bad argument, a
// missing NC program or a missing setting file it ends by itself, says why
// in the run log or on the error stream, and gives the right exit code. Each
// run is killed after a time limit, which fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/velmor_process.h"

namespace {

using velmor_process::Outcome;
using velmor_process::ReadFile;
using velmor_process::RunVelmor;
using velmor_process::WriteFile;

class VelmorProgramTest : public velmor_process::FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        if (HasFatalFailure()) return;
        // A setting set of its own: the run log in this folder.
        WriteFile(folder + "/velmor.ini", "[Table]\nTOOL_TABLE=tools.ttl\n"
                                          "CONTROLLER_TABLE=ctl.ctl\nMACHINE_TABLE=mach.mtl\n"
                                          "[OUTPUTdata]\nTarget_LOGdir=\n");
        WriteFile(folder + "/tools.ttl", "MAGAZINE 1\nBALL 10\nLENGTH 50\n");
        WriteFile(folder + "/ctl.ctl", "UNIT 1000\n");
        WriteFile(folder + "/mach.mtl", "NAME TEST\n");
        WriteFile(folder + "/prog.nc", "%\nG0X0Y0Z10\n%\n");
    }
};

TEST_F(VelmorProgramTest, BatchWorkThatCannotBeDoneEndsWithALogLineAndCode255) {
    const std::string longName = std::string(300, 'n') + ".nc";
    const struct {
        std::vector<std::string> args;
        const char* logged;
        const char* said; // on the error stream, "" for nothing asked
    } cases[] = {
        {{"-X6", "missing.nc"}, "missing.nc - ", ""},
        {{"-V6"}, " - ", ""},
        {{"-XOH2", "0.5", "-O", "out.zoz"}, "(-D)", ""},
        {{"-X6", longName}, " - ", "nnnnnnnn..."},
        // An option or a value velmor cannot use, and a level with nothing to do
        // (the program speaks Japanese unless its message file says otherwise).
        {{"-P(0,1)", "-X6", "prog.nc"}, "prog.nc - コマンドラインに使えないオプション", "-P(0,1)"},
        {{"-X6", "prog.nc", "-P", "-O", "out.zoz"},
         "prog.nc - コマンドラインに使えないオプション",
         "\"-P\""},
        {{"--help", "-X6", "prog.nc"},
         "prog.nc - コマンドラインに使えないオプション",
         "Options velmor accepts"},
        {{"-X8", "prog.nc"}, "prog.nc - コマンドラインに使えないオプション", "\"-X8\""},
        {{"-X4"}, " - コマンドラインに一括処理の指示がありません", "Options velmor accepts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::filesystem::remove(folder + "/velmor.log");
        const Outcome out = RunVelmor(folder, c.args);
        EXPECT_EQ(out.exitCode, 255) << out.errors;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_NE(out.errors.find(c.said), std::string::npos) << out.errors;
    }
}

TEST_F(VelmorProgramTest, AMissingSettingFileOrARefusedValueIsSaidAndTheBatchGoesOn) {
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"-T", "nosuch", "-X6", "prog.nc"}, "nosuch.TTL"},
        {{"-M", "nomachine.mtl", "-X6", "prog.nc"}, "nomachine.mtl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const Outcome out = RunVelmor(folder, c.args);
        EXPECT_EQ(out.exitCode, 0) << out.errors;
        EXPECT_NE(out.errors.find(c.said), std::string::npos) << out.errors;
    }
}

TEST_F(VelmorProgramTest, WithoutArgumentsTheProgramSaysItHasNoDisplayAndLeavesItsIniAlone) {
    const std::string before = ReadFile(folder + "/velmor.ini");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-T", "tools"}}) {
        const Outcome out = RunVelmor(folder, args);
        EXPECT_EQ(out.exitCode, 255) << out.errors;
        EXPECT_NE(out.errors.find("画面がありません"), std::string::npos) << out.errors;
        EXPECT_NE(out.errors.find("Options velmor accepts"), std::string::npos) << out.errors;
        EXPECT_EQ(ReadFile(folder + "/velmor.ini"), before);
        EXPECT_TRUE(Log().empty());
    }
}

TEST_F(VelmorProgramTest, ANameWithQuotesAndBlanksIsOneName) {
    // Were the arguments joined and split again, the name would add an
    // output option that saves elsewhere.
    const std::string odd = "prog.nc\" -O\"" + folder + "/elsewhere";
    const Outcome out = RunVelmor(folder, {"-X6", "-D(10,10,5,0,0,-5)", odd});
    EXPECT_EQ(out.exitCode, 255) << out.errors;
    EXPECT_NE(Log().find(odd + " - NCデータが存在しません\n"), std::string::npos) << Log();
    EXPECT_FALSE(std::filesystem::exists(folder + "/elsewhere.ZOZ"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/elsewhere"));
}

} // namespace
