// The outputs of an optimising run: the optimised NC program, whose cutting
// segments carry a feed chosen from the material each step removed, whose air
// moves become lifted rapid moves where the settings ask for it and whose
// neighbouring segments of equal feed are merged back into one block; and the
// cut-data log, one record per step, as text or in a compact binary form.
// The run controller opens the outputs, hands over every step, every G92 block
// and every block with T, M or S words, and closes them at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "nc/nc_records.h"

inline constexpr int kWriterUnset = -1; // a mode, motion, cutting, feed or line not set

// Pending and last modes of the writer.
inline constexpr int kSegmentEscape = 0;
inline constexpr int kSegmentPlain = 1;

// "CUT-DATA" modes: 1, 2 text log; 3, 4 binary log (2 and 4 are opened at the end).
inline constexpr int kCutDataBinaryFirst = 3;

// Longest file title taken from the NC program for an automatic name (bytes).
inline constexpr size_t kAutoNameTitleLimit = 64;
// Longest suffix taken from the settings for an automatic name (bytes).
inline constexpr size_t kAutoNameSuffixLimit = 15;

// Motion of the binary log's start state: never a move kind.
inline constexpr uint8_t kCutDataStartMotion = 92;
inline constexpr uint8_t kCutDataNoKind = 255; // CutDirectionSummary -1

// One record of the binary cut-data log (also the change-mask state).
struct CutDataRecord {
    int16_t tool = 0;
    int32_t block = 0;
    uint8_t motion = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t feed = 0;
    uint8_t kind = kCutDataNoKind;
    float measure = 0.0f;
    int32_t outputFeed = 0;
};

// Mask bits of a binary record: first byte, then second byte.
inline constexpr uint8_t kCutDataMaskTool = 0x01;
inline constexpr uint8_t kCutDataMaskBlock = 0x02;
inline constexpr uint8_t kCutDataMaskMotion = 0x04;
inline constexpr uint8_t kCutDataMaskX = 0x08;
inline constexpr uint8_t kCutDataMaskY = 0x10;
inline constexpr uint8_t kCutDataMaskZ = 0x20;
inline constexpr uint8_t kCutDataMaskFeed = 0x40;
inline constexpr uint8_t kCutDataMaskKind = 0x80;
inline constexpr uint8_t kCutDataMaskMeasure = 0x01;
inline constexpr uint8_t kCutDataMaskOutputFeed = 0x02;

struct OptimizedNcWriter {
    FILE* ncFile = nullptr;      // the optimised NC program
    FILE* cutDataFile = nullptr; // the cut-data log
    int cutDataBinary = 0;       // 1: the log is the binary form
    std::string ncPath;          // as opened; kept after the close for the shell
    std::string cutDataPath;
    int ncOpenFailed = 0; // the output was asked for but could not be opened (reported)
    int cutDataOpenFailed = 0;

    int outputFeed = kWriterUnset; // feed chosen for the current segment
    int pendingMode = kWriterUnset;
    int pendingMotion = kWriterUnset; // 0-3; a NURBS move is pending as 1
    int pendingCutting = kWriterUnset;
    int pendingFeed = 0;
    int pendingLine = kWriterUnset;
    int pendingPlane = 17; // sign ignored when compared
    SlotTriple pendingCentre{};
    SlotTriple pendingEnd{}; // the last merged step
    SlotTriple start{};      // end of the last written block
    int lastMode = kWriterUnset, lastMotion = kWriterUnset, lastCutting = kWriterUnset;
    int lastFeed = kWriterUnset, lastLine = kWriterUnset;
    int lastPlane = 17;
    int32_t lastX = 0, lastY = 0, lastZ = 0; // increments, X unmultiplied
    // Axes whose last value is known (bit 1 X, 2 Y, 4 Z): written or set by a
    // G92 since the reset. An unknown axis is written by the next block.
    int lastAxesKnown = 0;
    double mergeTolerance = 0.0;
    int lineOpen = 0; // words written on the current line of the program
    int firstBinaryRecordPending = 1;
    CutDataRecord currentRecord, previousRecord;
};

extern OptimizedNcWriter gOptimizedNcWriter;

// Pending and last values unset, last plane 17, last X/Y/Z and the pending
// feed 0, the measures 0, the binary start record pending, the merge
// tolerance from "ESCAPE-WIDTH" (three grid pitches when it is 0). Files,
// paths, start and pending end stay.
void ResetOptimizedWriter();

// "OPTNC.NC", or with automatic naming the NC program's file title with
// everything after its first "." replaced by "OPT-NC SUFFIX". The title is
// cut to kAutoNameTitleLimit bytes and the suffix to kAutoNameSuffixLimit;
// path separators become "_", so the name stays inside its folder; a name
// that would be empty, "." or ".." gives the fixed one.
std::string OptimizedNcFileName(int automatic);
// "CUTDATA.TXT" for modes below 3, else "CUTDATA.BIN"; with automatic naming
// the title with "CUT-DATA SUFFIX(TXT)" or "(BIN)" by the same rule.
std::string CutDataFileName(int automatic, int mode);

// Run start: opens the outputs that "OPT-NC" and "CUT-DATA" ask for in their
// folders ("Target_OPT-NCdir", "Target_CUT-DATAdir", else the NC folder), the
// EOR line first; the start and pending end become the tool position. An
// output that cannot be opened is reported ("Write protect") and left out;
// the run goes on. Returns 1 when every output asked for is open, else 0.
int OpenOptimizedOutputs();
// Run end: the pending move, the EOR lines, both files closed and put in
// place of the old ones. 1 when both were written whole; 0 when one was not
// (shown by CloseOutputFile; its old file stays).
int CloseOptimizedOutputs();
// Before a block with T, M or S words: the pending move is written and the
// last values are unset, so the next block writes its motion and feed again.
void FlushOptimizedBlock();
// The line of such a block: "T%02d" (toolWord > 0), "M%02d" (mCode >= 0),
// "S%d" (sValue != 0) and a line end, into the optimised program.
void WriteOptimizedBlockWords(int toolWord, int mCode, int sValue);
// "T%02d\n" into the text cut-data log at a tool change.
void WriteCutDataToolLine(int tool);
// A G92 block: the pending move is written first, then the coordinates of
// the block become the last written ones and the line "G92X..Y..Z.." goes
// into the program (and "G92X%fY%fZ%f" into a text log).
void WriteOptimizedG92();

// One step of the run: cutting 1 when the step cut material or came within
// the clearance, step the index of the step within its NC move from 1. Reads
// ToolPosition, StepMeasure, CutDirectionSummary and CurrentMove.
void OnCutSegment(int cutting, int step);

// --- Helpers, also used by the tests ---------------------------------------

// The word letters + value (in increments) in the controller's number form.
void WriteCoordinateWord(const char* letters, int64_t value);
// The changed X, Y, Z words of the pending end; 1 when a word was written.
int WriteChangedXyz(int x, int y, int z);
// I/J/K of the pending arc: the centre less the start, when not 0.
void WriteArcCentreWords();
// Writes the pending move (final: at a flush or the close).
void WriteOptimizedBlock(int final);
// The output feed of a step of the given class (0 air-cut rows, 1 cut rows).
int ChooseOutputFeed(int feedClass);
// The feed of the tool's OPT-F table for the removal measure.
int LookupOptimizedFeed();
// One record of the cut-data log.
void WriteCutDataRecord(int cutting, int step);

// Closes both files unshown and puts every record back to its start (tests).
void ResetOptimizedOutput();
