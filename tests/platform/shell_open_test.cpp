// Programs are started with their arguments as they stand, never through a
// shell; the opener gets the path as one argument, and a name that looks
// like an option is passed as a path.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/shell_open.h"

namespace {

namespace fs = std::filesystem;

class ShellOpenTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmor_open_XXXXXX";
        folder_ = mkdtemp(pattern);
        // A stand-in for xdg-open that writes its arguments, one per line.
        const std::string script = folder_ + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                              << folder_ << "/args.tmp\"\nmv \"" << folder_ << "/args.tmp\" \""
                              << folder_ << "/args.txt\"\n";
        chmod(script.c_str(), 0755);
        const char* path = getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", (folder_ + ":" + oldPath_).c_str(), 1);
        SetFileOpener(nullptr);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    // The arguments the stand-in received, waiting for it to finish.
    std::string Arguments() const {
        const std::string file = folder_ + "/args.txt";
        for (int k = 0; k < 500 && !fs::exists(file); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string folder_, oldPath_;
};

TEST_F(ShellOpenTest, ThePathIsOneArgumentAndNeverAnOption) {
    const struct {
        const char* path;
        const char* received;
    } cases[] = {
        {"report with spaces; $(touch x).txt", "report with spaces; $(touch x).txt\n"},
        {"--help", "./--help\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::error_code error;
        fs::remove(folder_ + "/args.txt", error);
        EXPECT_EQ(OpenWithAssociatedProgram(c.path), 1);
        EXPECT_EQ(Arguments(), c.received);
        EXPECT_FALSE(fs::exists("x"));
    }
}

TEST_F(ShellOpenTest, AProgramGetsItsArgumentsAsTheyStand) {
    // By its path, or by a bare name along PATH.
    for (const std::string& program : {folder_ + "/xdg-open", std::string("xdg-open")}) {
        SCOPED_TRACE(program);
        std::error_code error;
        fs::remove(folder_ + "/args.txt", error);
        EXPECT_EQ(StartProgram(program, {"/j12", "a \"b\" c.nc", "$(touch x)", ""}), 1);
        EXPECT_EQ(Arguments(), "/j12\na \"b\" c.nc\n$(touch x)\n\n");
        EXPECT_FALSE(fs::exists("x"));
    }
    EXPECT_EQ(StartProgram("", {"a"}), 0);
    EXPECT_EQ(StartProgram(folder_ + "/no such editor", {"a"}), 0);
}

TEST_F(ShellOpenTest, NothingIsStartedWithoutAPathOrAnOpener) {
    EXPECT_EQ(OpenWithAssociatedProgram(""), 0);
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(OpenWithAssociatedProgram("report.txt"), 0);
}

} // namespace
