// What the core uses of the main window: the run state, the tool positions,
// the watch point, the window handles, the file and path helpers, the output
// opener and run log, the progress display and the message pump. Declared
// here, below the core; defined in shell/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "geometry/vec3.h"

// Process-wide run and user-interface state.
struct RunState {
    int runMode = 0;   // 0 idle, 1 real, 2 skip, 3 result only, 4 and 5 path displays
    int runPaused = 0; // the next NC line has been read and is held
    int abortRun = 0;
    int stopAtNextBlock = 0; // one-shot stop request
    int stopMode = 0;        // 0 non-stop, 1 M00, 2 M00/M01, 3 single block, 4 stop strings
    int fastRun = 0;
    int optimizing = 0;
    int startBlockPending = 0;
    int noDisplay = 0; // drawing off; set only by the command line
    int batchLevel = -1;
    int englishMode = 0;
    int handToolMode = 0;
    int rapidCheckMode = 0;
    int holderCheckMode = 0;
    int fluteLengthCheckMode = 0;
    int chipCheckMode = 0;
    int spindleCheckMode = 0;
    int cutSoundState = 0; // 0 rapid or idle, 1 cutting, 2 air feed, 4 interference
    int waitActive = 0;
    int waitIndex = 0;
    int simPluginSlot = 0;
    int exitOnAbort = 0;
    int exitCode = 0;
    int blinkPhase = 0;
    int pumpDuringWork = 0;
    int syncDisplayCounter = 0;
    int overloadFlag = 0; // also read as "overloadStop"
    int zOnlyMove = 0;
    int toolMoved = 0;
    int alarmCode = 0;
    int runTimerId = 0;
    int inRunTimer = 0;
    Vec3 abortPosition;
    int shiftAtRunStart = 0;
    int toolPanelMode = 0;
    uint8_t syncMode = 0, syncTotal = 0, syncIndex = 0;
    int outputFailed = 0; // an output file was not written whole: a batch ends with -1
};

extern RunState gRunState;

// Per-position measures handed to the optimised output and the load limits.
struct StepMeasure {
    double stepLength = 0.0;
    double removalPerLength = 0.0;
    double momentPerLength = 0.0;
    double removalRate = 0.0;
};

extern StepMeasure gStepMeasure;

extern Vec3 gToolPosition;         // control point, program coordinates after transforms
extern Vec3 gPreviousToolPosition; // control point of the step before
extern Vec3 gCutPosition;          // ToolPosition less the grid origin in X and Y

// A picked cell watched during a run.
struct WatchPoint {
    int32_t index = 0; // grid index; cellCount + 1 for none
    float height = 0.0f;
    int32_t matchHeight = 0;
};

extern WatchPoint gWatchPoint;
extern int32_t gWatchPointCut;

struct MainWindowHandles {
    uintptr_t mainWindow = 0;
    uintptr_t mainMenu = 0;
    uintptr_t toolPanel = 0;     // also read as "toolPanelDialog"
    uintptr_t instance = 0;      // the program's instance, stored before the window exists
    std::string className;       // the window class name (string resource 109)
    uintptr_t paletteDialog = 0; // the command palette
    uintptr_t handToolMenu = 0;  // the hand-tool pop-up menu
};

extern MainWindowHandles gMainWindowHandles;

// Selected files (paths as the operating system gives them).
extern std::string gNcProgramPath;
extern std::string gWorkpiecePath;
extern std::string gReferenceModelPath;
extern std::string gMergeModelPath;

extern int gProcessorCount;

// File, path and text helpers.
FILE* OpenStream(const char* path, const char* mode);
// 1 when the file at path opens for reading, 0 otherwise.
int CanOpenForReading(const char* path);
int FormatDouble(char* buffer, size_t capacity, const char* format, double value);
void FileNameOfPath(const char* path, int withExtension, char* out);
void DirectoryOfPath(const char* path, char* out);
int EndsWithExtension(const char* fileName, const char* endings);

// Output files and the run log. A file written anew goes to a new file
// beside its target, which CloseOutputFile renames over the target only when
// every write and the close succeeded; an appended file is written in place.
// A file that does not open, where the caller asks for the message, sets
// RunState.outputFailed.
FILE* OpenOutputFile(int append, const char* path, const char* folder, int showMessage);
// Closes a stream of OpenOutputFile (nullptr: nothing, 1). 1 written whole;
// 0 when a write or the close failed: the old file stays (a replaced file),
// the failure is shown ("Write Error" with the path as caption, in the run
// log in batch work) and RunState.outputFailed is set.
int CloseOutputFile(FILE* file);

struct RunLog {
    FILE* file = nullptr;
    std::string path;
    int openForRun = 0;
};

extern RunLog gRunLog;

FILE* OpenRunLog();
void WriteLogStamp(const char* path);
// Closes the log; a failed write of it goes to stderr and sets outputFailed.
void CloseRunLog();

// Progress display; with drawing off the progress goes to the owner's title.
void OpenProgress(uintptr_t owner, int kind, uint32_t count, const char* path,
                  const char* captionJapanese, const char* captionEnglish);
void OpenRunProgress(uintptr_t owner, const char* ncPath, const char* captionJapanese,
                     const char* captionEnglish);
void AddProgress(int n);
void StepProgress();
uint32_t GetProgress();
void UpdateProgress();
void UpdateRunProgress();
void CloseProgress();
void CloseRunProgress();
void PumpMessagesSlowly();

// The automatic work pitch for the grid's stock box (shell/grid_pitch.h):
// sets the grid pitch, and the work and move pitch settings when automatic.
void ChooseGridPitch();

// Topmost message box in the language of englishMode; in batch and log mode
// the text goes to the run log instead. Returns the answer.
int ShowTopmostMessage(const char* textJapanese, const char* textEnglish, const char* caption,
                       unsigned flags);

void ResetShellServices();

// The difference shown over the view (shell/keyboard_input.cpp), drawn by
// every full render when "DIFFERENCE MODE" is "ALWAYS": 0 none, 1 both
// directions, 2 the positive, 3 the negative.
extern int gDifferenceDisplayKind;

// Tool panel state that the tool-file reader writes (shell/tool_panel_state.cpp).
extern int32_t gPanelToolNumber;   // PanelToolNumber: the tool number the panel shows
extern int32_t gToolPanelViewMode; // ToolPanelViewMode: profile view mode 0, 1 or 2
// CommandLineRequest.toolNumber: the tool number named on the command line, 0 = none.
extern int32_t gCommandLineToolNumber;
void ResetToolPanelState();

// What the command line asked for, as far as the setting readers test it
// (shell/command_line_request.cpp). All 0 at start; the tool number named on
// the command line is gCommandLineToolNumber above.
struct CommandLineRequest {
    int placementGiven = 0;  // window placement given: [Save] X, Y, WIDE, HEIGHT not read
    int iniGiven = 0;        // the INI file was named (gSettingFilePaths.iniName)
    int colourFileGiven = 0; // a colour file was named (gSettingFilePaths.colourFileArg)
    int toolFileGiven = 0;   // the tool, controller or machine file was named; its name is
    int controllerGiven = 0; // already in gSettingFilePaths
    int machineGiven = 0;
    int workpieceGiven = 0;    // a workpiece file or a stock was given
    int stockGiven = 0;        // the stock box was given: INITIAL SIZE and INITIAL SIZE2 not read
    int startPointGiven = 0;   // the start point was given: CONTROL POINT not read
    int offsetGiven = 0;       // an offset amount was given: OFFSET VALUE not read
    int differenceRequest = 0; // difference options given: the DIFFERENCE keys not read
    int noOpenOutputs = 0;     // also read as "noOpen": reports are not opened with the shell
    // What the batch driver does (shell/command_line.h).
    int ncGiven = 0;           // an NC program was named and found
    int reportRequest = 0;     // 0 none; 1, 5 or 6 for -V, -V5, -V6
    int reportAfter = 0;       // -VA: the report follows the run
    int noOpenReports = 0;     // levels 5 and 6 with n: the reports are not opened
    int fastEngine = 0;        // the batch run uses the fast engine
    int simulatorSlot = 0;     // 1-3: the batch run uses that simulator plug-in
    int offsetRequest = 0;     // 1-3, 11, 12, 21-23: the code handed to the offset command
    int mergeRequest = 0;      // 1 higher wins, -1 lower wins
    int moveRequest = 0;       // 1 shift by, 2 move to
    int rotateRequest = 0;     // 1-5
    int paintRequest = 0;      // 1 paint all, 2 remove the paint
    int penStripRequest = 0;   // 1-7 one pen, 8 all pens
    int modifierRequest = 0;   // the 1-based workpiece-modifier slot
    int outputKind = 0;        // 0 none; 1 ZOZ/DMFZ, 2-4 STL, 5-6 VRML, 7-9 saver plug-in slots
    std::string outputPath;    // the output workpiece file
    int batchStartPending = 0; // the window starts timer 7 at its first paint or resize
};

extern CommandLineRequest gCommandLineRequest;

// 1 while a run is working or paused (runMode above 0 or runPaused): the
// grid, the tool tables and the run state must not change then. Commands,
// the setting-file watcher, dropped files and the close message ask it.
int IsRunInProgress();
