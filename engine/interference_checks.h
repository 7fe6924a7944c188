// The interference checks of the per-position cutter: what part of the tool
// cut a cell (rapid move, non-cutting centre, above the flute length, holder,
// arbor, attachment), the clearance test of a column, and the tool
// dimensions that would have avoided the interferences in the measuring
// modes. Each check writes only the band's CutBandResults and the attribute
// of the cell it looks at; marks on neighbours are deferred to the merge.
#pragma once

#include "engine/cutter.h"

// What the checks read at a position, set once before the bands start.
struct InterferenceCheckContext {
    int rapidCheck = 0; // RapidCheckMode 1 or 2 and a rapid move
    int chipCheckMode = 0;
    int fluteLengthCheckMode = 0;
    int holderCheckMode = 0;
    int optimizing = 0;
    double tipZ = 0.0;
    double cornerZ = 0.0;
    float fluteLimitZ = 0.0f;
    double toolPosition[3] = {0.0, 0.0, 0.0}; // ToolPosition at the position, for the records
};

extern InterferenceCheckContext gInterferenceCheckContext;

// The context the checks of the calling thread read: a queued position's
// while a batch is cut (null: gInterferenceCheckContext again).
void UseInterferenceCheckContext(const InterferenceCheckContext* context);

// Sets the context for the position bound in gCutPositionParams; rapidMove
// is 1 for a rapid or a feed at or above the rapid feedrate.
void PrepareInterferenceChecks(int rapidMove);

// The paint mark of cell k and its neighbours, set once every band is done
// (the grid's mark level follows from b.marked).
void MarkCellAndNeighbours(CutBandResults& b, int k);

// Records one interfering cell in the process-wide extremes: its squared
// distance from the tool axis, the envelope (or clearance) height at it and
// the tip height.
void RecordInterferenceExtremes(double rSq, double height, double tipZ);
// Records a failure that cut no interfering cell (an overload, a failed
// simulator run): the tool, its cutting kind and ToolPosition as the place.
void RecordFailureAtToolPosition(int tool, int cutKind);
// The same for the extremes of one band.
void RecordBandInterference(CutBandResults& b, double rSq, double height, double tipZ);

// The checks of cell k cut from old down to the envelope height h at squared
// distance rSq.
void CheckCutCellInterference(CutBandResults& b, int k, double rSq, float old, float h);

// The clearance test of a column: distance is the cell's distance from the
// axis as the walk measures it (across the step in a swept part), rSq its
// square as the cutter uses it, old the column's height. Returns 1 when the
// clearance distance lies within the neck zone.
int TestClearanceAt(CutBandResults& b, double rSq, double distance, float old);

// The required holder dimensions at a cell that the holder (holderZone 1) or
// the arbor or attachment (holderZone 0) would cut in HolderCheckMode 1, at
// squared distance rSq (r its root) with envelope height h. Returns the
// height the walk goes on from.
float UpdateHolderRequirementAt(CutBandResults& b, int holderZone, double rSq, double r, float old,
                                float h);

// Back to the start values, for tests.
void ResetInterferenceChecks();
