// The workpiece height grid: one float height and one attribute byte per grid
// point, optional NC line numbers and undo copies, held on the heap or in named
// shared memory, and the small whole-grid services run after definitions,
// loads, edits and runs.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/vec3.h"
#include "platform/shared_memory.h"

// Default base name of the shared grid blocks ("SHARE NAME").
inline constexpr const char* kDefaultShareName = "DURUZEDIZ";

struct WorkpieceGrid {
    int32_t nx = 0, ny = 0;           // grid points along X and Y, at least 2 each
    int32_t lastCol = 0, lastRow = 0; // nx - 1, ny - 1
    int32_t cellCount = 0;            // nx * ny
    double pitch = 0.0;               // spacing in X and Y (mm)
    double cellArea = 0.0;            // pitch * pitch
    Vec3 origin;                      // grid point (0,0); its Z is the floor
    double gridMax[2] = {0.0, 0.0};   // X and Y of the last grid point
    double topZ = 0.0;                // stock top
    Vec3 boxMin, boxMax;              // the stock box as defined
    int32_t surfaceState = 0;         // 0 none, 1 flat block, 2 general surface
    int32_t markLevel = 0;            // 0 no marks; 1 or 2 marks may be present
    int32_t keepUndo = 1;             // 0 with DATA_LEVEL 3 or 4
    int32_t keepLineNumbers = 1;      // 0 with DATA_LEVEL 2 or 4
    int32_t shareMode = 0;            // 1: A copies and line numbers in shared memory
    std::string shareName = kDefaultShareName;
    int32_t arraysAllocated = 0;
    int32_t capacityNx = 0, capacityNy = 0;
    std::string shareError; // why the last shared block could not be opened

    float* heightsA = nullptr;
    float* heightsB = nullptr;
    float* heights = nullptr; // heightsA or heightsB
    uint8_t* attributesA = nullptr;
    uint8_t* attributesB = nullptr;
    uint8_t* attributes = nullptr;    // always the same letter as heights
    int32_t* lineNumbers = nullptr;   // NC line that last cut each cell, 0 for none
    double* gridCoords = nullptr;     // gridCoords[k] = k * pitch, max(nx, ny) entries
    int32_t* FileRowBuffer = nullptr; // nx entries, scratch row of the file readers

    // Shared blocks of heightsA, attributesA and lineNumbers in share mode.
    SharedBlock sharedHeights, sharedAttributes, sharedLineNumbers;

    float* referenceHeights = nullptr; // one per cell while a reference model is loaded
    int64_t referenceCapacity = 0;     // cells
};

extern WorkpieceGrid gWorkpieceGrid;

// Pen-code table: pen number 0-8 to the attribute byte written by a cut.
inline constexpr uint8_t kPenCodes[9] = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x01};

// CellAttribute bit layout.
inline constexpr uint8_t kAttrPaintMark = 0x01;     // bit 0
inline constexpr uint8_t kAttrColourBits = 0x4E;    // bits 1-3 and 6
inline constexpr uint8_t kAttrDirectionBits = 0x30; // bits 4-5
inline constexpr int kAttrDirectionShift = 4;

inline constexpr uint8_t kAttrPenBits = 0x4F;  // bits 0-3 and 6, set by a cut
inline constexpr uint8_t kAttrSpareBit = 0x80; // bit 7, kept by every writer but the fast run

// Colour index c (0-15) in bits 1-3 and 6, and back.
inline uint8_t EncodeColourIndex(int c) {
    return uint8_t((c < 8 ? c : c + 24) << 1);
}
inline int DecodeColourIndex(uint8_t attribute) {
    int v = (attribute >> 1) & 0x27;
    return v < 8 ? v : v - 24;
}

// Byte of a cell cut with a pen code and a direction class (0-3): bits 0-3 and
// 6 from the pen, 4-5 the direction, bit 7 kept. The fast run instead writes
// the pen code as the whole byte.
inline uint8_t CutAttribute(uint8_t attribute, uint8_t penCode, int directionClass) {
    return uint8_t((attribute & kAttrSpareBit) | (penCode & kAttrPenBits) |
                   ((directionClass << kAttrDirectionShift) & kAttrDirectionBits));
}

// Byte of a cell marked in colour index c: bits 1-3 and 6 replaced, the rest kept.
inline uint8_t ColourMarkAttribute(uint8_t attribute, int c) {
    return uint8_t((attribute & ~kAttrColourBits) | EncodeColourIndex(c));
}

// The undo state: these values, and the height and attribute buffers of the
// letter that is not current.
struct UndoSnapshot {
    Vec3 toolPosition;
    Vec3 totalWorkOffset;
    Vec3 origin;
    double gridMax[2] = {0.0, 0.0};
    double topZ = 0.0;
    double pitch = 0.0;
    int32_t nx = 0, ny = 0;
    int32_t markLevel = 0;
    int32_t surfaceState = 0;
    // 1 from a SaveUndoState until AllocGridArrays reallocates an array or
    // FreeGridArrays runs: the buffers then no longer hold, or fit, this state.
    int32_t valid = 0;
};

extern UndoSnapshot gUndoSnapshot;

// Test hook: n >= 0 makes the (n+1)-th following grid allocation or mapping
// fail; -1 (the start value) is off.
extern int gGridAllocFailCountdown;

// Test hook: >= 0 stands for the bytes of memory the system has available;
// -1 (the start value) asks the system.
extern int64_t gGridAvailableMemoryOverride;

// 1 when a grid of nx by ny points, with the arrays the data levels keep,
// fits in the memory available together with what the current grid holds
// (released before a new grid takes its place); 0 otherwise. A system that
// tells nothing of its memory lets every grid be tried.
int GridFitsInMemory(int64_t nx, int64_t ny);

// Results of DefineStockGrid besides 1 and 0 (memory, or a size too large).
inline constexpr int kDefineBadPitch = -1; // zero, negative or not finite
inline constexpr int kDefineBadBox = -2;   // a maximum not above its minimum, or not finite

// Allocates what the current nx, ny (set by the caller, with cellCount) need,
// growing only arrays whose recorded capacity is too small; fills gridCoords
// when fillCoords is nonzero. 1, or 0 with every grid array freed (sizes that
// do not fit, memory short, or a shared block refused: see shareError).
int AllocGridArrays(int fillCoords);
// Grid line offsets k * pitch for k below max(nx, ny); nothing without the array.
void FillGridCoords();
// Releases the arrays whose capacity is too small for nx, ny (AllocGridArrays only).
void FreeUndersizedGridArrays();
// Grows the row scratch and the side outlines for a grid of the same cell
// count with nx, ny points (a quarter turn), leaving the per-cell arrays and
// the undo copy alone; the recorded capacity becomes nx, ny. 1, or 0 when
// memory is short or the cell count differs, with every array as it was.
int GrowLineArrays(int32_t nx, int32_t ny);
// Releases every grid array, shared blocks included (not the reference
// heights); surfaceState and arraysAllocated become 0.
void FreeGridArrays();
// Bytes held by the grid arrays, for the system information.
uint64_t CountGridMemoryBytes();
// One reference height per cell, kept when it already has cellCount; the
// contents are left to the caller. 1, or 0 when memory is short.
int AllocReferenceHeights();
void FreeReferenceHeights();
// Copies the current state into the undo snapshot and the other letter's
// buffers; nothing without undo copies.
void SaveUndoState();
// Exchanges the current state and the snapshot (undo, and redo when repeated).
void SwapUndoState();
void ClearLineNumbers();
void ClearAttributes(); // both letters
// After every definition or load: a new grid (surfaceState 0) becomes a flat
// block at topZ; the watch point, the view and the discoloration band follow.
void FinishWorkpieceSetup();
// A newly allocated grid becomes a flat block without marks, line numbers
// or attributes, and the undo copy is saved.
void StartFlatWorkpiece();
// Raises every height to at least the floor (origin Z).
void ClampHeightsToFloor();
// Frees everything and restores the start values (tests).
void ResetWorkpieceGrid();

// A stock box as a flat grid of the given pitch: sets the grid fields,
// allocates, fills and finishes it and saves the undo state. Returns 1, 0 when
// the grid is too large to count or for the memory available (nothing
// changed) or an allocation failed (the grid is then undefined), or a kDefine
// code (nothing changed).
int DefineStockGrid(const Vec3& boxMin, const Vec3& boxMax, double pitch);
