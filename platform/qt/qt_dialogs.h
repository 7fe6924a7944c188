// The dialogs of the Qt 6 back end: a widget for each dialog of the model,
// built from its template, and Qt's file and colour dialogs. The widgets
// only show the model and report the user's actions back to it; the dialog
// procedure decides. No Qt type appears here; only platform/ uses this.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs.h"

class QWidget;

// Installs and removes the dialog back end (with the window back end).
void StartQtDialogs();
void StopQtDialogs();
// The window back end hands on what it hears of dialog windows.
void QtDialogShown(WindowHandle dialog, int visible);
void QtDialogTitle(WindowHandle dialog, const std::string& title);
// The area of a painted dialog's surface is to be shown again.
void QtDialogPresent(WindowHandle dialog, const UiRect& area);
// The widget of a painted dialog, where the window back end's test input
// goes; nullptr for none.
QWidget* QtPaintedDialogWidget(WindowHandle dialog);

// For tests. The ids and texts of the dialog's widgets as Qt shows them
// (check boxes and radio buttons add " [x]" when checked); empty for none.
std::vector<std::pair<int, std::string>> QtDialogControls(WindowHandle dialog);
// The caption of the dialog's widget; 1 when it is shown.
int QtDialogVisible(WindowHandle dialog, std::string* caption);
// The value of a progress bar widget, -1 for none.
int QtDialogBarValue(WindowHandle dialog, int id);
// After delayMs, clicks the widget with the id (a button, or a swatch) in
// the shown dialog of the template (as the user would), from inside
// whatever loop runs then.
void QueueQtDialogClick(int templateId, int id, int delayMs);
// After delayMs, answers the open Qt file dialog with the path and filter
// (1-based), or the colour dialog with the colour; cancels when path is empty
// or colour is negative.
void QueueQtFileDialogAnswer(const std::string& path, int filterIndex, int delayMs);
void QueueQtColourDialogAnswer(long long colour, int delayMs);
// After delayMs, the names the open Qt file dialog lists in its folder.
void QueueQtFileDialogProbe(int delayMs, std::vector<std::string>* names);
// The patterns the last Qt file dialog offered, in Qt's form.
std::vector<std::string> LastQtFileDialogFilters();
// The dialog's widget rendered into the bitmap; 1 done.
int RenderQtDialog(WindowHandle dialog, MemoryBitmap* out);
