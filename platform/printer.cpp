// Printing through the installed back end, or the headless printer: a
// script of what exists and answers, and a record of every document.
#include "platform/printer.h"

#include <map>

#include "platform/printer_backend.h"

// Printing calls go to the installed back end when there is one; otherwise they work on the
// headless state kept here. OpenPrinter gives out a handle that keys a device record, and that
// record remembers which entry of the shared document list is open and whether a page is open on
// it. A headless document must be started, then each page started, drawn on and ended, and then
// the document ended; a step out of turn returns 0 and changes nothing. AbortPrintDocument leaves
// that order at any point and makes the device ready for a new document.
HeadlessPrinter gHeadlessPrinter;

namespace {

// The resolution a screen pixel is taken to have when nothing says better.
constexpr int kDefaultScreenPixelsPerInch = 96;

const PrinterBackend* gPrinterBackend = nullptr;

struct HeadlessDevice {
    PrinterSetup setup;
    int document = -1; // index into the documents while one is open
    int pageOpen = 0;
};

// Open devices by handle. A map keeps its elements in place, so a pointer from Device stays good
// until that handle is closed or everything is reset.
std::map<PrinterHandle, HeadlessDevice> gHeadlessDevices;
PrinterHandle gNextHeadlessHandle = 1;

HeadlessDevice* Device(PrinterHandle printer) {
    auto it = gHeadlessDevices.find(printer);
    return it == gHeadlessDevices.end() ? nullptr : &it->second;
}

// The range check covers a document list that was emptied while a device still held an index. The
// pointer leads into a vector, so it must not be kept across StartPrintDocument, which may move
// the elements.
PrintedDocument* OpenDocument(HeadlessDevice* d) {
    if (!d || d->document < 0 || d->document >= int(gHeadlessPrinter.documents.size()))
        return nullptr;
    return &gHeadlessPrinter.documents[size_t(d->document)];
}

} // namespace

void SetPrinterBackend(const PrinterBackend* backend) {
    gPrinterBackend = backend;
}

const PrinterBackend* GetPrinterBackend() {
    return gPrinterBackend;
}

int FetchDefaultPrinterSetup(PrinterSetup* setup) {
    if (!setup) return 0;
    if (gPrinterBackend) return gPrinterBackend->fetchDefault(setup);
    if (!gHeadlessPrinter.hasDefault) return 0;
    *setup = gHeadlessPrinter.defaultSetup;
    return 1;
}

int RunPrintDialog(WindowHandle owner, PrinterSetup* setup) {
    if (!setup) return 0;
    if (gPrinterBackend) return gPrinterBackend->printDialog(owner, setup);
    HeadlessPrinter& h = gHeadlessPrinter;
    // Recorded before an answer is looked for, so cancelled dialogs appear in the record too.
    h.dialogsShown.push_back(*setup);
    if (h.dialogAnswers.empty()) return 0;
    const PrintDialogAnswer answer = h.dialogAnswers.front();
    h.dialogAnswers.pop_front();
    if (!answer.ok) return 0;
    if (answer.copies > 0) setup->copies = answer.copies;
    if (!answer.printerName.empty()) setup->printerName = answer.printerName;
    if (answer.orientation != 0) setup->orientation = answer.orientation;
    return 1;
}

PrinterHandle OpenPrinter(const PrinterSetup& setup) {
    if (gPrinterBackend) return gPrinterBackend->open(setup);
    if (gHeadlessPrinter.failOpen) return 0;
    // Counting starts at 1 because 0 means no device. A closed handle is not given out again
    // before a reset.
    const PrinterHandle handle = gNextHeadlessHandle++;
    gHeadlessDevices[handle].setup = setup;
    ++gHeadlessPrinter.openDevices;
    return handle;
}

void ClosePrinter(PrinterHandle printer) {
    if (printer == 0) return;
    if (gPrinterBackend) {
        gPrinterBackend->close(printer);
        return;
    }
    // The count drops only when a device was really removed, so closing a handle twice does no
    // harm to it.
    if (gHeadlessDevices.erase(printer)) --gHeadlessPrinter.openDevices;
}

int PrinterRasterCaps(PrinterHandle printer) {
    if (gPrinterBackend) return gPrinterBackend->rasterCaps(printer);
    return Device(printer) ? gHeadlessPrinter.rasterCaps : 0;
}

int PrinterPixelsPerInch(PrinterHandle printer, int* x, int* y) {
    if (gPrinterBackend) return gPrinterBackend->pixelsPerInch(printer, x, y);
    if (!Device(printer)) return 0;
    *x = gHeadlessPrinter.pixelsPerInchX;
    *y = gHeadlessPrinter.pixelsPerInchY;
    return 1;
}

void ScreenPixelsPerInch(int* x, int* y) {
    *x = *y = kDefaultScreenPixelsPerInch;
    // This table entry may be null; the default set above then stands.
    if (gPrinterBackend && gPrinterBackend->screenPixelsPerInch)
        gPrinterBackend->screenPixelsPerInch(x, y);
}

int StartPrintDocument(PrinterHandle printer, const std::string& name) {
    if (gPrinterBackend) return gPrinterBackend->startDocument(printer, name);
    HeadlessDevice* d = Device(printer);
    if (!d || d->document >= 0 || gHeadlessPrinter.failStartDocument) return 0;
    PrintedDocument document;
    document.name = name;
    document.setup = d->setup;
    gHeadlessPrinter.documents.push_back(document);
    // An index, not a pointer, since later documents may move the list.
    d->document = int(gHeadlessPrinter.documents.size()) - 1;
    return 1;
}

int StartPrintPage(PrinterHandle printer) {
    if (gPrinterBackend) return gPrinterBackend->startPage(printer);
    HeadlessDevice* d = Device(printer);
    PrintedDocument* document = OpenDocument(d);
    if (!document || d->pageOpen) return 0;
    // The page count before adding is the 0-based number of the new page: with failPage 1 the
    // first page starts and the second is refused, while -1 matches no page.
    if (int(document->pages.size()) == gHeadlessPrinter.failPage) return 0;
    document->pages.emplace_back();
    d->pageOpen = 1;
    return 1;
}

int DrawPrintImage(PrinterHandle printer, const MemoryBitmap& image, const UiRect& target) {
    if (gPrinterBackend) return gPrinterBackend->drawImage(printer, image, target);
    HeadlessDevice* d = Device(printer);
    PrintedDocument* document = OpenDocument(d);
    if (!document || !d->pageOpen) return 0;
    document->pages.back().push_back(PrintedImage{image.width, image.height, target, image.pixels});
    return 1;
}

int EndPrintPage(PrinterHandle printer) {
    if (gPrinterBackend) return gPrinterBackend->endPage(printer);
    HeadlessDevice* d = Device(printer);
    if (!OpenDocument(d) || !d->pageOpen) return 0;
    d->pageOpen = 0;
    return 1;
}

int EndPrintDocument(PrinterHandle printer) {
    if (gPrinterBackend) return gPrinterBackend->endDocument(printer);
    HeadlessDevice* d = Device(printer);
    PrintedDocument* document = OpenDocument(d);
    if (!document || d->pageOpen) return 0;
    // Released before the scripted failure is looked at, so after either outcome the device can
    // start another document.
    d->document = -1;
    if (gHeadlessPrinter.failEndDocument) {
        document->ended = -1;
        return 0;
    }
    document->ended = 1;
    return 1;
}

void AbortPrintDocument(PrinterHandle printer) {
    if (gPrinterBackend) {
        gPrinterBackend->abortDocument(printer);
        return;
    }
    HeadlessDevice* d = Device(printer);
    if (PrintedDocument* document = OpenDocument(d)) document->ended = -1;
    // The page flag must go as well, or the first StartPrintPage of the next document would be
    // refused.
    if (d) d->document = -1, d->pageOpen = 0;
}

void ResetHeadlessPrinter() {
    // An installed back end stays. Handles from before the reset become unknown, and their numbers
    // are given out again.
    gHeadlessPrinter = HeadlessPrinter{};
    gHeadlessDevices.clear();
    gNextHeadlessHandle = 1;
}
