// The printers of the Qt 6 back end: Qt's print support with its print
// dialog, the system's printers through QPrinter, and a PDF file when the
// set-up names one (the default set-up when the system has no printer). No
// Qt type appears here; only platform/ uses this header.
#pragma once

#include <string>

#include "platform/ui.h"

// Installs and removes the printer back end (with the window back end).
void StartQtPrinter();
void StopQtPrinter();

// For tests: after delayMs, confirms (accept 1) or cancels the open print
// dialog, as the user would, from inside whatever loop runs then; with a
// bitmap, the dialog as it was shown is rendered into it first.
void QueueQtPrintDialogAnswer(int accept, int delayMs, MemoryBitmap* shown = nullptr);
// The name of the PDF file of the default set-up when the system has no
// printer: "VELMOR2000.pdf" in the working folder.
std::string DefaultPrintFilePath();
