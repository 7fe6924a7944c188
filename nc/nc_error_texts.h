// The interpreter errors beyond the ones of NcError, what an error keeps for
// its alarm text, and the Japanese and English texts of alarms 101 to 109
// (alarm number = kNcAlarmBase + NcErrorCode).
#pragma once

#include <cstdint>
#include <string>

constexpr int kNcErrorOverOffsetAlarm = 7; // over offset alarm of the compensation
constexpr int kNcErrorWordRange = 8;       // a count or index of an NC word is out of range
// More held tool-axis or corner moves under radius compensation than their
// queue holds.
constexpr int kNcErrorOffsetQueueFull = 9;

// What the alarm text of the current error shows.
struct NcErrorDetail {
    int column = 0;     // character check: 1-based column of the error
    char character = 0; // character check: the character refused
    std::string word;   // range error: the word as read, e.g. "D-5"
};

extern NcErrorDetail gNcErrorDetail;

// Sets NcErrorCode kNcErrorWordRange for the word as written ("D-5").
void SetNcWordRangeError(const std::string& word);

// The alarm text of an interpreter error code (1..9) in English (english 1)
// or Japanese; forLog 1 gives the run-log form where it differs from the
// message-box form. Returns 1 with the text, 0 for a code without one.
int FormatNcErrorText(int errorCode, int english, int forLog, std::string& text);

void ResetNcErrorDetail();
