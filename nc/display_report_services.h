// What the NC reports use of the display: the name of a tool as the tool
// panel shows it. Declared here, below the display; defined in display/.
#pragma once

#include <string>

#include "settings/tool_table.h"

// The tool's own name when the record carries one, else the name of its tool
// type in the language of englishMode; "No Tool" ("工具無し") for a record
// that is not defined.
void GetToolTypeName(ToolRecord tool, std::string& out);
