/*
 * Empties the shared stroke path without clearing its stored points.
 */
#include "workpiece/stroke_path.h"

StrokePath gStrokePath;

void ResetStrokePath() {
    gStrokePath.count = 0;
    // No real column or row is -1.
    gStrokePath.lastCell[0] = gStrokePath.lastCell[1] = -1;
}
