// The main window's paint and the showing of a run's drawing: the display's
// pixels reach the window's surface in the message model and are presented,
// a run's at most every few frames' time.
#include <gtest/gtest.h>

#include "display/view_frame.h"
#include "platform/canvas.h"
#include "shell/window_paint.h"
#include "shell_test_support.h"

namespace {

intptr_t Proc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    return DefaultWindowProc(window, message, wparam, lparam);
}

class WindowPaintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        UseFakeClock(10000);
        window = CreateWindowRecord("c", "t", Proc);
        SetWindowPosition(window, kNoWindow, 0, 0, 300, 200, kPosShowWindow);
    }
    void TearDown() override {
        shell_test::ResetAll();
        UseRealClock();
    }
    WindowHandle window = kNoWindow;
};

TEST_F(WindowPaintTest, ThePaintShowsWhatTheDisplayPaintedInTheWindow) {
    const int before = GetPresentCount(window);
    ASSERT_EQ(PaintViewOnScreen(window), 1);
    EXPECT_GT(GetPresentCount(window), before);
    const MemoryBitmap* shown = GetWindowSurface(window);
    const MemoryBitmap& painted = gViewFrame.windowSurface;
    ASSERT_EQ(shown->width, painted.width);
    ASSERT_EQ(shown->height, painted.height);
    EXPECT_TRUE(shown->pixels == painted.pixels);
    EXPECT_EQ(IsWindowInvalid(window), 0);
}

TEST_F(WindowPaintTest, ARunsDrawingIsShownAtMostEveryFortyMilliseconds) {
    // Outside a drawing bracket there is nothing to show.
    ShowRunDrawing(window);
    EXPECT_EQ(GetPresentCount(window), 0);
    BeginViewDraw(uintptr_t(window));
    FillBitmapRect(gViewFrame.windowSurface, UiRect{0, 0, 5, 5}, 0xFF123456u);
    ShowRunDrawing(window);
    EXPECT_EQ(GetPresentCount(window), 1);
    EXPECT_EQ(GetWindowSurface(window)->pixels[0], 0xFF123456u);
    AdvanceFakeClock(39);
    ShowRunDrawing(window);
    EXPECT_EQ(GetPresentCount(window), 1);
    AdvanceFakeClock(1);
    ShowRunDrawing(window);
    EXPECT_EQ(GetPresentCount(window), 2);
    // The end of the bracket shows what it drew.
    EndViewDraw(uintptr_t(window));
    EXPECT_EQ(GetPresentCount(window), 3);
    // With drawing off nothing is drawn or shown.
    gRunState.noDisplay = 1;
    BeginViewDraw(uintptr_t(window));
    AdvanceFakeClock(100);
    ShowRunDrawing(window);
    EndViewDraw(uintptr_t(window));
    EXPECT_EQ(GetPresentCount(window), 3);
}

} // namespace
