// The print command (32815: the view, one page per copy) and the image
// command (32889: the view as a PNG file). Both draw a thinned view at full
// detail first, draw the tool and the axis triad into the back buffer, and
// take the view's rectangle of it; the next paint renders the view again.
#pragma once

#include <cstdint>

#include "platform/printer.h"
#include "platform/ui.h"

// Document name of every print job.
inline constexpr const char* kPrintDocumentName = "VELMOR2000";

// The printer choice, kept from the first print to the end of the program:
// the default printer's set-up turned to landscape, then the set-up the user
// last confirmed, and the device its dialog made.
struct PrintSetup {
    int kept = 0; // 1 once the default printer's set-up has been fetched
    PrinterSetup setup;
    PrinterHandle printer = 0;
};

extern PrintSetup gPrintSetup;

// 32815. 0 when printed or cancelled; kCommandFailed, the reason noted and
// shown in a box, when nothing or not all was printed.
intptr_t OnPrintView(WindowHandle window);
// 32889. 0 when saved or cancelled; kCommandFailed, the reason noted and
// shown in a box, when the file was not written.
intptr_t OnSaveViewImage(WindowHandle window);
// Frees the device and forgets the set-up (at exit); 1.
int ReleasePrintSetup();

void ResetPrintCommands();
