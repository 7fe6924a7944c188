// SettingFileWatch: per watched setting file its read status and the
// last-write time recorded when it was read; filled by the readers. And the
// watcher that re-reads a tool, default arbor, controller or machine file
// changed on disk.
#pragma once

#include <cstdint>

#include "platform/ui.h"

struct SettingFileWatch {
    // 1 read, -1 failed to open (its reader has reported it), 0 reported
    int32_t toolStatus = 0, arborStatus = 0, controllerStatus = 0, machineStatus = 0;
    int64_t toolTime = 0, arborTime = 0, controllerTime = 0, machineTime = 0; // ns since the epoch
    int32_t busy = 0; // 2 while the watcher runs, 1 afterwards
};

extern SettingFileWatch gSettingFileWatch;

// Only while the current folder is the start folder and no run works or is
// paused (the re-read then waits until the run has ended): each watched file
// that was read and whose last-write time changed is announced in a message
// and read again, with its sound, title and repaints; a file that has gone
// is read again unannounced, so that its reader's "not found" is the one
// message. A failure to open that its reader reported is only marked
// reported. Returns 1 when it checked, 0 when it did not (another folder, a
// run, or called from inside itself).
int CheckSettingFilesChanged(WindowHandle window);

// Defined by the main window (shell/): composes the window title and sets it.
void ComposeWindowTitle(WindowHandle window);
