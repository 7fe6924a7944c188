// Stand-ins for the modal dialogs of the workpiece load and save: the open
// and save file dialogs and the axis-swing (235) and reverse-setting (159)
// dialogs, and the optimisation dialog (227) of the optimising run. The
// window model has no modal dialogs, so each answers Cancel (0) unless a test
// has put in an answer hook; the optimisation dialog, which only edits
// settings, answers OK with the settings unchanged. The filter kinds they
// report are kept here for the commands.
#pragma once

#include <string>

#include "platform/ui.h"

// The filter index of the last workpiece open (1 ZOZ) and of the last save
// (1 ZOZ, 2-4 STL, 5-6 VRML, 7-9 saver plug-ins).
extern int gWorkpieceFileKind;
extern int gSaveFileKind;

// Answer hooks: 1 for OK with path filled (the stand-in then writes the
// chosen file's folder into folder), 0 for Cancel.
using FileDialogAnswer = int (*)(int kind, std::string& path);
using LoadDialogAnswer = int (*)();

struct DialogStandIns {
    FileDialogAnswer openFile = nullptr;
    FileDialogAnswer saveFile = nullptr;
    LoadDialogAnswer rotaryMethod = nullptr;   // may set gAxisSwing's axis, centre, angle
    LoadDialogAnswer reverseSetting = nullptr; // may set gReverseSettings
    LoadDialogAnswer optimizeNc = nullptr;     // may change the [Optimize] settings
};

extern DialogStandIns gDialogStandIns;

// 1 when a file was chosen into path, 0 on Cancel.
int OpenFileDialog(WindowHandle owner, int kind, std::string& folder, std::string& path);
int SaveFileDialog(WindowHandle owner, int kind, std::string& folder, std::string& path);
// 1 GO, 0 Cancel.
int ShowRotaryMethodDialog(WindowHandle owner);
int ShowReverseSettingDialog(WindowHandle owner);
// 1 OK (the run goes on), any other value ends the optimising command.
int ShowOptimizeNcDialog(WindowHandle owner);

// The hooks off and the kinds back to 1.
void ResetFileDialogs();
