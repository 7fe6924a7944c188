// Which keys and mouse buttons are down, as the window back end reports them;
// tests set them directly. Key codes are the window system's virtual keys.
#pragma once

// Mouse buttons.
constexpr int kKeyLeftButton = 0x01;
constexpr int kKeyRightButton = 0x02;
constexpr int kKeyMiddleButton = 0x04;
// Editing and control keys.
constexpr int kKeyBack = 0x08;
constexpr int kKeyTab = 0x09;
constexpr int kKeyReturn = 0x0D;
constexpr int kKeyShift = 0x10;
constexpr int kKeyControl = 0x11;
constexpr int kKeyAlt = 0x12;
constexpr int kKeyPause = 0x13;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeySpace = 0x20;
constexpr int kKeyPageUp = 0x21;
constexpr int kKeyPageDown = 0x22;
constexpr int kKeyEnd = 0x23;
constexpr int kKeyHome = 0x24;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDown = 0x28;
constexpr int kKeyInsert = 0x2D;
constexpr int kKeyDelete = 0x2E;
// Digits and letters are their upper-case ASCII codes ('0'-'9', 'A'-'Z').
constexpr int kKeyF1 = 0x70; // F2 to F12 follow: kKeyF1 + n - 1
constexpr int kKeyF12 = 0x7B;
constexpr int kKeyCount = 256;

// 1 when the key is down; 0 when it is up or the code is out of range.
int IsKeyDown(int virtualKey);
// The key's state bits: kKeyStateDown while it is down, kKeyStatePressedSince
// when it went down since the last reading of this key (the reading clears
// it), so that a press between two polls of a long run is not lost.
constexpr int kKeyStateDown = 0x8000;
constexpr int kKeyStatePressedSince = 0x0001;
int GetKeyStateBits(int virtualKey);
// Back-end and test hook; codes out of range are ignored.
void SetKeyDown(int virtualKey, int down);
void ResetKeyState();
