// The camera of the 3-D view: the world-to-screen projection and its inverse,
// the view angles with the azimuth sector, the painter's order and the step of
// the thinned drawing mesh, and the centring of the view on the stock.
// With drawing off only the projections and UpdateDisplayStep do anything.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "workpiece/stroke_path.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

ViewFrame gViewFrame;
PickState gPickState;

namespace {

constexpr double kDegreesToRadians = 0.0174532925199433;
constexpr double kRadiansToDegrees = 57.29577951308232;
// Share of the view that a fitted stock box fills.
constexpr double kFitShare = 0.9;
// 10/9 as the mesh step rule has it.
constexpr double kTenNinths = 1.1111111111111112;
// Smallest eye distance the set-up gives the perspective view.
constexpr double kMinEyeDistance = 300.0;

// Truncates toward zero into 32 bits; values out of range saturate, NaN gives 0.
int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Screen points are 16 bits: a coordinate beyond them is held at the nearest limit.
int16_t SaturateToInt16(int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// The projection in doubles, before truncation.
void ProjectToScreenDouble(double x, double y, double z, double* sx, double* sy) {
    const ViewState& view = gViewState;
    const double dx = x - view.centre[0];
    const double dy = y - view.centre[1];
    const double dz = z - view.centre[2];
    const double k = view.scale;
    const double u = dx * view.cosAzimuth - dy * view.sinAzimuth;
    const double v = dx * view.sinAzimuth + dy * view.cosAzimuth;

    // Plan view and side view: no tilt, no perspective.
    if (view.elevation == 0.0) {
        *sx = u * k + view.screenOffsetX;
        *sy = -v * k + view.screenOffsetY;
        return;
    }
    if (view.elevation == 90.0) {
        *sx = u * k + view.screenOffsetX;
        *sy = -dz * k + view.screenOffsetY;
        return;
    }

    const double w = v * view.cosTilt - view.sinTilt * dz;
    const double a = view.azimuth;
    if (!view.perspective || a == 0.0 || a == 90.0 || a == 180.0 || a == 270.0) {
        *sx = u * k + view.screenOffsetX;
        *sy = -w * k + view.screenOffsetY;
        return;
    }

    // Perspective: the depth along the view vector shrinks or grows the scale.
    // A point at or behind the eye has no perspective image; it keeps the
    // parallel scale so that it stays finite.
    const double depth = v * view.sinTilt + dz * view.cosTilt;
    const double distance = view.eyeDistance - depth;
    const double f = distance > 0.0 ? k * view.eyeDistance / distance : k;
    *sx = u * f + view.screenOffsetX;
    *sy = -w * f + view.screenOffsetY;
}

// Azimuth sector 0-11 of the renderers: the exact quarter angles have sectors
// of their own, the quarters between them are split at 45 degrees.
int AzimuthSector(double azimuth) {
    if (azimuth == 0.0) return 0;
    if (azimuth < 45.0) return 1;
    if (azimuth < 90.0) return 2;
    if (azimuth == 90.0) return 3;
    if (azimuth < 135.0) return 4;
    if (azimuth < 180.0) return 5;
    if (azimuth == 180.0) return 6;
    if (azimuth < 225.0) return 7;
    if (azimuth < 270.0) return 8;
    if (azimuth == 270.0) return 9;
    if (azimuth < 315.0) return 10;
    return 11;
}

// Raw mesh step of the thinning rule: the mesh cell should span about
// `dots` pixels.
int RawMeshStep() {
    const int mode = gIniSettings.optimizeDrawingState; // 2 "YES", 1 "NO_OLD", 0 "NO"
    if (mode == 0) return 1;
    const double dots = mode == 1 ? 1.0 : std::max(1.0, double(gIniSettings.optimizeDots));
    const double raw = dots / (gWorkpieceGrid.pitch * gViewState.scale * kTenNinths) + 0.5;
    // A zero pitch or scale gives an infinite step, which the grid size cuts down.
    if (!(raw < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    return std::max(1, static_cast<int>(raw));
}

// Mesh lines along one axis of `points` grid points: every step-th line and the
// last; the last mesh cell is `step` wide or the remainder.
void SplitAxis(int32_t points, int step, int32_t* meshLines, int* lastWidth) {
    const int32_t extent = points - 1;
    if (extent < 1) {
        *meshLines = std::max(points, 0);
        *lastWidth = 1;
        return;
    }
    const int32_t q = extent / step;
    const int32_t r = extent - q * step;
    if (r == 0) {
        *lastWidth = step;
        *meshLines = q + 1;
    } else {
        *lastWidth = r;
        *meshLines = q + 2;
    }
}

// One axis of the visible window: the visible grid bounds as mesh-cell
// indices, one mesh cell of margin on the low side, in painter's order.
void VisibleAxis(int visMin, int visMax, int points, int meshLines, int meshFirst, int step,
                 int* first, int* last) {
    const int lo = visMin < 1 ? 0 : (visMin - step) / step;
    const int hi = visMax == points - 1 ? meshLines - 2 : visMax / step;
    if (meshFirst == 0) {
        *first = lo;
        *last = hi;
    } else {
        *first = hi;
        *last = lo;
    }
}

} // namespace

void ProjectToScreen(double x, double y, double z, int16_t* sx, int16_t* sy) {
    double fx = 0.0, fy = 0.0;
    ProjectToScreenDouble(x, y, z, &fx, &fy);
    *sx = SaturateToInt16(TruncateToInt32(fx));
    *sy = SaturateToInt16(TruncateToInt32(fy));
}

void ProjectToScreenInt(double x, double y, double z, int32_t* sx, int32_t* sy) {
    double fx = 0.0, fy = 0.0;
    ProjectToScreenDouble(x, y, z, &fx, &fy);
    *sx = TruncateToInt32(fx);
    *sy = TruncateToInt32(fy);
}

// The world point on the plane through the centre, perpendicular to the view
// vector, that the parallel projection takes to (px, py).
void MapScreenToWorld(int px, int py, double out[3]) {
    const ViewState& view = gViewState;
    const ViewFrame& frame = gViewFrame;
    const double k = view.scale != 0.0 ? 1.0 / view.scale : 0.0;
    const double a = (px - (frame.viewLeft + frame.viewWidth / 2)) * k;
    const double b = -(py - (frame.viewTop + frame.viewHeight / 2)) * k;
    const double t = view.cosTilt * b;
    out[0] = view.centre[0] + view.cosAzimuth * a + view.sinAzimuth * t;
    out[1] = view.centre[1] - view.sinAzimuth * a + view.cosAzimuth * t;
    out[2] = view.centre[2] - view.sinTilt * b;
}

void SetViewAngles() {
    if (gRunState.noDisplay) return;
    ViewState& view = gViewState;
    view.azimuth = view.azimuthInput;
    view.elevation = view.elevationInput;
    const double azimuth = view.azimuth * kDegreesToRadians;
    const double tilt = -view.elevation * kDegreesToRadians;
    view.cosAzimuth = std::cos(azimuth);
    view.sinAzimuth = std::sin(azimuth);
    view.cosTilt = std::cos(tilt);
    view.sinTilt = std::sin(tilt);
    view.viewVector[0] = view.sinAzimuth * view.sinTilt;
    view.viewVector[1] = view.cosAzimuth * view.sinTilt;
    view.viewVector[2] = view.cosTilt;
    if (gWorkpieceGrid.surfaceState != 0) {
        SetDrawOrder();
        view.azimuthSector = AzimuthSector(view.azimuth);
    }
}

// Painter's order: far cells first, so that nearer cells overdraw them.
void SetDrawOrder() {
    if (gRunState.noDisplay) return;
    DisplayMesh& m = gDisplayMesh;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const double azimuth = gViewState.azimuth;
    if (azimuth > 180.0) {
        m.colDir = 1;
        m.colFirst = 0;
        m.colLast = g.nx - 1;
        m.meshColFirst = 0;
        m.meshColLast = m.meshCols - 2;
        m.colStride = m.step;
    } else {
        m.colDir = -1;
        m.colFirst = g.nx - 1;
        m.colLast = 0;
        m.meshColFirst = m.meshCols - 2;
        m.meshColLast = 0;
        m.colStride = -m.step;
    }
    if (azimuth < 90.0 || azimuth > 270.0) {
        m.rowDir = -1;
        m.rowFirst = g.ny - 1;
        m.rowLast = 0;
        m.meshRowFirst = m.meshRows - 2;
        m.meshRowLast = 0;
        m.rowStride = -m.step;
    } else {
        m.rowDir = 1;
        m.rowFirst = 0;
        m.rowLast = g.ny - 1;
        m.meshRowFirst = 0;
        m.meshRowLast = m.meshRows - 2;
        m.rowStride = m.step;
    }
}

// Works with drawing off too: the cutters rely on the mesh step.
void UpdateDisplayStep(int thin) {
    DisplayMesh& m = gDisplayMesh;
    const WorkpieceGrid& g = gWorkpieceGrid;

    // 1-4. Full resolution, or the thinned step cut to the grid.
    if (thin == 0) {
        m.meshCols = g.nx;
        m.meshRows = g.ny;
        m.lastColWidth = 1;
        m.lastRowWidth = 1;
        m.step = 1;
    } else {
        int step = std::min({RawMeshStep(), g.nx - 1, g.ny - 1});
        m.step = std::max(1, step);
        SplitAxis(g.nx, m.step, &m.meshCols, &m.lastColWidth);
        SplitAxis(g.ny, m.step, &m.meshRows, &m.lastRowWidth);
    }

    // 5. Derived counts, then the order.
    m.meshCellsX = m.meshCols - 1;
    m.lastMeshCellX = m.meshCols - 2;
    m.meshColsPlus2 = m.meshCols + 2;
    m.meshCellsY = m.meshRows - 1;
    m.lastMeshCellY = m.meshRows - 2;
    m.meshRowsPlus2 = m.meshRows + 2;
    SetDrawOrder();
}

void CenterViewOnStock() {
    if (gRunState.noDisplay) return;
    ViewState& view = gViewState;
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (view.targetAreaOn) {
        const double* t = view.targetArea; // x0, y0, z0, x1, y1, z1 in machine coordinates
        view.centre[0] = (t[0] + t[3]) / 2.0 - g.origin.x;
        view.centre[1] = (t[1] + t[4]) / 2.0 - g.origin.y;
        view.centre[2] = (t[2] + t[5]) / 2.0;
    } else {
        view.centre[0] = g.nx * g.pitch / 2.0;
        view.centre[1] = g.ny * g.pitch / 2.0;
        view.centre[2] = (g.topZ + g.origin.z) / 2.0;
    }
}

// The indices are kept for X and Y; the height is that of the nearest cell.
void CenterViewOnGridPoint(int col, int row) {
    if (gRunState.noDisplay) return;
    ViewState& view = gViewState;
    const WorkpieceGrid& g = gWorkpieceGrid;
    view.centre[0] = col * g.pitch;
    view.centre[1] = row * g.pitch;
    if (!g.heights || g.nx < 1 || g.ny < 1) return;
    const int64_t i = std::clamp<int64_t>(col, 0, g.nx - 1);
    const int64_t j = std::clamp<int64_t>(row, 0, g.ny - 1);
    view.centre[2] = g.heights[j * g.nx + i];
}

int FitViewToStock() {
    if (gRunState.noDisplay) return 1;
    ViewState& view = gViewState;
    const WorkpieceGrid& g = gWorkpieceGrid;
    view.scale = 1.0;

    // 2. The box in view coordinates: the stock, or the target area.
    double lo[3] = {0.0, 0.0, g.origin.z};
    double hi[3] = {g.gridMax[0] - g.origin.x, g.gridMax[1] - g.origin.y, g.topZ};
    if (view.targetAreaOn) {
        const double* t = view.targetArea;
        lo[0] = t[0] - g.origin.x, lo[1] = t[1] - g.origin.y, lo[2] = t[2];
        hi[0] = t[3] - g.origin.x, hi[1] = t[4] - g.origin.y, hi[2] = t[5];
    }

    // 3. The screen extent of its eight corners. Full-width points, so that a
    // box far beyond 16 bits of pixels still measures its true size.
    int64_t minX = std::numeric_limits<int64_t>::max(), maxX = std::numeric_limits<int64_t>::min();
    int64_t minY = minX, maxY = maxX;
    for (int corner = 0; corner < 8; ++corner) {
        int32_t sx = 0, sy = 0;
        ProjectToScreenInt(corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1],
                           corner & 4 ? hi[2] : lo[2], &sx, &sy);
        minX = std::min<int64_t>(minX, sx), maxX = std::max<int64_t>(maxX, sx);
        minY = std::min<int64_t>(minY, sy), maxY = std::max<int64_t>(maxY, sy);
    }
    const double w = double(std::max<int64_t>(1, maxX - minX));
    const double h = double(std::max<int64_t>(1, maxY - minY));

    // 4-5. The smaller ratio wins; the height's on a tie.
    const double byWidth = kFitShare * gViewFrame.viewWidth / w;
    const double byHeight = kFitShare * gViewFrame.viewHeight / h;
    view.scale = byWidth < byHeight ? byWidth : byHeight;
    UpdateDisplayStep(1);
    return 1;
}

int ComputeVisibleWindow() {
    if (gRunState.noDisplay) return 1;
    DisplayMesh& m = gDisplayMesh;
    const WorkpieceGrid& g = gWorkpieceGrid;
    VisibleAxis(m.visMinCol, m.visMaxCol, g.nx, m.meshCols, m.meshColFirst, m.step, &m.visColFirst,
                &m.visColLast);
    VisibleAxis(m.visMinRow, m.visMaxRow, g.ny, m.meshRows, m.meshRowFirst, m.step, &m.visRowFirst,
                &m.visRowLast);
    return 1;
}

int CenterViewOnPickedPoint() {
    if (gRunState.noDisplay) return 1;
    for (int i = 0; i < 3; ++i)
        gViewState.centre[i] = gPickState.pickedPoint[i];
    return 1;
}

int UpdateLightVector(int mode) {
    if (gRunState.noDisplay) return 1;
    ViewState& view = gViewState;
    double* l = view.lightVector;
    if (mode == 1) {
        const double la = view.lightAzimuth * kDegreesToRadians;
        const double le = view.lightElevation * kDegreesToRadians;
        l[0] = std::cos(la) * std::sin(le);
        l[1] = std::sin(la) * std::sin(le);
        l[2] = std::cos(le);
        return 1;
    }

    // 1-3. Turned about (cos a, sin a, 0) by the tilt b within the plane
    // across that axis.
    const double a = view.lightTurn * kDegreesToRadians;
    const double b = view.lightTilt * kDegreesToRadians;
    const double p = view.lightAlong, r = view.lightRadius;
    const double x = p * std::cos(a) - r * std::sin(b) * std::sin(a);
    const double y = p * std::sin(a) + r * std::sin(b) * std::cos(a);
    const double z = r * std::cos(b);
    const double length = std::sqrt(x * x + y * y + z * z);
    // A light of no length keeps its direction.
    if (!(length > 0.0) || !std::isfinite(length)) return 1;
    l[0] = x / length, l[1] = y / length, l[2] = z / length;

    // 4. The angles of the new vector.
    const double h = std::sqrt(l[0] * l[0] + l[1] * l[1]);
    if (h == 0.0) {
        view.lightAzimuth = view.lightElevation = 0.0;
        return 1;
    }
    double azimuth = std::acos(std::clamp(l[0] / h, -1.0, 1.0)) * kRadiansToDegrees;
    if (l[1] < 0.0) azimuth = 360.0 - azimuth;
    view.lightAzimuth = azimuth;
    view.lightElevation = std::asin(std::clamp(h, -1.0, 1.0)) * kRadiansToDegrees;
    return 1;
}

// The workpiece set-up's steps on the view and the discoloration band run
// with drawing off too: they only set values.
void SetEyeDistanceForStock(double topZ, double floorZ) {
    ViewState& view = gViewState;
    view.eyeDistance = std::max(
        {10.0 * (topZ - floorZ), kMinEyeDistance, 20.0 * view.centre[0], 20.0 * view.centre[1]});
}

void ShiftViewCentre(double dx, double dy) {
    gViewState.centre[0] += dx;
    gViewState.centre[1] += dy;
}

void ResetDiscolorationBand(double floorZ, double topZ) {
    if (gIniSettings.discolorationMode) return;
    gIniSettings.discolorationLowerLevel = static_cast<float>(floorZ);
    gIniSettings.discolorationUpperLevel = static_cast<float>(floorZ + (topZ - floorZ) * 2.0 / 3.0);
}

// The view records back at their start values; the screen-point arrays
// belong to the grid and stay.
void ResetDisplayServices() {
    gViewState = ViewState{};
    gDirtyRect = DirtyRect{};
    gDisplayMesh = DisplayMesh{};
    gViewFrame = ViewFrame{};
    gPickState = PickState{};
    ResetStrokePath();
    gToolScreenRect = ToolScreenRect{};
    gViewRedrawFlags = ViewRedrawFlags{};
    ResetToolOutline();
    ResetStatusPanes();
}
