// The automatic work pitch: the first pitch of a fixed table that keeps the
// stock box's grid under the cell limit.
#pragma once

// Sets the work-pitch setting (when automatic) from the grid's stock box,
// then the grid pitch, and the move pitch when it is automatic.
void ChooseGridPitch();

// After the grid's size or pitch changed (an edit, an undo): the cell count,
// last indices and grid coordinates, the work and move pitches, the active
// tool at the pitch, the display step and the visible window.
void TakeGridSize();
