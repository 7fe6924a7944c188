// What the setting-file readers use of the cutting engine: activating a tool
// of the tool table and the few results of that step they read back.
// Declared here, below the engine; defined in engine/.
#pragma once

// Makes tool toolNumber of the tool table the active tool: with redraw 1 the
// true shape (and the tool's pen and drawing outline), with redraw 0 the
// cutting geometry for the grid pitch. Returns 1 when the tool was
// activated, 0 when not.
int ActivateTool(int toolNumber, int redraw, double pitch);

// ActiveTool.toolNumber, the current tool number; set by the callers.
void SetActiveToolNumber(int toolNumber);
int ActiveToolNumber();

// Heights above the tool tip computed by the last ActivateTool: the centre of
// the tool's corner and the top of its arbor.
double ActiveCornerCentreHeight();
double ActiveArborTopHeight();

// InterferenceExtremes.interferenceTool := -1 (no interference recorded).
void ClearInterferenceTool();
// CommentToolDefined := 0: the tools come from the tool file again.
void ClearCommentToolDefined();
