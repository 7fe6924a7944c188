// The block interpreter: turns one NC line (or one element of a reader
// plug-in) into NcModalState and the geometry of CurrentMove, for the FANUC
// type (with the SIEMENS tool call by name), OSP and HEIDENHAIN dialects;
// subprogram calls and returns; the start state of a run.
#pragma once

#include <cstdint>
#include <string_view>

#include "nc/nc_records.h"

// Bounds of the counts taken from NC words.
constexpr int kMaxRepeatCount = 9999; // L and K repeat counts

// What the interpreter keeps besides NcModalState.
struct BlockInterpreterState {
    // Vector from the centre to the start of the last I/J/K or R arc in the
    // plane; an I/J/K arc block without centre words keeps it.
    SlotTriple arcStartVector{};
    // P of a G10 block: the offset or work-offset number of the words that
    // follow, with its given flag. 64-bit so that P + 6 of L20 cannot overflow.
    int64_t dataNumber = 0;
    int dataNumberGiven = 0;
};

extern BlockInterpreterState gBlockInterpreterState;

// Interprets the block in lineText of NcReaderState, or the staged element of
// the reader plug-in. The block words (gWord, mWord, ...) are reset by the
// caller before. Errors go to NcErrorCode and do not stop the block.
void InterpretBlock();
// The number of an F word whose letter stands at letterPos (pos just behind
// it) under the "FEEDRATE" rules: the table modes take it as an F number
// (INDIRECT always, AUTO1 for one character, AUTO2 for up to two).
void ReadFeedWordValue(int letterPos, int& pos, const char* line);

// The start state of a run or a pre-scan.
void ResetNcState();

// One HEIDENHAIN cycle parameter at a P word; pos is just behind the P.
void ReadHeidenhainCycleParams(int& pos, const char* line);

// A subprogram file of the NC program's folder (a plain name of at most 31
// characters) entered as the next level; 1 when it opened, 0 when not (or at
// the deepest level).
int CallSubprogramFile(std::string_view name);
// A subprogram of the memory copy (RUN TYPE MEMORY) entered as the next
// level; 1 when it was found, 0 when not.
int CallMemorySubprogram(int oNumber);
// Leaves the current subprogram level (M99, OSP RTS); 0 at level 0.
int ReturnFromSubprogram();

// The interpreter's own record back to its start values (for tests).
void ResetBlockInterpreter();
