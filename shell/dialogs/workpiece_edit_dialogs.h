// The workpiece edit dialogs: rotation and mirror (223), move (224), the
// axis swing of a load (235), the reverse or press setting of a load (159),
// the offset (201), the merge (273) and the thinning (274). Each edits a
// copy of its settings and stores them only on OK (GO); Cancel leaves them.
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

intptr_t RotateMirrorProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t MoveWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t RotaryMethodProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t ReverseSettingProc(WindowHandle dialog, Message message, uintptr_t wparam,
                            intptr_t lparam);
intptr_t OffsetWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t MergeWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t ThinWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);

// Each runs its dialog modally: 1 OK (or GO) with the settings stored, 0 Cancel.
int RunRotateMirrorDialog(WindowHandle owner);
int RunMoveWorkDialog(WindowHandle owner);
int RunRotaryMethodDialog(WindowHandle owner);
int RunReverseSettingDialog(WindowHandle owner);
int RunOffsetWorkDialog(WindowHandle owner);
int RunMergeWorkDialog(WindowHandle owner);
int RunThinWorkDialog(WindowHandle owner);

// The estimated sizes of the workpiece thinned by k with the end choices:
// the ZOZ file and the lower bound of the DME file, in bytes.
struct ThinEstimate {
    int64_t zozBytes = 0;
    int64_t dmeBytes = 0;
};
ThinEstimate EstimateThinnedSizes(int k, int addXEdge, int addYEdge);
