// The command line and the batch driver: ParseCommandLine turns the
// command-line text into CommandLineRequest (workpiece/shell_services.h) and
// the settings it overrides before the setting files are read;
// RunNextBatchStep, run once by timer 7, drives the program through the same
// menu commands a user would choose and ends it when the batch asks for it.
#pragma once

#include <cstddef>
#include <string>

// Every path the command line names fits a 256-byte path buffer.
inline constexpr size_t kMaxCommandLinePath = 255;

// Values the command line gives for the load and edit commands, which take
// them over when they run: the reverse/press and axis-swing loads, the move
// amount, and the pane font.
struct CommandLineValues {
    int reverseLoad = 0;            // -DPX, -DPY
    int reverseDirection = 0;       // 1 X, 2 Y
    int reverseKeep[3] = {0, 0, 0}; // keep the paint, the pen colours, the cut-direction colours
    int axisSwingLoad = 0;          // -DX, -DY, -DZ
    int axisSwingAxis = 0;          // 0 X, 1 Y, 2 Z
    double axisSwingCentre[3] = {0.0, 0.0, 0.0}; // the axis's own coordinate stays 0
    double axisSwingAngle = 0.0;                 // degrees
    double axisSwingSin = 0.0, axisSwingCos = 1.0;
    double moveAmount[3] = {0.0, 0.0, 0.0}; // -XMO: the new origin, -XMS: the shift
    int paneFontHeight = 0;                 // -F n; 0 none
};

extern CommandLineValues gCommandLineValues;

// Why batch work named on the command line cannot be done.
inline constexpr int kBatchNotRefused = 0;
inline constexpr int kBatchNoNcProgram = 1;      // a level or report without an NC program
inline constexpr int kBatchDroppedOperation = 2; // a workpiece operation without -D or -O
inline constexpr int kBatchNothingToDo = 3;      // drawing off, and nothing would ever start

struct BatchState {
    int refusal = kBatchNotRefused;
    std::string refusalPath;   // the path the run-log line names
    int droppedOperation = 0;  // a workpiece operation was asked for and dropped
    std::string missingNcPath; // the last NC argument that did not open
    int runAborted = 0;        // NoteRunAborted since the batch's run started
};

extern BatchState gBatchState;

// Parses the command-line text (without the program's name).
void ParseCommandLine(const char* text);
// Timer 7's work, once: sends the commands of the batch to the main window.
void RunNextBatchStep();
// Sends the report command and clears the report request.
void SendReportCommand(int level);
// The abort paths of a run call this: at the batch levels that end with a
// code, the exit code becomes -1.
void NoteRunAborted();

// One file name of a workpiece-type option at pos (blanks before it are
// skipped): quoted, or up to the next blank; ".ZOZ" is added unless it ends
// with ".ZOZ", ".DMFZ", ".STL" or a loader plug-in's ending. pos is left
// after the name. 1; 0 when it is too long (refused with a message); -1
// when there is no name. out changes only on 1.
int ParseWorkpieceArgument(const std::string& text, size_t& pos, std::string& out);
// Replaces the path of a shortcut (a symbolic link here) by its target and
// sets length to the target's length; 1, or 0 with both unchanged.
int ResolveShortcut(std::string& path, size_t& length);
// 1 when out holds the path as stored on disk (here: the path itself when it
// exists) and it fits size bytes with its terminator; 0 otherwise.
int GetOnDiskPath(const char* path, char* out, size_t size);
// The index of the last single-byte character c in the text, skipping the
// second byte of a CP932 character when the text is not UTF-8; -1 when none.
long FindLastCharDbcs(const char* text, char c);

// The command-line text of an argument vector (argv[1] on): arguments joined
// by blanks, those holding a blank or a tab (or empty) in double quotes,
// except options ("-XON 1"), whose blanks part the option from its value.
std::string BuildCommandLineText(int argc, const char* const* argv);

// CommandLineRequest, CommandLineValues and BatchState back to their start values.
void ResetCommandLine();
