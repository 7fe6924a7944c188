// The view rectangle of the main window's client area: where the 3-D view is
// drawn. The main window sets it on every resize.
#pragma once

struct ViewFrame {
    int viewLeft = 0, viewTop = 0;
    int viewWidth = 0, viewHeight = 0;
};

extern ViewFrame gViewFrame;
