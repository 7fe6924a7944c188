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

class VelmorProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmor_app_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder = made;
        ASSERT_TRUE(std::filesystem::exists(std::string(VELMOR_BINARY_DIR) + "/velmor"))
            << "build the velmor program first";
        // A setting set of its own: the run log in this folder.
        WriteFile(folder + "/velmor.ini", "[Table]\nTOOL_TABLE=tools.ttl\n"
                                          "CONTROLLER_TABLE=ctl.ctl\nMACHINE_TABLE=mach.mtl\n"
                                          "[OUTPUTdata]\nTarget_LOGdir=\n");
        WriteFile(folder + "/tools.ttl", "MAGAZINE 1\nBALL 10\nLENGTH 50\n");
        WriteFile(folder + "/ctl.ctl", "UNIT 1000\n");
        WriteFile(folder + "/mach.mtl", "NAME TEST\n");
        WriteFile(folder + "/prog.nc", "%\nG0X0Y0Z10\n%\n");
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::string Log() const { return ReadFile(folder + "/velmor.log"); }
    std::string folder;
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
        {{"-P(0,1)", "-X6", "prog.nc"}, "-P(0,1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const Outcome out = RunVelmor(folder, c.args);
        EXPECT_EQ(out.exitCode, 0) << out.errors;
        EXPECT_NE(out.errors.find(c.said), std::string::npos) << out.errors;
    }
}

TEST_F(VelmorProgramTest, WithoutArgumentsTheProgramEndsWithZeroAndLeavesItsIniAlone) {
    const std::string before = ReadFile(folder + "/velmor.ini");
    const Outcome out = RunVelmor(folder, {});
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(ReadFile(folder + "/velmor.ini"), before);
}

} // namespace
