// Message boxes. A back end with a screen shows them as real boxes; without
// one every box is recorded (or handed to a sink in batch and log mode) and
// answered from a script, never blocking.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/ui.h"

// Flags: one button set, one icon, and the topmost bit.
constexpr unsigned kMessageBoxOk = 0x0;
constexpr unsigned kMessageBoxYesNo = 0x4;
constexpr unsigned kMessageBoxButtonMask = 0xF;
constexpr unsigned kMessageBoxIconError = 0x10;
constexpr unsigned kMessageBoxIconQuestion = 0x20;
constexpr unsigned kMessageBoxIconWarning = 0x30;
constexpr unsigned kMessageBoxIconInformation = 0x40;
constexpr unsigned kMessageBoxIconMask = 0xF0;
constexpr unsigned kMessageBoxTopmost = 0x40000;

// Answers.
constexpr int kMessageBoxAnswerOk = 1;
constexpr int kMessageBoxAnswerYes = 6;
constexpr int kMessageBoxAnswerNo = 7;

// Receives the text and caption of a box instead of the record.
using MessageBoxSink = void (*)(const std::string& text, const std::string& caption);

struct MessageBoxShown {
    WindowHandle owner = kNoWindow;
    std::string text;
    std::string caption;
    unsigned flags = 0;
    int answer = 0;
};

struct MessageBoxLog {
    std::vector<MessageBoxShown> shown; // in the order shown
    std::deque<int> script;             // answers for the next boxes, oldest first
    MessageBoxSink sink = nullptr;
};

extern MessageBoxLog gMessageBoxLog;

// Shows a box and returns its answer: the next scripted answer when there is
// one; else OK for an OK box and No for a Yes/No box, so that an unattended
// question never agrees to anything.
int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                   unsigned flags);

void ScriptMessageBoxAnswer(int answer);
void SetMessageBoxSink(MessageBoxSink sink);
// Forgets the boxes shown and the unused script; the sink stays.
void ClearMessageBoxes();
void ResetMessageBoxes();
