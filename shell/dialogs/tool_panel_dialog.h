// The tool panel (dialog 214): a modeless window beside the main window that
// shows the tools of the tool file one at a time with the magazine around
// it. Its arrow keys repeat while held, its step zones jump one to five
// tools, the wheel and the "1-st" button browse, a click on the activate
// button makes the shown tool active, and its buttons open the tool file in
// the editor or choose another one. The painting is the display's
// PaintToolWindow on the panel's own surface.
//
// While a run is working or paused the panel browses a number of its own:
// PanelToolNumber and the interpreter's modal tool stay as the run left
// them, and the activate button does nothing.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "platform/dialogs.h"

// The panel's timer: the repetition of a held arrow key.
inline constexpr uintptr_t kToolPanelRepeatTimer = 5;

struct ToolPanelState {
    // Auto-repeat: 0 none, 1 forward with ">>", -1 backward with "<<".
    int direction = 0;
    int ticks = 0;
    UiRect forwardArrow, backArrow;
    int middleTop = 0, middleBottom = 0; // the middle band between the two rows of pots
    // The tool browsed while a run holds PanelToolNumber (0: none), and the
    // run's PanelToolNumber it was browsed from.
    int browsedTool = 0;
    int heldPanelTool = 0;
    // Tests: every paint of the panel also records its calls here.
    CanvasRecording* recording = nullptr;
};

extern ToolPanelState gToolPanelState;

// The layout of a client area of that size: ToolPanelLayout of the display,
// the two arrow keys and the middle band.
void LayOutToolPanel(int width, int height);
// The tool the panel shows now.
int ToolPanelShownTool();

// Dialog procedure of the panel.
intptr_t ToolPanelDlgProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
// The panel, initialised and hidden (its opener places and shows it);
// kNoWindow on failure.
WindowHandle CreateToolPanel(WindowHandle owner);

void ResetToolPanel();
