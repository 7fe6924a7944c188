// The main window's paint: the display paints the view into its window
// buffer, and the window's surface in the message model shows that buffer.
#include "shell/window_paint.h"

#include "display/view_frame.h"
#include "platform/clock.h"
#include "workpiece/shell_services.h"

namespace {

constexpr int64_t kRunShowPeriodMs = 40; // about 25 pictures a second
int64_t gLastRunShow = 0;

} // namespace

int PaintViewOnScreen(WindowHandle window) {
    PaintView(window);
    if (!gRunState.noDisplay) ShowWindowPixels(window, gViewFrame.windowSurface, nullptr);
    return 1;
}

void ShowRunDrawing(WindowHandle window) {
    if (gRunState.noDisplay || gViewFrame.windowCanvas == nullptr) return;
    const int64_t now = NowMilliseconds();
    if (now - gLastRunShow >= 0 && now - gLastRunShow < kRunShowPeriodMs) return;
    gLastRunShow = now;
    ShowWindowPixels(window, gViewFrame.windowSurface, nullptr);
}
