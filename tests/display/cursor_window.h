// A headless window whose client points the tests move the mouse cursor to.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui.h"

namespace displaytest {

struct CursorWindow {
    WindowHandle window = kNoWindow;
    int originX = 0, originY = 0; // the client origin on the screen

    void Open(const char* name, int x, int y, int width, int height) {
        window = CreateWindowRecord(name, "", DefaultWindowProc);
        ASSERT_NE(window, kNoWindow);
        SetWindowPosition(window, kNoWindow, x, y, width, height, 0);
        SetCursorScreenPosition(0, 0);
        int cx = 0, cy = 0;
        ASSERT_EQ(GetCursorClientPosition(window, &cx, &cy), 1);
        originX = -cx, originY = -cy;
    }
    void Close() {
        if (window != kNoWindow) DestroyWindowRecord(window);
        window = kNoWindow;
    }
    // The mouse to the client point.
    void MoveTo(int x, int y) const { SetCursorScreenPosition(originX + x, originY + y); }
};

} // namespace displaytest
