// The message model the shell is written against: windows with a class, a
// title and a procedure; a posted-message queue; direct sends and dispatch.
// This is the headless back end, kept in memory; tests drive it directly.
#pragma once

#include <cstdint>
#include <string>

using WindowHandle = uintptr_t;
constexpr WindowHandle kNoWindow = 0;

// Window messages. User messages are `user` + n (UserMessage), registered
// messages get numbers from `registered` upwards (RegisterMessageName).
enum class Message : uint32_t {
    create = 1,
    destroy,
    close,
    size,
    move,
    paint,
    timer,
    command,
    keyDown,
    keyUp,
    character,
    mouseMove,
    leftButtonDown,
    leftButtonUp,
    leftButtonDoubleClick,
    rightButtonDown,
    rightButtonUp,
    middleButtonDown,
    middleButtonUp,
    wheel,
    dropFiles,
    activate,
    user = 0x0400,
    registered = 0xC000,
};

Message UserMessage(uint32_t n);
// The same name always gives the same message; 0 (no message) for an empty name.
Message RegisterMessageName(const std::string& name);

using WindowProc = intptr_t (*)(WindowHandle window, Message message, uintptr_t wparam,
                                intptr_t lparam);

struct QueuedMessage {
    WindowHandle window = kNoWindow; // kNoWindow: a message for the thread itself
    Message message = Message::user;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// Creates a window record and sends it `create`; returns its handle, or
// kNoWindow when the procedure answers the create message with -1.
WindowHandle CreateWindowRecord(const std::string& className, const std::string& title,
                                WindowProc proc);
// Sends `destroy`, then drops the record and the messages posted to it.
// 1 done, 0 no such window.
int DestroyWindowRecord(WindowHandle window);
int IsWindowRecord(WindowHandle window);
int SetWindowTitle(WindowHandle window, const std::string& title);
std::string GetWindowTitle(WindowHandle window); // empty for no window
std::string GetWindowClassName(WindowHandle window);

// Queues a message; 0 when the window does not exist (kNoWindow is allowed).
int PostMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam);
// Calls the window's procedure at once (re-entrant); 0 when there is no window.
intptr_t SendMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam);
// Takes the oldest queued message; 1 taken, 0 queue empty.
int PeekAndRemoveMessage(QueuedMessage* out);
// Hands a taken message to its window's procedure; 0 for thread messages
// and windows that no longer exist.
intptr_t DispatchMessageRecord(const QueuedMessage& message);
size_t QueuedMessageCount();

void ResetUi();
