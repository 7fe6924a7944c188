// Headless back end of the message model: the window table and the posted
// queue live in memory.
#include "platform/ui.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {

struct WindowRecord {
    WindowHandle handle = kNoWindow;
    std::string className;
    std::string title;
    WindowProc proc = nullptr;
};

struct UiModel {
    std::vector<WindowRecord> windows;
    std::deque<QueuedMessage> queue;
    std::vector<std::string> registeredNames;
    WindowHandle nextHandle = 1; // handles are never reused within a run
};

UiModel gUiModel;

WindowRecord* FindWindowRecord(WindowHandle window) {
    if (window == kNoWindow) return nullptr;
    for (WindowRecord& record : gUiModel.windows)
        if (record.handle == window) return &record;
    return nullptr;
}

} // namespace

Message UserMessage(uint32_t n) {
    return static_cast<Message>(static_cast<uint32_t>(Message::user) + n);
}

Message RegisterMessageName(const std::string& name) {
    if (name.empty()) return static_cast<Message>(0);
    std::vector<std::string>& names = gUiModel.registeredNames;
    auto found = std::find(names.begin(), names.end(), name);
    size_t index = static_cast<size_t>(found - names.begin());
    if (found == names.end()) names.push_back(name);
    return static_cast<Message>(static_cast<uint32_t>(Message::registered) + index);
}

WindowHandle CreateWindowRecord(const std::string& className, const std::string& title,
                                WindowProc proc) {
    WindowRecord record;
    record.handle = gUiModel.nextHandle++;
    record.className = className;
    record.title = title;
    record.proc = proc;
    gUiModel.windows.push_back(record);
    if (SendMessageTo(record.handle, Message::create, 0, 0) == -1) {
        // A refused create leaves no window behind.
        std::erase_if(gUiModel.windows,
                      [&](const WindowRecord& w) { return w.handle == record.handle; });
        return kNoWindow;
    }
    return record.handle;
}

int DestroyWindowRecord(WindowHandle window) {
    if (!FindWindowRecord(window)) return 0;
    SendMessageTo(window, Message::destroy, 0, 0);
    std::erase_if(gUiModel.windows, [&](const WindowRecord& w) { return w.handle == window; });
    std::erase_if(gUiModel.queue, [&](const QueuedMessage& m) { return m.window == window; });
    return 1;
}

int IsWindowRecord(WindowHandle window) {
    return FindWindowRecord(window) ? 1 : 0;
}

int SetWindowTitle(WindowHandle window, const std::string& title) {
    WindowRecord* record = FindWindowRecord(window);
    if (!record) return 0;
    record->title = title;
    return 1;
}

std::string GetWindowTitle(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record ? record->title : std::string();
}

std::string GetWindowClassName(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record ? record->className : std::string();
}

int PostMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (window != kNoWindow && !FindWindowRecord(window)) return 0;
    gUiModel.queue.push_back(QueuedMessage{window, message, wparam, lparam});
    return 1;
}

intptr_t SendMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    WindowRecord* record = FindWindowRecord(window);
    if (!record || !record->proc) return 0;
    // Copy the procedure: the call may create or destroy windows and move the table.
    WindowProc proc = record->proc;
    return proc(window, message, wparam, lparam);
}

int PeekAndRemoveMessage(QueuedMessage* out) {
    if (gUiModel.queue.empty()) return 0;
    if (out) *out = gUiModel.queue.front();
    gUiModel.queue.pop_front();
    return 1;
}

intptr_t DispatchMessageRecord(const QueuedMessage& message) {
    return SendMessageTo(message.window, message.message, message.wparam, message.lparam);
}

size_t QueuedMessageCount() {
    return gUiModel.queue.size();
}

void ResetUi() {
    gUiModel = UiModel{};
}
