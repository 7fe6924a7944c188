// The mouse side of the main window: the view drags (rotate, zoom, pan, the
// light) with their flick spin, the picks of the measuring, NC-line and
// watch-point modes, the coordinate and stop-mode pane clicks, and the right
// button's switch of the drag kind.
#pragma once

#include <cstdint>

#include "platform/ui.h"

struct MouseInputState {
    int weldingHeld = 0, grinderHeld = 0, paperHeld = 0, brushHeld = 0, spatulaHeld = 0;
    int watchPickKind = 0; // 1 the watch point stops at the picked height, 2 at any cut
    int rightButtonHeld = 0;
    int ctrlKeyDown = 0;
    int handMenuOpen = 0;
    int zoomBoxActive = 0, zoomBoxStarted = 0;
    int zoomBoxStart[2] = {0, 0}, zoomBoxEnd[2] = {0, 0};
    UiRect zoomBoxClip;
    uint32_t buttonReleaseTick = 0;
    int originWindowShown = 0; // the control-origin window is open
    WindowHandle originWindow = kNoWindow;
};

extern MouseInputState gMouseInputState;

// 1 when PickState's cursor lies in the rectangle (left and top included).
int CursorInRect(int left, int top, int right, int bottom);

// The back buffer's view copied back to the window, the tool and the axis
// triad over it, then what extra draws (may be null).
void RefreshViewOverlays(WindowHandle window, void (*extra)());

// The six jog panes drawn raised on the window's canvas of the drawing
// bracket. 1.
int DrawJogPanesRaised();

// The main window's mouse messages (left and right button, moves). 0.
intptr_t OnMainWindowMouse(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam);

void ResetMouseInput();
