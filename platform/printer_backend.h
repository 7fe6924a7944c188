// The seam between printing and the printers that exist: a back end fills
// the table and installs it; without one the headless printer of
// platform/printer.h answers. Only platform/ includes this.
#pragma once

#include "platform/printer.h"

struct PrinterBackend {
    int (*fetchDefault)(PrinterSetup* setup);
    int (*printDialog)(WindowHandle owner, PrinterSetup* setup);
    PrinterHandle (*open)(const PrinterSetup& setup);
    void (*close)(PrinterHandle printer);
    int (*rasterCaps)(PrinterHandle printer);
    int (*pixelsPerInch)(PrinterHandle printer, int* x, int* y);
    void (*screenPixelsPerInch)(int* x, int* y);
    int (*startDocument)(PrinterHandle printer, const std::string& name);
    int (*startPage)(PrinterHandle printer);
    int (*drawImage)(PrinterHandle printer, const MemoryBitmap& image, const UiRect& target);
    int (*endPage)(PrinterHandle printer);
    int (*endDocument)(PrinterHandle printer);
    void (*abortDocument)(PrinterHandle printer);
};

// Installs the back end (nullptr: headless).
void SetPrinterBackend(const PrinterBackend* backend);
const PrinterBackend* GetPrinterBackend();
