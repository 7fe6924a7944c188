// Small pieces of the headless dialog tests: scripted clicks and typing, the
// texts the last dialog ended with and the message boxes shown.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/message_box.h"

namespace dialog_test {

inline DialogAction Click(int id) {
    return {DialogActionKind::click, id, "", 0};
}
inline DialogAction Type(int id, const std::string& text) {
    return {DialogActionKind::type, id, text, 0};
}
inline const DialogAction kOk = Click(kDialogOk);
inline const DialogAction kCancel = Click(kDialogCancel);

// The text of the control when the last dialog ended; "?" without one.
inline std::string Shown(int id) {
    for (const auto& [control, text] : ShownDialogs().back().texts)
        if (control == id) return text;
    return "?";
}

// The texts of the message boxes shown, in order.
inline std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const MessageBoxShown& m : gMessageBoxLog.shown)
        texts.push_back(m.text);
    return texts;
}

} // namespace dialog_test
