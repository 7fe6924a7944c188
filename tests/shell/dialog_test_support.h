// Small pieces of the headless dialog tests: scripted clicks and typing, the
// texts the last dialog ended with, the message boxes shown and the fixture
// of the workpiece dialogs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "resources/workpiece_dialog_templates.h"
#include "shell_test_support.h"
#include "workpiece/shell_services.h"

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

// A headless English run with a main window; Open makes a workpiece dialog
// modeless on it, destroyed at the end. ResetModule resets what the dialogs
// under test keep, at the start and at the end.
class WorkpieceDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        ResetDialogs();
        ResetModule();
        gRunState.noDisplay = 1;
        gRunState.englishMode = 1;
        main_ = CreateWindowRecord("VELMOR", "VELMOR", DefaultWindowProc);
        gMainWindowHandles.mainWindow = main_;
    }
    void TearDown() override {
        if (dialog_ != kNoWindow) DestroyWindowRecord(dialog_);
        ResetDialogs();
        ResetModule();
        shell_test::ResetAll();
    }
    virtual void ResetModule() {}
    void Open(int templateId, DialogProc proc) {
        dialog_ = CreateModelessDialog(*LoadWorkpieceDialogTemplate(templateId), main_, proc, 0);
        ASSERT_NE(dialog_, kNoWindow);
    }
    WindowHandle main_ = kNoWindow;
    WindowHandle dialog_ = kNoWindow;
};

} // namespace dialog_test
