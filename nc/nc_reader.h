// The NC program reader: hands the block interpreter one line at a time from
// the main NC file, a subprogram file, a subprogram of the memory copy or a
// reader plug-in, with the controller's text replacements, character check
// and optional block skip; keeps the line counters and the external editor's
// cursor; and decides before each block whether the run stops there.
// NC lines are bytes; a line handed out ends in one line feed.
#pragma once

#include <cstdint>
#include <string>

#include "nc/nc_records.h"
#include "plugins/plugin_interface.h"

// The main window's editor link (EditorLinkState, EditorJumpToLine,
// EditorMove), registered by the main window at start-up; null entries make
// the reader leave the editor alone.
struct EditorServices {
    // Fills the editor kind and whether its window was found and line jumps
    // are possible (1 or 0 each).
    void (*linkState)(int* editorKind, int* windowFound, int* lineJumps) = nullptr;
    void (*jumpToLine)(int editorKind, int line, int zero) = nullptr;
    void (*moveToLine)(int editorKind, int line) = nullptr;
};

extern EditorServices gEditorServices;

// Keeps the editor on a line while the run mode is positive and the editor
// window was found (and, with needLineJumps, line jumps are possible): jump 1
// jumps to the line (EditorJumpToLine), jump 0 moves to it (EditorMove).
void KeepEditorOnLine(int line, int jump, int needLineJumps);

// The element the reader plug-in returned last: the staging fields that the
// interpreter copies into CurrentMove.
struct PluginElement {
    int32_t kind = 0; // MoveKind below 1000; 1000 + n announces tool n
    SlotTriple point{};
    SlotTriple end{};
    SlotTriple centre{};
    int32_t plane = 17;
    double feed = 0.0;
    char extra[kVlExtraSize] = {}; // handed unread to the simulator plug-in
    int32_t colourIndex = 0;
};

extern PluginElement gPluginElement;

// The kind and end point of the element that ReadPluginBlockForDisplay
// fetched; the path display reads these instead of the staging fields.
struct PluginDisplayElement {
    int32_t kind = 0;
    SlotTriple end{};
};

extern PluginDisplayElement gPluginDisplayElement;

// Makes or refreshes memoryCopy and its subprogram index from NcProgramPath.
// Returns 1 when the copy was made, 0 when it is current or a reader plug-in
// supplies the program, -1 when the file cannot be read, -9 when memory runs
// out (the copy is then empty).
int LoadNcProgram();

// 1 when a line (or a plug-in element) is ready in lineText, 0 when none: the
// end of a source, the end of a subprogram file (the caller reads again), or
// a character error (NcErrorCode 4 or 5).
int ReadNcLine();

// The look-ahead's buffer: AppendPreReadLine appends lineText and mainLine
// (0 when the buffer is full); NextPreReadLine advances to the next line.
int AppendPreReadLine();
void NextPreReadLine();

// 1 when the run is to stop before the block of line (or of the current line).
int TestStopAtLine(const char* line);
int TestStopAtCurrentLine();

// 1 when lineText is an optional block ("/" or "/n") whose switch is on.
int IsBlockSkipped();

// The REPLACE pairs on a line of length bytes held in a buffer of capacity
// bytes (NUL included): at most 30 matches, replaced left to right; a line
// that grows past the buffer is cut and keeps its line feed. Returns the
// number of replacements.
int ApplyReplaceTable(int& length, char* line, int capacity);
// Replaces replacedLength bytes at place by text, keeping the rest behind it.
void SpliceReplacement(std::string& line, size_t place, size_t replacedLength,
                       const std::string& text);

// The CHECK CHAR test of a line: 1 on an error (NcErrorCode 4 or 5, column
// and character kept for the alarm text), else 0.
int CheckLineCharacters(const char* line, int& column);

// The index entry of memory subprogram O oNumber, or -1.
int FindMemorySubprogram(int oNumber);

// One element from the current reader plug-in into the staging fields, or,
// for the display, into PluginDisplayElement. more is 0 when no element
// followed. Return 1 when the plug-in was called, 0 when none is active.
int ReadPluginBlock(int& more);
int ReadPluginBlockForDisplay(int& more);

// The reader's own records back to their start values (for tests): the
// plug-in staging fields, the error detail and the editor services.
void ResetNcReader();
