// STL import: an STL model (text, or binary in either byte order) becomes a
// workpiece, a merge model or a reference model by sampling, at every grid
// point, the highest facet above it. The kind detection, the pass that finds
// the model's box and sizes the grid, the rasterising pass with its
// point-in-triangle test, and the preview of the facets over the view.
//
// Binary layout: 80-byte header (ignored), uint32 facet count at byte 80,
// then 50-byte records: normal (3 float32), three vertices (9 float32), a
// 2-byte attribute (ignored). Kind 4 has every 32-bit word byte-swapped.
// Text: "facet normal", "outer loop", "vertex", "endloop", "endfacet" and
// "endsolid" lines, keywords in any case, numbers in the C locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/vec3.h"

// STL kinds.
inline constexpr int kStlKindUnknown = 0;
inline constexpr int kStlKindText = 2;
inline constexpr int kStlKindBinary = 3;        // little-endian
inline constexpr int kStlKindBinarySwapped = 4; // big-endian

// Results of the passes and of a load besides 1. Every refusal comes before
// the grid changes, except kStlNoMemory after the grid allocation itself failed.
inline constexpr int kStlCannotOpen = -1;    // the file does not open for reading
inline constexpr int kStlUnknownKind = -2;   // neither text nor a binary of its size
inline constexpr int kStlBadCoordinate = -3; // a coordinate not a number or beyond the limit
inline constexpr int kStlLineTooLong = -4;   // a text line beyond kStlLineLimit characters
inline constexpr int kStlNoFacets = -5;      // no vertex at all
inline constexpr int kStlTruncated = -6;     // a binary file shorter than its count
inline constexpr int kStlReadFailed = -7;    // a read error, or the file changed between passes
inline constexpr int kStlNoMemory = -8;      // the grid does not fit the memory or the cell limit

// Characters of a text line, without its line end.
inline constexpr int kStlLineLimit = 256;
// Largest coordinate magnitude taken (mm); beyond it float32 keeps no
// useful precision for a grid of machining pitches.
inline constexpr double kStlCoordinateLimit = 1.0e6;
// Fill of a reference model where no facet lies ("no height").
inline constexpr float kStlNoModelHeight = -100000.0f;

// Which model array a rasterising pass fills.
inline constexpr int kStlMergeModel = 1;     // fill: the floor
inline constexpr int kStlReferenceModel = 2; // fill: kStlNoModelHeight

// One facet as the passes hold it.
struct StlTriangle {
    double a[3], b[3], c[3];
    double n[3]; // the normal
};

struct StlImportState {
    // Threads of the rasterising pass: 1 the calling thread only, 0 one per
    // processor. Each thread takes its own band of grid rows, so the heights
    // are the same for every count.
    int workerCount = 0;
    // Candidate grid points of a chunk of facets per thread started: small
    // facets cost less than starting threads (tests lower it).
    int64_t pointsPerWorker = int64_t(1) << 18;
    // Largest grid an STL load may make, in cells (tests lower it).
    int64_t cellLimit = 2147483647;
    // The text line (from 1) of the last refusal of a text file; 0 none.
    int64_t failedLine = 0;
};

extern StlImportState gStlImportState;

// 2 text, 3 binary little-endian, 4 binary big-endian, 0 not recognised
// (also for a file that does not open or is shorter than a binary header
// without "facet" in it).
int DetectStlKind(const char* path);

// Pass 1 alone: the box of every vertex (turned by the axis swing while its
// flag is set). 1, or a kStl code.
int ReadStlBox(uintptr_t owner, int kind, const char* path, Vec3& boxMin, Vec3& boxMax);

// Pass 1 and the grid's sizes: the stock box, the pitch (ChooseGridPitch),
// the origin, nx, ny (trunc(extent / pitch + 1.001), at least 2) and the
// sizes that follow. 1, or a kStl code with the grid as it was.
int ReadStlBounds(uintptr_t owner, int kind, const char* path);

// Pass 2 into a caller's array laid out like the grid's heights, sampled on
// the current grid: every element := fill, then each facet raises the grid
// points under it. 1, or a kStl code (the array then holds part of the model).
int RasterizeStl(uintptr_t owner, int kind, const char* path, float* heights, float fill);
// Pass 2 into the workpiece heights with the floor as fill; surfaceState 2.
int RasterizeStlIntoWorkpiece(uintptr_t owner, int kind, const char* path);
// Pass 2 into a model array of cellCount heights: kStlMergeModel or
// kStlReferenceModel, each with its fill and progress caption.
int RasterizeStlIntoModel(uintptr_t owner, float* heights, int kind, const char* path, int model);

// The whole STL load of a workpiece file: kind detection (fileKind 101, a
// ".DME" name, reads as a binary little-endian STL), pass 1, the grid, pass
// 2, FinishWorkpieceSetup, ClearLineNumbers, ClearAttributes. Pass 2 runs
// into a scratch array before the grid is replaced, so every refusal leaves
// the current workpiece as it was. 1, or a kStl code.
int LoadStlWorkpiece(uintptr_t owner, int fileKind, const char* path);
// The message of a failed load (English only) and its caption.
const char* StlLoadFailureText(int result);
const char* StlLoadFailureCaption(int result);

// On X and Y only: 0 outside, 1 within 0.01 of a vertex, 2 on an edge, 3 inside.
int ClassifyPointInTriangle(const StlTriangle& t, double x, double y);
// 1 when two of the three vertices are exactly equal.
int IsDegenerateFacet(const float a[3], const float b[3], const float c[3]);
int IsDegenerateFacetDouble(const double a[3], const double b[3], const double c[3]);
// Reverses the byte order of each 32-bit word in place.
void ByteSwapWords(void* words, size_t count);

// The "STL CHECK" preview: every facet's outline drawn in the view's red pen
// on the canvas of a view-draw bracket. With drawing off it returns 1 at
// once; else 1, or the read's failure code.
int PreviewStlFacets(int kind, const char* path);

void ResetStlImport();
