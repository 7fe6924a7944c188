// The dialog model: each dialog is a window of the message model with a
// record of its controls. The window procedure of every dialog hands the
// messages to the dialog procedure and does what the dialog manager does
// with those it leaves (Enter and Esc become OK and Cancel, close becomes
// Cancel). Modal dialogs pump the message model until they are ended;
// headless, their scripts act for the user.
#include "platform/dialogs.h"

#include <algorithm>
#include <map>

#include "platform/clock.h"
#include "platform/dialogs_backend.h"
#include "platform/ui_backend.h"

namespace {

// Base units of the dialog font: pixels per 4 horizontal and 8 vertical units.
constexpr int kBaseUnitX = 6;
// Units convert as x * 6 / 4 and y * 12 / 8, so both axes come to 1.5 pixels per unit before
// rounding.
constexpr int kBaseUnitY = 12;
// Key codes that the dialog manager turns into OK and Cancel.
constexpr uintptr_t kKeyReturn = 0x0D;
constexpr uintptr_t kKeyEscape = 0x1B;
// How long a modal loop with a back end waits for input in one turn.
constexpr int kModalTurnMs = 50;

// One record shape serves controls of every kind, so a list, a check box and a spin control all
// carry the same fields. A selection of -1 means that nothing is picked.
struct ControlState {
    DialogControl control;
    std::string text;
    int checked = 0;
    int enabled = 1;
    int visible = 1;
    std::vector<std::string> items;
    int selection = -1;
    int low = 0, high = 100, position = 0, step = 1;
};

// State of one dialog window. ended and result are set by EndDialogRecord for modal dialogs only,
// and RunModalDialog reads them; focus holds a control id, 0 for none.
struct DialogRecord {
    int templateId = 0;
    DialogProc proc = nullptr;
    WindowHandle owner = kNoWindow;
    std::vector<ControlState> controls;
    int focus = 0;
    int modal = 0;
    int topmost = 0;
    int ended = 0;
    intptr_t result = 0;
};

// What this module remembers between calls. std::map keeps a record's address while other dialogs
// come and go, so a DialogRecord pointer goes stale only when its own entry is erased or the model
// is reset.
struct DialogModel {
    std::map<WindowHandle, DialogRecord> dialogs;
    std::vector<WindowHandle> modalStack;
    std::map<WindowHandle, int> disabled; // owners: how many modal dialogs disable them
    std::deque<DialogScript> scripts;
    std::vector<DialogShown> shown;
    std::deque<FileDialogAnswer> fileAnswers;
    std::vector<FileDialogRequest> fileRequests;
    std::deque<ColourDialogAnswer> colourAnswers;
    size_t colourShown = 0;
    FileDialogAnswerer fileAnswerer = nullptr;
    const DialogBackend* backend = nullptr;
};

DialogModel gDialogModel;

// Drops the record when its window is gone, so even a plain query can erase an entry. Fetch the
// pointer again after anything that may destroy the dialog.
DialogRecord* FindDialog(WindowHandle dialog) {
    auto it = gDialogModel.dialogs.find(dialog);
    if (it == gDialogModel.dialogs.end()) return nullptr;
    if (!IsWindowRecord(dialog)) {
        // The window went without its destroy message (a reset of the model).
        gDialogModel.dialogs.erase(it);
        return nullptr;
    }
    return &it->second;
}

// The first control wins when ids repeat. The pointer leads into the record's vector and dies with
// the record.
ControlState* FindControl(WindowHandle dialog, int id) {
    DialogRecord* d = FindDialog(dialog);
    if (!d) return nullptr;
    for (ControlState& c : d->controls)
        if (c.control.id == id) return &c;
    return nullptr;
}

void Changed(WindowHandle dialog, int id) {
    if (gDialogModel.backend && gDialogModel.backend->controlChanged)
        gDialogModel.backend->controlChanged(dialog, id);
}

// Packs the id into the low 16 bits and the code into the high 16: id 5 with code 2 gives
// 0x00020005. The casts through uint16_t keep a negative id from spilling into the code half.
uintptr_t CommandParameter(int id, int code) {
    return uintptr_t(uint32_t(uint16_t(id)) | (uint32_t(uint16_t(code)) << 16));
}

// The dialog procedure may end or destroy the dialog while it handles the command, so a record or
// control pointer must not be used across this call without a new lookup.
void SendCommand(WindowHandle dialog, int id, int code) {
    SendMessageTo(dialog, Message::command, CommandParameter(id, code), 0);
}

// A text cut to at most maxChars bytes, not inside a UTF-8 sequence.
std::string CutText(const std::string& text, int maxChars) {
    // A negative maxChars means no limit. Past this test maxChars is below the size, so text[n] is
    // inside the string.
    if (maxChars < 0 || text.size() <= size_t(maxChars)) return text;
    size_t n = size_t(maxChars);
    // Backs up while the first dropped byte is a continuation byte. For the bytes 61 C3 A9 and
    // maxChars 2, text[2] is A9, so n falls to 1 and only 61 is kept rather than half a character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// The dialog procedure sees a message first, and a nonzero answer settles it. What it leaves gets
// the dialog manager's treatment in the switch, where only painting and position changes go on to
// DefaultWindowProc. A window with no record yet, as while it is being created, takes the plain
// default path.
intptr_t DialogWindowProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    DialogRecord* d = FindDialog(window);
    if (!d) return DefaultWindowProc(window, message, wparam, lparam);
    const DialogProc proc = d->proc;
    if (message == Message::destroy) {
        // The record goes last, so that the procedure and the back end can still read the
        // controls. The procedure's answer is ignored: it cannot stop the destruction.
        proc(window, message, wparam, lparam);
        if (gDialogModel.backend && gDialogModel.backend->dialogDestroyed)
            gDialogModel.backend->dialogDestroyed(window);
        gDialogModel.dialogs.erase(window);
        return 0;
    }
    // d is not used after this call, since the procedure may destroy the dialog and its record
    // with it.
    const intptr_t answer = proc(window, message, wparam, lparam);
    if (answer != 0) return answer;
    switch (message) {
    case Message::keyDown:
        if (wparam == kKeyReturn || wparam == kKeyEscape) {
            PressDialogKey(window, wparam == kKeyReturn);
            return 0;
        }
        return 0;
    case Message::close:
        // The dialog manager's answer to a close: Cancel, never a destroy.
        SendCommand(window, kDialogCancel, kNotifyClicked);
        return 0;
    case Message::paint:
    case Message::windowPosChanged:
        return DefaultWindowProc(window, message, wparam, lparam);
    default:
        return 0;
    }
}

// Creates the dialog window and its record and sends the init message; the
// window is not shown yet.
WindowHandle MakeDialog(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc proc,
                        intptr_t parameter, int modal) {
    if (!proc) return kNoWindow;
    // The class shared by all dialogs is registered on first use, and again if the window model no
    // longer knows it.
    if (!FindWindowClass(kDialogClassName))
        RegisterWindowClass(WindowClass{kDialogClassName, DialogWindowProc, 0, 0, 0, 0, 0});
    const UiRect client = DialogUnitsToPixels(dialogTemplate.rect);
    // The template's rectangle is the client area; the frame on both sides and the caption are
    // added to get the outer size.
    const int width = client.right - client.left + 2 * kFrameSide;
    const int height = client.bottom - client.top + kCaptionHeight + 2 * kFrameSide;
    int x = client.left, y = client.top;
    UiRect ownerRect;
    // When the owner has no rectangle, a centred dialog falls back to the template's position.
    if ((dialogTemplate.style & kDialogCentred) && GetWindowRectRecord(owner, &ownerRect)) {
        // An owner from 100 to 500 and a width of 200 give x = (600 - 200) / 2 = 200, which leaves
        // 100 pixels on either side.
        x = (ownerRect.left + ownerRect.right - width) / 2;
        y = (ownerRect.top + ownerRect.bottom - height) / 2;
    }
    const WindowHandle dialog = CreateWindowOfClass(kDialogClassName, dialogTemplate.caption, 0,
                                                    kStyleCaption, x, y, width, height, owner);
    if (dialog == kNoWindow) return kNoWindow;
    DialogRecord record;
    record.templateId = dialogTemplate.id;
    record.proc = proc;
    record.owner = owner;
    record.modal = modal;
    for (const DialogControl& control : dialogTemplate.controls) {
        ControlState state;
        state.control = control;
        state.text = control.text;
        state.enabled = (control.style & kControlDisabled) ? 0 : 1;
        state.visible = (control.style & kControlHidden) ? 0 : 1;
        record.controls.push_back(state);
    }
    // The record must be stored before the init message, or DialogWindowProc would not find the
    // procedure to call and the item functions would find no controls.
    gDialogModel.dialogs[dialog] = record;
    // The back end hears of the dialog before init, so the control changes an init handler makes
    // concern a dialog it has been told about.
    if (gDialogModel.backend && gDialogModel.backend->dialogCreated)
        gDialogModel.backend->dialogCreated(dialog, dialogTemplate);
    SendMessageTo(dialog, kDialogInit, 0, parameter);
    // The init handler may already have ended or destroyed the dialog; the handle is returned all
    // the same, and RunModalDialog checks with Ended.
    return dialog;
}

// The first script for the template (or for any dialog), taken out.
bool TakeScript(int templateId, DialogScript* out) {
    auto& scripts = gDialogModel.scripts;
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        // Template id 0 in a script fits every dialog. Queue order decides, so such a script
        // queued ahead of one for this very template is taken first.
        if (it->templateId == 0 || it->templateId == templateId) {
            *out = *it;
            scripts.erase(it);
            return true;
        }
    }
    return false;
}

// A dialog without a record counts as ended, so the loops also stop when a handler destroys the
// window instead of ending it.
bool Ended(WindowHandle dialog) {
    const DialogRecord* d = FindDialog(dialog);
    return !d || d->ended;
}

// Dispatches what is waiting, without waiting for more.
void DispatchWaiting() {
    // Messages that handlers post meanwhile are dispatched too, as the loop runs until the queue
    // is empty.
    QueuedMessage message;
    while (PeekAndRemoveMessage(&message))
        DispatchMessageRecord(message);
}

// Steps go through the same input functions that callers can use directly, so a disabled control
// ignores them and the dialog procedure gets the usual notifications.
void ApplyAction(WindowHandle dialog, const DialogAction& action) {
    switch (action.kind) {
    case DialogActionKind::click:
        ClickDialogItem(dialog, action.id);
        break;
    case DialogActionKind::type:
        // Focus moves first, so an edit control that loses it gets kNotifyKillFocus before the new
        // text arrives.
        SetDialogFocus(dialog, action.id);
        TypeDialogItemText(dialog, action.id, action.text);
        break;
    case DialogActionKind::pick:
        PickDialogListItem(dialog, action.id, action.value);
        break;
    case DialogActionKind::spin:
        StepDialogSpin(dialog, action.id, action.value);
        break;
    case DialogActionKind::check:
        // The value is the wanted state, not a click count: a click toggles a check box, so
        // clicking one that is already right would undo it.
        if (IsDialogButtonChecked(dialog, action.id) != (action.value != 0))
            ClickDialogItem(dialog, action.id);
        break;
    case DialogActionKind::wait: {
        // The deadline is fixed once and the rest worked out on each turn, so time spent in
        // handlers counts towards the wait. A negative value does not wait.
        const int64_t until = NowMilliseconds() + std::max(0, action.value);
        while (!Ended(dialog)) {
            const int64_t left = until - NowMilliseconds();
            if (left <= 0) break;
            PumpModalLoop(int(left));
        }
        break;
    }
    case DialogActionKind::enter:
        PressDialogKey(dialog, 1);
        break;
    case DialogActionKind::escape:
        PressDialogKey(dialog, 0);
        break;
    }
}

// Has to run before the window is destroyed, as the texts go with the record. A dialog that its
// own handler destroyed leaves no entry.
void RecordShown(WindowHandle dialog, intptr_t result) {
    const DialogRecord* d = FindDialog(dialog);
    if (!d) return;
    DialogShown shown;
    shown.templateId = d->templateId;
    shown.caption = GetWindowTitle(dialog);
    for (const ControlState& c : d->controls)
        shown.texts.emplace_back(c.control.id, c.text);
    shown.result = result;
    gDialogModel.shown.push_back(shown);
}

// A 0/1 state of a control (check, enabling, visibility), set with the back
// end told; 1, or 0 for no such control.
int SetFlag(WindowHandle dialog, int id, int ControlState::*flag, int value) {
    ControlState* c = FindControl(dialog, id);
    if (!c) return 0;
    // The member pointer picks the field. Any nonzero value is stored as 1, which the toggle 1 -
    // checked in ClickDialogItem relies on.
    c->*flag = value ? 1 : 0;
    Changed(dialog, id);
    return 1;
}

int GetFlag(WindowHandle dialog, int id, int ControlState::*flag) {
    const ControlState* c = FindControl(dialog, id);
    return c ? c->*flag : 0;
}

// Walks back to the control that opens the group: one with kControlGroup, or the first of an
// unbroken run of radio buttons. With radio buttons at 2, 3 and 4 and the style on 3, index 4
// gives 3 and index 2 gives 2.
int RadioGroupStart(const DialogRecord& d, size_t index) {
    size_t i = index;
    while (i > 0 && !(d.controls[i].control.style & kControlGroup) &&
           d.controls[i - 1].control.kind == ControlKind::radioButton)
        --i;
    return int(i);
}

} // namespace

// Position and size are scaled apart, so rounding does not make the size depend on the position: x
// 7 and width 5 give left 10 and right 10 + 7 = 17, not the 18 that scaling 12 would give.
UiRect DialogUnitsToPixels(const DialogUnits& units) {
    const int left = units.x * kBaseUnitX / 4;
    const int top = units.y * kBaseUnitY / 8;
    return UiRect{left, top, left + units.width * kBaseUnitX / 4,
                  top + units.height * kBaseUnitY / 8};
}

// Runs a dialog from creation to destruction and returns the result given to EndDialogRecord, or
// -1 when no window could be made. Turns come from the script first, then from the back end; with
// neither, the dialog is cancelled. One that ends during init skips the loop but is still recorded
// and destroyed.
intptr_t RunModalDialog(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc proc,
                        intptr_t parameter) {
    const WindowHandle dialog = MakeDialog(dialogTemplate, owner, proc, parameter, 1);
    if (dialog == kNoWindow) return -1;
    gDialogModel.modalStack.push_back(dialog);
    if (owner != kNoWindow) ++gDialogModel.disabled[owner];
    if (!Ended(dialog)) ShowWindowRecord(dialog, kShowNormal);

    DialogScript script;
    // Taken after the init message, so a dialog that the init handler opens in turn gets the first
    // pick of the scripts.
    const bool scripted = TakeScript(dialogTemplate.id, &script);
    size_t next = 0;
    while (!Ended(dialog)) {
        if (scripted && next < script.actions.size()) {
            ApplyAction(dialog, script.actions[next++]);
            // What one step posted is handled before the next step acts.
            DispatchWaiting();
            continue;
        }
        if (gDialogModel.backend) {
            PumpModalLoop(kModalTurnMs);
            continue;
        }
        // Headless and nothing left to do: the dialog is cancelled.
        DispatchWaiting();
        if (Ended(dialog)) break;
        // Cancel goes through the dialog procedure first, so its handler can choose the result. If
        // that leaves the dialog open, it is ended with 0, or the loop would go on cancelling.
        SendCommand(dialog, kDialogCancel, kNotifyClicked);
        if (!Ended(dialog)) EndDialogRecord(dialog, 0);
    }

    const DialogRecord* d = FindDialog(dialog);
    const intptr_t result = d ? d->result : 0;
    RecordShown(dialog, result);
    auto& stack = gDialogModel.modalStack;
    // Removing by value also works when the dialog is not on top, or when ResetDialogs has emptied
    // the stack meanwhile.
    stack.erase(std::remove(stack.begin(), stack.end(), dialog), stack.end());
    // With two dialogs open on one owner, the first to finish takes the count from 2 to 1 and the
    // owner stays disabled; the second erases the entry.
    if (owner != kNoWindow && --gDialogModel.disabled[owner] <= 0)
        gDialogModel.disabled.erase(owner);
    DestroyWindowRecord(dialog);
    // By now the owner's count has been lowered and the dialog is gone. The owner may itself have
    // been destroyed while the dialog ran, hence the check.
    if (owner != kNoWindow && IsWindowRecord(owner)) SetForegroundWindowRecord(owner);
    return result;
}

// The dialog comes back initialised but not shown, and showing and destroying it are left to the
// caller.
WindowHandle CreateModelessDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                                  DialogProc proc, intptr_t parameter) {
    return MakeDialog(dialogTemplate, owner, proc, parameter, 0);
}

// Destroys nothing, so a handler can call it and go on using the dialog's items. For a modal
// dialog it sets the flag that RunModalDialog's loop watches, and a later call replaces the
// result; a modeless one is just hidden and the result dropped.
int EndDialogRecord(WindowHandle dialog, intptr_t result) {
    DialogRecord* d = FindDialog(dialog);
    if (!d) return 0;
    if (d->modal) {
        d->ended = 1;
        d->result = result;
    }
    ShowWindowRecord(dialog, kShowHide);
    return 1;
}

int IsDialogRecord(WindowHandle dialog) {
    return FindDialog(dialog) ? 1 : 0;
}

int MakeDialogTopmost(WindowHandle dialog) {
    DialogRecord* d = FindDialog(dialog);
    if (!d) return 0;
    d->topmost = 1;
    if (gDialogModel.backend && gDialogModel.backend->topmost)
        gDialogModel.backend->topmost(dialog);
    return 1;
}

int IsDialogTopmost(WindowHandle dialog) {
    const DialogRecord* d = FindDialog(dialog);
    return d ? d->topmost : 0;
}

int GetDialogTemplateId(WindowHandle dialog) {
    const DialogRecord* d = FindDialog(dialog);
    return d ? d->templateId : 0;
}

std::vector<WindowHandle> ListModalDialogs() {
    return gDialogModel.modalStack;
}

// An unknown window counts as disabled. A known one is disabled while it has an entry in the owner
// counts, whatever the number, which is why the entry is erased at 0.
int IsWindowEnabledRecord(WindowHandle window) {
    if (!IsWindowRecord(window)) return 0;
    return gDialogModel.disabled.count(window) ? 0 : 1;
}

int HasDialogItem(WindowHandle dialog, int id) {
    return FindControl(dialog, id) ? 1 : 0;
}

// A missing control reads as staticText, so SetDialogFocus can test for an edit control without
// asking first whether it exists.
ControlKind GetDialogItemKind(WindowHandle dialog, int id) {
    const ControlState* c = FindControl(dialog, id);
    return c ? c->control.kind : ControlKind::staticText;
}

// Sends no kNotifyEditChanged, unlike TypeDialogItemText, so a handler of that code can set text
// without calling itself again.
int SetDialogItemText(WindowHandle dialog, int id, const std::string& text) {
    ControlState* c = FindControl(dialog, id);
    if (!c) return 0;
    c->text = text;
    Changed(dialog, id);
    return 1;
}

std::string GetDialogItemText(WindowHandle dialog, int id, int maxChars) {
    const ControlState* c = FindControl(dialog, id);
    return c ? CutText(c->text, maxChars) : std::string();
}

int CheckDialogButton(WindowHandle dialog, int id, int checked) {
    return SetFlag(dialog, id, &ControlState::checked, checked);
}

int IsDialogButtonChecked(WindowHandle dialog, int id) {
    return GetFlag(dialog, id, &ControlState::checked);
}

// Goes by ids, not by the group style: controls from first to last are cleared except check, and a
// check outside the range clears them all. The back end hears only of those that changed.
int CheckRadioButtonRange(WindowHandle dialog, int first, int last, int check) {
    DialogRecord* d = FindDialog(dialog);
    if (!d) return 0;
    for (ControlState& c : d->controls) {
        if (c.control.id < first || c.control.id > last) continue;
        const int checked = c.control.id == check ? 1 : 0;
        if (c.checked != checked) {
            c.checked = checked;
            Changed(dialog, c.control.id);
        }
    }
    return 1;
}

int EnableDialogItem(WindowHandle dialog, int id, int enabled) {
    return SetFlag(dialog, id, &ControlState::enabled, enabled);
}

int IsDialogItemEnabled(WindowHandle dialog, int id) {
    return GetFlag(dialog, id, &ControlState::enabled);
}

int ShowDialogItem(WindowHandle dialog, int id, int visible) {
    return SetFlag(dialog, id, &ControlState::visible, visible);
}

int IsDialogItemVisible(WindowHandle dialog, int id) {
    return GetFlag(dialog, id, &ControlState::visible);
}

int SetDialogFocus(WindowHandle dialog, int id) {
    DialogRecord* d = FindDialog(dialog);
    if (!d || !FindControl(dialog, id)) return 0;
    const int old = d->focus;
    if (old == id) return 1;
    // Stored before the notifications go out, so their handlers already read the new focus, and
    // one that asks for the same id again returns at once.
    d->focus = id;
    if (old != 0 && GetDialogItemKind(dialog, old) == ControlKind::edit)
        SendCommand(dialog, old, kNotifyKillFocus);
    // The handler of the lost focus may have destroyed the dialog, so it is looked up again and d
    // is left alone.
    if (FindDialog(dialog) && GetDialogItemKind(dialog, id) == ControlKind::edit)
        SendCommand(dialog, id, kNotifySetFocus);
    return 1;
}

int GetDialogFocus(WindowHandle dialog) {
    const DialogRecord* d = FindDialog(dialog);
    return d ? d->focus : 0;
}

int AddDialogListItem(WindowHandle dialog, int id, const std::string& text) {
    ControlState* c = FindControl(dialog, id);
    if (!c) return -1;
    c->items.push_back(text);
    Changed(dialog, id);
    return int(c->items.size()) - 1;
}

int ClearDialogListItems(WindowHandle dialog, int id) {
    ControlState* c = FindControl(dialog, id);
    if (!c) return 0;
    c->items.clear();
    // An index into the old items would point past the end of the emptied list.
    c->selection = -1;
    Changed(dialog, id);
    return 1;
}

int GetDialogListCount(WindowHandle dialog, int id) {
    const ControlState* c = FindControl(dialog, id);
    return c ? int(c->items.size()) : -1;
}

std::string GetDialogListItem(WindowHandle dialog, int id, int index) {
    const ControlState* c = FindControl(dialog, id);
    if (!c || index < 0 || size_t(index) >= c->items.size()) return std::string();
    return c->items[size_t(index)];
}

int SetDialogListSelection(WindowHandle dialog, int id, int index) {
    ControlState* c = FindControl(dialog, id);
    if (!c) return 0;
    c->selection = index >= 0 && size_t(index) < c->items.size() ? index : -1;
    // A combo box shows the picked item as its text. Clearing the selection leaves the text as it
    // was.
    if (c->control.kind == ControlKind::comboBox && c->selection >= 0)
        c->text = c->items[size_t(c->selection)];
    Changed(dialog, id);
    // A negative index is a request to clear and succeeds; one past the end clears as well but
    // reports 0. With 3 items, -1 returns 1 and 3 returns 0.
    return c->selection >= 0 || index < 0 ? 1 : 0;
}

int GetDialogListSelection(WindowHandle dialog, int id) {
    const ControlState* c = FindControl(dialog, id);
    return c ? c->selection : -1;
}

int SetDialogItemRange(WindowHandle dialog, int id, int low, int high) {
    ControlState* c = FindControl(dialog, id);
    if (!c) return 0;
    c->low = low;
    c->high = high;
    // The range may run backwards, and std::clamp needs its bounds in order: a range of 10 to 0
    // holds a position of 15 at 10.
    c->position = std::clamp(c->position, std::min(low, high), std::max(low, high));
    Changed(dialog, id);
    return 1;
}

int GetDialogItemRange(WindowHandle dialog, int id, int* low, int* high) {
    const ControlState* c = FindControl(dialog, id);
    if (!c) return 0;
    if (low) *low = c->low;
    if (high) *high = c->high;
    return 1;
}

int SetDialogItemPosition(WindowHandle dialog, int id, int position) {
    ControlState* c = FindControl(dialog, id);
    if (!c) return 0;
    // Clamped to the range in force now, so a wider range has to be set first: with the starting 0
    // to 100, a position of 250 becomes 100.
    c->position = std::clamp(position, std::min(c->low, c->high), std::max(c->low, c->high));
    Changed(dialog, id);
    return 1;
}

int GetDialogItemPosition(WindowHandle dialog, int id) {
    const ControlState* c = FindControl(dialog, id);
    return c ? c->position : 0;
}

int SetDialogItemStep(WindowHandle dialog, int id, int step) {
    ControlState* c = FindControl(dialog, id);
    if (!c) return 0;
    c->step = step;
    return 1;
}

int RedrawDialog(WindowHandle dialog) {
    if (!FindDialog(dialog)) return 0;
    InvalidateWindowRect(dialog, nullptr, 1);
    UpdateWindowRecord(dialog);
    if (gDialogModel.backend && gDialogModel.backend->redraw) gDialogModel.backend->redraw(dialog);
    return 1;
}

intptr_t QueryStaticColour(WindowHandle dialog, int id) {
    if (!FindControl(dialog, id)) return 0;
    // The answer is the dialog procedure's own; a message it leaves comes back as 0, the same as
    // for a missing control.
    return SendMessageTo(dialog, kDialogStaticColour, uintptr_t(id), 0);
}

// The new state is stored before the command goes out, so the handler already reads it. A disabled
// control ignores the click.
void ClickDialogItem(WindowHandle dialog, int id) {
    DialogRecord* d = FindDialog(dialog);
    ControlState* c = FindControl(dialog, id);
    if (!d || !c || !c->enabled) return;
    if (c->control.kind == ControlKind::checkBox) {
        c->checked = 1 - c->checked;
        Changed(dialog, id);
    } else if (c->control.kind == ControlKind::radioButton) {
        // c points into d->controls, so the distance from the start is its index.
        const size_t index = size_t(c - d->controls.data());
        for (size_t i = size_t(RadioGroupStart(*d, index));
             i < d->controls.size() && d->controls[i].control.kind == ControlKind::radioButton;
             ++i) {
            // The group style opens the next group on a later button, but on the start itself it
            // belongs to this one. With the style on 0 and 3 of six radio buttons, a click on 1
            // touches 0 to 2.
            if (i > size_t(RadioGroupStart(*d, index)) &&
                (d->controls[i].control.style & kControlGroup))
                break;
            d->controls[i].checked = i == index ? 1 : 0;
            Changed(dialog, d->controls[i].control.id);
        }
    }
    SendCommand(dialog, id, kNotifyClicked);
}

void TypeDialogItemText(WindowHandle dialog, int id, const std::string& text) {
    ControlState* c = FindControl(dialog, id);
    if (!c || !c->enabled) return;
    // The text replaces the old one whole, with a single change notification however long it is.
    c->text = text;
    Changed(dialog, id);
    SendCommand(dialog, id, kNotifyEditChanged);
}

void PickDialogListItem(WindowHandle dialog, int id, int index) {
    ControlState* c = FindControl(dialog, id);
    if (!c || !c->enabled || index < 0 || size_t(index) >= c->items.size()) return;
    if (c->control.kind == ControlKind::tab) {
        // A tab asks before it moves: this message carries the old selection, and a nonzero answer
        // keeps it. The structure lives on the stack, so a handler must not hold on to its
        // address.
        DialogNotification changing{id, kNotifyTabChanging, c->selection, 0};
        if (SendMessageTo(dialog, kDialogNotify, 0, intptr_t(&changing)) != 0) return;
        // The handler may have destroyed the dialog, so the earlier pointer cannot be trusted.
        c = FindControl(dialog, id);
        if (!c) return;
        c->selection = index;
        Changed(dialog, id);
        DialogNotification changed{id, kNotifyTabChanged, index, 0};
        SendMessageTo(dialog, kDialogNotify, 0, intptr_t(&changed));
        return;
    }
    SetDialogListSelection(dialog, id, index);
    SendCommand(dialog, id, kNotifySelectionChanged);
}

void StepDialogSpin(WindowHandle dialog, int id, int delta) {
    ControlState* c = FindControl(dialog, id);
    if (!c || !c->enabled) return;
    DialogNotification step{id, kNotifySpinDelta, c->position, delta};
    if (SendMessageTo(dialog, kDialogNotify, 0, intptr_t(&step)) != 0) return;
    c = FindControl(dialog, id);
    if (!c) return;
    // The delta is read back from the notification, because the handler may have changed it there.
    SetDialogItemPosition(dialog, id, c->position + step.delta);
    // Read back after clamping: from 98 in a range of 0 to 100, a delta of 5 reports 100. The
    // message carries only the low 16 bits, so -1 arrives as 0xFFFF.
    const int position = GetDialogItemPosition(dialog, id);
    SendMessageTo(dialog, kDialogVScroll,
                  uintptr_t(uint32_t(kScrollThumbPosition) | (uint32_t(uint16_t(position)) << 16)),
                  intptr_t(id));
}

void PressDialogKey(WindowHandle dialog, int enter) {
    if (!FindDialog(dialog)) return;
    const int id = enter ? kDialogOk : kDialogCancel;
    // A disabled confirming button takes no Enter.
    if (enter && HasDialogItem(dialog, id) && !IsDialogItemEnabled(dialog, id)) return;
    SendCommand(dialog, id, kNotifyClicked);
}

void ScriptDialog(const DialogScript& script) {
    gDialogModel.scripts.push_back(script);
}

size_t PendingDialogScripts() {
    return gDialogModel.scripts.size();
}

// The reference is to the live list, which later dialogs extend and ResetDialogs empties.
const std::vector<DialogShown>& ShownDialogs() {
    return gDialogModel.shown;
}

// Reads pairs of label and pattern, each string ended by a NUL; an empty label ends the list, and
// a pair that lacks a closing NUL is dropped. The string must be built with its full length, as
// conversion from a C string stops at the first NUL.
std::vector<std::pair<std::string, std::string>> SplitFileFilter(const std::string& filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t at = 0;
    while (at < filter.size() && filter[at] != '\0') {
        const size_t labelEnd = filter.find('\0', at);
        if (labelEnd == std::string::npos) break;
        const size_t patternEnd = filter.find('\0', labelEnd + 1);
        if (patternEnd == std::string::npos) break;
        pairs.emplace_back(filter.substr(at, labelEnd - at),
                           filter.substr(labelEnd + 1, patternEnd - labelEnd - 1));
        at = patternEnd + 1;
    }
    return pairs;
}

// One source answers: a queued answer, else the answerer, else the back end; with none the dialog
// counts as cancelled. So does an empty path, and result is written only on success. The request
// is logged in each case.
int RunFileDialog(const FileDialogRequest& request, FileDialogResult* result) {
    gDialogModel.fileRequests.push_back(request);
    FileDialogResult answer;
    answer.customFilter = request.customFilter;
    if (!gDialogModel.fileAnswers.empty()) {
        const FileDialogAnswer scripted = gDialogModel.fileAnswers.front();
        gDialogModel.fileAnswers.pop_front();
        if (!scripted.ok || scripted.path.empty()) return 0;
        answer.path = scripted.path;
        // A scripted index of 0 or less keeps the filter that the request asked for.
        answer.filterIndex = scripted.filterIndex > 0 ? scripted.filterIndex : request.filterIndex;
    } else if (gDialogModel.fileAnswerer) {
        if (gDialogModel.fileAnswerer(request, &answer) != 1 || answer.path.empty()) return 0;
    } else if (gDialogModel.backend && gDialogModel.backend->fileDialog) {
        if (gDialogModel.backend->fileDialog(request, &answer) != 1 || answer.path.empty())
            return 0;
    } else {
        return 0;
    }
    if (result) *result = answer;
    return 1;
}

void ScriptFileDialog(const FileDialogAnswer& answer) {
    gDialogModel.fileAnswers.push_back(answer);
}

void AnswerFileDialogsWith(FileDialogAnswerer answerer) {
    gDialogModel.fileAnswerer = answerer;
}

const std::vector<FileDialogRequest>& ShownFileDialogs() {
    return gDialogModel.fileRequests;
}

int RunColourDialog(WindowHandle owner, uint32_t initial, CustomColourSet& custom,
                    uint32_t* chosen) {
    // Counted before the outcome is known, so cancelled dialogs are included.
    ++gDialogModel.colourShown;
    uint32_t colour = initial;
    if (!gDialogModel.colourAnswers.empty()) {
        const ColourDialogAnswer scripted = gDialogModel.colourAnswers.front();
        gDialogModel.colourAnswers.pop_front();
        if (!scripted.ok) return 0;
        colour = scripted.colour & 0xFFFFFF;
    } else if (gDialogModel.backend && gDialogModel.backend->colourDialog) {
        if (gDialogModel.backend->colourDialog(owner, initial, custom, &colour) != 1) return 0;
    } else {
        return 0;
    }
    if (chosen) *chosen = colour;
    return 1;
}

void ScriptColourDialog(const ColourDialogAnswer& answer) {
    gDialogModel.colourAnswers.push_back(answer);
}

size_t ShownColourDialogs() {
    return gDialogModel.colourShown;
}

// Only the pointer is kept, so the table must live as long as it is installed.
void SetDialogBackend(const DialogBackend* backend) {
    gDialogModel.backend = backend;
}

const DialogBackend* GetDialogBackend() {
    return gDialogModel.backend;
}

void ResetDialogs() {
    // A back end stays installed.
    const DialogBackend* backend = gDialogModel.backend;
    // Records go without their windows being destroyed; messages to such a window then take the
    // default path in DialogWindowProc.
    gDialogModel = DialogModel{};
    gDialogModel.backend = backend;
}
