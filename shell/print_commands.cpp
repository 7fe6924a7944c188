// Printing the view and saving it as a PNG file. The view's back buffer is
// drawn at full detail when it was thinned, the overlays go into it, and its
// view rectangle goes to the printer (stretched by the ratio of the printer's
// resolution to the screen's) or to the file. Failures are shown and noted,
// so that an unattended batch never takes them for work done.
#include "shell/print_commands.h"

#include <string>

#include "display/colour_resources.h"
#include "display/png_image.h"
#include "display/view_frame.h"
#include "platform/message_box.h"
#include "settings/ini_settings.h"
#include "shell/command_dispatch.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/keyboard_input.h"
#include "shell/workpiece_commands.h"
#include "workpiece/shell_services.h"

PrintSetup gPrintSetup;

namespace {

bool English() {
    return gRunState.englishMode != 0;
}

// After either command: the mode cursor, and a full render at the next paint
// so that the overlays leave the back buffer and a thinned view is thinned
// again on screen.
intptr_t Restore(intptr_t answer) {
    SetModeCursor();
    gViewRedrawFlags.fullRender = 1;
    return answer;
}

// A failure shown in a box and noted for the command's answer.
intptr_t Fail(WindowHandle window, const std::string& english, const std::string& japanese,
              const char* englishCaption, const char* japaneseCaption) {
    ShowMessageBox(window, English() ? english : japanese,
                   English() ? englishCaption : japaneseCaption,
                   kMessageBoxOk | kMessageBoxIconError | kMessageBoxTopmost);
    return Restore(NoteCommandFailure(kCommandFailed, english, japanese));
}

intptr_t PrintFailed(WindowHandle window, const PrinterSetup& setup) {
    if (!setup.outputFile.empty())
        return Fail(window, "The print file " + setup.outputFile + " cannot be written.",
                    "印刷ファイル " + setup.outputFile + " に書き込めません。", "Print", "印刷");
    return Fail(window, "The view could not be printed on " + setup.printerName + ".",
                setup.printerName + " に印刷できませんでした。", "Print", "印刷");
}

// The pages of the document: one a copy, each the whole view stretched to
// the target. 1 when every page went out.
int PrintPages(PrinterHandle printer, const MemoryBitmap& image, const UiRect& target, int copies) {
    for (int copy = 0; copy < copies; ++copy) {
        if (StartPrintPage(printer) != 1) return 0;
        if (DrawPrintImage(printer, image, target) != 1) return 0;
        if (EndPrintPage(printer) != 1) return 0;
    }
    return 1;
}

} // namespace

intptr_t OnPrintView(WindowHandle window) {
    PrintSetup& p = gPrintSetup;

    // 1. The full-detail redraw of a thinned view.
    AskForDetail(window);

    // 2. The first print fetches the default printer's set-up, unseen, and
    // turns it to landscape.
    if (!p.kept) {
        SetCursorHandle(kCursorWait);
        PrinterSetup fetched;
        if (FetchDefaultPrinterSetup(&fetched) != 1)
            return Fail(window, "No printer is available.", "プリンタがありません。", "Print",
                        "印刷");
        p.setup = fetched;
        p.setup.orientation = kOrientationLandscape;
        p.kept = 1;
    }

    // 3. The print dialog from the kept set-up; the device of an earlier
    // print goes before the dialog makes a new one. Cancel keeps the set-up.
    SetCursorHandle(kCursorWait);
    ClosePrinter(p.printer);
    p.printer = 0;
    PrinterSetup chosen = p.setup;
    if (RunPrintDialog(window, &chosen) != 1) return Restore(0);
    p.setup = chosen;
    p.printer = OpenPrinter(p.setup);
    if (p.printer == 0) return PrintFailed(window, p.setup);

    // 4. A printer that takes no images.
    if ((PrinterRasterCaps(p.printer) & (kRasterCopy | kRasterStretch)) == 0) {
        ShowMessageBox(window, "Cannot Print Raster Images", "Error",
                       kMessageBoxOk | kMessageBoxTopmost);
        return Restore(NoteCommandFailure(kCommandFailed, "Cannot Print Raster Images",
                                          "Cannot Print Raster Images"));
    }

    // 5. The tool and the axis triad into the back buffer.
    DrawToolAndTriadIntoBackBuffer();

    // 6. The scale from screen pixels to printer pixels.
    int printerX = 0, printerY = 0, screenX = 0, screenY = 0;
    if (PrinterPixelsPerInch(p.printer, &printerX, &printerY) != 1)
        return PrintFailed(window, p.setup);
    ScreenPixelsPerInch(&screenX, &screenY);
    const double sx = double(printerX) / double(screenX);
    const double sy = double(printerY) / double(screenY);

    // 7. The view's rectangle of the back buffer as a 32-bit image.
    MemoryBitmap image;
    if (CaptureViewImage(&image) != 1) return PrintFailed(window, p.setup);
    const UiRect target{0, 0, int(image.width * sx), int(image.height * sy)};

    // 8. The document, a page a copy.
    if (StartPrintDocument(p.printer, kPrintDocumentName) != 1) return PrintFailed(window, p.setup);
    SetCursorHandle(kCursorWait);
    if (PrintPages(p.printer, image, target, p.setup.copies < 1 ? 1 : p.setup.copies) != 1) {
        AbortPrintDocument(p.printer);
        return PrintFailed(window, p.setup);
    }
    if (EndPrintDocument(p.printer) != 1) return PrintFailed(window, p.setup);

    // 9. The mode cursor again.
    return Restore(0);
}

intptr_t OnSaveViewImage(WindowHandle window) {
    // 1. The full-detail redraw of a thinned view.
    gViewRedrawFlags.fullRender = 0;
    AskForDetail(window);
    // 2. The tool and the axis triad into the back buffer.
    DrawToolAndTriadIntoBackBuffer();
    // 3. The file, proposed as the workpiece's name or the last image's path.
    if (SaveFileDialog(window, kSaveViewImage, gSettingFilePaths.workpieceDialogFolder,
                       gWorkpieceName) != 1)
        return Restore(0);
    // 4. The view's rectangle of the back buffer into it.
    SetCursorHandle(kCursorWait);
    const UiRect view = ViewRect();
    if (SaveWindowAsPng(gWorkpieceName.c_str(), &gViewFrame.backCanvas, view.left, view.top,
                        view.right - view.left, view.bottom - view.top) != 1)
        return Fail(window, "The image file " + gWorkpieceName + " cannot be written.",
                    "画像ファイル " + gWorkpieceName + " に書き込めません。", "Save Image",
                    "画像保存");
    return Restore(0);
}

int ReleasePrintSetup() {
    ClosePrinter(gPrintSetup.printer);
    gPrintSetup = PrintSetup{};
    return 1;
}

void ResetPrintCommands() {
    ReleasePrintSetup();
}
