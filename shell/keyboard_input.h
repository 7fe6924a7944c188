// The keyboard and wheel side of the main window: the key tables that turn,
// tilt, zoom and fit the view, switch the display, start and resume runs,
// keep and swap the undo copy, copy the view to the clipboard or a PNG file
// and start a second instance; and the wheel zoom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui.h"

// The wheel distance (120 a notch) as zoom steps: a part notch is one step.
int WheelSteps(int distance);

// Key-down and key-up of the main window. 0.
intptr_t OnMainWindowKey(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam);
// The wheel message: the signed distance in the high word of wparam. 0.
intptr_t OnMainWindowWheel(WindowHandle window, Message message, uintptr_t wparam,
                           intptr_t lparam);

// The words of a command line: split at blanks, double quotes group a word.
std::vector<std::string> SplitCommandLine(const std::string& line);
// Starts the program with the arguments in the folder, directly (no shell).
// 1 started; tests replace the starter.
using ProgramStarter = int (*)(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder);
void SetProgramStarter(ProgramStarter starter);

// The view captures of the keys and of the image commands share these.
// The view drawn at full detail first when it was last drawn thinned (not
// as a mesh) and AskDetailDisplay agrees, the thinned step kept for the next
// render; else the wait cursor.
void AskForDetail(WindowHandle window);
// The tool (when shown) and the axis triad drawn into the back buffer.
void DrawToolAndTriadIntoBackBuffer();
// The view's rectangle of the back buffer; 1, or 0 when it is not all there.
int CaptureViewImage(MemoryBitmap* image);

void ResetKeyboardInput();
