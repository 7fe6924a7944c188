// Calls from the NC reader, the block interpreter and the move generator into
// the later stages: the run's work offsets, scaling, NURBS moves, cutter
// radius compensation, the PRE READ look-ahead and the plug-in tool
// definitions (these forward to their stages).
//
// The few flags of those stages that the reader and the interpreter already
// set or test live here too, so that the stages find them in place.
#pragma once

constexpr int kNcNotActive = -1; // the stage behind the call is not built

// --- State of the interpreter's stages -------------------------------------------

// CompensationState: cutter radius compensation. Without PRE READ 0 off, 1 on,
// 2 cancel pending; with PRE READ 0 off, 1 on before the first plane move,
// 2 start-up computed, 3 on, 4 G40 read, 5 cancel element pending.
extern int gCompensationState;
extern int gCornerArcRequest;  // CornerArcRequest: G39 asks for one corner arc
extern int gRadiusOffsetAlarm; // RadiusOffsetAlarm: a corner left a gap
extern int gLookaheadActive;   // LookaheadActive: pre-read lines still to hand out
// lengthOffsetKept: the last tool-length offset switched on; G49 keeps it.
extern double gLengthOffsetKept;
// PreScanMode: 1 while the NC selection or the report command pre-scans.
extern int gPreScanMode;


// Puts the flags above back to their start values (for tests).
void ResetNcHandoverState();

// --- Work offsets and scaling -------------------------------------------------
// The other word-level steps of the coordinate systems are called directly
// (nc/coordinate_transforms.h).

// TotalWorkOffset and workIndex at the start of a run.
int InitWorkOffsets();
// Scaling of one move coordinate of machine slot 0..2.
int ScaleAxisValue(int slot, double& value);

// --- NURBS moves -------------------------------------------------------------

// G6.2 (knot letter K) or G132 (knot letter Q): reads the curve from the
// position on and from the lines that follow. 1 when a curve was read.
int ReadNurbsBlocks(int position, char knotLetter);

// --- Cutter radius compensation and PRE READ ---------------------------------

// The snapshots, offset elements and corner queues back to their start.
int ResetCompensationRecords();
// The move generator's calls into the compensation stage. Each answers 1
// when it produced the call's move (CurrentMove), kNcNotActive where the
// stage does not take the call; NextMove then goes on as without
// compensation. With PRE READ: the whole of NextMove.
int NextMovePreRead();
// 1 while an offset path is being followed (CompensationState above 0),
// else 0.
int IsOffsetPathActive();
// CompensationState 1 or 2 when NextMove is called (the line is read for
// state 1, not for state 2): the next move of the offset path.
int ContinueOffsetPath();
// The block just interpreted switched compensation on: the start-up.
int StartOffsetPath();
// The program ends while the path holds an offset element: 1 when it was
// handed out (EndState 1 then lets the pending moves run out), else 0.
int FinishOffsetPath();
// A canned-cycle block shifts the compensation snapshots.
int PushMoveHistory();
// PRE READ: 1 while the look-ahead already holds the next block (the stop
// test waits), and while it holds back the current move (the run and the
// pre-scan skip it); 0 otherwise and without PRE READ.
int IsStopTestDeferred();
int IsMoveHeldByLookahead();

// --- Plug-in tool definitions (engine/plugin_tools.h) -------------------------

// A comment of the current line goes to the comment-tool plug-in: 1 when a
// plug-in tool is active afterwards, 0 when not, -1 when its definition was
// refused.
int ReadToolFromCommentLine();
// The comment-tool statuses cleared at the start of a run. Returns 1.
int ClearCommentToolStatuses();
// 1 when CommentToolSlotKept is set (a whole-file definition keeps tool
// slot 0 across runs), 0 when not.
int IsCommentToolSlotKept();
// Run start with a reader plug-in: the plug-in opens the NC program and
// hands over its tool and start point (which becomes the tool position and
// the start of the current move). Results as ReadToolFromCommentLine.
int ReadToolFromReaderPlugin();
