// The view as a PNG image: a rectangle of a canvas captured and written as an
// 8-bit RGB, non-interlaced PNG file, rows from the top.
#pragma once

#include <cstdint>

struct Canvas;

// Largest width or height written; libpng refuses larger images by default.
constexpr int kMaxPngSide = 1000000;

// Writes the rows (height pointers to width * 3 bytes, red, green, blue) as
// the PNG file at path. 1 on success; 0 when the size is not within
// 1..kMaxPngSide or the file cannot be opened (nothing is written), or when
// libpng reports an error or a write fails (the partial file is removed).
int WritePngFile(const char* path, const uint8_t* const* rows, int width, int height);

// Captures the part of the rectangle (x, y, width, height) that lies inside
// the canvas's buffer and writes it with WritePngFile. 0 when no pixel of it
// is inside, memory runs out, or the write fails.
int SaveWindowAsPng(const char* path, const Canvas* canvas, int x, int y, int width, int height);
