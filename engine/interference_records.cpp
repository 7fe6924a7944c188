// The stop flags of the pausing interference checks and their reason words.
#include "engine/interference_records.h"

InterferenceStopFlags gInterferenceStopFlags;

// NOTE: "ATTATCHMENT" is spelt as the report has always written it.
const char* const kStopReasonWords[kStopReasonCount] = {
    "RAPID(G00)", "ARBOR",       "OVER LENGTH", "OVER CHIP",   "TAPER",
    "TOO FAST",   "ATTATCHMENT", "SPINDLE",     "LOW SPINDLE", "OVER SPINDLE",
};

void ClearStopReasons() {
    for (uint8_t& reason : gInterferenceStopFlags.reasons)
        reason = 0;
}

// gInterferenceExtremes is defined with the active tool, whose reset clears
// it too.
void ResetInterferenceRecords() {
    gInterferenceExtremes = InterferenceExtremes{};
    gInterferenceStopFlags = InterferenceStopFlags{};
}
