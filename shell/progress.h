// The progress display of long work and the slow message pump. With drawing
// on the display is the small modeless dialog 222 at the view's corner; with
// drawing off it is the owner window's title ("caption: 33.3%"), and a
// terminal's error stream gets one updating line as well.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/ui.h"

struct ProgressState {
    WindowHandle window = kNoWindow;  // the dialog; with drawing off the owner whose title shows it
    int positionX = 0, positionY = 0; // the dialog's top-left, screen pixels
    uint32_t total = 1;               // the count that means 100 per cent
    std::atomic<int32_t> counter{0};  // advanced by workers, read by the window thread
    double factor = 1000.0;           // per mille per counter unit: 1000 / total
    int lastShown = 0;                // last per-mille value that grew
    int zeroShown = 0;                // 0 per mille shown since opening
    std::string title;                // caption in front of the percentage
    std::string text;                 // the title as last shown
    int stepCount = 0;                // growths since the last title refresh
    int step = 1;                     // growths to wait between refreshes
    int64_t lastClock = 0;            // clock at the last title refresh (ms)
    int terminal = 0;                 // 1: drawing off and stderr a terminal: the line there too
    int showBlock = 0;                // 1: a pass over an NC program: the line shows its block
    int64_t openClock = 0;            // clock at opening (ms), for the line's elapsed time
    size_t lineLength = 0;            // characters of the terminal line last written
};

extern ProgressState gProgressState;

// State of PumpMessagesSlowly: the clock at its last turn.
struct MessagePump {
    int64_t lastTurn = 0;
    QueuedMessage message;
};

extern MessagePump gMessagePump;

// Progress kinds of OpenProgress.
constexpr int kProgressFileSize = 0;
constexpr int kProgressCount = 1;
constexpr int kProgressReaderBlocks = 2;
constexpr int kProgressHeldProgram = 1000;

// Moves the open progress dialog to the view's corner and shows it; nothing
// when no dialog is open.
void PlaceProgress(WindowHandle owner);
// The procedure of dialog 222: command 1 shows the counter, command 2 (Esc)
// hides the dialog while the work goes on.
intptr_t ProgressProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);

// Before a thinned view is printed or saved: 1 to draw it at full accuracy
// first, 0 not; asks the user when "DISPLAY GUIDANCE" says so.
int AskDetailDisplay(WindowHandle owner);

void ResetProgress();
