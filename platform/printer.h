// Printing: the printer set-up as our own record, the print dialog, and a
// printer device that takes documents of pages with 32-bit images stretched
// onto them. A back end (platform/printer_backend.h) serves the real
// printers; without one the headless printer answers from a script and
// records what it was given. Window thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/ui.h"

constexpr int kOrientationPortrait = 1;
constexpr int kOrientationLandscape = 2;

// Raster capabilities of a device.
constexpr int kRasterCopy = 0x1;    // copies images one to one
constexpr int kRasterStretch = 0x2; // stretches images

struct PrinterSetup {
    std::string printerName; // empty with an output file
    int orientation = kOrientationPortrait;
    int copies = 1;
    std::string outputFile; // not empty: the pages go into this PDF file
};

// A device made for a set-up; 0 is none.
using PrinterHandle = uintptr_t;

// The default printer's set-up, fetched without showing anything. 1, or 0
// when there is no printer.
int FetchDefaultPrinterSetup(PrinterSetup* setup);
// Shows the print dialog starting from the set-up. 1 confirmed (the set-up
// holds the choice), 0 cancelled.
int RunPrintDialog(WindowHandle owner, PrinterSetup* setup);
// The device of the set-up; 0 when it cannot be made.
PrinterHandle OpenPrinter(const PrinterSetup& setup);
void ClosePrinter(PrinterHandle printer);
// kRasterCopy | kRasterStretch, as far as the device has them.
int PrinterRasterCaps(PrinterHandle printer);
// The device's pixels per inch; 1, or 0 for no device.
int PrinterPixelsPerInch(PrinterHandle printer, int* x, int* y);
// The pixels per inch of the screen the back buffer is drawn for.
void ScreenPixelsPerInch(int* x, int* y);
// A document, its pages and the images on them; each 1 done, 0 failed.
// A failed document is abandoned with AbortPrintDocument.
int StartPrintDocument(PrinterHandle printer, const std::string& name);
int StartPrintPage(PrinterHandle printer);
// The image stretched onto the page's rectangle (device pixels).
int DrawPrintImage(PrinterHandle printer, const MemoryBitmap& image, const UiRect& target);
int EndPrintPage(PrinterHandle printer);
int EndPrintDocument(PrinterHandle printer);
void AbortPrintDocument(PrinterHandle printer);

// The headless printer: what the script says exists and answers, and what
// it was given.
struct PrintDialogAnswer {
    int ok = 0;
    int copies = 0;          // 0: as shown
    std::string printerName; // empty: as shown
    int orientation = 0;     // 0: as shown
};

struct PrintedImage {
    int width = 0, height = 0;
    UiRect target;
    std::vector<uint32_t> pixels;
};

struct PrintedDocument {
    std::string name;
    PrinterSetup setup;
    std::vector<std::vector<PrintedImage>> pages;
    int ended = 0; // 1 ended, -1 aborted
};

struct HeadlessPrinter {
    // The script. Without a default printer every fetch fails; a dialog
    // without an answer is cancelled.
    int hasDefault = 0;
    PrinterSetup defaultSetup{"Headless Printer", kOrientationPortrait, 1, ""};
    std::deque<PrintDialogAnswer> dialogAnswers;
    int rasterCaps = kRasterCopy | kRasterStretch;
    int pixelsPerInchX = 600, pixelsPerInchY = 600;
    int failOpen = 0, failStartDocument = 0, failEndDocument = 0;
    int failPage = -1; // the 0-based page whose start fails
    // The record.
    std::vector<PrinterSetup> dialogsShown; // the set-up each dialog started from
    std::vector<PrintedDocument> documents;
    int openDevices = 0;
};

extern HeadlessPrinter gHeadlessPrinter;

void ResetHeadlessPrinter();
