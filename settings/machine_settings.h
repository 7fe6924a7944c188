// MachineSettings: the machine tool described by the machine definition file
// (".MTL"): its name, tool change, rapid rates, maximum feeds, accelerations
// and the square attachments around the spindle; and ReadMachineFile.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kAttachmentRecordCount = 10; // records 0..9
inline constexpr int kAttachmentListLimit = 10;   // ATTACHMENT lines read at most
inline constexpr int kAttachmentStepLimit = 5;    // value pairs of one SQUARE line
inline constexpr int kMachineNameLimit = 259;     // bytes of the name field, without the NUL
// Accelerations are given in units of G; 9800 mm/s^2 per G.
inline constexpr double kMillimetresPerSecondSquaredPerG = 9800.0;

// Tool-change types.
inline constexpr int kToolChangeDirect = 1;
inline constexpr int kToolChangeWait = 2;
inline constexpr int kToolChangeWait2 = 3;

// One square attachment: steps stacked upward, each a square of the given
// width (the active tool uses half of it as a radius) and height.
struct AttachmentRecord {
    int32_t defined = 0;   // 1 after a SQUARE line
    int32_t shape = 0;     // always 0 (square)
    int32_t stepCount = 0; // 0..5
    float stepWidths[kAttachmentStepLimit] = {};
    float stepLengths[kAttachmentStepLimit] = {};
};

// Axes are indexed 0 X, 1 Y, 2 Z.
struct MachineSettings {
    std::string name;                           // "NAME": window title, sync plug-in
    int32_t toolChangeType = kToolChangeDirect; // "ATC TYPE"
    // "ATC TYPE DIRECT Ta,b": tWordSplit 4 and the two numbers; else 0, 0, 0.
    // The block interpreter splits T words by tWordSplitSecond.
    int32_t tWordSplit = 0;
    int32_t tWordSplitFirst = 0;
    int32_t tWordSplitSecond = 0;
    float toolChangeTime = 1.0f;                           // s
    float rapidRate[3] = {10000.0f, 10000.0f, 10000.0f};   // mm/min, "RAPID(X)".."(Z)"
    float rapidAcceleration[3] = {0.1f, 0.1f, 0.1f};       // G
    float maximumFeed[3] = {10000.0f, 10000.0f, 10000.0f}; // mm/min
    float acceleration[3] = {0.3f, 0.3f, 0.3f};            // G, feed moves
    AttachmentRecord attachments[kAttachmentRecordCount];  // by attachment number
    int32_t attachmentNumbers[kAttachmentListLimit] = {};  // in the order of the lines
    int32_t attachmentCount = 0;                           // 0..10
    // 1-based index into attachmentNumbers of the attachment the tool carries;
    // 0 none. Always 0..attachmentCount after a read.
    int32_t mountedAttachment = 0;
};

extern MachineSettings gMachineSettings;

// Reads the file gSettingFilePaths.machineFile into gMachineSettings. Only
// the fields named by its lines change; the tool-change type and the T-word
// split are reset first, the attachment list and the mounted attachment when
// the file opens. Rates and accelerations that are not above 0 and indexes
// out of range are refused (the field keeps its value). Sets
// gSettingFileWatch.machineStatus (1 read, -1 not opened) and machineTime.
// A missing file and refused values are reported in one message each read.
void ReadMachineFile();

// Back to the start values, for tests.
void ResetMachineSettings();
