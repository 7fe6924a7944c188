// The workpiece grid on screen: its projection into GridScreenPoints with the
// visible bounds and the side outlines, the lighting and colour of each mesh
// cell's two triangles, and the renderers that draw the shaded surface, the
// flat block and the mesh lines into the back buffer. Window thread only.
#pragma once

#include <cstdint>

struct Canvas;

// Highest shade level; a ramp has kShadeLevels (50) of them.
inline constexpr int kMaxShadeLevel = 49;
// Brush index of a triangle that faces away and is not drawn.
inline constexpr int kNoBrush = -1;

// The colour index (0-7) a cell attribute shows in a colour mode: mode 0 the
// pen in bits 1-3, mode 1 the cutting direction in bits 4-5 with bit 6
// adding 4. Every byte gives an index whose ramp lies inside the table.
inline int AttributeColourIndex(uint8_t attribute, int colourMode) {
    return colourMode == 0 ? (attribute >> 1) & 7 : (attribute >> 4) & 7;
}

// The shade level 0-49 of a face with the unit normal n (pointing out of the
// surface): the steepness from straight above plus the highlight where the
// viewer looks along 2n - L. A normal of no length, or one that is not a
// number, shades as a face turned to the light.
void ComputeLightLevel(const float n[3], int* level);

// Brush indices and facing values of the mesh cell's two triangles: 1
// (P00, P10, P01) and 2 (P11, P01, P10). A triangle that faces away gets
// kNoBrush.
void ComputeQuadColour(int col, int dCol, int row, int dRow, int* brush1, int* brush2,
                       float* facing1, float* facing2);

// 1 when triangle 2 (the +X +Y half of a cell) lies farther from the viewer
// than triangle 1 in the azimuth sector, so is drawn first.
inline bool SecondTriangleFirst(int sector) {
    return sector <= 4 || sector == 11;
}

// Draws one mesh cell with its brushes into the canvas (no pen change).
void DrawGridCell(Canvas* canvas, int col, int dCol, int row, int dRow);

// Projects the mesh points, the visible bounds and window, the side outlines
// and the bottom corners. Returns 1.
int ProjectGrid();

// Clear the back buffer and draw the general surface, or the flat block,
// into it; the mesh lines instead of either in mesh mode. Each returns 1.
int DrawShadedSurface(int nx, int ny, int cellCount, int lastCol, int lastRow);
int DrawFlatBlock();
// The mesh as lines into the back buffer (cleared and clipped by the caller);
// removes the clip.
int DrawMeshLines();
// The side faces that the view shows, from the side outlines.
void DrawSideFaces(Canvas* canvas);
