// The active tool drawn over the workpiece as a wire frame: its side profile
// (tip, corner, neck, holder, shank and arbor steps) turned into rings of 36
// points about the tool axis, built once per activation; each redraw only
// projects the rings at the tool position and joins neighbouring rings, plus
// the square boxes of the machine attachment. Window thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "settings/machine_settings.h"

struct Canvas;

inline constexpr int kToolProfileCapacity = 47; // profile points of one tool
inline constexpr int kToolRingPoints = 36;      // points of a ring, 10 degrees apart
inline constexpr int kToolRingCapacity = kToolRingPoints * kToolProfileCapacity;

// The drawing outline of the active tool. Exists only with drawing on.
struct ToolOutline {
    int allocated = 0;
    // Profile points: radius and height above the tool tip (mm).
    std::vector<double> profileRadius, profileHeight;
    // Ring point 36p + k of profile point p: cos(10k) and sin(10k) times its radius.
    std::vector<double> ringX, ringY;
    // Screen points of the rings: the X of all ringPointCount points, then the Y.
    std::vector<int16_t> screenPoints;
    int pointsPerRing = kToolRingPoints;
    int cuttingPointCount = 0; // profile points of the cutting part
    int toolPointCount = 0;    // points up to the tool's top, without the arbor
    int profilePointCount = 0;
    int ringPointCount = 0;
    // Per attachment step: the 4 bottom corners, then the 4 top ones, each
    // four in the order (-w,-w), (+w,-w), (+w,+w), (-w,+w); x and y.
    int32_t attachmentScreenPoints[kAttachmentStepLimit][8][2] = {};
};

extern ToolOutline gToolOutline;

// The screen X and Y of ring point i.
inline int ToolScreenX(int i) {
    return gToolOutline.screenPoints[size_t(i)];
}
inline int ToolScreenY(int i) {
    return gToolOutline.screenPoints[size_t(gToolOutline.ringPointCount + i)];
}

// AllocToolOutline and BuildToolOutline are declared with the core's
// services (workpiece/display_services.h, engine/display_tool_services.h).
// Frees the buffers; 1.
int FreeToolOutline();
// Projects the rings (and the attachment's corners) with the tool's control
// point at position (program coordinates).
void ProjectToolOutline(const double position[3]);
// ToolScreenRect from the current screen points.
void ComputeToolScreenRect();
// Draws the projected tool into the canvas, then ComputeToolScreenRect.
// Nothing with drawing off, an undefined tool record or no outline.
void DrawToolWireframe(Canvas* dc);
// 1 when the attachment of the active tool is drawn: the tool has a length
// record, the machine lists attachments and the mounted one is defined.
int ToolAttachmentDrawn();
// Back to the start: no buffers.
void ResetToolOutline();
