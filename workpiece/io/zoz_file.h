// ZOZ workpiece files: the writer and the readers (the plain load, the
// heights of a reference model, the axis-swing load and the grid match test).
// A file whose first byte shows the compressed form (DMFZ content) is
// expanded in memory when it is opened, so every reader takes it as well.
//
// Layout, little-endian (doubles binary64, floats binary32, int32):
//   0    16  tag "VELMOR" and ten blanks (not checked on reading)
//   16   96  placement, 12 doubles: the identity and origin X, Y, 0.0 as
//            written; read otherwise as a 3x4 matrix whose translation
//            column (doubles 3, 7, 11) is the origin
//   112   4  nx          116  4  ny          120  4  version, 2 (not checked)
//   124   8  pitch X     132  8  pitch Y (the one read)
//   140   8  Z scale: 0.0 float heights, else int32 codes, height = code * scale
//   148   4  extra bytes per cell: 0, 1 (attributes), 5 (attributes and line
//            numbers); readers take attributes from 1 up, line numbers above 1
//   152   4  flat flag: 1 flat block, 0 general surface
//   156      body. General: ny rows of nx heights, then cellCount attribute
//            bytes, then cellCount int32 line numbers. Flat: one height, one
//            attribute byte, one line number (as far as extra has them)
//   end-12   trailer: int32 0, int32 1, the floor coded like the heights
// Readers refuse a file whose sizes, pitch, scale or length do not agree,
// and non-finite heights, before they change the grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "geometry/vec3.h"

inline constexpr char kZozTag[] = "VELMOR          "; // 16 bytes without the NUL
inline constexpr long kZozPitchOffset = 124;          // where the body readers start
inline constexpr long kZozHeaderBytes = 156;
inline constexpr long kZozTrailerBytes = 12;
inline constexpr int32_t kZozVersion = 2;
inline constexpr uint8_t kCompressedFileMark = 0x0A; // first byte of a compressed file

// Results of the readers and of a load besides 1.
inline constexpr int kZozCannotOpen = -1;           // the file does not open for reading
inline constexpr int kZozBrokenData = -2;           // sizes, length or values do not agree
inline constexpr int kZozDecompressFailed = -3;     // compressed content that does not expand
inline constexpr int kZozNoMemory = -4;             // the grid cannot be allocated or is too large
inline constexpr int kZozNotCompressed = -5;        // a ".DMFZ" name holding a plain file
inline constexpr int kZozSwingAxisUnsupported = -6; // axis swing of a ZOZ about Z
// Result of a save besides 1 and 0 (write error): the system ran short of
// memory or buffers.
inline constexpr int kZozSaveResourcesShort = -9;

// Reader and writer state.
struct ZozFileState {
    FILE* WorkpieceFileHandle = nullptr; // the one open ZOZ file (or expanded image)
    float ZozZScale = 0.001f;            // scale of coded saves; taken from each coded file read
    int32_t ZozCodedInput = 0;           // 1 when the file read last was coded
    int openResult = 0;                  // 1, or why the last open gave no handle
    int openedCompressed = 0;            // the open file was compressed content
};

extern ZozFileState gZozFileState;

// Largest grid a load may make or read, in cells: the int32 count normally;
// tests and the fuzz target lower it. A file beyond it gives kZozNoMemory.
extern int64_t gZozLoadCellLimit;
// Test hook: nonzero makes every ZOZ write fail with this errno.
extern int gZozWriteFailErrno;

// Writes the whole workpiece to path as the save level and value type of the
// INI settings ask. The file is written under a new name and renamed over
// path only when complete, so a failed save leaves the old file. Returns 1,
// 0 when a write failed or the file cannot be created, or kZozSaveResourcesShort.
int SaveWorkpieceFile(const char* path);
// The same bytes into image (replaced). Returns as SaveWorkpieceFile.
int SaveWorkpieceImage(std::vector<uint8_t>& image);
// Write count 4-byte words or bytes, retrying in shrinking chunks when a
// write takes fewer; 1 when all were written, 0 when a chunk wrote nothing.
int WriteIntArrayChunked(const void* data, size_t count, FILE* file);
int WriteByteArrayChunked(const void* data, size_t count, FILE* file);

// Opens a file for reading into WorkpieceFileHandle (closing one still
// open); compressed content is expanded in memory. nullptr when it cannot be
// opened or expanded (openResult says which).
FILE* OpenWorkpieceFile(const char* path);
// The same for file bytes already in memory (copied).
FILE* OpenWorkpieceImage(const uint8_t* data, size_t size);
void CloseWorkpieceFile();
// Expands compressed content (the DMFZ form) into out, refusing content that
// would be longer than any file a load takes under gZozLoadCellLimit or
// than the memory available. The result of DecompressBuffer.
int ExpandZozContent(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Reads and checks the fixed header: the origin by the placement rule, nx, ny.
// Leaves the file at the pitch. 1, kZozBrokenData or kZozNoMemory (beyond
// gZozLoadCellLimit).
int ReadWorkpieceHeader(Vec3& originOut, int32_t& nxOut, int32_t& nyOut);
// Reads pitch, heights, attributes, line numbers and floor into the grid,
// which the caller allocated for the header's nx, ny. 1 or kZozBrokenData.
int ReadWorkpieceBody();
// Reads the pitch and heights alone into a caller's array of nx * ny floats
// (nx, ny those of the header). 1 or kZozBrokenData.
int ReadWorkpieceHeights(int32_t nx, int32_t ny, double* pitchOut, float* heightsOut);
// 0 the file has the current grid, 1 it cannot be opened or read, 2 its
// origin X or Y differs by more than 0.001, 3 its nx or ny differs, 4 its
// pitch differs. Opens and closes WorkpieceFileHandle.
int CheckWorkpieceFileMatch(const char* path);

// The axis-swing load, pass 1: the box of the turned surface and the new
// grid's size, set into the grid only when the whole file was read. Pass 2,
// after AllocGridArrays: every new cell takes the highest turned height that
// falls on it. Both return 1, kZozBrokenData, kZozNoMemory (the turned grid
// is too large) or kZozSwingAxisUnsupported.
int ReadRotatedWorkpieceHeader();
int ReadRotatedWorkpieceBody();

// The read order of a load on the open file (the plain one, or the axis
// swing while its flag is set): header, allocation, body, close, set-up and
// the undo copy. 1, or a reader's result: when the grid was already
// reallocated the workpiece is gone (as after an allocation failure).
int LoadOpenedWorkpiece();

// Closes the file and restores the start values (tests).
void ResetZozFile();
