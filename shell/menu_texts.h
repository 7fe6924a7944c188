// The English message file "velmor.mes": opened at the start, read once at
// the main window's creation into the menu texts, the command palette's
// labels and the tool window's parameter labels, then closed.
#pragma once

#include <array>
#include <string>

#include "display/tool_window.h"
#include "platform/ui.h"

// The command palette's caption and its 20 button labels, in the order of
// its buttons (texts of at most 8 bytes).
inline constexpr int kPaletteLabelCount = 21;
struct PaletteLabels {
    std::array<std::string, kPaletteLabelCount> texts;
};
extern PaletteLabels gPaletteLabels;

// The tool window's parameter labels (ToolParamLabels) live with its painting.

// Opens "velmor.mes" in the current directory, else in the program's folder;
// sets englishMode when one opens. 1 opened, 0 not (Japanese texts stay).
int OpenMessageFile();
// The next line that does not begin with "#", a line feed or a carriage
// return, with its line end, into the buffer (at most 79 characters: a longer
// line comes as two). 1 read, 0 at the end of the file (the buffer keeps what
// it held).
int ReadMessageLine(std::string& buffer);
// The next menu entry's text into the buffer: "[text]" level 1, one blank
// level 2, two blanks level 3; other lines are skipped. 0 at the end.
int ReadMenuEntry(std::string& buffer);
// Read the next entry and give its text to the item at the position, or to
// the item with the command id (id 0, a separator, reads nothing). The item
// keeps its drop-down, greying and check.
int RenameMenuByPosition(MenuHandle menu, int position);
int RenameMenuByCommand(MenuHandle menu, int command);
// In English mode: the menu, palette and tool-parameter texts from the file,
// which is closed afterwards. Nothing in Japanese mode. 1.
int ApplyEnglishTexts(MenuHandle menu);
// Closes the file if it is open.
void CloseMessageFile();

void ResetMenuTexts();
