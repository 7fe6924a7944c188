/*
 * Carries the pitch between the global settings and the global grid. ChooseGridPitch goes from
 * settings to grid, picking a pitch from the stock box when that is automatic. TakeGridSize goes
 * the other way for a grid that already has its size, then refreshes what depends on it.
 */
#include "shell/grid_pitch.h"

#include "display/view_transform.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Must stay ascending: the search takes the first entry that fits, which is thereby the finest.
constexpr double kCandidatePitches[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.025, 0.05, 0.1,
                                        0.2,   0.25,  0.5,   1.0,  1.5,  2.0,   2.5,  3.0,
                                        4.0,   5.0,   6.0,   7.0,  8.0,  9.0,   10.0};

// Grid points along an extent, as the grid definition counts them; a count
// beyond any int is clamped (it never fits the cell limit anyway).
float PointsAlong(double extent, double pitch) {
    // An extent of 100 at pitch 0.5 gives 201.5, cut to 201 points: 200 steps and the closing
    // point.
    const double points = extent * (1.0 / pitch) + 1.5;
    if (!(points < 2147483647.0)) return 2147483647.0f;
    const int n = int(points);
    return float(n < 2 ? 2 : n);
}

} // namespace

void ChooseGridPitch() {
    IniSettings& ini = gIniSettings;
    WorkpieceGrid& g = gWorkpieceGrid;
    if (ini.autoPitch) {
        const double width = g.boxMax.x - g.boxMin.x;
        const double depth = g.boxMax.y - g.boxMin.y;
        // When no candidate fits, the work pitch keeps its earlier value.
        for (double p : kCandidatePitches) {
            const float cells = PointsAlong(width, p) * PointsAlong(depth, p);
            if (cells <= float(ini.autoPitchLimit)) {
                ini.workPitch = p;
                break;
            }
        }
        // The minimum is applied after the search, so it wins over the cell limit's choice.
        if (ini.minimumPitch > 0.0 && ini.workPitch <= ini.minimumPitch)
            ini.workPitch = ini.minimumPitch;
    }
    g.pitch = ini.workPitch;
    if (ini.autoMovePitch) ini.movePitch = ini.workPitch * ini.movePitchFactor;
}

void TakeGridSize() {
    WorkpieceGrid& g = gWorkpieceGrid;
    IniSettings& ini = gIniSettings;
    g.cellCount = g.nx * g.ny;
    g.lastCol = g.nx - 1;
    g.lastRow = g.ny - 1;
    FillGridCoords();
    ini.workPitch = g.pitch;
    if (ini.autoMovePitch) ini.movePitch = g.pitch * ini.movePitchFactor;
    g.cellArea = g.pitch * g.pitch;
    ActivateTool(ActiveToolNumber(), 1, g.pitch);
    UpdateDisplayStep(1);
    ComputeVisibleWindow();
}
