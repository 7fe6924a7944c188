// The external editor link: starting a program with a file (`ShellOpen`),
// opening the NC program in the configured editor and finding its window,
// the editors' line jumps and cursor moves, and their close command. The
// editor's parameters from the INI are split into an argument vector and the
// program is started directly, never through a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui.h"

// Editor kinds. The kind itself lives in IniSettings::editorKind, where the
// INI reader sets 99 when the editor plug-in takes the editor program.
constexpr int kEditorPlain = 0;    // Notepad, MIW, WZ Editor, any other program
constexpr int kEditorHidemaru = 1; // Hidemaru or Maruo
constexpr int kEditorTeraPad = 2;
constexpr int kEditorK2 = 3;
constexpr int kEditorPlugin = 99;

// The editor's message that K2Editor registers for its line jumps.
inline constexpr const char* kK2LineJumpMessage = "K2EDITOR LINEJUMP";

struct EditorLinkState {
    // editorKind: IniSettings::editorKind (see above).
    WindowHandle editorWindow = kNoWindow;
    int windowFound = 0;  // the editor window was found after the last open
    int jumpPossible = 0; // EditorCanJump of the kind at the last open
    int macroCommandId = 0;
    int teraPadCloseId = 0;
    std::string lastOpenedPath;
    int quoteAtEnd = 0; // MIW: the path and all after it make one argument
    // Window-title texts of the recognised editors, set by OpenInEditor.
    std::string startA, startB;      // Hidemaru, Maruo: path + " ", name + " "
    std::string endText;             // " - Maruo", " - 秀丸"
    size_t endCompared = 0;          // bytes of endText compared
    std::string programTitle;        // the editor's own window without a file
    std::vector<std::string> titles; // TeraPad, K2Editor: in search order
    // FindEditorWindowProc: the editor's own window seen in the enumeration.
    WindowHandle programWindow = kNoWindow;
};

extern EditorLinkState gEditorLinkState;

// Starts the program with the arguments; the result is the start's (callers
// ignore it). The owner window is not used on this platform.
int ShellOpen(WindowHandle owner, const std::string& program,
              const std::vector<std::string>& arguments);
// The default arbor file, when it was read, and then the tool file in
// "EXEC_TTL_EDITOR" (the F2 key and the tool panel's editor button).
void OpenToolFilesInEditor(WindowHandle owner);
// The end of an optimising run: the optimised program in "EXEC_PROGRAM" when
// "OPT-NC" is OPEN, an opening cut-data log in "EXEC_MON_EDITOR"; not while
// the run log is open for the run or the command line forbids opening.
void OpenOptimizedOutputsInEditors(WindowHandle owner);
// Opens NcProgramPath in "EXEC_PROGRAM" and looks for the editor's window.
void OpenInEditor(WindowHandle owner);
// The window enumeration of OpenInEditor for Hidemaru and Maruo; 1 always.
int FindEditorWindowProc(WindowHandle window, intptr_t ignored);
// macroCommandId from "EXEC_MACRO_NO".
void EditorJumpCommandId();
// Writes the Hidemaru/Maruo jump macro for the line; nothing unless flag is 1.
void WriteEditorJumpMacro(int flag, int line);
// 1 when line jumps are possible with the kind (or the editor plug-in).
int EditorCanJump(int kind);
// Moves the editor's cursor to the line; count goes only to the plug-in.
void EditorJumpToLine(int kind, int line, int count);
// Keeps the editor's cursor on the line just read; 1 is the top of the file.
void EditorMove(int kind, int line);
// Sends the editor its close command.
void EditorCommand(int kind);

// The editor's arguments: the option split at blanks (double quotes group
// and are removed), "%1" the NC path, "%2" the line, in every word.
std::vector<std::string> EditorArguments(const std::string& option, const std::string& path,
                                         int line, int quoteAtEnd);
// The path of the jump macro file for the settings.
std::string EditorMacroPath();

// Command 32813: OpenInEditor unless a reader plug-in reads the program.
constexpr int kCmdOpenInEditor = 32813;
intptr_t OnOpenInEditorCommand(WindowHandle window);
// The main window's destruction with "CLOSE END": the linked editor is closed.
int CloseEditorAtEnd();
// The editor link as the NC reader calls it.
void RegisterEditorServices();
void ResetEditorLink();
