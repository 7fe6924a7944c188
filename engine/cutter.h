// The per-position cutter: CutAtPosition lowers the workpiece grid under the
// active tool at one tool position. Each footprint row is walked outward from
// the tool centre in two half-rows; every cell above the tool envelope at its
// distance from the axis drops to the envelope and takes the tool's pen, the
// cutting direction and the NC line. The rows are cut in bands, on the
// cutting workers and the calling thread (engine/worker_pool.h); each band
// writes only its own rows and gathers everything else in its CutBandResults,
// which the caller merges in band order.
#pragma once

#include <cstdint>
#include <vector>

#include "workpiece/display_services.h"

struct CutWorkerRecord;

// What the cutter reads of the NC interpreter at a position. The NC side lies
// above the engine, so it registers a reader at start-up (SetCutMoveReader);
// without one a position counts as a feed line in the XY plane of line 0.
struct CutMoveFacts {
    int motion = 1;            // CurrentMove.motion: 0 rapid, 1 line, 2 and 3 arcs, 132 NURBS
    int planeCode = 17;        // CurrentMove.planeCode
    double feed = 0.0;         // CurrentMove.feed (mm/min)
    int insertedMove = 0;      // CurrentMove.insertedMove: inserted by the radius compensation
    int subprogramLevel = 0;   // NcReaderState.level
    int mainLine = 0;          // NcReaderState.mainLine
    int executedBlock = 0;     // NcReaderState.executedBlock
    int radiusOffsetAlarm = 0; // RadiusOffsetAlarm: the compensation left a gap at a corner
};

using CutMoveReader = void (*)(CutMoveFacts* facts);
void SetCutMoveReader(CutMoveReader reader);

// Peak filter of the removal sums, set by the run controller before each step
// (on only for short steps of tools other than the taper ball).
struct PeakFilterWeighting {
    int on = 0;
    double edgeDistance = 0.0;
    double depthThreshold = 0.0;
    double factor = 1.0;
};

extern PeakFilterWeighting gPeakFilterWeighting;

// Tool dimensions that would have avoided the interferences of the tool so
// far; they only grow while the tool cuts (requiredLt -1 is final). Cleared by
// the required-dimension report.
struct RequiredToolDimensions {
    double requiredProtrusion = 0.0;
    double requiredFlute = 0.0;
    double requiredTipWidth = 0.0;
    double requiredCentreHeight = 0.0;
    double requiredLu = 0.0;
    double requiredLt = 0.0;
    double requiredSlope = 0.0;
};

extern RequiredToolDimensions gRequiredToolDimensions;

inline constexpr double kNoInterferenceDistance = 100000.0; // nearest distance before a record

// The distances of the interferences of the last position: the nearest and
// farthest recorded cell from the tool axis and the envelope height above the
// tip there, with the tool position of the last record. (The per-position
// part of InterferenceExtremes; its tool number is in
// engine/interference_records.h.)
struct InterferenceDistances {
    double nearestDistance = kNoInterferenceDistance;
    double nearestHeight = 0.0;
    double farthestDistance = 0.0;
    double farthestHeight = 0.0;
    double interferencePosition[3] = {0.0, 0.0, 0.0};
};

extern InterferenceDistances gInterferenceDistances;

// The grid arrays and sizes of the run, bound at its start.
struct CutGridBinding {
    double cellArea = 0.0;
    float* heights = nullptr;
    uint8_t* attributes = nullptr;
    int32_t* lineNumbers = nullptr;
    int nx = 0, ny = 0;
    int lastCol = 0, lastRow = 0;
};

extern CutGridBinding gCutGridBinding;

// The position being cut, read by every band.
struct CutPositionParams {
    double position[3] = {0.0, 0.0, 0.0}; // centre X, Y from cell (0,0); tip Z absolute
    double cornerZ = 0.0;                 // tip Z + cornerCentreHeight
    float fluteLimitZ = 0.0f;             // tip Z + fluteLength, 0 with the flute check off
    int trimMode = 0;                     // +1/-1/+2/-2 for a pure +X/-X/+Y/-Y step, else 0
    int runMode = 0;
    int leftHalf = 0, rightHalf = 0;
    int firstColumn = 0, lastColumn = -1;
    int leftStart = 0, rightStart = 0;
    int clearanceTest = 0;
};

extern CutPositionParams gCutPositionParams;

struct CutResultFlags {
    int32_t arborHit = 0;
    int32_t holderHit = 0;
    int32_t fluteHit = 0;
    int32_t chipHit = 0;
    int32_t attachmentHit = 0;
    int32_t materialCut = 0;
    int32_t clearanceCode = 0; // 0, 1 inside the clearance, 2 near it (optimising run)
};

extern CutResultFlags gCutResultFlags;

// Whether a check of the tool's body hit: arbor, holder, attachment, flute
// or chip.
inline bool AnyBodyHit(const CutResultFlags& f) {
    return f.arborHit || f.holderHit || f.attachmentHit || f.fluteHit || f.chipHit;
}

struct RemovalAccumulators {
    double removedVolume = 0.0; // mm3
    double removedMoment = 0.0; // volume times distance from the tool axis
};

extern RemovalAccumulators gRemovalAccumulators;

// -1 before the first cut cell of a position, then its direction code (1
// vertical, 2 up-cut, 3 down-cut, 0 general), 0 once the codes disagree.
extern int gCutDirectionSummary;

// Scratch of the half-row walk of one thread: envelope heights and the
// cells below them, for one row of the bound grid.
struct CutScratch {
    std::vector<float> envelope;
    std::vector<uint32_t> lowerWords;
};

// The nearest and farthest interference of one band, with the tool number.
struct BandInterference : InterferenceDistances {
    int interferenceTool = -1;
};

// What one band contributes to the results of a position. The removal sums
// of its rows go to gCutRowSums, so that the totals are summed row by row in
// one order whatever the bands are.
struct alignas(64) CutBandResults {
    // The first cache line holds what the caller reads of every band; the
    // records after it are read only when a flag here says so.
    CutResultFlags flags;
    uint32_t directionCodes = 0; // bit c: a cell of code c was cut (the merge makes the summary)
    DirtyRect dirty;
    uint8_t marked = 0; // a paint mark was set: markLevel becomes 2
    uint8_t watchPointCut = 0;
    uint8_t recorded = 0;        // extremes holds a recorded interference
    uint8_t requiredTouched = 0; // required was updated
    uint8_t deferredMarks = 0;   // markCells is not empty
    BandInterference extremes;
    RequiredToolDimensions required; // started from the values before the position
    // Cells whose neighbours get the paint mark once every band is done.
    std::vector<int32_t> markCells;
    CutScratch* scratch = nullptr; // of the thread cutting the band
};

// Per-row removal sums of the footprint rows of a position.
struct CutRowSums {
    int firstRow = 0;
    int rows = 0;
    std::vector<double> volume;
    std::vector<double> moment;
};

extern CutRowSums gCutRowSums;

// Test hook: 0 the vector kernel where the processor has one, 1 the plain
// loops, 2 the cell-by-cell walk everywhere.
extern int gCutKernelMode;

// Records the grid arrays and sizes for every later CutAtPosition.
void BindCutGrid(float* heights, uint8_t* attributes, int32_t* lineNumbers, int nx, int ny,
                 int lastCol, int lastRow, double cellArea);

// Cuts the grid with the active tool at CutPosition (plus TotalWorkOffset,
// less the tool's length shift on the tool axis) after a step of (dx, dy,
// dz). The per-position results are reset first, then filled.
void CutAtPosition(float* heights, uint8_t* attributes, int32_t* lineNumbers, int nx, int ny,
                   int lastCol, int lastRow, double pitch, double cellArea, int runMode,
                   int stepNumber, double dx, double dy, double dz);

void BindCutPosition(int runMode, int leftHalf, int rightHalf, int firstColumn, int lastColumn,
                     int leftStart, int rightStart, int clearanceTest, const double position[3],
                     double cornerZ, int trimMode, float fluteLimitZ);

// Cuts the rows firstRow..lastRow of the band into its results, with its
// scratch. Returns 0.
int CutBand(CutWorkerRecord* band);

// The index rectangle of a footprint of the given radius about position,
// unclipped; 1 when it meets the grid, 0 when not. A pure axis step at
// constant height starts (or ends) the rectangle at the previous centre.
int FootprintIndexRange(const double position[3], double radius, double pitch, int nx, int ny,
                        int trimMode, double dx, double dy, int* firstCol, int* lastCol,
                        int* firstRow, int* lastRow);

// Positions cut together. QueueCutPosition takes the position that
// CutAtPosition would cut now (the same arguments, less the arrays) and keeps
// everything its cut reads; it returns 0, queuing nothing, when the position
// must be cut on its own (its cells or results would depend on what the
// positions before it leave beyond the cells). LaunchQueuedPositions hands
// the queued positions to the cut and starts a new queue: the grid's rows in
// tiles, each tile for every position in queue order, so every cell sees the
// positions in the order they came; on the workers it returns at once, so
// the next positions can be queued meanwhile (it returns 0 while a launched
// batch is not released, and the count of positions launched).
// FinishQueuedPositions waits for the launched batch to be cut;
// TakeQueuedPositionResults(k) then leaves the per-position results of its
// position k as CutAtPosition would have left them, which the run takes in
// order; ReleaseQueuedPositions lets the next batch be launched. With undo a
// position whose checks may hit waits too: when one hits, the positions
// after it in its batch are taken back and cut one by one as they are
// taken, so the grid is that of a run that stopped at the hit.
// LaunchQueuedPositionsBeforeTaking waits for the launched batch and, when
// taking its results cuts nothing (it was cut whole, without undo), launches
// the queued positions before they are taken, so that the run takes them
// while the next batch is cut (0 when it launched nothing: then the results
// are taken first as usual); TakeQueuedPositionResults then reads the batch
// cut before and ReleaseQueuedPositions releases that one.
// CutQueuedPositions launches and finishes at once; ClearQueuedPositions
// forgets every queued position.
int QueueCutPosition(int nx, int ny, int lastCol, int lastRow, double pitch, int runMode,
                     int stepNumber, double dx, double dy, double dz, int undo = 0);
int QueuedCutPositions();
int64_t QueuedCutCells(); // footprint cells of the queued positions
int LaunchQueuedPositions();
int FinishQueuedPositions();
int LaunchQueuedPositionsBeforeTaking();
void CutQueuedPositions();
void TakeQueuedPositionResults(int k);
void ReleaseQueuedPositions();
void ClearQueuedPositions();

// Grows a thread's scratch for rows of the bound grid (on the calling
// thread, before any band is handed out); 0 when memory is short.
int PrepareCutScratch(CutScratch& scratch);

// Sets the paint mark (bit 0) of the cell and of its up to eight neighbours.
void MarkPointAndNeighbours(int index, int column, int row);
// Writes the line a cut cell remembers: the main file's line inside a
// subprogram, else the executed block's; negated for an inserted move.
void StoreLineNumber(int32_t* cell);
// The line StoreLineNumber writes for the current move.
int32_t CutLineNumber(const CutMoveFacts& facts);
// Re-projects one lowered cell into GridScreenPoints and widens DirtyRect by
// its new screen point (and its old one when it is a mesh point).
void UpdatePointProjection(int column, int row, int index, float height);

// The direction summary after one more code (or one band's summary).
int ApplyDirectionCode(int summary, int code);

// Starts the per-position results afresh (removal, interference distances,
// direction summary, flags, row sums).
void ResetPositionResults();
// Starts the results of one band afresh, its required dimensions from the
// values before the position.
void StartBandResults(CutBandResults& b);
// The cut point of the position: CutPosition plus TotalWorkOffset, the tool
// axis less the length shift.
void CutPointOfPosition(double position[3]);

// The move the cutter reads at this position.
CutMoveFacts CurrentCutMoveFacts();
// The footprint radius of the active tool with its tip at tipZ: the widest
// part of the body that reaches below the stock top.
double CutFootprintRadius(double tipZ, int clearanceTest);

// Puts every record of the cutter back to its start values (tests).
void ResetCutter();
