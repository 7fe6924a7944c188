// velmor on a real X server (Xvfb) with the sample workpiece: a screenshot of
// the screen shows its window with the menu bar on top and the shaded block
// in the view below it. Skipped only when Xvfb is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "display/png_image.h"
#include "velmor_process.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXwd = "/usr/bin/xwd";
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// Starts the program with the arguments and the environment changes; the
// child's output goes to the file.
pid_t Spawn(const std::vector<std::string>& args, const std::string& folder,
            const std::string& display, const std::string& output) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    FILE* out = std::fopen(output.c_str(), "w");
    if (out) {
        ::dup2(fileno(out), 1);
        ::dup2(fileno(out), 2);
    }
    std::vector<std::string> text = args;
    std::vector<char*> argv;
    for (std::string& a : text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The screen as 0x00RRGGBB pixels from an XWD file (Z pixmap, 24 or 32 bits).
struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t BigEndian(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 |
           uint32_t(uint8_t(d[at + 2])) << 8 | uint32_t(uint8_t(d[at + 3]));
}

bool ReadXwd(const std::string& data, Screen* screen) {
    if (data.size() < 100) return false;
    const uint32_t headerSize = BigEndian(data, 0), width = BigEndian(data, 16),
                   height = BigEndian(data, 20), byteOrder = BigEndian(data, 28),
                   bitsPerPixel = BigEndian(data, 44), bytesPerLine = BigEndian(data, 48),
                   colours = BigEndian(data, 76);
    const size_t bytes = bitsPerPixel / 8, start = headerSize + size_t(colours) * 12;
    if ((bytes != 3 && bytes != 4) || data.size() < start + size_t(bytesPerLine) * height)
        return false;
    screen->width = int(width);
    screen->height = int(height);
    screen->pixels.assign(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = start + size_t(y) * bytesPerLine + x * bytes;
            uint32_t p = 0;
            for (size_t b = 0; b < bytes; ++b) {
                const uint32_t byte = uint8_t(data[at + b]);
                p |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (bytes - 1 - b));
            }
            screen->pixels[size_t(y) * width + x] = p & 0xFFFFFFu;
        }
    return true;
}

int Red(uint32_t p) {
    return int(p >> 16) & 255;
}
int Green(uint32_t p) {
    return int(p >> 8) & 255;
}
int Blue(uint32_t p) {
    return int(p) & 255;
}
// The sample's work colour is blue: its shades keep blue well above red and green.
bool WorkShade(uint32_t p) {
    return Blue(p) > Red(p) + 40 && Blue(p) > Green(p) + 40;
}
bool Light(uint32_t p) {
    return Red(p) > 200 && Green(p) > 200 && Blue(p) > 200;
}
bool Dark(uint32_t p) {
    return Red(p) < 110 && Green(p) < 110 && Blue(p) < 110;
}

struct Looked {
    int windowRight = 0, windowBottom = 0; // the window's extent from the top-left
    int viewTop = -1;                      // first row with the work's shades
    int shadePixels = 0;
    int menuTextPixels = 0, menuLightPixels = 0;
};

// The window stands at the top-left corner of the black screen (no window
// manager): its extent, the first row of shaded pixels, and the menu bar's
// light background and dark letters in the rows above the view.
Looked Look(const Screen& s) {
    Looked l;
    while (l.windowRight < s.width && s.At(l.windowRight, 1) != 0)
        ++l.windowRight;
    while (l.windowBottom < s.height && s.At(1, l.windowBottom) != 0)
        ++l.windowBottom;
    for (int y = 0; y < l.windowBottom; ++y)
        for (int x = 0; x < l.windowRight; ++x)
            if (WorkShade(s.At(x, y))) {
                if (l.viewTop < 0) l.viewTop = y;
                ++l.shadePixels;
            }
    const int menuRows = 18;
    for (int y = 0; y < menuRows && y < l.windowBottom; ++y)
        for (int x = 0; x < l.windowRight; ++x) {
            l.menuTextPixels += Dark(s.At(x, y)) ? 1 : 0;
            l.menuLightPixels += Light(s.At(x, y)) ? 1 : 0;
        }
    return l;
}

void SaveScreenshot(const Screen& s, const std::string& path) {
    std::vector<std::vector<uint8_t>> rows(size_t(s.height),
                                           std::vector<uint8_t>(size_t(s.width) * 3));
    std::vector<const uint8_t*> pointers;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint32_t p = s.At(x, y);
            rows[size_t(y)][size_t(x) * 3] = uint8_t(Red(p));
            rows[size_t(y)][size_t(x) * 3 + 1] = uint8_t(Green(p));
            rows[size_t(y)][size_t(x) * 3 + 2] = uint8_t(Blue(p));
        }
        pointers.push_back(rows[size_t(y)].data());
    }
    WritePngFile(path.c_str(), pointers.data(), s.width, s.height);
}

TEST(WindowXvfbTest, TheWindowShowsTheMenuBarAndTheShadedSampleWorkpiece) {
    if (::access(kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(::access(kXwd, X_OK), 0) << "xwd (x11-apps) is needed for the screenshot";

    // A display number of our own.
    int number = 300 + int(::getpid() % 400);
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    const std::string display = ":" + std::to_string(number);
    const fs::path folder =
        fs::temp_directory_path() / ("velmor_xvfb_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path samples = fs::path(VELMOR_TEST_DATA) / ".." / ".." / "samples";
    fs::copy(samples, folder / "samples");

    const pid_t server =
        Spawn({kXvfb, display, "-screen", "0",
               std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
               "-nolisten", "tcp", "-noreset"},
              "", "", (folder / "xvfb.txt").string());
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 200 && !fs::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(socket)) << velmor_process::ReadFile((folder / "xvfb.txt").string());

    const pid_t velmor =
        Spawn({std::string(VELMOR_BINARY_DIR) + "/velmor", "-D(100,80,30,0,0,-30)", "sample.nc"},
              (folder / "samples").string(), display, (folder / "velmor.txt").string());

    // Screenshots until the window shows the workpiece, at most 30 s.
    Screen screen;
    Looked looked;
    const std::string shot = (folder / "screen.xwd").string();
    for (int i = 0; i < 150; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const pid_t xwd = Spawn({kXwd, "-root", "-silent", "-out", shot}, "", display,
                                (folder / "xwd.txt").string());
        int status = 0;
        ::waitpid(xwd, &status, 0);
        if (!ReadXwd(velmor_process::ReadFile(shot), &screen)) continue;
        looked = Look(screen);
        if (looked.shadePixels > 10000) break;
    }
    const bool stillRunning = ::waitpid(velmor, nullptr, WNOHANG) == 0;
    Stop(velmor);
    Stop(server);
    if (screen.width > 0)
        SaveScreenshot(screen, std::string(VELMOR_BINARY_DIR) + "/window_xvfb.png");

    EXPECT_TRUE(stillRunning) << "velmor ended by itself: "
                              << velmor_process::ReadFile((folder / "velmor.txt").string());
    ASSERT_EQ(screen.width, kScreenWidth);
    // A window of the default size at the top-left.
    EXPECT_GT(looked.windowRight, 600);
    EXPECT_GT(looked.windowBottom, 400);
    // The shaded block inside the view, below the menu bar.
    EXPECT_GT(looked.shadePixels, 10000);
    EXPECT_GT(looked.viewTop, 18);
    // The menu bar: a light strip with the titles' letters in it.
    EXPECT_GT(looked.menuLightPixels, looked.windowRight * 8);
    EXPECT_GT(looked.menuTextPixels, 200);
    fs::remove_all(folder);
}

} // namespace
