// Printing through Qt's print support. A set-up becomes a QPrinter (a system
// printer, or PDF output into the named file), Qt's print dialog edits it,
// and a device is a QPrinter with a QPainter while a document is open: the
// first page comes with the painter, each further one with newPage.
#include "platform/qt/qt_printer.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTimer>

#include <map>
#include <memory>

#include "platform/printer_backend.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_model_loop.h"

namespace {

// Each callback finds its device by the handle that OnOpen gave out, and refuses or ignores a
// handle it does not know. A print goes OnOpen, OnStartDocument, then OnStartPage, OnDrawImage and
// OnEndPage for each page, then OnEndDocument or OnAbortDocument, and OnClose. A non-null painter
// is the sign of an open document, so the steps that end one drop the painter.
struct QtPrinterDevice {
    std::unique_ptr<QPrinter> printer;
    // Declared after the printer so that it is destroyed first: a painter still active ends on its
    // device, which must exist then.
    std::unique_ptr<QPainter> painter;
    std::string outputFile;
    int pages = 0;
};

std::map<PrinterHandle, QtPrinterDevice>& Devices() {
    static std::map<PrinterHandle, QtPrinterDevice> devices;
    return devices;
}

// Starts at 1 because 0 is OnOpen's failure value; it only counts up, so closing a device does not
// free its number.
PrinterHandle gNextHandle = 1;

// The pointer holds until the device is erased, since map entries do not move when others are
// added.
QtPrinterDevice* DeviceOf(PrinterHandle printer) {
    auto it = Devices().find(printer);
    return it == Devices().end() ? nullptr : &it->second;
}

// The set-up onto the printer: where the pages go and the orientation.
void ApplySetup(const PrinterSetup& setup, QPrinter& printer) {
    // A file name wins over a printer name when the set-up has both.
    if (!setup.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(ToQt(setup.outputFile));
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(ToQt(setup.printerName));
    }
    printer.setPageOrientation(setup.orientation == kOrientationLandscape ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
}

// The reverse of ApplySetup. The name not in use is cleared, since a left-over outputFile would
// send the next ApplySetup to PDF.
void ReadSetup(const QPrinter& printer, PrinterSetup* setup) {
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        setup->outputFile = FromQt(printer.outputFileName());
        setup->printerName.clear();
    } else {
        setup->outputFile.clear();
        setup->printerName = FromQt(printer.printerName());
    }
    setup->orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                             ? kOrientationLandscape
                             : kOrientationPortrait;
    setup->copies = printer.copyCount() < 1 ? 1 : printer.copyCount();
}

int OnFetchDefault(PrinterSetup* setup) {
    *setup = PrinterSetup{};
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) {
        setup->printerName = FromQt(info.printerName());
        return 1;
    }
    // No printer on the system: the pages go into a PDF file.
    setup->outputFile = DefaultPrintFilePath();
    return 1;
}

// The dialog edits a temporary printer, so a cancelled dialog returns 0 with the caller's set-up
// unchanged.
int OnPrintDialog(WindowHandle, PrinterSetup* setup) {
    QPrinter printer(QPrinter::HighResolution);
    ApplySetup(*setup, printer);
    printer.setCopyCount(setup->copies < 1 ? 1 : setup->copies);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    // No page numbers and no selection: the view is one page.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (RunInModelLoop(dialog) != QDialog::Accepted) return 0;
    ReadSetup(printer, setup);
    return 1;
}

PrinterHandle OnOpen(const PrinterSetup& setup) {
    QtPrinterDevice device;
    device.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    ApplySetup(setup, *device.printer);
    // Every copy is a page of its own.
    device.printer->setCopyCount(1);
    // Checked before a handle is drawn: a failed open stores nothing and uses up no number.
    if (!device.printer->isValid()) return 0;
    // Kept for OnEndDocument, which checks the file, and OnAbortDocument, which removes it.
    device.outputFile = setup.outputFile;
    const PrinterHandle handle = gNextHandle++;
    Devices()[handle] = std::move(device);
    return handle;
}

// A document still open is ended, not aborted; to discard it, OnAbortDocument must come first.
void OnClose(PrinterHandle printer) {
    auto it = Devices().find(printer);
    if (it == Devices().end()) return;
    if (it->second.painter && it->second.painter->isActive()) it->second.painter->end();
    Devices().erase(it);
}

int OnRasterCaps(PrinterHandle printer) {
    return DeviceOf(printer) ? kRasterCopy | kRasterStretch : 0;
}

int OnPixelsPerInch(PrinterHandle printer, int* x, int* y) {
    QtPrinterDevice* d = DeviceOf(printer);
    if (!d) return 0;
    *x = d->printer->logicalDpiX();
    *y = d->printer->logicalDpiY();
    return *x > 0 && *y > 0 ? 1 : 0;
}

// Without a screen or a positive resolution, x and y keep the caller's values. Adding 0.5 rounds
// to the nearest: 95.6 becomes 96.
void OnScreenPixelsPerInch(int* x, int* y) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const int dpiX = int(screen->logicalDotsPerInchX() + 0.5);
        const int dpiY = int(screen->logicalDotsPerInchY() + 0.5);
        if (dpiX > 0 && dpiY > 0) *x = dpiX, *y = dpiY;
    }
}

int OnStartDocument(PrinterHandle printer, const std::string& name) {
    QtPrinterDevice* d = DeviceOf(printer);
    // One document at a time: a second start is refused until the first is ended or aborted.
    if (!d || d->painter) return 0;
    d->printer->setDocName(ToQt(name));
    d->painter = std::make_unique<QPainter>();
    d->pages = 0;
    // The painter opens the output (a PDF file that cannot be made fails here).
    if (!d->painter->begin(d->printer.get())) {
        // Without this the device would count as having an open document and refuse every later
        // start.
        d->painter.reset();
        return 0;
    }
    return 1;
}

int OnStartPage(PrinterHandle printer) {
    QtPrinterDevice* d = DeviceOf(printer);
    if (!d || !d->painter) return 0;
    // Three pages make two newPage calls; a failed one leaves the count as it was.
    if (d->pages > 0 && !d->printer->newPage()) return 0;
    ++d->pages;
    return 1;
}

int OnDrawImage(PrinterHandle printer, const MemoryBitmap& image, const UiRect& target) {
    QtPrinterDevice* d = DeviceOf(printer);
    // The casts come before the product so that large sizes do not overflow int. An image of 100
    // by 50 needs at least 5000 pixels.
    if (!d || !d->painter || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < size_t(image.width) * size_t(image.height))
        return 0;
    // QImage borrows the pixels without copying them; a row is width * 4 bytes, and RGB32 ignores
    // the fourth byte of a pixel.
    const QImage picture(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                         image.height, qsizetype(image.width) * 4, QImage::Format_RGB32);
    // Right and bottom are exclusive: 10 to 110 is 100 wide. The picture is stretched to fill the
    // target.
    d->painter->drawImage(
        QRect(target.left, target.top, target.right - target.left, target.bottom - target.top),
        picture);
    return 1;
}

// Draws and sends nothing: the page is finished by the next newPage or by the painter's end.
int OnEndPage(PrinterHandle printer) {
    QtPrinterDevice* d = DeviceOf(printer);
    return d && d->painter ? 1 : 0;
}

int OnEndDocument(PrinterHandle printer) {
    QtPrinterDevice* d = DeviceOf(printer);
    if (!d || !d->painter) return 0;
    const bool ended = d->painter->end();
    // Dropped before the results are judged, so that a new document can start even after a
    // failure.
    d->painter.reset();
    if (!ended) return 0;
    // A PDF file is there with its pages.
    if (!d->outputFile.empty() && QFileInfo(ToQt(d->outputFile)).size() <= 0) return 0;
    return 1;
}

void OnAbortDocument(PrinterHandle printer) {
    QtPrinterDevice* d = DeviceOf(printer);
    if (!d || !d->painter) return;
    // Abort comes before end, since ending first would complete the job.
    d->printer->abort();
    if (d->painter->isActive()) d->painter->end();
    d->painter.reset();
    // No partial PDF file is left to pass for the print.
    if (!d->outputFile.empty()) QFile::remove(ToQt(d->outputFile));
}

// Filled by position, so the order must match the fields of PrinterBackend.
const PrinterBackend kQtPrinterBackend = {
    OnFetchDefault,  OnPrintDialog,         OnOpen,          OnClose,     OnRasterCaps,
    OnPixelsPerInch, OnScreenPixelsPerInch, OnStartDocument, OnStartPage, OnDrawImage,
    OnEndPage,       OnEndDocument,         OnAbortDocument};

} // namespace

void StartQtPrinter() {
    SetPrinterBackend(&kQtPrinterBackend);
}

void StopQtPrinter() {
    // Another back end installed meanwhile stays in place.
    if (GetPrinterBackend() != &kQtPrinterBackend) return;
    SetPrinterBackend(nullptr);
    Devices().clear();
}

// Looks once, when the delay is over; with no visible print dialog then, nothing happens. The
// bitmap must live until that moment.
void QueueQtPrintDialogAnswer(int accept, int delayMs, MemoryBitmap* shown) {
    QTimer::singleShot(delayMs, [accept, shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QPrintDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            // Grabbed before the answer, which closes the dialog.
            if (shown) BitmapOfQtImage(dialog->grab().toImage(), shown);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
            return;
        }
    });
}

std::string DefaultPrintFilePath() {
    return FromQt(QDir::current().absoluteFilePath(QStringLiteral("VELMOR2000.pdf")));
}
