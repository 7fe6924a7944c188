// The surface colour and volume dialogs: the removed volume (220), the pen
// colour to peel (219), the emphasis of marks (272), the discoloration band
// (217) and the difference paint (271). The choosing dialogs edit a copy and
// store it only on OK; Cancel leaves the settings as they were.
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

intptr_t CuttingVolumeProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t ClearPenkiProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t EmphasisProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t DiscolorationProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t DifferencePaintProc(WindowHandle dialog, Message message, uintptr_t wparam,
                             intptr_t lparam);

// Each runs its dialog modally: 1 OK (or a pen chosen), 0 otherwise.
int RunCuttingVolumeDialog(WindowHandle owner);
int RunClearPenkiDialog(WindowHandle owner);
int RunEmphasisDialog(WindowHandle owner);
int RunDiscolorationDialog(WindowHandle owner);
int RunDifferencePaintDialog(WindowHandle owner);
