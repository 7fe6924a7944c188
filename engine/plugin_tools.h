// Tools defined by plug-ins: the comment-tool plug-in reads tool, length and
// arbor definitions out of one NC line's comments or out of the whole NC
// file, a reader plug-in reports the tool its file was made for. Every such
// definition goes into tool slot 0 and becomes the active tool. The values
// pass through PluginToolValues, the layout of plugins/plugin_interface.h;
// every value a plug-in hands over is checked before it is used.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/plugin_interface.h"
#include "settings/tool_table.h"

// PluginToolValues: the exchange area between tool records and plug-ins.
using PluginToolValues = VlToolValues;
extern PluginToolValues gPluginToolValues;

// CommentToolStatus: the per-line calls' status words (tool, length,
// arbor). Above 0: a definition was made; 2: not to be called again.
inline constexpr int kCommentToolStatusTool = 0;
inline constexpr int kCommentToolStatusLength = 1;
inline constexpr int kCommentToolStatusArbor = 2;
inline constexpr int32_t kCommentToolStopCalling = 2;
extern int32_t gCommentToolStatus[3];

extern int32_t gCommentToolEnabled;  // CommentToolEnabled: the comment plug-in is used (1)
extern int32_t gCommentToolSlotKept; // CommentToolSlotKept: a whole-file definition keeps slot 0

// Why the last plug-in definition was refused (empty when none was).
extern std::string gPluginToolRefusal;

// The conversions between records and the value groups.
void ToolFromPluginValues(ToolRecord* record, const float cornerValues[2],
                          const float taperValues[2], const float neckValues[2],
                          const uint32_t widthValues[2]);
void ToolLengthFromPluginValues(ToolLengthRecord* record, const float lengthValues[3]);
void ToolToPluginValues(const ToolRecord& record, int32_t* typeCode, float cornerValues[2],
                        float neckValues[2], uint32_t widthValues[2]);
void ToolLengthToPluginValues(const ToolLengthRecord& record, float lengthValues[3]);

// The set-up routines. lineText is the current NC line, ncPath the NC
// program; readerSlot the reader plug-in of the file. Each returns 1 when a
// tool of a plug-in is active afterwards, 0 when not, -1 when a definition
// was refused (the message names the plug-in and the value).
int ReadToolFromCommentLine(const char* lineText);
int ReadToolFromCommentFile(const char* ncPath);
// The reader's tool; start receives VLREADSTARTPOINT's point when the plug-in
// has it (*hasStart 1), else *hasStart is 0.
int ReadToolFromReaderPlugin(int readerSlot, const char* ncPath, double start[3], int* hasStart);

// Statuses to 0 (the start of every run and pre-scan); the next refusal is
// shown again (one message per run).
void ClearCommentToolStatus();
// Back to the start values (tests).
void ResetPluginTools();
