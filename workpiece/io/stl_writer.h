// STL and VRML export of the workpiece as a closed surface: the top from
// the cell heights (runs of cells in one plane merged into one quad), four
// walls down to the floor and the bottom, as STL text, binary little-endian
// or binary big-endian, or as a VRML 2.0 IndexedFaceSet. The file is written
// beside its target and renamed over it only when complete.
//
// Binary STL: an 80-byte header (the output file's name, blank-padded), the
// uint32 facet count, then per facet the normal and three vertices as
// float32 and two zero bytes; type 4 swaps the bytes of every float and of
// the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/file_replace.h"

// SaveFileKind values of the exports.
inline constexpr int kSaveStlText = 2;
inline constexpr int kSaveStlBinary = 3;        // little-endian
inline constexpr int kSaveStlBinarySwapped = 4; // big-endian
inline constexpr int kSaveVrmlFaces = 5;
inline constexpr int kSaveVrmlGrid = 6;

// Results of an export besides 1. The target is untouched by every failure.
inline constexpr int kExportWriteFailed = 0;   // a write, the flush or the rename failed
inline constexpr int kExportCannotCreate = -1; // the new file cannot be made in the folder
inline constexpr int kExportNoWorkpiece = -2;  // no grid to write
inline constexpr int kExportNoMemory = -3;     // the covered map cannot be allocated
inline constexpr int kExportBadKind = -4;

// The stream an export writes through: every write is checked and the first
// failure is kept.
struct ExportStream {
    FILE* file = nullptr;
    bool failed = false;
    uint64_t written = 0;
    bool Write(const void* data, size_t size);
    __attribute__((format(printf, 2, 3))) bool Print(const char* format, ...);
};

// Test hook: a write that would take the bytes of an export beyond this
// count fails as a full disk would; -1 (the start value) is off.
extern int64_t gExportWriteFailAt;

// Opens the new file beside path into out. 1, or kExportCannotCreate.
int BeginExport(const char* path, FileReplacement& replacement, ExportStream& out);
// Renames the new file over the target when every write succeeded, else
// removes it. 1, or kExportWriteFailed.
int FinishExport(FileReplacement& replacement, ExportStream& out);

// Writes the quad as the triangles (Q0, Q1, Q2) and (Q3, Q2, Q1) for types
// 2-4; a triangle whose normal has length 0 is dropped. counter grows by
// each binary facet written. Returns whether the writes succeeded.
bool WriteStlFacet(int type, ExportStream& out, const float quad[4][3], uint32_t& counter);

// Types 2-5 to the command line's outputPath (which the save dialog fills).
// 1, or a kExport code.
int WriteStlVrml(int type);
int WriteStlVrmlFile(int type, const char* path);

void ResetStlExport();
