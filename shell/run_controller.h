// The run controller: the run commands (32774-32778, 32831) that start a run
// or resume the paused one, the block and step loops, the tool change, the
// pause with timer 5, the resume, the Esc end and the end steps of a run.
#pragma once

#include <cstdint>

#include "geometry/vec3.h"
#include "platform/ui.h"

// What the controller keeps between two commands of one run besides
// RunState: the step vector of the last line move, the run's command, and
// whether nobody can answer a stop.
struct RunLoopState {
    double stepVector[3] = {0.0, 0.0, 0.0}; // per axis X, Y, Z
    int command = 0;                        // the command that started or last resumed the run
    int unattended = 0;        // the run was started by a batch level: stops do not pause
    int interferenceEnded = 0; // an interference that aborts ended the run
};

extern RunLoopState gRunLoop;

// Counts of the current or last run, for the tests and the benchmark.
struct RunCounters {
    int64_t moves = 0;                // moves handed to the cutters or the path display
    int64_t positions = 0;            // positions cut
    int64_t positionsCutTogether = 0; // of them, cut in batches of more than one
    int64_t positionsTakenDuringCut = 0; // of them, taken while the next batch was cut
    int64_t sweeps = 0;               // moves cut whole by SweepMove (the fast run)
    int stops = 0;                    // pauses, and stops passed in unattended runs
    int passedStops = 0;              // stops of unattended runs that did not pause
    int toolChanges = 0;
    int interferences = 0;       // positions in the interference state
    int interferenceEntries = 0; // moves whose interference pauses the run
};

extern RunCounters gRunCounters;

// What sets the fast run apart from the normal run. One start, block loop,
// pause, resume and end serve both engines; they read these parameters
// where the engines differ.
struct RunPolicy {
    int sweepMoves = 0;            // moves that SweepMove handles are cut whole
    int roundedStepCount = 0;      // n = int(L / PITCH(MOVE) + 0.99); a plunge in one step
    int singlePrecisionNormal = 0; // a line's step along the plane's normal in single precision
    // The measuring work: required dimensions, limit report, load limits,
    // peak filter, cutting workers, the program in memory, the floor clamp,
    // the required-tool lines and the cut-data tool lines.
    int measures = 1;
    int secondReport = 1;    // the second interference report at each interfering step
    int resultModePolls = 1; // mode 3 polls Esc between the steps of a move
    int panesEveryMove = 0;  // mode 2 draws the position panes for every move
    int hitAlarmsOnly = 0;   // the end alarm of an interference from the hit flags alone
    const char* progressJapanese = "加工中";
    const char* progressEnglish = "Cutting";
};

// The policy of the run in progress (RunState.fastRun chooses it).
const RunPolicy& ActiveRunPolicy();
// 1 for the fast-run commands 32881 and 32882.
int IsFastRunCommand(int command);

// Called after the transform of every move a run does not skip; tests watch
// the moves through it.
struct RunHooks {
    void (*onMove)(void* context) = nullptr;
    void* context = nullptr;
    int followOnly = 0; // 1: the moves are followed, nothing is cut
    // Positions cut together at most: 0 as many as pay off (one while no
    // worker runs), 1 every position on its own.
    int positionsPerBatch = 0;
    // 1: the results of a batch are taken while the next batch is cut,
    // where none of them can end the run; 0: each batch is taken before the
    // next is launched.
    int takeDuringCut = 1;
};

extern RunHooks gRunHooks;

// The handler of the run commands: starts a run in the command's mode, or
// resumes the paused run in it. Returns 0.
intptr_t OnRunCommand(WindowHandle window, int command);
// The run mode of a run command (32831 gives 3); 0 for other ids.
int RunModeOfCommand(int command);
// The command that resumes the paused run: 32773 + runMode, or 32879 +
// runMode for the fast engine.
int ResumeCommandOfRun();

// Timer 5 of a paused run: blinks the panes and releases a waiting run.
int RunTimerTick(WindowHandle window);
// The Esc end of a paused run; byEscKey 1 for the Esc key, 0 for the ESC pane.
int EndPausedRun(WindowHandle window, int byEscKey);
// GO: resumes the paused run (the G key or the GO pane).
int ResumePausedRun(WindowHandle window);

// Inside the controller: the abort (sounds stop, abortRun, exit code), the
// pause before the held block, and the end steps. Each returns 0.
void AbortRun();
// Cuts the positions that wait in the batch and takes their results in
// order, as if each had been cut when it came. Returns 1 when the
// interference of one of them ends the run there.
int CutWaitingPositions();
intptr_t PauseRun(WindowHandle window);
intptr_t FinishRun(WindowHandle window);

// The records of the controller back to their start values (tests).
void ResetRunController();
