// A headless run of an NC program with drawing off, for the tests and the
// benchmark: the run controller's run command on the bound workpiece grid,
// in run mode 3 unless told otherwise, every pause resumed at once.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/vec3.h"

// Results of RunNcProgram besides 1.
constexpr int kRunRefusedPitch = -1; // PITCH(MOVE) is 0 or less, or not a number
constexpr int kRunNoWorkpiece = -2;  // cutting asked for without a defined grid
constexpr int kRunNoProgram = -3;    // the NC file does not open

struct RunDriverOptions {
    int workers = 0; // cutting workers besides the calling thread; 0 for no pool
    int runMode = 3; // RunState.runMode during the run
    int fast = 0;    // 1: the fast run's command of the mode (2 or 3)
    int cut = 1;     // 0: the moves are followed, nothing is cut, no grid is needed
    // Footprints of fewer cells are cut by the calling thread alone; -1 keeps
    // the pool's own threshold.
    int64_t bandThreshold = -1;
    // Positions cut together at most; 0 leaves it to the run.
    int positionsPerBatch = 0;
    // 0: each batch's results are taken before the next batch is cut.
    int takeDuringCut = 1;
    // Called after the transform of every move the run does not skip.
    void (*onMove)(void* context) = nullptr;
    void* context = nullptr;
};

struct RunDriverResult {
    // The alarm of the run's end: 100 + NcErrorCode when the interpreter ended
    // the run, else the RunAlarm of an interference that ended it.
    int alarm = 0;
    int64_t moves = 0;                // moves handed to the cutter or to onMove
    int64_t positions = 0;            // CutAtPosition calls
    int64_t positionsCutTogether = 0; // of them, cut in batches of more than one
    int64_t positionsTakenDuringCut = 0; // of them, taken while the next batch was cut
    int64_t sweeps = 0;               // moves cut whole by the fast run
    int stops = 0;                    // stop tests that asked for a pause (the run goes on)
    int toolChanges = 0;
    int interferences = 0; // positions in the interference state
    int pauses = 0;        // moves whose interference would have paused the run
    int aborted = 0;       // 1: an interference ended the run
};

// Runs the NC program at ncPath from the current ToolPosition with the
// current settings, tool and grid. The check modes of RunState apply: the
// interference reports and the required-dimension file are written in the
// current folder (or Target_LENGTHdir) and the end alarm is shown in a
// message box. Returns 1 when the run ended (by the end of the program, an
// interpreter alarm or an interference that aborts), or a kRun code.
int RunNcProgram(const std::string& ncPath, const RunDriverOptions& options,
                 RunDriverResult& result);

// Every record a run touches back to its start, a tool table of 20 tools and
// drawing off.
void ResetRunRecords();
// A flat stock box as the workpiece grid. 1, or what DefineStockGrid says.
int DefineRunStock(const Vec3& boxMin, const Vec3& boxMax, double pitch);
// Defines tool number as a tool of the type (kToolFlat, kToolBall, ...).
void DefineRunTool(int number, int type, float diameter, float cornerRadius = 0.0f,
                   float fluteLength = 50.0f);
// Makes tool number the active tool as a tool change in a run does.
int UseRunTool(int number);
// Writes text to path (LF line ends as given). 1, or 0 when it cannot.
int WriteProgramFile(const std::string& path, const std::string& text);
