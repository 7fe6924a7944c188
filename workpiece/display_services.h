// What the core (workpiece, settings, engine, nc) uses of the display: the
// view record, the per-cell screen points, the dirty rectangle, the
// projection and the drawing calls. Declared here, below the core; defined in
// display/. With drawing off every drawing call returns at once.
#pragma once

#include <cstdint>

struct Canvas;

struct ScreenPoint32 {
    int32_t x = 0;
    int32_t y = 0;
};

// The camera of the 3-D view. Written on the window thread only, never while a
// cutting worker is inside a position, so the projection may run on workers.
struct ViewState {
    float azimuthInput = 315.0f, elevationInput = 45.0f; // INI "ANGLE-A", "ANGLE-B"
    float homeAzimuth = 315.0f, homeElevation = 45.0f;
    double azimuth = 315.0, elevation = 45.0;
    double cosAzimuth = 0.0, sinAzimuth = 0.0;
    double cosTilt = 0.0, sinTilt = 0.0; // cos and sin of -elevation
    double viewVector[3] = {0.0, 0.0, 1.0};
    double centre[3] = {100.0, 100.0, 100.0};
    double scale = 1.0;
    double screenOffsetX = 50.0, screenOffsetY = 50.0;
    int screenCentreX = 50, screenCentreY = 50;
    double eyeDistance = 300.0;
    int perspective = 1; // INI "PERSPECTIVE"
    int azimuthSector = 0;
    double lightAzimuth = 0.0, lightElevation = 0.0;
    double lightVector[3] = {0.0, 0.0, 1.0}; // INI "LIGHT VECTOR"
    double lightTurn = 0.0, lightRelAzimuth = 0.0, lightAlong = 0.0, lightAcross = 0.0;
    double lightRadius = 0.0, lightTilt = 0.0;
    int dragSteps = 0, dragKind = 0;
    int targetAreaOn = 0;                      // INI "TARGET AREA"
    double targetArea[6] = {0, 0, 0, 0, 0, 0}; // x0, y0, z0, x1, y1, z1
};

extern ViewState gViewState;

// Screen point of every grid cell in two planes: x of cell k at points[k], y at
// points[cellCount + k]; and the two side outlines. Allocated with the grid.
// The display's names: screenX and screenY for the planes, the row outline
// (the profile of the nearest row, then its two bottom corners) for sideX and
// the column outline for sideY.
struct GridScreenPoints {
    int16_t* points = nullptr;      // 2 * capacity entries
    int64_t capacity = 0;           // cells
    ScreenPoint32* sideX = nullptr; // nx + 2 points
    ScreenPoint32* sideY = nullptr; // ny + 2 points
    // The stock's bottom corners at the floor: (0, 0), (0, last row),
    // (last column, 0), (last column, last row). Filled by the display.
    int16_t bottomX[4] = {0, 0, 0, 0};
    int16_t bottomY[4] = {0, 0, 0, 0};
};

extern GridScreenPoints gGridScreenPoints;

// Scratch polygon list of the display: max(300, max(nx, ny)) + 3 points.
struct ViewPolygonPoints {
    ScreenPoint32* points = nullptr;
    int64_t capacity = 0;
};

extern ViewPolygonPoints gViewPolygonPoints;

// Screen area changed since the last redraw: max x, max y, min x, min y.
struct DirtyRect {
    int32_t maxX = -999999, maxY = -999999, minX = 999999, minY = 999999;
};

extern DirtyRect gDirtyRect;

// Fields of the thinned drawing mesh that the core reads.
struct DisplayMesh {
    int step = 1;
    int lastRenderedStep = 1;
    // Counts in 32 bits: a grid of more than 65,535 points a side keeps them.
    int32_t meshCols = 0, meshRows = 0;
    int32_t meshCellsX = 0, lastMeshCellX = 0, meshColsPlus2 = 0;
    int32_t meshCellsY = 0, lastMeshCellY = 0, meshRowsPlus2 = 0;
    int lastColWidth = 1, lastRowWidth = 1;
    int colDir = 1, rowDir = 1;
    int colFirst = 0, colLast = 0, rowFirst = 0, rowLast = 0;
    int meshColFirst = 0, meshColLast = 0, meshRowFirst = 0, meshRowLast = 0;
    int colStride = 1, rowStride = 1;
    int visColFirst = 0, visColLast = 0, visRowFirst = 0, visRowLast = 0;
    int visMaxCol = 0, visMaxRow = 0, visMinCol = 0, visMinRow = 0;
    int flatLevel = 0;
};

extern DisplayMesh gDisplayMesh;

// Projection of a point in grid coordinates (X, Y less the grid origin, Z
// absolute). Reads gViewState only; safe on any thread.
void ProjectToScreen(double x, double y, double z, int16_t* sx, int16_t* sy);
void ProjectToScreenInt(double x, double y, double z, int32_t* sx, int32_t* sy);
void MapScreenToWorld(int px, int py, double out[3]);

void SetViewAngles();
void SetDrawOrder();
void UpdateDisplayStep(int thin);
void CenterViewOnStock();
void CenterViewOnGridPoint(int col, int row);

// Workpiece set-up and undo hooks into the view.
void SetEyeDistanceForStock(double topZ, double floorZ);
void ShiftViewCentre(double dx, double dy);
// Sets the discoloration band to the floor up to two thirds of the stock
// height, unless the INI's discoloration mode is on.
void ResetDiscolorationBand(double floorZ, double topZ);

// Drawing calls of the core; with drawing off they return at once. The
// contexts are the canvases of the view (display/view_frame.h): the back
// buffer and the window; a null canvas draws nothing.
// Repaints the cells under DirtyRect into the canvas (normally the back
// buffer) and brings the area to the window, or, with the tool shown, hands
// it to the tool redraw through its screen rectangle.
void RedrawDirtyRect(Canvas* drawingContext, int toolShown);
void RedrawTool(Canvas* windowContext, Canvas* backBufferContext, const double position[3]);
void DrawNcLinePanes();
void DrawStatusPanel();
void DrawPickedPointPanes();
void DrawWorkExtentPanes();
void DrawReferenceDifferencePanes(int kind, double a, double b);
void DrawAxisTriad(Canvas* drawingContext);
void BeginViewDraw(uintptr_t window);
void EndViewDraw(uintptr_t window);
// One facet's closed outline through three screen points in the red pen, on
// the canvas of a view-draw bracket.
void DrawFacetOutline(const int16_t x[3], const int16_t y[3]);
void AllocToolOutline();
void ResetDisplayServices();

// Display colours: COLORREF words, red in the low byte, green in the second
// and blue in the third. The INI reader fills the table; the colour dialog and
// the colour file edit the working set (display/colour_table.cpp).
inline constexpr int kColourTableSize = 25;
inline constexpr int kColourWorkingSetSize = 24;

// ColourTable entries. The first eight are indexed by pen number.
enum ColourIndex : int {
    kColourWork = 0,
    kColourPen1 = 1, // pens 1 to 7 at 1..7
    kColourVerticalCut = 8,
    kColourUpCut = 9,
    kColourDownCut = 10,
    kColourPaint = 11, // "PENKI COLOR"
    kColourWork2 = 12, // second work colour (discoloration zone)
    kColourToolTop = 13,
    kColourEffectiveToolTop = 14, // the colour the tool-top pen has now; no setting fills it
    kColourToolSide = 15,
    kColourArbor = 16,
    kColourAttachment = 17,
    kColourTopPath = 18,
    kColourControlPath = 19,
    kColourCutPath = 20,
    kColourConstruction = 21,
    kColourPlus = 22,
    kColourMinus = 23,
    kColourBackground = 24,
};

struct ColourTable {
    uint32_t colours[kColourTableSize] = {
        0xFF7F7F, 0x00FF00, 0x00FFFF, 0xC0C0C0, 0x00BFBF, 0xBF00BF, 0xBFBF00, 0x7F00FF, 0xFF007F,
        0xB5B56A, 0xFF7F00, 0x007FFF, 0xFF80FF, 0x8000FF, 0x8000FF, 0xC08080, 0x008000, 0x808000,
        0x0000FF, 0x0080FF, 0xFF00FF, 0x00FFFF, 0x00FFFF, 0x0000FF, 0xFFFFFF};
};

extern ColourTable gColourTable;

// The editable copy: every colour but the effective tool-top colour, in the
// order work, pens 1-7, second work colour, paint, vertical cut, up-cut,
// down-cut, tool top, tool side, arbor, attachment, tool-tip path,
// control-point path, cutting path, construction, plus, minus, background.
struct ColourWorkingSet {
    uint32_t colours[kColourWorkingSetSize] = {};
};

extern ColourWorkingSet gColourWorkingSet;

// ColourTable index of each working-set entry.
inline constexpr int kWorkingSetColourIndex[kColourWorkingSetSize] = {kColourWork,
                                                                      1,
                                                                      2,
                                                                      3,
                                                                      4,
                                                                      5,
                                                                      6,
                                                                      7,
                                                                      kColourWork2,
                                                                      kColourPaint,
                                                                      kColourVerticalCut,
                                                                      kColourUpCut,
                                                                      kColourDownCut,
                                                                      kColourToolTop,
                                                                      kColourToolSide,
                                                                      kColourArbor,
                                                                      kColourAttachment,
                                                                      kColourTopPath,
                                                                      kColourControlPath,
                                                                      kColourCutPath,
                                                                      kColourConstruction,
                                                                      kColourPlus,
                                                                      kColourMinus,
                                                                      kColourBackground};

// "COLOR MODE": 0 cut cells in their tool's pen colour, 1 in their cutting
// direction's colour. "TOOL-TOP COLOR MODE": 0 the tool top in the active
// tool's pen colour, 1 in the tool-top colour.
extern int gColourMode;
extern int gToolTopColourMode;

void CopyColoursToWorkingSet();
void CopyWorkingSetToColours();
// Takes every working-set colour that differs into the table (and remakes
// what is drawn with it once pens and brushes exist).
void ApplyColourChanges();
void ResetColourTable();

// The status panes: fixed client rectangles laid out by the INI reader.
inline constexpr int kStatusPaneCount = 71;

struct PaneRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct StatusPaneRects {
    PaneRect panes[kStatusPaneCount];
};

extern StatusPaneRects gStatusPaneRects;
