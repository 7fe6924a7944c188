// The velmor program started as a user starts it: with a bad argument, a
// missing NC program or a missing setting file it ends by itself, says why
// in the run log or on the error stream, and gives the right exit code. Each
// run is killed after a time limit, which fails the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTimeLimitSeconds = 20;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

struct Outcome {
    int exitCode = -1000; // -1000: did not end by itself within the limit
    std::string errors;   // the error stream
};

// Runs velmor in the folder with the arguments; kills it at the time limit.
Outcome RunVelmor(const std::string& folder, const std::vector<std::string>& args) {
    const std::string program = std::string(VELMOR_BINARY_DIR) + "/velmor";
    const std::string errorFile = folder + "/stderr.txt";
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        const int fd = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, 2);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    Outcome outcome;
    if (pid < 0) return outcome;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimitSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            outcome.errors = ReadFile(errorFile);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.errors = ReadFile(errorFile);
    return outcome;
}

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
        WriteFile(folder + "/prog.nc", "G0X0Y0Z10\n");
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
