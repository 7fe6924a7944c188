// Calls from the NC reader, the block interpreter and the move generator into
// the later stages: coordinate systems and transforms, NURBS moves, the
// pre-scan's code maps and the alarm reports (these forward to their stages),
// and cutter radius compensation, PRE READ look-ahead and plug-in tool
// definitions (these answer kNcNotActive and change nothing until built).
//
// The few flags of those stages that the reader and the interpreter already
// set or test live here too, so that the stages find them in place.
#pragma once

constexpr int kNcNotActive = -1; // the stage behind the call is not built

// --- State of the stages not built yet ----------------------------------------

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

// --- Coordinate systems and transforms ----------------------------------------
// Words are handed over with the position just behind their letter; a call
// that reads the number moves the position past it.

// TotalWorkOffset and workIndex at the start of a run.
int InitWorkOffsets();
// Scaling of one move coordinate of machine slot 0..2.
int ScaleAxisValue(int slot, double& value);
// G54-G59, G54.1 and G54 P: the work coordinate entry, already checked to lie
// in 1..kWorkOffsetEntries - 1.
int SelectWorkCoordinate(int workIndex);
// OSP G15 and G16: the entry of the H word, checked to lie in the table.
int SelectOspWorkCoordinate(int workIndex);
// G52 came: the following axis words set the local shift.
int BeginLocalShift();
// An axis word of a G52, G53, G51, G50.1 or G51.1 block, or of a G68 block
// while rotationState is 1.
int ReadCoordinateWord(int slot, int& pos, const char* line);
// G10 L2: an axis word sets the work-offset entry (checked to lie in the table).
int SetWorkOffsetWord(int entry, int slot, int& pos, const char* line);
// G10 R: the offset memory value of an offset number checked to lie in 0..999.
int SetOffsetMemoryWord(int number, int& pos, const char* line);
// Tool-length offset: +1 on (G43, G56), -1 on negated (G44), 0 off (G49, G53).
int ApplyToolLengthOffset(int sign);
// G51: scaling on.
int BeginScaling();
// I, J, K (slot 0..2) or P (slot -1) of a G51 block: the scale factors.
int ReadScaleFactorWord(int slot, int& pos, const char* line);
// G68: a rotation is being defined (the rest of the line is handed over so
// that I, J, K can be looked for); G69: the rotation ends.
int BeginRotation(int pos, const char* line);
int EndRotation();
// A non-zero I, J or K of a G68 block chooses the rotation axis.
int ReadRotationAxisWord(int slot, double value);
// R of a G68 block: the rotation angle.
int ReadRotationAngleWord(int& pos, const char* line);
// End of block: a G68 block of the FANUC type completes the rotation.
int CompleteRotation();
// End of every block, before ospCoordinateMode is cleared: OSP G16, G92 and
// the G52 of the FANUC type complete their coordinate changes (the call tells
// them apart by gWord, ospCoordinateMode and LocalShift).
int CompleteCoordinateChanges();

// --- NURBS moves -------------------------------------------------------------

// G6.2 (knot letter K) or G132 (knot letter Q): reads the curve from the
// position on and from the lines that follow. 1 when a curve was read.
int ReadNurbsBlocks(int position, char knotLetter);

// --- Cutter radius compensation and PRE READ ---------------------------------

// The snapshots, offset elements and corner queues back to their start.
int ResetCompensationRecords();
// The move generator's calls into the compensation stage. Each answers 1
// when it produced the call's move (CurrentMove), kNcNotActive while the
// stage is not built; NextMove then goes on as without compensation.
// With PRE READ: the whole of NextMove.
int NextMovePreRead();
// 1 while an offset path is being followed (CompensationState above 0 and
// the stage built), else 0.
int IsOffsetPathActive();
// CompensationState 1 or 2 when NextMove is called (the line is read for
// state 1, not for state 2): the next move of the offset path.
int ContinueOffsetPath();
// The block just interpreted switched compensation on: the start-up.
int StartOffsetPath();
// A canned-cycle block shifts the compensation snapshots.
int PushMoveHistory();
// PRE READ: 1 while the look-ahead already holds the next block (the stop
// test waits), and while it holds back the current move (the run skips it).
int IsStopTestDeferred();
int IsMoveHeldByLookahead();

// --- Plug-in tool definitions ------------------------------------------------

// A comment of the current line goes to the comment-tool plug-in.
int ReadToolFromCommentLine();
// The comment-tool statuses cleared at the start of a run.
int ClearCommentToolStatuses();
// 1 when CommentToolSlotKept is set (a whole-file definition keeps tool
// slot 0 across runs), 0 when not.
int IsCommentToolSlotKept();
// Run start with a reader plug-in: the plug-in opens the NC program and
// hands over its tool and start point.
int ReadToolFromReaderPlugin();

// --- Pre-scan statistics -----------------------------------------------------

// A G or M value 0..199 of the block, for the code maps the pre-scan asks for.
int MarkCodeUsage(char letter, int value);

// --- Alarms and run reports --------------------------------------------------

// The stop state of the alarm reports, cleared at every block.
int ClearAlarmStopState();
// The stop state, the interference file and the alarm report file forgotten
// at the start of a run.
int ResetAlarmReports();
