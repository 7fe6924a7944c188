// The workpiece definition dialogs: by two points (148) and from the
// work-coordinate origin (275), the pitch (139) and the control point (155).
// Each works on a copy of what it edits and writes the settings only on an
// OK whose values pass its checks; Cancel leaves them as they were. A
// sub-dialog confirmed with its own OK (the pitch through "Detail", the
// specified point through "Control Point") stays applied.
#pragma once

#include <cstdint>

#include "geometry/vec3.h"
#include "platform/dialogs.h"

// The point the control-point dialog shows and edits; its opener fills it
// before and takes it after result 1.
extern Vec3 gControlPointWorkingCopy;

intptr_t DefineWorkByTwoPointsProc(WindowHandle dialog, Message message, uintptr_t wparam,
                                   intptr_t lparam);
intptr_t DefineWorkByOriginProc(WindowHandle dialog, Message message, uintptr_t wparam,
                                intptr_t lparam);
intptr_t PitchSettingProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t ControlPointProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);

// Runs the dialog of the template modally on the procedure: 1 OK, 0 Cancel.
intptr_t RunWorkpieceDialog(int templateId, WindowHandle owner, DialogProc proc);
// Edits the point in dialog 155: 1 with the point changed, 0 as it was.
int EditControlPoint(WindowHandle owner, Vec3* point);

// 1 when every maximum of the box is above its minimum; else the message of
// the first reversed axis (X, Y, Z) is shown and 0 returned.
int CheckStockBox(const Vec3& boxMin, const Vec3& boxMax);
// 1 when the work pitch is above 0 and the move pitch not below; else the
// pitch warning is shown and 0 returned.
int CheckPitches(double workPitch, double movePitch);
// The pitch pane shows the grid pitch, raised.
void DrawPitchPane();
