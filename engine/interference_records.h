// Records of the interference checks that outlive a position: the interference
// or overload recorded last (tool panel, end of run) and the stop reasons of
// the checks in their pause mode with the stop state of the run. The
// per-position distances of the interfering cells and the required tool
// dimensions live with the cutter (engine/cutter.h).
#pragma once

#include <cstdint>

// The interference or overload recorded last.
struct InterferenceExtremes {
    int interferenceTool = -1; // tool number; -1 none (set by the tool-file read)
    int cutKind = -1;          // cutting-direction code recorded with an overload; -1 none
};

extern InterferenceExtremes gInterferenceExtremes;

// Reason words of a pausing interference, in their report order.
enum StopReason : int {
    kStopRapidG00 = 0, // "RAPID(G00)"
    kStopArbor,        // "ARBOR"
    kStopOverLength,   // "OVER LENGTH"
    kStopOverChip,     // "OVER CHIP"
    kStopTaper,        // "TAPER"
    kStopTooFast,      // "TOO FAST"
    kStopAttachment,   // "ATTATCHMENT"
    kStopSpindle,      // "SPINDLE"
    kStopLowSpindle,   // "LOW SPINDLE"
    kStopOverSpindle,  // "OVER SPINDLE"
    kStopReasonCount,
};

// InterferenceStopFlags.state values.
enum StopState : int32_t {
    kStopNone = 0,    // nothing pending
    kStopPending = 1, // a check in its pause mode fired during the current move
    kStopWritten = 2, // the entry was reported; the run pauses
};

struct InterferenceStopFlags {
    uint8_t reasons[kStopReasonCount] = {}; // each 0 or 1
    int32_t state = kStopNone;
};

extern InterferenceStopFlags gInterferenceStopFlags;

// The reason words as the interference report writes them.
extern const char* const kStopReasonWords[kStopReasonCount];

// Clears the reason words.
void ClearStopReasons();

// Puts both records back to their start values, for tests.
void ResetInterferenceRecords();
