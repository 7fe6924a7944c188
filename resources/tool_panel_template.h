// The template of the tool panel (dialog 214) and its control ids. Only the
// three buttons are controls; the picture, the pots and the arrow keys are
// painted by the panel on its own surface.
#pragma once

#include "platform/dialogs.h"
#include "resources/resource_ids.h"

constexpr int kPanelFirstButton = 1016;  // "先頭": back to tool 1
constexpr int kPanelEditorButton = 1015; // "編集": the tool file in its editor
constexpr int kPanelChangeButton = 1017; // "変更": another tool file

const DialogTemplate& ToolPanelTemplate();
