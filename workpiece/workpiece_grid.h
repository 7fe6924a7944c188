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

    float* heightsA = nullptr;
    float* heightsB = nullptr;
    float* heights = nullptr;         // heightsA or heightsB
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
inline constexpr uint8_t kAttrPaintMark = 0x01;      // bit 0
inline constexpr uint8_t kAttrColourBits = 0x4E;     // bits 1-3 and 6
inline constexpr uint8_t kAttrDirectionBits = 0x30;  // bits 4-5
inline constexpr int kAttrDirectionShift = 4;

// Colour index c (0-15) in bits 1-3 and 6, and back.
inline uint8_t EncodeColourIndex(int c) { return uint8_t((c < 8 ? c : c + 24) << 1); }
inline int DecodeColourIndex(uint8_t attribute) {
    int v = (attribute >> 1) & 0x27;
    return v < 8 ? v : v - 24;
}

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
};

extern UndoSnapshot gUndoSnapshot;

int AllocGridArrays(int fillCoords);
void FreeUndersizedGridArrays();
void FreeGridArrays();
uint64_t CountGridMemoryBytes();
int AllocReferenceHeights();
void FreeReferenceHeights();
void SaveUndoState();
void SwapUndoState();
void ClearLineNumbers();
void ClearAttributes();
void FinishWorkpieceSetup();
void ClampHeightsToFloor();
void ResetWorkpieceGrid();
