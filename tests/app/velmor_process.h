// Starts the velmor program as a user does, in a folder with arguments,
// and kills it at a time limit (which fails the test that waits for it).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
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

namespace velmor_process {

// Generous: a sanitizer build on a busy machine runs the sample job in 40 s.
inline constexpr int kTimeLimitSeconds = 180;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

struct Outcome {
    int exitCode = -1000; // -1000: did not end by itself within the limit
    std::string errors;   // the error stream
};

// Starts velmor in the folder with the arguments, its error stream into
// "stderr.txt" there; returns the process id, or -1.
inline pid_t StartVelmor(const std::string& folder, const std::vector<std::string>& args) {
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
        // No screen: the run is the headless one whatever desktop the tests
        // were started from.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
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
    return pid;
}

// Waits for a started velmor; kills it at the time limit.
inline Outcome WaitVelmor(pid_t pid, const std::string& folder,
                          int timeLimitSeconds = kTimeLimitSeconds) {
    Outcome outcome;
    if (pid < 0) return outcome;
    const std::string errorFile = folder + "/stderr.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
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

// The INI file, and a flat end mill, a controller and a machine of the kind
// most tests use, written into the folder.
inline void WriteSettingSet(const std::string& folder, const std::string& ini) {
    WriteFile(folder + "/velmor.ini", ini);
    WriteFile(folder + "/tools.ttl", "I1\nMAGAZINE1 FLAT 4,20\nLENGTH 50\n");
    WriteFile(folder + "/ctl.ctl", "PRODUCT = FANUC\nUNIT = 1/1000\n");
    WriteFile(folder + "/mach.mtl", "NAME TEST\nATC TYPE DIRECT\n");
}

// A fresh folder under /tmp for a test's velmor runs, removed afterwards. A
// fixture that adds its own SetUp calls this one first and stops on its
// fatal failure.
class FolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmor_test_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder = made;
        ASSERT_TRUE(std::filesystem::exists(std::string(VELMOR_BINARY_DIR) + "/velmor"))
            << "build the velmor program first";
    }
    void TearDown() override {
        std::error_code error;
        if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    std::string Log() const { return ReadFile(Path("velmor.log")); }
    std::string folder;
};

// Runs velmor in the folder with the arguments; kills it at the time limit.
inline Outcome RunVelmor(const std::string& folder, const std::vector<std::string>& args,
                         int timeLimitSeconds = kTimeLimitSeconds) {
    return WaitVelmor(StartVelmor(folder, args), folder, timeLimitSeconds);
}

} // namespace velmor_process
