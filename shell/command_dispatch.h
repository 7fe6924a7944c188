// The main window's commands: WM_COMMAND by its identifier to the command's
// handler. Identifiers no command claims go to the default window procedure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui.h"

intptr_t OnMainWindowCommand(WindowHandle window, Message message, uintptr_t wparam,
                             intptr_t lparam);
// 1 for the commands that change the workpiece grid and so need one.
int CommandNeedsWorkpiece(int command);

// What a command answers when it did not do its work, besides the value its
// own rule gives when it did (0 for most commands): kNotActive (-1) while the
// command is not built yet, kCommandFailed when it ran and failed. Senders
// that go on with further work (the batch driver) test for them.
inline constexpr intptr_t kCommandFailed = -2;

// Why the last command that answered kNotActive or kCommandFailed did not do
// its work, in both languages (a sentence without the leading " - ").
struct CommandFailure {
    std::string english;
    std::string japanese;
};

extern CommandFailure gCommandFailure;

// Records the reason of a command that did not do its work and returns the
// answer (kNotActive or kCommandFailed) for the command to give.
intptr_t NoteCommandFailure(intptr_t answer, const std::string& english,
                            const std::string& japanese);
// Forgets the reason before a command is sent.
void ClearCommandFailure();
