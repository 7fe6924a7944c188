// The Qt 6 Widgets back end of the message model: a real window for each
// top-level window of the model, its client area showing the window's
// surface as it is, its menu bar mirroring the model's menu, and the user's
// keys, mouse, wheel, drops and closing posted back as messages. No Qt type
// appears here; only platform/ uses this header.
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"

// 1 when a Qt platform can be opened without waiting: the offscreen platform
// asked for, or an X server (DISPLAY) or a Wayland compositor that answers.
int QtScreenAvailable();
// Creates the application object and installs the back end; 1 done (or
// already), 0 when no screen is available.
int StartQtBackend();
// Removes the back end and closes its windows.
void StopQtBackend();

// For tests: what the window's client widget shows, rendered into the
// bitmap (through the widget's own painting, not a screen grab); 1 done.
int RenderQtClient(WindowHandle window, MemoryBitmap* out);
// Queues a key press and release for the window as the user would type it;
// they arrive when the model next waits or polls.
int SendQtKey(WindowHandle window, int virtualKey);
// Queues a wheel turn (120 a notch) at the client point, as the user would.
int SendQtWheel(WindowHandle window, int x, int y, int delta);
// Queues a left-button press, a move with the button held or the release at
// the client point (leftButtonDown, mouseMove, leftButtonUp). The wheel and
// the button also reach painted dialogs.
int SendQtLeftMouse(WindowHandle window, Message message, int x, int y);
// The texts of the window's menu bar and of the actions under its first
// drop-down, as Qt shows them; empty for no window.
std::vector<std::string> QtMenuBarTitles(WindowHandle window);
// Triggers the action of the command in the window's menu bar; 1 found.
int TriggerQtMenuCommand(WindowHandle window, int command);
// Answers the open message box with its first button; 1 when one was open.
int AnswerQtMessageBox();
// Chooses the command in the open pop-up menu; 1 when it was there.
int AnswerQtPopupMenu(int command);
// Drops the files on the window's client area at the point, as a file
// manager would; 1 done.
int DropQtFiles(WindowHandle window, const std::vector<std::string>& paths, int x, int y);
