// DMFZ workpiece files (a whole ZOZ file compressed by LZMS in the
// compression container, platform/compression.h) and the file-level load and
// save that choose between ZOZ and DMFZ, with their messages.
#pragma once

#include <cstdint>

// Result of a DMFZ save besides those of SaveWorkpieceFile: the compression failed.
inline constexpr int kDmfzCompressFailed = -2;
// Results of CompressFile and DecompressFile besides 1.
inline constexpr int kDmfzFileFailed = -2;

// 1: the compression is always there.
int IsCompressionAvailable();
// 1 when the file's first byte shows the compressed form; 0 otherwise and
// when it cannot be read.
int IsCompressedFile(const char* path);
// Compress or expand a whole file into another. The destination is replaced
// only when everything succeeded. 1, or kDmfzFileFailed (the source cannot
// be read, the data do not compress or expand, or the write failed).
int CompressFile(const char* source, const char* destination);
int DecompressFile(const char* source, const char* destination);

// The ZOZ file compressed, written in place of path only when complete.
// 1, 0 or kZozSaveResourcesShort as SaveWorkpieceFile, or kDmfzCompressFailed.
int SaveDmfzFile(const char* path);
// A save by the name: ".DMFZ" (any case) writes DMFZ, any other name ZOZ.
int SaveWorkpieceByName(const char* path);
// The topmost message of a failed save (nothing for 1).
void ShowWorkpieceSaveResult(int result);

// Loads a ".ZOZ" or ".DMFZ" file (plain or compressed content; a ".DMFZ"
// name must hold compressed content) by LoadOpenedWorkpiece, under the axis
// swing while its flag is set. Compressed content is expanded in memory.
// 1, or a kZoz code of zoz_file.h.
int LoadWorkpieceFile(const char* path);
// The topmost message of a failed load (nothing for 1).
void ShowWorkpieceLoadResult(int result, const char* path);
