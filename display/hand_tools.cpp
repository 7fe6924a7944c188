/*
 * Turns cursor positions into hand work on the workpiece grid: painting or scraping changes
 * attribute bits, while welding, grinding and paper change heights. Both stroke functions pick the
 * cell, write a provisional point at index count of gStrokePath, treat a square of cells around
 * each path cell, redraw it, and then let AdvanceStroke count the point. An early return leaves
 * the point uncounted, so the next call overwrites it. WriteStrokeNc later turns the counted
 * points into NC moves, lifting the tool wherever the pen went up.
 */
#include "display/hand_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/colour_resources.h"
#include "display/mouse_navigation.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "platform/sound.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/stroke_path.h"
#include "workpiece/workpiece_grid.h"

HandStrokeFlags gHandStrokeFlags;
// The height the grinder flattens to. The first cell ground sets it, and it outlasts the call, so
// later strokes grind to the same plane until ResetHandTools clears it.
float gGrinderLevel = kNoGrinderLevel;

namespace {

constexpr int kCmdPaintAll = 32789;

struct Cell {
    int col = 0, row = 0;
};

void PlayIfSoundOn(const char* name, int how) {
    if (gIniSettings.sound) PlaySoundNamed(name, how);
}

float& HeightAt(int col, int row) {
    return gWorkpieceGrid.heights[int64_t(row) * gWorkpieceGrid.nx + col];
}

void ResetDirty() {
    gDirtyRect = DirtyRect{};
}

// Only ever grows the rectangle, so ResetDirty must come before each square; otherwise the redraw
// would also cover the squares of earlier steps.
void WidenDirtyBy(int x, int y) {
    DirtyRect& d = gDirtyRect;
    d.maxX = std::max(d.maxX, x);
    d.maxY = std::max(d.maxY, y);
    d.minX = std::min(d.minX, x);
    d.minY = std::min(d.minY, y);
}

// The point array holds all x values first and all y values after them, hence the offset of
// cellCount for y.
void WidenDirtyByCell(int col, int row) {
    const int64_t k = int64_t(row) * gWorkpieceGrid.nx + col;
    WidenDirtyBy(gGridScreenPoints.points[k], gGridScreenPoints.points[gWorkpieceGrid.cellCount + k]);
}

// The cell's screen point at its new height, and the display sample over it.
void ReprojectCell(int col, int row) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const int64_t k = int64_t(row) * g.nx + col;
    int16_t sx = 0, sy = 0;
    ProjectToScreen(col * g.pitch, row * g.pitch, HeightAt(col, row), &sx, &sy);
    gGridScreenPoints.points[k] = sx;
    gGridScreenPoints.points[g.cellCount + k] = sy;
    WidenDirtyBy(sx, sy);
    // A step of 0 would divide by zero below. The integer division finds the mesh line at or
    // before the cell: with step 3, column 7 gives 6.
    const int step = std::max(1, gDisplayMesh.step);
    WidenDirtyByCell(col / step * step, row / step * step);
}

void RedrawDirty() {
    RedrawDirtyRect(&gViewFrame.backCanvas, 0);
}

// The common start: the cell under the cursor stored as the next point (pen
// down); false when the cursor is off the grid (the last point then pen-up).
bool StartStroke(WindowHandle window, Cell* cell) {
    const GridPick pick = PickCellUnderCursor(window);
    StrokePath& s = gStrokePath;
    if (!pick.found()) {
        if (s.count > 0) s.penDown[s.count - 1] = 0;
        return false;
    }
    cell->col = pick.col;
    cell->row = pick.row;
    double p[3];
    GridPointInProgramCoords(pick.col, pick.row, p);
    for (int i = 0; i < 3; ++i) {
        gPickState.lastPickedPoint[i] = p[i];
        s.points[s.count][i] = float(p[i]);
    }
    s.penDown[s.count] = 1;
    return true;
}

// Grid heights become program heights by taking off the work offset. It writes the point at index
// count, so it must run before AdvanceStroke moves on.
void SetStrokeZ(double z) {
    StrokePath& s = gStrokePath;
    s.points[s.count][2] = float(z - gTotalWorkOffset.z);
    gPickState.lastPickedPoint[2] = z - gTotalWorkOffset.z;
}

// The cells from the previous cell to the current one.
std::vector<Cell> PathTo(const Cell& current) {
    const StrokePath& s = gStrokePath;
    // Without a pen-down predecessor the path starts and ends at the current cell, so a new stroke
    // is not joined to the old one across the gap.
    Cell previous = current;
    if (s.count > 0 && s.penDown[s.count - 1] && s.lastCell[0] >= 0)
        previous = Cell{s.lastCell[0], s.lastCell[1]};
    const int dc = current.col - previous.col, dr = current.row - previous.row;
    // The distance in cells, rounded, is the number of steps. From (10,10) to (13,14) it is 5,
    // giving (10,10), (11,11), (11,12), (12,13) and then (13,14); the first cell can repeat the
    // previous one.
    const int n = std::max(1, int(std::trunc(0.5 + std::sqrt(double(dc) * dc + double(dr) * dr))));
    std::vector<Cell> cells;
    for (int step = 1; step < n; ++step)
        cells.push_back(Cell{int(std::trunc(previous.col + double(dc) * step / n + 0.1)),
                             int(std::trunc(previous.row + double(dr) * step / n + 0.1))});
    cells.push_back(current);
    return cells;
}

// Counts the point that StartStroke stored. At capacity the path starts over from empty, which
// keeps index count valid for the next write but drops the earlier points from what WriteStrokeNc
// writes.
void AdvanceStroke(const Cell& current) {
    StrokePath& s = gStrokePath;
    s.count += 1;
    DrawPickedPointPanes();
    s.lastCell[0] = current.col;
    s.lastCell[1] = current.row;
    if (s.count >= kStrokePathCapacity) {
        s.count = 0;
        s.lastCell[0] = s.lastCell[1] = -1;
    }
}

struct Square {
    int c0, c1, r0, r1;
};

// Both ends are inclusive and cut off at the grid's edge: column 1 with half 3 gives 0 to 4, and
// half 0 gives the single cell.
Square SquareAround(const Cell& c, int half) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    return Square{std::max(0, c.col - half), std::min(g.nx - 1, c.col + half),
                  std::max(0, c.row - half), std::min(g.ny - 1, c.row + half)};
}

} // namespace

void ApplyPaintStroke(WindowHandle window, float width) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (g.surfaceState == 0 || width == 0.0f || g.heights == nullptr) return;
    Cell current;
    if (!StartStroke(window, &current)) return;
    const bool spatula = gRunState.handToolMode == kModeSpatula;
    StrokePath& s = gStrokePath;
    // While the spatula is not active, a call only plays the touch sound and notes the cell; no
    // attribute changes and no point is counted.
    if (spatula && !gHandStrokeFlags.spatulaActive) {
        PlayIfSoundOn("hera1", kSoundAsync);
        s.lastCell[0] = current.col;
        s.lastCell[1] = current.row;
        return;
    }
    const int half = int(std::trunc(width * 0.5 / g.pitch));
    bool first = true;
    // Every early return lies above this call, so each BeginViewDraw is matched by the EndViewDraw
    // at the end.
    BeginViewDraw(window);
    for (const Cell& c : PathTo(current)) {
        // The spatula scrapes only while the cursor's y is not increasing. The test is the same
        // for every cell of the path, so the whole path is scraped or skipped, yet the point is
        // still counted.
        if (spatula && gPickState.previousCursor[1] < gPickState.cursor[1]) continue;
        if (first) PlayIfSoundOn(spatula ? "hera2" : "hake", kSoundLooping);
        first = false;
        ResetDirty();
        const Square q = SquareAround(c, half);
        for (int row = q.r0; row <= q.r1; ++row) {
            for (int col = q.c0; col <= q.c1; ++col) {
                uint8_t& a = g.attributes[int64_t(row) * g.nx + col];
                if (spatula) {
                    a = uint8_t(a & ~1u);
                    if (g.markLevel == 1) g.markLevel = 2;
                } else {
                    // Only bit 0 changes, so the pen and cutting direction bits survive under the
                    // paint. State 2 makes the block a general surface.
                    a = uint8_t(a | 1u);
                    g.markLevel = 2;
                    g.surfaceState = 2;
                }
                WidenDirtyByCell(col, row);
            }
        }
        RedrawDirty();
    }
    SetStrokeZ(HeightAt(current.col, current.row));
    AdvanceStroke(current);
    EndViewDraw(window);
}

void ApplyHandFinishStroke(WindowHandle window, int tool, float deltaZ, float width) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (g.surfaceState == 0 || deltaZ == 0.0f || g.heights == nullptr) return;
    if (tool < kHandWelding || tool > kHandPaper) return;
    Cell current;
    if (!StartStroke(window, &current)) return;
    StrokePath& s = gStrokePath;
    // A cursor resting on one cell must not add deltaZ again with each call.
    if (s.count > 0 && s.lastCell[0] == current.col && s.lastCell[1] == current.row) return;
    const bool grinder = tool == kHandGrinder, welding = tool == kHandWelding;
    // The shading tests for 4 and then takes the alarm ramp, so the cells redrawn during welding
    // appear in it.
    gRunState.cutSoundState = welding ? 4 : 0;
    const std::vector<Cell> steps = grinder ? PathTo(current) : std::vector<Cell>{current};
    const int pen = welding ? gIniSettings.weldingPen
                    : grinder ? gIniSettings.grinderPen
                              : gIniSettings.paperPen;
    const uint8_t code = kPenCodes[std::clamp(pen, 0, 8)];
    const int half = int(std::trunc(width * 0.5 / g.pitch));
    bool changed = false, firstGrind = true;
    BeginViewDraw(window);
    for (const Cell& c : steps) {
        if (welding) PlayIfSoundOn("welding", kSoundAsync);
        if (tool == kHandPaper) PlayIfSoundOn("paper", kSoundAsync);
        if (grinder && firstGrind) {
            PlayIfSoundOn("grinder2", kSoundLooping);
            SetCursorHandle(kCursorGrinderSparks);
            firstGrind = false;
        }
        const float centre = HeightAt(c.col, c.row);
        const bool level = grinder && gGrinderLevel != kNoGrinderLevel;
        // A cell is ground only if one deltaZ step reaches the level. With level 9.5 and deltaZ
        // -1, height 10 passes, but 11 would end at 10 and is skipped, as is 9.5 itself.
        if (level && (!(centre > gGrinderLevel) || centre + deltaZ > gGrinderLevel)) continue;
        SetStrokeZ(level ? gGrinderLevel : centre + deltaZ);
        g.surfaceState = 2;
        ResetDirty();
        const Square q = SquareAround(c, half);
        for (int row = q.r0; row <= q.r1; ++row) {
            for (int col = q.c0; col <= q.c1; ++col) {
                const int dc = col - c.col, dr = row - c.row;
                // Trims the square to a disc of the given width. With width 4 and pitch 1, offset
                // (2,0) gives 4 against 4 and stays; (2,1) gives 5 and is left out.
                if (welding &&
                    double(dc * dc + dr * dr) * g.pitch * g.pitch > double(width) * width * 0.25)
                    continue;
                float& h = HeightAt(col, row);
                const int64_t k = int64_t(row) * g.nx + col;
                // The level is read afresh for each cell, because the first cell ground in this
                // same square may just have set it for the rest.
                if (grinder && gGrinderLevel != kNoGrinderLevel) {
                    if (!(h > gGrinderLevel && h + deltaZ <= gGrinderLevel)) continue;
                    h = gGrinderLevel;
                } else {
                    h += deltaZ;
                    if (grinder) gGrinderLevel = h;
                }
                g.attributes[k] = code;
                if (g.keepLineNumbers && g.lineNumbers) g.lineNumbers[k] = 0;
                changed = true;
                if (!gRunState.noDisplay) ReprojectCell(col, row);
            }
        }
        if (changed && gMainWindowHandles.mainMenu != 0)
            EnableMenuItemRecord(gMainWindowHandles.mainMenu, kCmdPaintAll, 0);
        RedrawDirty();
        if (welding && HeightAt(c.col, c.row) > g.topZ) {
            g.topZ = HeightAt(c.col, c.row);
            DrawWorkExtentPanes();
        }
    }
    if (changed) AdvanceStroke(current);
    EndViewDraw(window);
    gRunState.cutSoundState = 0; // the alarm shading lasts only while welding
}

// Coordinates are multiplied by the controller's unit and truncated toward zero. Returns 0 for an
// empty path, a file that does not open or a close that does not report 1.
int WriteStrokeNc(const char* path) {
    const StrokePath& s = gStrokePath;
    if (s.count <= 0) return 0;
    FILE* f = OpenOutputFile(0, path, nullptr, 1);
    if (f == nullptr) return 0;
    const double unit = gControllerSettings.unit;
    const long zs = long(std::trunc(unit * gToolPosition.z));
    const char start = gControllerSettings.endOfRecord;
    if (start != ' ') std::fprintf(f, "%c\n", start);
    std::fprintf(f, "G92X0Y0Z%ld\n", zs);
    for (int i = 0; i < s.count; ++i) {
        const long x = long(std::trunc(s.points[i][0] * unit));
        const long y = long(std::trunc(s.points[i][1] * unit));
        const long z = long(std::trunc(s.points[i][2] * unit));
        // The rapid descent stops 5 length units above the point: with unit 1000 and z 2.5, at
        // 7500 over 2500. The rest is fed with G01.
        const long above = long(std::trunc(unit * 5.0 + z));
        if (i == 0) {
            std::fprintf(f, "G00X%ldY%ld\nZ%ld\nG01", x, y, above);
        } else if (s.penDown[i - 1] == 0) {
            std::fprintf(f, "G00Z%ld\nX%ldY%ld\nZ%ld\nG01", zs, x, y, above);
        }
        // Completes the line after a G01 written above; for later pen-down points G01 is still in
        // force, so coordinates alone suffice.
        std::fprintf(f, "X%ldY%ldZ%ld\n", x, y, z);
    }
    std::fprintf(f, "G00Z%ld\nX%ldY%ld\n", zs, 0L, 0L);
    if (start != ' ') std::fprintf(f, "%c\n", start);
    return CloseOutputFile(f) == 1 ? 1 : 0;
}

// The points in gStrokePath are left as they are.
void ResetHandTools() {
    gHandStrokeFlags = HandStrokeFlags{};
    gGrinderLevel = kNoGrinderLevel;
}
