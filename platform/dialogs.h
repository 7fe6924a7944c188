// Dialogs of our own: templates as data (controls with id, kind, text and a
// rectangle in dialog units), run by a dialog procedure that receives the
// dialog messages below. A dialog is a window of the message model; its
// controls live in the model with their texts, checks, enabling, items and
// ranges. Modal dialogs run a nested loop that keeps timers and the other
// windows' messages going; modeless ones live beside the main window.
// Without a back end (platform/dialogs_backend.h) nobody types: a scripted
// dialog is answered from its script, an unscripted one is cancelled. The
// file and colour choosers are requests with answers, scripted the same way.
// Window thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/ui.h"

// Dialog messages, beside the window messages of platform/ui.h. A dialog
// also receives command (wparam: control id in the low word, notification
// in the high word), timer, close, destroy and the key messages.
constexpr Message kDialogInit = Message(0x0110);   // lparam: the opener's parameter
constexpr Message kDialogNotify = Message(0x004E); // lparam: a DialogNotification*
constexpr Message kDialogHScroll = Message(0x0114);
constexpr Message kDialogVScroll = Message(0x0115); // wparam: code | position << 16, lparam: id
// A static control asks for its background: answer DialogColourAnswer(rgb),
// or 0 for the default. wparam: the control id.
constexpr Message kDialogStaticColour = Message(0x0138);

constexpr intptr_t kDialogColourAnswered = intptr_t(1) << 24;
inline intptr_t DialogColourAnswer(uint32_t rgb) {
    return kDialogColourAnswered | intptr_t(rgb & 0xFFFFFF);
}

// The confirming and the cancelling push buttons; Enter and Esc reach the
// procedure as their commands.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

// Notification codes in the high word of a command.
constexpr int kNotifyClicked = 0;
constexpr int kNotifySelectionChanged = 1; // list and combo boxes
constexpr int kNotifyDoubleClicked = 2;
constexpr int kNotifySetFocus = 0x0100;
constexpr int kNotifyKillFocus = 0x0200;
constexpr int kNotifyEditChanged = 0x0300;

// Codes of kDialogNotify.
constexpr int kNotifyTabChanging = -552;
constexpr int kNotifyTabChanged = -551;
constexpr int kNotifySpinDelta = -722;

struct DialogNotification {
    int id = 0;
    int code = 0;
    int position = 0; // spin: the position before the step
    int delta = 0;    // spin: the step
};

// Scroll codes of kDialogHScroll and kDialogVScroll.
constexpr int kScrollLineUp = 0;
constexpr int kScrollLineDown = 1;
constexpr int kScrollThumbPosition = 4;
constexpr int kScrollEnd = 8;

enum class ControlKind {
    pushButton,
    defaultButton,
    checkBox,
    radioButton,
    groupBox,
    staticText, // with kStyleSwatch: a coloured area that asks for its colour
    edit,
    listBox,
    comboBox,
    tab,
    spin,
    progressBar,
};

// Control styles the model and the back ends read.
constexpr uint32_t kControlDisabled = 0x08000000;
constexpr uint32_t kControlHidden = 0x00000001;
constexpr uint32_t kControlGroup = 0x00020000; // starts a radio group
constexpr uint32_t kControlCentred = 0x00000002;
constexpr uint32_t kControlRight = 0x00000004;
constexpr uint32_t kControlSwatch = 0x00000008;   // static: painted in its asked colour
constexpr uint32_t kControlReadOnly = 0x00000800; // edit
constexpr uint32_t kControlMultiLine = 0x00000010;

// Dialog styles.
constexpr uint32_t kDialogModalFrame = 0x00000080;
constexpr uint32_t kDialogCentred = 0x00000800; // centred on the owner
// The client area shows the dialog window's surface under the controls (the
// procedure paints it, platform/ui.h); the mouse buttons, moves and the wheel
// over it reach the procedure as the window messages, in client pixels.
constexpr uint32_t kDialogPainted = 0x00001000;

// Rectangles in dialog units: x and width in quarters of the font's mean
// character width, y and height in eighths of its height.
struct DialogUnits {
    int x = 0, y = 0, width = 0, height = 0;
};

struct DialogControl {
    int id = 0;
    ControlKind kind = ControlKind::staticText;
    std::string text;
    DialogUnits rect;
    uint32_t style = 0;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    DialogUnits rect;
    uint32_t style = 0;
    std::string font;
    int fontPoints = 9;
    std::vector<DialogControl> controls;
};

// The window class of every dialog window.
inline constexpr const char* kDialogClassName = "#32770";

using DialogProc = intptr_t (*)(WindowHandle dialog, Message message, uintptr_t wparam,
                                intptr_t lparam);

// Pixels of a dialog-unit rectangle with the model's base units.
UiRect DialogUnitsToPixels(const DialogUnits& units);

// Runs the dialog modally: creates it, sends kDialogInit with the parameter,
// shows it and runs a nested loop until the procedure ends it. The owner is
// disabled meanwhile. The result is the EndDialogRecord value, -1 when the
// dialog could not be made.
intptr_t RunModalDialog(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc proc,
                        intptr_t parameter);
// Makes a modeless dialog (initialised, not yet shown unless the template
// asks); kNoWindow on failure. DestroyWindowRecord ends it.
WindowHandle CreateModelessDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                                  DialogProc proc, intptr_t parameter);
// Ends a modal dialog with the result (its loop returns it) or hides a
// modeless one. 1, or 0 when the window is no dialog.
int EndDialogRecord(WindowHandle dialog, intptr_t result);
int IsDialogRecord(WindowHandle dialog);
// Keeps the dialog above every window that is not topmost (no move, no
// resize). 1, or 0 when the window is no dialog.
int MakeDialogTopmost(WindowHandle dialog);
int IsDialogTopmost(WindowHandle dialog);
int GetDialogTemplateId(WindowHandle dialog);
// The modal dialogs running, innermost last.
std::vector<WindowHandle> ListModalDialogs();
// The dialog's owner is disabled while a modal dialog of it runs.
int IsWindowEnabledRecord(WindowHandle window);

// Control operations; the getters answer 0 or empty for no such control.
int HasDialogItem(WindowHandle dialog, int id);
ControlKind GetDialogItemKind(WindowHandle dialog, int id);
int SetDialogItemText(WindowHandle dialog, int id, const std::string& text);
// At most maxChars characters (bytes) of the text; -1: all.
std::string GetDialogItemText(WindowHandle dialog, int id, int maxChars = -1);
// Check boxes and radio buttons: 1 checked, 0 not.
int CheckDialogButton(WindowHandle dialog, int id, int checked);
int IsDialogButtonChecked(WindowHandle dialog, int id);
// Checks `check` and clears the other buttons of first..last.
int CheckRadioButtonRange(WindowHandle dialog, int first, int last, int check);
int EnableDialogItem(WindowHandle dialog, int id, int enabled);
int IsDialogItemEnabled(WindowHandle dialog, int id);
int ShowDialogItem(WindowHandle dialog, int id, int visible);
int IsDialogItemVisible(WindowHandle dialog, int id);
// The control with the keyboard focus; moving it sends kill-focus to the
// control that had it and set-focus to the new one (edits only, as commands).
int SetDialogFocus(WindowHandle dialog, int id);
int GetDialogFocus(WindowHandle dialog);
// List boxes, combo boxes and tabs: items and the selection (-1 none).
int AddDialogListItem(WindowHandle dialog, int id, const std::string& text);
int ClearDialogListItems(WindowHandle dialog, int id);
int GetDialogListCount(WindowHandle dialog, int id);
std::string GetDialogListItem(WindowHandle dialog, int id, int index);
int SetDialogListSelection(WindowHandle dialog, int id, int index);
int GetDialogListSelection(WindowHandle dialog, int id);
// Spin buttons and progress bars: range, position, step.
int SetDialogItemRange(WindowHandle dialog, int id, int low, int high);
int GetDialogItemRange(WindowHandle dialog, int id, int* low, int* high);
// The position clamped to the range.
int SetDialogItemPosition(WindowHandle dialog, int id, int position);
int GetDialogItemPosition(WindowHandle dialog, int id);
int SetDialogItemStep(WindowHandle dialog, int id, int step);
// Asks the back end to paint the dialog again (the swatches ask for their
// colours anew). 1, or 0 for no dialog.
int RedrawDialog(WindowHandle dialog);
// The background a static control asks its procedure for; 0 for the default.
intptr_t QueryStaticColour(WindowHandle dialog, int id);

// User actions, as a back end or a script reports them: each changes the
// model and sends the procedure the message the action makes.
// A click on a button (a check box toggles, a radio button checks itself).
void ClickDialogItem(WindowHandle dialog, int id);
// Types a text into an edit (its whole text), with edit-changed.
void TypeDialogItemText(WindowHandle dialog, int id, const std::string& text);
// Picks an item of a list, combo or tab.
void PickDialogListItem(WindowHandle dialog, int id, int index);
// One step of a spin button.
void StepDialogSpin(WindowHandle dialog, int id, int delta);
// Enter or Esc pressed in the dialog.
void PressDialogKey(WindowHandle dialog, int enter);

// Scripts of the headless back end: for the next dialog of the template id
// (0: any), the actions in order. When the actions run out and the dialog is
// still open, it is cancelled, so that an unattended dialog never agrees.
enum class DialogActionKind { click, type, pick, spin, check, wait, enter, escape };

struct DialogAction {
    DialogActionKind kind = DialogActionKind::click;
    int id = 0;
    std::string text;
    int value = 0; // pick: index; spin: delta; check: 0/1; wait: milliseconds
};

struct DialogScript {
    int templateId = 0;
    std::vector<DialogAction> actions;
};

void ScriptDialog(const DialogScript& script);
// Dialog scripts not taken yet.
size_t PendingDialogScripts();

// What the headless model recorded of each dialog run: the template id, the
// caption and the control texts at the end, and the result.
struct DialogShown {
    int templateId = 0;
    std::string caption;
    std::vector<std::pair<int, std::string>> texts;
    intptr_t result = 0;
};
const std::vector<DialogShown>& ShownDialogs();

// File choosers. The filter is the double-NUL list of label and pattern
// pairs; the index is 1-based into it (0: the custom filter, or the first
// pair when there is none). Patterns match without regard to case, and a
// name typed without extension gets the selected pattern's extension.
constexpr uint32_t kFileMustExist = 0x1000;
constexpr uint32_t kFileOverwritePrompt = 0x0002;
constexpr uint32_t kFileNoChangeDir = 0x0008;
constexpr uint32_t kFileHideReadOnly = 0x0004;
constexpr uint32_t kFileExplorer = 0x00080000;
constexpr uint32_t kFileEnableHook = 0x0020;
constexpr uint32_t kFileEnableSizing = 0x00800000;

struct FileDialogRequest {
    WindowHandle owner = kNoWindow;
    int save = 0;
    std::string title;
    std::string filter;       // label\0pattern\0...\0\0
    std::string customFilter; // label\0pattern\0, may be empty
    int filterIndex = 1;
    std::string folder;   // where it starts
    std::string fileName; // the file-name field at the start
    std::string defaultExtension;
    uint32_t flags = 0;
    std::string okText; // the OK button's text; empty: the platform's
};

struct FileDialogResult {
    std::string path;
    int filterIndex = 0;
    std::string customFilter;
};

// The filter's pairs, in order.
std::vector<std::pair<std::string, std::string>> SplitFileFilter(const std::string& filter);
// 1 when a file was confirmed, 0 when cancelled.
int RunFileDialog(const FileDialogRequest& request, FileDialogResult* result);

// Headless answers of the next file dialogs, oldest first; without one the
// dialog is cancelled. filterIndex 0: the request's own index.
struct FileDialogAnswer {
    int ok = 0;
    std::string path;
    int filterIndex = 0;
};
void ScriptFileDialog(const FileDialogAnswer& answer);
// Answers every file dialog that no script answers (nullptr: none); tests
// that open many dialogs use it.
using FileDialogAnswerer = int (*)(const FileDialogRequest& request, FileDialogResult* result);
void AnswerFileDialogsWith(FileDialogAnswerer answerer);
const std::vector<FileDialogRequest>& ShownFileDialogs();

// The colour chooser: starts on the colour, with the 16 custom colours that
// it may change. 1 with the chosen colour, 0 when cancelled.
using CustomColourSet = std::array<uint32_t, 16>;
int RunColourDialog(WindowHandle owner, uint32_t initial, CustomColourSet& custom,
                    uint32_t* chosen);
struct ColourDialogAnswer {
    int ok = 0;
    uint32_t colour = 0;
};
void ScriptColourDialog(const ColourDialogAnswer& answer);
size_t ShownColourDialogs();

void ResetDialogs();
