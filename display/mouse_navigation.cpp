/*
 * Turns mouse motion into new view angles, scale, view centre and light direction, and the cursor
 * position into a picked grid point with measurements. A drag step compares the cursor now with
 * the one kept in gPickState, changes gViewState, stores the new cursor and raises the redraw
 * flags. Picking searches the screen points of the mesh for the cell under the cursor and writes
 * that same stored cursor, so a pick also moves the start of the next drag. Measuring builds on
 * the pick and on the points gathered in gStrokePath, then draws on the window.
 */
#include "display/mouse_navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "display/colour_resources.h"
#include "display/status_panes.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/sound.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/stroke_path.h"
#include "workpiece/workpiece_grid.h"

namespace {

// With 72 steps to half the view's width and 36 to half its height, a drag over half the view
// turns by 180 degrees sideways or 90 degrees up or down.
constexpr double kDragStepDegrees = 2.5;
constexpr double kZoomFactor = 1.1;
constexpr double kFlatRadius = 10000.0;
constexpr double kLineRadius = 100000.0;
constexpr double kRadiansToDegrees = 57.29577951308232;

bool HasWorkpiece() {
    return gWorkpieceGrid.surfaceState > 0;
}

// Azimuths stay in 0 <= a < 360 however many turns a drag adds up to.
double WrapDegrees(double a) {
    // fmod keeps the sign of its argument, so -30 stays -30 and the next line makes it 330.
    double w = std::fmod(a, 360.0);
    if (w < 0.0) w += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360, which has to become 0 to stay
    // in the range.
    if (w >= 360.0) w -= 360.0;
    return w;
}

// From 350 degrees, 6 steps give 365, which wraps to 5.
float TurnBySteps(double azimuth, int steps) {
    return float(WrapDegrees(double(float(azimuth + kDragStepDegrees * steps))));
}

// Rounds to the nearest whole step and drops the sign, which the callers put back. With a half
// size of 400 and 72 steps per half, 10 pixels give 1.8 and so 2 steps; 2 pixels give 0.36 and so
// none.
int StepsFor(int distance, int halfSize, int perHalf) {
    if (halfSize <= 0) return 0;
    return int(std::trunc(double(perHalf) * std::abs(distance) / halfSize + 0.5));
}

struct Motion {
    int nowX = 0, nowY = 0, dx = 0, dy = 0;
};

// The cursor now and its motion since the stored cursor; false below the
// 3-pixel threshold (the stored cursor then stays, so slow motions add up).
bool TakeMotion(WindowHandle window, Motion* m) {
    if (!GetCursorClientPosition(window, &m->nowX, &m->nowY)) return false;
    m->dx = m->nowX - gPickState.cursor[0];
    m->dy = m->nowY - gPickState.cursor[1];
    return std::abs(m->dx) + std::abs(m->dy) >= 3;
}

// A sideways motion as signed 2.5-degree steps (half the view's width is
// 72), kept in dragSteps for the spin timers.
int TurnSteps(const Motion& m) {
    int n = StepsFor(m.dx, gViewState.screenCentreX, 72);
    if (m.dx < 0) n = -n;
    // Stored even when it is 0, before the caller decides to give up the step.
    gViewState.dragSteps = n;
    return n;
}

// An up or down motion as signed 2.5-degree steps, up positive (half the
// view's height is 36), kept in dragSteps.
int TiltSteps(const Motion& m) {
    int n = StepsFor(m.dy, gViewState.screenCentreY, 36);
    // Client y grows downwards, so a positive dy is a downward motion and tilts negatively.
    if (m.dy > 0) n = -n;
    gViewState.dragSteps = n;
    return n;
}

// The start of a drag step: a workpiece, the step's time, and a motion
// past the threshold.
bool StartDragStep(WindowHandle window, Motion* m) {
    if (!HasWorkpiece()) return false;
    // Set before the threshold test, so a motion too small to act on still renews the time.
    gPickState.dragStepTick = uint32_t(NowMilliseconds());
    return TakeMotion(window, m);
}

// Called once a motion is used up, or when a limit swallows it. A step that rounds to 0 must not
// call it, or slow drags would never turn anything.
void StoreCursor(const Motion& m) {
    gPickState.cursor[0] = m.nowX;
    gPickState.cursor[1] = m.nowY;
}

void RequestViewRender() {
    gViewRedrawFlags.viewOnly = 1;
    gViewRedrawFlags.fullRender = 1;
}

// Exponent 2 multiplies the scale by 1.21 and -2 divides it by 1.21. Callers do not pass 0, which
// would raise the zoomed-out flag without a change of scale.
void ScaleBy(double exponent) {
    ViewState& view = gViewState;
    if (exponent > 0.0) {
        view.scale *= std::pow(kZoomFactor, exponent);
        gViewRedrawFlags.zoomedIn = 1;
    } else {
        view.scale /= std::pow(kZoomFactor, -exponent);
        gViewRedrawFlags.zoomedOut = 1;
    }
    UpdateDisplayStep(1);
}

// Heights lie row by row; the product is widened to 64 bits first so that a large grid does not
// overflow int. The cell must lie inside the grid.
float HeightAt(int col, int row) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    return g.heights[int64_t(row) * g.nx + col];
}

void ScreenPointOf(int col, int row, int* x, int* y) {
    // The array holds the x of every cell first and the y values after them, cellCount entries
    // further on.
    const int64_t k = int64_t(row) * gWorkpieceGrid.nx + col;
    *x = gGridScreenPoints.points[k];
    *y = gGridScreenPoints.points[gWorkpieceGrid.cellCount + k];
}

void PlayIfSoundOn(const char* name) {
    if (!gIniSettings.sound) return;
    PlaySoundNamed(name, kSoundAsync);
    std::this_thread::yield();
}

// Results 1 and 2 only fill the panes and any other nonzero result shows nothing. Result 0 also
// draws a line from the picked point to the reference point below and, when the distance is not 0,
// one to the nearest point. It reads the picked cell from gPickState, so the pick must come first.
void DrawReferenceResult(Canvas* dc, int x, int y) {
    float difference = 0.0f, distance = 0.0f;
    double below[3] = {0, 0, 0}, nearest[3] = {0, 0, 0};
    const int result = MeasureAgainstReference(gPickState.pickedCol, gPickState.pickedRow,
                                               &difference, &distance, below, nearest);
    if (result == 1 || result == 2) {
        DrawReferenceDifferencePanes(result, difference, distance);
        return;
    }
    if (result != 0) return;
    DrawReferenceDifferencePanes(0, difference, distance);
    if (difference == 0.0f || dc == nullptr) return;
    SelectPen(*dc, difference > 0.0f ? gGdiResources.plusPen : gGdiResources.minusPen);
    int16_t sx = 0, sy = 0;
    ProjectToScreen(below[0], below[1], below[2], &sx, &sy);
    DrawSegment(*dc, {x, y}, {sx, sy});
    if (distance != 0.0f) {
        ProjectToScreen(nearest[0], nearest[1], nearest[2], &sx, &sy);
        DrawSegment(*dc, {x, y}, {sx, sy});
    }
}

} // namespace

// Walks the visible mesh cells from the last row and column back to the first and stops at the
// first hit, so the order of the walk decides between cells that overlap on the screen.
GridPick FindCellAtPoint(int x, int y) {
    const GridPick none;
    const UiRect view = ViewRect();
    if (!(view.left < x && x < view.right && view.top < y && y < view.bottom)) return none;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const DisplayMesh& m = gDisplayMesh;
    if (g.surfaceState <= 0 || gGridScreenPoints.points == nullptr || g.nx < 2 || g.ny < 2 ||
        m.meshCols < 2 || m.meshRows < 2 || gGridScreenPoints.capacity < g.cellCount)
        return none;
    const int rowStep = m.rowDir < 0 ? -1 : 1, colStep = m.colDir < 0 ? -1 : 1;
    // Counts the rows in the walking direction: from 10 down to 3 with step -1 gives 8. A range
    // that runs against its direction gives a count below 1, and the loop does not run.
    const int rowCount = (m.visRowLast - m.visRowFirst) * rowStep + 1;
    const int colCount = (m.visColLast - m.visColFirst) * colStep + 1;
    for (int rk = 0, r = m.visRowLast; rk < rowCount; ++rk, r -= rowStep) {
        if (r < 0 || r > m.meshRows - 2) continue;
        const int j = r * m.step;
        // The last mesh cell reaches to the last grid row even when the step does not divide
        // evenly. With 10 grid rows, step 4 and 3 mesh rows it spans rows 4 to 9, not 4 to 8.
        const int j1 = r == m.meshRows - 2 ? g.ny - 1 : std::min(j + m.step, g.ny - 1);
        for (int ck = 0, c = m.visColLast; ck < colCount; ++ck, c -= colStep) {
            if (c < 0 || c > m.meshCols - 2) continue;
            const int i = c * m.step;
            const int i1 = c == m.meshCols - 2 ? g.nx - 1 : std::min(i + m.step, g.nx - 1);
            const int corners[4][2] = {{i, j}, {i1, j}, {i, j1}, {i1, j1}};
            int sx[4], sy[4];
            for (int k = 0; k < 4; ++k)
                ScreenPointOf(corners[k][0], corners[k][1], &sx[k], &sy[k]);
            const auto [minX, maxX] = std::minmax({sx[0], sx[1], sx[2], sx[3]});
            const auto [minY, maxY] = std::minmax({sy[0], sy[1], sy[2], sy[3]});
            // Tests the box around the four corners, edges included, not the exact outline of the
            // cell.
            if (x < minX || x > maxX || y < minY || y > maxY) continue;
            // Nearness is the sum of the x and y distances; on a tie the earlier corner in the
            // list stays.
            int best = 0, bestSum = std::abs(sx[0] - x) + std::abs(sy[0] - y);
            for (int k = 1; k < 4; ++k) {
                const int sum = std::abs(sx[k] - x) + std::abs(sy[k] - y);
                if (sum < bestSum) best = k, bestSum = sum;
            }
            return GridPick{corners[best][0], corners[best][1]};
        }
    }
    return none;
}

void GridPointInProgramCoords(int col, int row, double point[3]) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    point[0] = col * g.pitch + g.origin.x - gTotalWorkOffset.x;
    point[1] = row * g.pitch + g.origin.y - gTotalWorkOffset.y;
    point[2] = HeightAt(col, row) - gTotalWorkOffset.z;
}

GridPick PickCellUnderCursor(WindowHandle window) {
    PickState& p = gPickState;
    // A one-shot flag: this pick reports no cell and leaves the cursor and the world point as they
    // were, and the next one works normally.
    if (p.skipNextPick == 1) {
        p.skipNextPick = 0;
        p.pickedCol = -1;
        p.pickedRow = 0;
        return GridPick{};
    }
    p.previousCursor[0] = p.cursor[0];
    p.previousCursor[1] = p.cursor[1];
    GetCursorClientPosition(window, &p.cursor[0], &p.cursor[1]);
    // Done before the cell search, so the world point is renewed even when no cell is found.
    MapScreenToWorld(p.cursor[0], p.cursor[1], p.pickedPoint);
    const GridPick pick = FindCellAtPoint(p.cursor[0], p.cursor[1]);
    p.pickedCol = pick.col;
    p.pickedRow = pick.row;
    return pick;
}

void CenterViewOnCursor(WindowHandle window) {
    if (gRunState.noDisplay) return;
    if (!HasWorkpiece()) {
        SetViewAngles();
        return;
    }
    gViewRedrawFlags.viewOnly = 1;
    if (!IsKeyDown(kKeyControl)) {
        // Picked before SetViewAngles, so the cell is looked up with the view state from before
        // this call.
        const GridPick pick = PickCellUnderCursor(window);
        SetViewAngles();
        if (pick.found()) CenterViewOnGridPoint(pick.col, pick.row);
    } else {
        SetViewAngles();
        CenterViewOnStock();
        FitViewToStock();
    }
}

int DragView(WindowHandle window) {
    Motion m;
    if (!StartDragStep(window, &m)) return 0;
    ViewState& view = gViewState;
    const int mode = gRunState.handToolMode;
    if (mode == kModeRotateView) {
        // The larger motion decides between turning and tilting; equal ones tilt.
        if (std::abs(m.dx) > std::abs(m.dy)) {
            const int n = TurnSteps(m);
            if (n == 0) return 0;
            view.azimuthInput = TurnBySteps(view.azimuth, n);
            view.dragKind = 1;
        } else {
            const int n = TiltSteps(m);
            if (n == 0) return 0;
            double e = view.elevationInput + kDragStepDegrees * n;
            // Limits only the side being moved towards: 88 degrees plus 2 steps gives 93 and is
            // cut to 90.
            e = n > 0 ? std::min(e, 90.0) : std::max(e, 0.0);
            if (float(e) == view.elevationInput) {
                // At the limit the cursor is still stored, so further motion does not pile up and
                // a drag back acts at once.
                StoreCursor(m);
                return 0;
            }
            view.elevationInput = float(e);
            view.dragKind = 2;
        }
        gViewRedrawFlags.viewDragged = 1;
        SetViewAngles();
    } else if (mode == kModeZoomView) {
        const bool across = std::abs(m.dx) > std::abs(m.dy);
        const int d = across ? m.dx : m.dy;
        const int w = std::max(1, across ? view.screenCentreX : view.screenCentreY);
        // Right or down enlarges. With a half width of 400, 40 pixels to the right give exponent
        // 2, a factor of 1.21.
        ScaleBy(20.0 * d / w);
        // Drops the time set by StartDragStep; only the turning steps keep it.
        gPickState.dragStepTick = 0;
    } else {
        const double k = view.scale != 0.0 ? 1.0 / view.scale : 0.0;
        const double dx = m.dx, dy = m.dy;
        // Pixels become world lengths through 1/scale, and the centre moves against the cursor so
        // the picture follows it. At azimuth 0 and scale 2, 10 pixels to the right lower centre[0]
        // by 5.
        view.centre[0] += float(k * (-view.cosAzimuth * dx + view.sinAzimuth * view.cosTilt * dy));
        view.centre[1] += float(k * (view.sinAzimuth * dx + view.cosAzimuth * view.cosTilt * dy));
        view.centre[2] += float(-k * view.sinTilt * dy);
        gViewRedrawFlags.viewDragged = 1;
        gPickState.dragStepTick = 0;
    }
    StoreCursor(m);
    RequestViewRender();
    return 1;
}

void ZoomByWheel(int16_t steps) {
    if (steps == 0) return;
    ScaleBy(steps);
    RequestViewRender();
}

int DragLight(WindowHandle window) {
    Motion m;
    if (!StartDragStep(window, &m)) return 0;
    ViewState& view = gViewState;
    if (std::abs(m.dx) > std::abs(m.dy)) {
        const int n = TurnSteps(m);
        if (n == 0) return 0;
        view.lightAzimuth = TurnBySteps(view.lightAzimuth, n);
        view.dragKind = 1;
    } else {
        // Expresses the light's azimuth relative to the view: view azimuth 30 gives a turn of 330,
        // and light azimuth 45 becomes -285, the same direction as 75. Cosine and sine need no
        // further wrapping.
        view.lightTurn = WrapDegrees(360.0 - view.azimuth);
        view.lightRelAzimuth = view.lightAzimuth - view.lightTurn;
        if (view.lightRelAzimuth >= 180.0) view.lightRelAzimuth -= 360.0;
        const double* l = view.lightVector;
        const double h = std::sqrt(l[0] * l[0] + l[1] * l[1]);
        const double rel = view.lightRelAzimuth / kRadiansToDegrees;
        view.lightAlong = h * std::cos(rel);
        view.lightAcross = h * std::sin(rel);
        view.lightRadius = std::sqrt(view.lightAcross * view.lightAcross + l[2] * l[2]);
        // The light then lies wholly along the view direction, with no tilt to measure, and the
        // division below would be by zero.
        if (view.lightRadius == 0.0) return 0;
        // The tilt measured from the vertical, in the plane across the view. The clamp keeps
        // rounding from pushing the ratio outside what asin accepts.
        const double phi =
            std::asin(std::clamp(view.lightAcross / view.lightRadius, -1.0, 1.0)) *
            kRadiansToDegrees;
        const int n = TiltSteps(m);
        if (n == 0) {
            view.lightTilt = phi;
            return 0;
        }
        double t = phi + kDragStepDegrees * n;
        t = float(n > 0 ? std::min(t, 90.0) : std::max(t, -90.0));
        // Compared after rounding to float, as the stored tilt was; no change means the limit was
        // already reached.
        if (t == view.lightTilt) {
            StoreCursor(m);
            return 0;
        }
        view.lightTilt = t;
        view.dragKind = 2;
    }
    UpdateLightVector(view.dragKind);
    StoreCursor(m);
    RequestViewRender();
    return 1;
}

// Intersects the perpendicular bisectors of a-b and b-c in the plane of the points and returns the
// distance from there to c. For (0,0,0), (2,0,0) and (2,2,0) the centre is (1,1,0) and the radius
// about 1.414.
double ComputeThreePointRadius(const float a[3], const float b[3], const double c[3]) {
    double m1[3], d1[3], m2[3], d2[3];
    for (int i = 0; i < 3; ++i) {
        m1[i] = (double(a[i]) + b[i]) / 2.0;
        d1[i] = double(b[i]) - a[i];
        m2[i] = (double(b[i]) + c[i]) / 2.0;
        d2[i] = c[i] - b[i];
    }
    auto cross = [](const double u[3], const double v[3], double out[3]) {
        out[0] = u[1] * v[2] - u[2] * v[1];
        out[1] = u[2] * v[0] - u[0] * v[2];
        out[2] = u[0] * v[1] - u[1] * v[0];
    };
    double n[3], e1[3], e2[3];
    cross(d1, d2, n);
    cross(d1, n, e1);
    cross(d2, n, e2);
    // Two coordinates at a time: X-Y, then Y-Z, then Z-X.
    for (int p = 0; p < 3; ++p) {
        const int u = p, v = (p + 1) % 3;
        const double det = e2[u] * e1[v] - e2[v] * e1[u];
        // Near zero when the plane of the points stands edge-on to this coordinate pair, so the
        // next pair is tried. Points on a line or two equal points fail all three and give
        // kLineRadius.
        if (std::fabs(det) <= 0.001) continue;
        const double t = ((m1[u] - m2[u]) * e1[v] - (m1[v] - m2[v]) * e1[u]) / det;
        double r2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double d = m2[i] + t * e2[i] - c[i];
            r2 += d * d;
        }
        return std::sqrt(r2);
    }
    return kLineRadius;
}

double ComputeAxisRadius(int col, int row, int axis) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    // Three points along the axis are needed; a narrower grid reads as flat.
    if (g.heights == nullptr || g.nx < 3 || g.ny < 3) return kFlatRadius;
    // Moves a border cell one inwards so that both neighbours exist; its radius is then that of
    // the cell beside it.
    col = std::clamp(col, 1, g.nx - 2);
    row = std::clamp(row, 1, g.ny - 2);
    const int dc = axis == 0 ? 1 : 0, dr = axis == 0 ? 0 : 1;
    const double h0 = HeightAt(col, row);
    const double a = HeightAt(col - dc, row - dr) - h0;
    const double b = HeightAt(col + dc, row + dr) - h0;
    // An even slope also ends here, not only a level surface, as it has no curvature.
    if (a + b == 0.0) return kFlatRadius;
    const double p = g.pitch;
    // The circle through the cell and its two neighbours has its centre at (m, k) relative to the
    // cell. With pitch 1 and both neighbours 0.5 higher, k is 1.25 and m is 0, and rounding to
    // tenths gives 1.3. Higher neighbours make k positive, a hollow.
    const float k = float((2.0 * p * p + a * a + b * b) / (2.0 * (a + b)));
    const float m = float((2.0 * a * k - a * a - p * p) / (2.0 * p));
    const double r = std::trunc(10.0 * std::sqrt(double(k) * k + double(m) * m) + 0.5) * 0.1;
    return k >= 0.0f ? r : -r;
}

void PickAndMeasure(WindowHandle window) {
    if (!HasWorkpiece()) return;
    WorkpieceGrid& g = gWorkpieceGrid;
    PickState& p = gPickState;
    StrokePath& s = gStrokePath;
    const int mode = gRunState.handToolMode;
    const bool watch = mode == kModeWatchPoint || mode == kModeWatchPointRun;
    const GridPick pick = PickCellUnderCursor(window);
    if (!pick.found()) {
        gNcPaneState.pickedLine = kNoPickedCell;
        // An index beyond the last cell stands for no watched point.
        if (watch) gWatchPoint.index = g.cellCount + 1;
        return;
    }
    if (g.keepLineNumbers && g.lineNumbers != nullptr)
        gNcPaneState.pickedLine = g.lineNumbers[int64_t(pick.row) * g.nx + pick.col];
    if (mode == kModeReferenceDifference) PlayIfSoundOn("touch");

    double point[3];
    GridPointInProgramCoords(pick.col, pick.row, point);
    for (int i = 0; i < 3; ++i)
        p.lastPickedPoint[i] = point[i];
    if (s.count >= 1) {
        const float* last = s.points[s.count - 1];
        // Compared as floats because the store holds floats. Picking the stored point again ends
        // here, with no new measurement and no drawing.
        if (last[0] == float(point[0]) && last[1] == float(point[1]) &&
            last[2] == float(point[2]))
            return;
    }
    if (p.measureButtonHeld == 1) PlayIfSoundOn("workset");
    if (mode == kModeMeasure) {
        // The radii are worked out before the new point is stored, so the last two entries are the
        // earlier points; with fewer than two, the three-point radius is 0.
        p.radiusX = ComputeAxisRadius(pick.col, pick.row, 0);
        p.radiusY = ComputeAxisRadius(pick.col, pick.row, 1);
        p.radius3pt =
            s.count >= 2 ? ComputeThreePointRadius(s.points[s.count - 2], s.points[s.count - 1],
                                                   point)
                         : 0.0;
    }
    if (s.count < kStrokePathCapacity) {
        // Outside measuring the point is written to the free slot but not counted, so the next
        // pick overwrites it.
        if (!watch) {
            s.penDown[s.count] = 1;
            for (int i = 0; i < 3; ++i)
                s.points[s.count][i] = float(point[i]);
            if (mode == kModeMeasure && s.count >= 1) {
                const float* before = s.points[s.count - 1];
                p.deltaX = double(s.points[s.count][0]) - before[0];
                p.deltaY = double(s.points[s.count][1]) - before[1];
                p.deltaZ = double(s.points[s.count][2]) - before[2];
                p.distance =
                    std::sqrt(p.deltaX * p.deltaX + p.deltaY * p.deltaY + p.deltaZ * p.deltaZ);
            } else {
                p.deltaX = p.deltaY = p.deltaZ = p.distance = 0.0;
            }
        }
        // Raised only after the deltas are taken, since they use count as the index of the new
        // point.
        if (mode == kModeMeasure) ++s.count;
        s.lastCell[0] = pick.col;
        s.lastCell[1] = pick.row;
        if (watch) {
            gWatchPoint.index = pick.row * g.nx + pick.col;
            gWatchPoint.height = HeightAt(pick.col, pick.row);
        }
    } else {
        // A full store is emptied and this pick is not stored, so the next measured point starts a
        // new chain.
        s.count = 0;
        s.lastCell[0] = s.lastCell[1] = -1;
        if (watch) gWatchPoint.index = g.cellCount + 1;
    }

    BeginViewDraw(window);
    DrawPickedPointPanes();
    if (mode == kModeMeasure) DrawMeasurePanes();
    Canvas* dc = gViewFrame.windowCanvas;
    int x = 0, y = 0;
    ScreenPointOf(pick.col, pick.row, &x, &y);
    if (dc != nullptr) {
        SelectPen(*dc, gGdiResources.redPen);
        DrawSegment(*dc, {x - 2, y}, {x + 2, y});
        DrawSegment(*dc, {x, y - 2}, {x, y + 2});
    }
    // Called even without a canvas, because the panes are filled either way.
    if (mode == kModeReferenceDifference) DrawReferenceResult(dc, x, y);
    EndViewDraw(window);
}
