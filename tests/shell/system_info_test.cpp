// System information: the fixed modern code and build, the name from the
// distribution and the kernel, the release names of the builds, the
// processors and the ideal processor, composition, themes, memory figures
// and the window count.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "platform/system_info.h"
#include "shell_test_support.h"

namespace {

// Gives the path of a sample file in the shell part of the test data, whether or not such a file
// exists.
std::string Data(const char* name) {
    return std::string(VELMOR_TEST_DATA) + "/shell/" + name;
}

class SystemInfoTest : public ::testing::Test {
  protected:
    // The description, the theme state and the processor figures are globals, so each test starts
    // and ends with a reset.
    void SetUp() override { shell_test::ResetAll(); }
    void TearDown() override { shell_test::ResetAll(); }
};

TEST_F(SystemInfoTest, TheSystemIsDescribedAsAModernOneWithItsOwnName) {
    int code = 0, build = 0;
    std::string name;
    DescribeOs(&code, &build, &name);
    EXPECT_EQ(code, kOsCodeModern);
    EXPECT_EQ(build, kOsBuildModern);
    EXPECT_EQ(gOsDescription.osName, name);
    EXPECT_FALSE(name.empty());
    // Strictly less, which leaves room for the closing zero in a buffer of that size.
    EXPECT_LT(name.size(), kOsNameBuffer);
    EXPECT_EQ(gOsDescription.underWow64, 0);
    EXPECT_EQ(gOsDescription.updateLevel, 0);
    KernelDescription kernel;
    ASSERT_EQ(QueryKernel(kernel), 1);
    // Compares the first eight characters of the kernel release, so "6.1.0-18-amd64" would be
    // looked for as "6.1.0-18". A shorter release is taken whole.
    EXPECT_NE(name.find(kernel.release.substr(0, 8)), std::string::npos);
    // No old-system branch: composition is off on a Vista-or-later code, and
    // the pump reads a build of the modern pump.
    int vista = -1, composition = -1;
    QueryDwmComposition(&vista, &composition);
    EXPECT_EQ(vista, 1);
    EXPECT_EQ(composition, 0);
    EXPECT_GE(build, 19041);
    EXPECT_GE(code, 24);
    EXPECT_EQ(GetProcessBitness(), int(sizeof(void*) * 8));
}

TEST_F(SystemInfoTest, TheDistributionsNameIsItsPrettyNameOrItsNameAndVersion) {
    // The pretty name wins, then the name with its version, then the name alone. A missing file
    // gives an empty string.
    EXPECT_EQ(ReadOsReleaseName(Data("os-release")), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(ReadOsReleaseName(Data("os-release-no-pretty")), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(ReadOsReleaseName(Data("os-release-name-only")), "Tiny OS");
    EXPECT_EQ(ReadOsReleaseName(Data("missing")), "");
}

TEST_F(SystemInfoTest, ReleaseNamesOfBuilds) {
    const struct {
        int build;
        const char* windows10;
        const char* windows11;
    } cases[] = {
        {19045, " Ver 22H2", " Build19045"},   {10240, " Ver 1507", " Build10240"},
        {22631, " Build22631", " Ver 23H2"},   {21996, " Build21996", " Ver PREV"},
        {18999, " Build18999", " Build18999"}, {0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        // The old text must be replaced in every case, even by an empty one for build 0. A build
        // that a function has no name for gives its number, as 19045 does under Windows 11.
        std::string text = "old";
        NameWindows10Release(c.build, text);
        EXPECT_EQ(text, c.windows10);
        NameWindows11Release(c.build, text);
        EXPECT_EQ(text, c.windows11);
    }
}

TEST_F(SystemInfoTest, TheIdealProcessorIsAppliedOnlyBelowTheProcessorCountOfSeveral) {
    cpu_set_t before;
    // Applying an ideal processor may change where this thread can run, so its mask is saved here
    // and put back after each case.
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    const struct {
        // Applied needs a request from 0 to count - 1 and more than one processor: 4 of 4 is past
        // the last index, 3, and 0 of 1 has no choice to make.
        int requested, count, applied;
    } cases[] = {{-1, 4, 0}, {4, 4, 0}, {0, 1, 0}, {5, 4, 0}, {0, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        gRequestedIdealProcessor = c.requested;
        gProcessorCount = c.count;
        if (c.applied && CountProcessors() < 1) continue;
        EXPECT_EQ(SetMainThreadIdealProcessor(), c.applied);
        sched_setaffinity(0, sizeof before, &before); // the test's thread as it was
    }
    EXPECT_GE(CountProcessors(), 1);
}

TEST_F(SystemInfoTest, ThemesAreNotPresentAndAreTriedOnce) {
    // -1 means not tried yet and 0 means tried without success, so the second call finds the
    // answer already there.
    EXPECT_EQ(gThemeSupport.themeState, -1);
    ApplyDialogTheme(kNoWindow);
    EXPECT_EQ(gThemeSupport.themeState, 0);
    ApplyDialogTheme(kNoWindow);
    EXPECT_EQ(gThemeSupport.themeState, 0);
    FreeThemeLibrary();
    EXPECT_EQ(LoadThemeLibrary(), 0);
}

TEST_F(SystemInfoTest, TheAvailableMemoryLiesWithinWhatTheSystemHas) {
    MemoryStatus status;
    ASSERT_EQ(QueryMemoryStatus(status), 1);
    uint64_t available = 0;
    ASSERT_EQ(QueryAvailableMemory(available), 1);
    EXPECT_GT(available, 0u);
    // Available memory is bounded twice, by physical memory plus swap and by the address space.
    EXPECT_LE(available, status.totalPhysical + status.totalSwap);
    EXPECT_LE(available, status.totalVirtual);
}

TEST_F(SystemInfoTest, MemoryFiguresAndTheCountOfOtherTopLevelWindows) {
    double figures[6] = {};
    GetMemoryFigures(figures);
    EXPECT_GT(figures[0], 0.0);
    // The figures come in pairs, and the second of a pair is never above the first. The middle
    // pair may be zero, so only its order is checked.
    EXPECT_LE(figures[1], figures[0]);
    EXPECT_LE(figures[3], figures[2]);
    EXPECT_GT(figures[4], 0.0);
    EXPECT_LE(figures[5], figures[4]);
    const WindowHandle own = CreateWindowRecord("D", "", nullptr);
    const WindowHandle other = CreateWindowRecord("M", "", nullptr);
    CreateWindowOfClass("none", "", 0, 0, 0, 0, 1, 1, other); // no class: not made
    // The window passed in is left out of the count, which leaves one; with kNoWindow nothing is
    // left out and both count.
    EXPECT_EQ(WriteTopLevelWindows(own, 0), 1);
    EXPECT_EQ(WriteTopLevelWindows(kNoWindow, 0), 2);
}

} // namespace
