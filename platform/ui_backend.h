// The seam between the message model and what presents it. The model keeps
// every window, menu, timer and message in memory; a back end shows them and
// feeds the user's input back in as posted messages. The headless back end is
// the absence of a table: nothing is shown and nobody types. Only platform/
// includes this header; the rest of the program never asks which back end runs.
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"

struct UiBackend {
    // Window life and looks. The client size is the model's.
    void (*windowCreated)(WindowHandle window);
    void (*windowDestroyed)(WindowHandle window);
    void (*windowShown)(WindowHandle window, int visible, int state);
    void (*windowResized)(WindowHandle window, int clientWidth, int clientHeight);
    // The outer rectangle's top-left, in screen pixels.
    void (*windowMoved)(WindowHandle window, int x, int y);
    void (*titleChanged)(WindowHandle window, const std::string& title);
    // Shows the area of the window's surface (client pixels).
    void (*present)(WindowHandle window, const UiRect& area);
    // Waits for input or for timeoutMs (-1: no limit), handing what arrives to
    // the model; and the same without waiting.
    void (*waitForInput)(int timeoutMs);
    void (*pollInput)();
    // A message box; the answer. Runs its own loop through PumpModalLoop.
    int (*messageBox)(WindowHandle owner, const std::string& text, const std::string& caption,
                      unsigned flags);
    // A pop-up menu at screen pixels; the chosen command, 0 for none.
    int (*popupMenu)(MenuHandle menu, int x, int y, WindowHandle owner);
    void (*cursorShape)(int shape);
    void (*warpPointer)(int x, int y);
    void (*clipboardText)(const std::string& text);
    void (*clipboardImage)(const MemoryBitmap& image);
    // What another program put on the clipboard; 0 when the back end has nothing.
    int (*readClipboardText)(std::string* text);
};

// Installs the back end (nullptr: headless). The model tells it about every
// window that exists when it is installed.
void SetUiBackend(const UiBackend* backend);
const UiBackend* GetUiBackend();

// What the back end reports into the model.
// The client area has that size now; applied when the next message is taken.
void ReportClientSize(WindowHandle window, int width, int height);
// The outer rectangle's top-left moved to these screen pixels.
void ReportWindowMoved(WindowHandle window, int x, int y);
// The model's menu tree changed since the revision the back end last showed.
uint64_t GetMenuRevision();

// One turn of a modal loop: dispatches every message waiting, else waits for
// input or the next timer, at most timeoutMs. Message boxes and pop-up menus
// run it until they are answered, so that timers keep firing meanwhile.
void PumpModalLoop(int timeoutMs);
