// The workpiece edit commands: offset (32788), XYZ cut (32817), rotate or
// mirror (32826), move (32827), thinning (32896), merge (32895), the
// workpiece-modifier plug-ins (32911-32913), and the marking commands: paint
// the whole surface (32789), remove the paint (32790), strip a pen colour
// (32820), emphasise marks (32894), designate the reference model (32851),
// paint the differences (32893), the removed volume (32822) and the
// difference display mode (32891, 32892).
#pragma once

#include <cstdint>

#include "platform/ui.h"

// A command that was asked to do what it cannot: a request code it does not
// know, or memory too short for the edit (nothing changed, the message shown
// or logged).
inline constexpr intptr_t kEditRefused = -2;

// PenStripChoice: 1-7 a pen, 8 every pen.
extern int gPenStripChoice;

// The emphasis of marked cells: colour 1-7 a pen or 99 the paint; width
// (mm) the radius around each marked cell.
struct EmphasisSettings {
    int colour = 99;
    double width = 1.0;
};

extern EmphasisSettings gEmphasisSettings;

// What the view shows of the reference model: kind 0 nothing, 1 both
// directions, 2 the positive, 3 the negative differences.
struct DifferenceDisplay {
    int kind = 0;
};

extern DifferenceDisplay gDifferenceDisplay;

// DifferenceDisplay kind := 0. Returns 1.
int SwitchOffDifferenceDisplay();

// 1 for the commands handled here.
int IsWorkpieceEditCommand(int command);
// Runs one of them. 0 done (or nothing to do, or Cancel); kNotActive
// (shell/main_window.h) for work whose parts are not built; kEditRefused.
intptr_t OnWorkpieceEditCommand(WindowHandle window, int command, intptr_t lparam);

void ResetWorkpieceEditCommands();
