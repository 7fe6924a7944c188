// The drawing objects made from the colour table: the 550 shade brushes in
// 11 ramps of 50, the pens, the background brush, the pane font and the
// cursors, made once at start-up and remade colour by colour when a colour
// or the colour mode changes. Drawing code selects them and never makes or
// deletes objects of its own. Window thread only.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "platform/font.h"
#include "plugins/plugin_host.h"

inline constexpr int kShadeLevels = 50; // levels 0 (darkest) to 49 (white) of a ramp
inline constexpr int kShadeRamps = 11;
inline constexpr int kShadeBrushCount = kShadeLevels * kShadeRamps;
inline constexpr int kShadeBaseLevel = 25; // the ramp's own colour

// First brushes of the ramps: the work colour, the discoloration zone,
// ramp c + 1 for colour index c (pens or cutting directions), paint, red.
inline constexpr int kRampWork = 0;
inline constexpr int kRampWork2 = 50;
inline constexpr int kRampPaint = 450;
inline constexpr int kRampAlarm = 500;
inline constexpr int RampOfColourIndex(int c) {
    return kShadeLevels * (c + 1);
}

struct ShadeBrushTable {
    CanvasBrush brushes[kShadeBrushCount];
};

extern ShadeBrushTable gShadeBrushTable;

// The cursors, with their resource numbers; the first two are the system's.
enum CursorId : int {
    kCursorArrow,
    kCursorWait,
    kCursorMoving,
    kCursorHourglass,
    kCursorPointingHand,
    kCursorGrinder,
    kCursorGrinderSparks,
    kCursorMoveCross,
    kCursorSpatula,
    kCursorMoveArrows,
    kCursorPaper,
    kCursorRotate,
    kCursorBallShank,
    kCursorTorch,
    kCursorZoomBox,
    kCursorZoomNorthWest,
    kCursorZoomSouthEast,
    kCursorZoomNorthEast,
    kCursorZoomSouthWest,
    kCursorBrush,
    kCursorLamp,
    kCursorLighting,
    kCursorHandRight,
    kCursorHandUp,
    kCursorCount
};

inline constexpr int kCursorSide = 32;

// A 32 x 32 monochrome cursor: row y's pixel x is bit 31 - x. image set:
// black; mask set: opaque (white where image is clear); elsewhere the screen
// shows through. A system cursor has no picture of its own.
struct CursorShape {
    int resourceId = 0; // 0 for a system cursor
    int hotX = 0, hotY = 0;
    uint32_t image[kCursorSide] = {};
    uint32_t mask[kCursorSide] = {};
};

inline constexpr int kPathPenStyles = 3; // solid, dotted, dash-dotted

struct GdiResources {
    CanvasPen nullPen, redPen, redDotPen, redDotWidePen, greenPen, greyPen, workPen;
    CanvasPen toolTopPen, toolSidePen, arborPen, attachmentPen;
    CanvasPen topPathPens[kPathPenStyles], controlPathPens[kPathPenStyles],
        cutPathPens[kPathPenStyles];
    CanvasPen constructionPen, plusPen, minusPen;
    // Per reader plug-in slot and path colour; counts of the colours made.
    CanvasPen pluginPathPens[kPluginSlots][kVlPathColours][kPathPenStyles];
    int pluginPathPenCount[kPluginSlots] = {};
    CanvasBrush backgroundBrush;
    FontHandle paneFont = kNoFont; // made by the main window at creation
    CursorShape cursors[kCursorCount];
    int created = 0;
};

extern GdiResources gGdiResources;

// The platform colour chooser's custom colours, white when the main window
// is made and kept as the chooser leaves them.
inline constexpr int kCustomColourCount = 16;
extern uint32_t gCustomColours[kCustomColourCount];
// The mouse handling installed a drag cursor.
extern int gDragCursorShown;
// The cursor the view shows now.
extern int gCurrentCursor;

// Makes every object from the colour table: the cursors, the pens in their
// order, the eleven ramps by the colour mode and the background brush. Also
// with drawing off. Returns 1.
int CreateGdiResources(uintptr_t instance);
// Releases the brushes, pens and the pane font, and detaches the back-buffer
// canvas (its bitmap belongs to the main window). Returns 1.
int DeleteGdiResources();
// Brushes firstIndex..firstIndex + 49 from one colour: shadow to the colour
// at 25, then up to white at 49.
void CreateShadeBrushes(int firstIndex, uint32_t colour);
// The colour-mode menu switch: the mode, then ramps 2 to 4 from pens 1 to 3
// (mode 0) or the up-cut, down-cut and vertical-cut colours (mode 1).
int SwitchColourMode(int mode);
// Remakes the tool-top pen in the colour the tool-top mode asks for.
void RemakeEffectiveToolTopPen();
int ResetCustomColours();
void SetCursorHandle(int cursor);
// The cursor after a modal step: the arrow, or while a drag cursor is shown
// the rotate or the lighting cursor.
int SetModeCursor();
// Everything of this file back to its start (no objects made).
void ResetColourResources();
