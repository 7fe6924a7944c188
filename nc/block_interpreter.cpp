// The block interpreter: the word dispatch over one NC line, the G, M and
// address words of the three dialects, the end-of-block arc geometry and
// checks, the reader plug-in's elements and the start state of a run.
//
// A word starts at an upper-case letter; its handler is given the letter's
// place and leaves the position behind what it read. Every count or index
// taken from a word is checked before it reaches a table; an out-of-range
// value sets kNcErrorWordRange and the word has no effect.
#include "nc/block_interpreter.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/active_tool.h"
#include "nc/coordinate_transforms.h"
#include "nc/nc_error_texts.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_words.h"
#include "nc/prescan.h"
#include "nc/run_reports.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/machine_settings.h"
#include "settings/text_scanners.h"
#include "settings/tool_table.h"
#include "workpiece/shell_services.h"

// Executes the NC program one line at a time: InterpretBlock resets the per-block state, walks the
// text through DispatchWord and closes with FinishBlock, which derives the arc data and completes
// coordinate changes. Words act at once on the shared modal state and current move, so their order
// in the line matters; a G word decides how later axis, P, R and H words are taken. A handler may
// end the line early, yet FinishBlock still runs. An active reader plug-in replaces the text by
// its own element. ResetNcState has to supply the start position first, because a block starts
// where the last one ended.
BlockInterpreterState gBlockInterpreterState;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxWordTextShown = 24; // characters of a word in the range error

// kNext goes on at the position the handler left behind; kEndBlock drops the rest of the line
// unread.
enum class WordResult { kNext, kEndBlock };

bool IsFanuc() {
    return gControllerSettings.dialect == kDialectFanuc;
}
bool IsOsp() {
    return gControllerSettings.dialect == kDialectOsp;
}
bool IsHeidenhain() {
    return gControllerSettings.dialect == kDialectHeidenhain;
}
bool CycleActive() {
    return gNcModalState.cycleCode != kNoCycle;
}
// A HEIDENHAIN cycle can be defined without being active: its code waits in heidenhainCycleCode
// until M99 copies it to cycleCode, which is what CycleActive looks at.
bool HeidenhainCycleDefined() {
    return gNcModalState.heidenhainCycleCode != kNoCycle;
}

// The axis letters are configurable. The result is the slot 0 to 2, or -1 for a letter that names
// no axis; if a letter is assigned twice, the lower slot wins.
int AxisSlotOf(char c) {
    const AxisAssignment& axes = gControllerSettings.axisAssignment;
    for (int slot = 0; slot < 3; ++slot) {
        if (axes.axisLetter[slot] == c) return slot;
    }
    return -1;
}

int CentreSlotOf(char c) {
    const AxisAssignment& axes = gControllerSettings.axisAssignment;
    for (int slot = 0; slot < 3; ++slot) {
        if (axes.centreLetter[slot] == c) return slot;
    }
    return -1;
}

// The word at letterPos as written, for the range error ("D-5").
std::string WordText(int letterPos, const char* line) {
    // Blanks are trimmed at both ends of the value, so "D -5 " is reported as "D-5".
    int end = NcWordEnd(letterPos + 1, line);
    while (end > letterPos + 1 && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    int start = letterPos + 1;
    while (start < end && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    if (end - start > kMaxWordTextShown) end = start + kMaxWordTextShown;
        // GCC 12 warns of a false overlap (-Wrestrict) in this string concatenation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    return std::string(1, line[letterPos]) + std::string(line + start, line + end);
#pragma GCC diagnostic pop
}

// The fraction of a G word as its codes are recognised: the two characters
// before the next word (blanks and tabs passed over backwards) are "." and
// digit.
bool HasFraction(int letterPos, int wordEnd, const char* line, char digit) {
    // For "G54.1 X0" the walk starts before the X, passes the blank and finds "1" with "." before
    // it. "G54.10" does not match, because its last character is 0.
    int q = wordEnd - 1;
    while (q > letterPos && (line[q] == ' ' || line[q] == '\t'))
        --q;
    return q - 1 > letterPos && line[q] == digit && line[q - 1] == '.';
}

// The G word's text has a point followed by a digit other than 0.
bool HasNonZeroFraction(int from, int to, const char* line) {
    // The first point decides: "G1.0" gives false and counts as G1, while "G43.4" and "G1.05" give
    // true.
    for (int p = from; p < to; ++p) {
        if (line[p] != '.') continue;
        for (int q = p + 1; q < to && IsDigit(line[q]); ++q) {
            if (line[q] != '0') return true;
        }
        return false;
    }
    return false;
}

double ActiveToolDiameter() {
    return gActiveTool.tool.diameter;
}

// An offset number of a D or H word: above 999 it becomes 0; a negative one
// is an error and becomes 0.
int OffsetNumber(int value, int letterPos, const char* line) {
    if (value < 0) {
        SetNcWordRangeError(WordText(letterPos, line));
        return 0;
    }
    return value >= kOffsetMemorySize ? 0 : value;
}

// --- Arcs -------------------------------------------------------------------

// Radii, units, sweep and length of an arc from the start vector (centre to
// start, in the plane), oriented by direction (2 clockwise, else
// counter-clockwise). An arc with a zero radius has no direction: it is the
// arc error and gets no sweep.
void ComputeArcSweep(int direction, const SlotTriple& startVector) {
    CurrentMove& move = gCurrentMove;
    // These index the arrays without a test here: CompleteArcBlock checks them before the call,
    // and the plug-in path sets them through SelectPlane.
    const int a1 = move.planeAxis1, a2 = move.planeAxis2;
    const double e1 = move.end[a1] - move.centre[a1];
    const double e2 = move.end[a2] - move.centre[a2];
    const double startRadius =
        std::sqrt(startVector[a1] * startVector[a1] + startVector[a2] * startVector[a2]);
    const double endRadius = std::sqrt(e1 * e1 + e2 * e2);
    move.startRadius = startRadius;
    move.endRadius = endRadius;
    // R-TOLERANCE is a float: compare at its precision, so a difference
    // written as the tolerance counts as reaching it.
    if (ToFloat(std::fabs(startRadius - endRadius)) >= gControllerSettings.rTolerance)
        gNcErrorCode = kNcErrorArcRadius;
    // The tolerance error above still lets the sweep be computed. A zero radius must stop here,
    // since the unit vectors below divide by both radii.
    if (startRadius == 0.0 || endRadius == 0.0) {
        gNcErrorCode = kNcErrorArcRadius;
        move.sweep = 0.0;
        move.arcLength = 0.0;
        return;
    }
    move.startUnit[a1] = startVector[a1] / startRadius;
    move.startUnit[a2] = startVector[a2] / startRadius;
    move.endUnit[a1] = e1 / endRadius;
    move.endUnit[a2] = e2 / endRadius;
    // Exactly equal end points mean a full circle; acos would give 0 for them.
    if (move.start[a1] == move.end[a1] && move.start[a2] == move.end[a2]) {
        move.sweep = kTwoPi;
    } else {
        double c = move.startUnit[a1] * move.endUnit[a1] + move.startUnit[a2] * move.endUnit[a2];
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos
        // returns NaN.
        c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
        double sweep = std::acos(c);
        const double cross =
            move.startUnit[a1] * move.endUnit[a2] - move.startUnit[a2] * move.endUnit[a1];
        gNcModalState.arcCross = cross;
        // acos gives 0 to pi whichever way the arc turns, and the sign of the cross product tells
        // the side. From (1, 0) to (0, 1) cross is +1: counter-clockwise keeps the quarter turn,
        // clockwise takes the other three quarters, 2 pi - pi / 2.
        if ((direction == kMoveArcCw && cross > 0.0) || (direction != kMoveArcCw && cross < 0.0))
            sweep = kTwoPi - sweep;
        // The end points differ here but lie in the same direction from the centre, which is taken
        // as a whole turn.
        if (sweep == 0.0) sweep = kTwoPi;
        move.sweep = sweep;
    }
    // The length uses the mean of both radii: half a turn with radii 10 and 10.02 gives pi *
    // 10.01. It is measured in the plane, so the helix height has no part in it.
    move.arcLength = move.sweep * (startRadius + endRadius) * 0.5;
}

// Step 3 of the end of block: centre, start vector and sweep of an arc block.
void CompleteArcBlock() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    const int a1 = move.planeAxis1, a2 = move.planeAxis2, a3 = move.toolAxis;
    // Without three valid slots nothing can be indexed, so the arc fields keep their earlier
    // values.
    if (a1 < 0 || a1 > 2 || a2 < 0 || a2 > 2 || a3 < 0 || a3 > 2) return;
    SlotTriple& startVector = gBlockInterpreterState.arcStartVector;
    // 1. Helix height and the plane's normal.
    move.helixHeight = move.end[a3] - move.start[a3];
    // The normal points along the positive tool axis for both turning directions; the direction
    // itself is passed on through lastMotionWord.
    move.normal[a1] = 0.0;
    move.normal[a2] = 0.0;
    move.normal[a3] = 1.0;
    // The tool axis is left out of the comparison, so a helix of one full turn also counts as
    // ending at its start point.
    const bool samePoint = move.start[a1] == move.end[a1] && move.start[a2] == move.end[a2];
    if (modal.arcSpec == 1) {
        // 2. I/J/K arcs.
        if (IsHeidenhain()) {
            // FinishBlock has already put the absolute centre into the move, so just the vector
            // from it to the start is missing.
            startVector[a1] = move.start[a1] - move.centre[a1];
            startVector[a2] = move.start[a2] - move.centre[a2];
            startVector[a3] = 0.0;
        } else if (modal.centreGiven != 0) {
            // The offsets run from the start to the centre, the start vector runs the other way,
            // hence the change of sign: start X10 with I-10 gives centre X0 and a start vector of
            // +10.
            move.centre[a1] = move.start[a1] + modal.centreOffset[a1];
            move.centre[a2] = move.start[a2] + modal.centreOffset[a2];
            startVector[a1] = -modal.centreOffset[a1];
            startVector[a2] = -modal.centreOffset[a2];
            startVector[a3] = 0.0;
        }
    } else if (modal.arcSpec == 2 && !samePoint) {
        // 3. R arcs: the centre on the chord's normal; a radius below half the
        // chord gives a half circle.
        const double radius = move.startRadius;
        // The R word left its signed value in startRadius. It has to be taken before
        // ComputeArcSweep overwrites the field with the computed radius.
        const double h1 = (move.end[a1] - move.start[a1]) * 0.5;
        const double h2 = (move.end[a2] - move.start[a2]) * 0.5;
        const double halfChord = std::sqrt(h1 * h1 + h2 * h2);
        // d is the distance from the middle of the chord to the centre: radius 13 and half chord 5
        // give sqrt(169 - 25) = 12.
        const double square = radius * radius - halfChord * halfChord;
        const double d = square > 0.0 ? std::sqrt(square) : 0.0;
        // (p1, p2) is the chord's direction turned 90 degrees to the right, or zero for a chord
        // without length.
        double p1 = halfChord > 0.0 ? h2 / halfChord : 0.0;
        double p2 = halfChord > 0.0 ? -h1 / halfChord : 0.0;
        // A clockwise arc with positive R has its centre to the right of the chord.
        // Counter-clockwise or a negative R moves it to the left, and both together cancel out.
        // From (0, 0) to (10, 0) with R13 the centre is (5, -12) for G2 and (5, 12) for G3.
        if ((modal.lastMotionWord == kMoveArcCw && radius < 0.0) ||
            (modal.lastMotionWord == kMoveArcCcw && radius > 0.0)) {
            p1 = -p1;
            p2 = -p2;
        }
        move.centre[a1] = move.start[a1] + h1 + d * p1;
        move.centre[a2] = move.start[a2] + h2 + d * p2;
        startVector[a1] = move.start[a1] - move.centre[a1];
        startVector[a2] = move.start[a2] - move.centre[a2];
        startVector[a3] = 0.0;
    }
    // 4. The centre at the start's height.
    move.centre[a3] = move.start[a3];
    // 5. No arc: an R arc back to its start, or no centre at all.
    if ((modal.arcSpec == 2 || modal.centreGiven == 0) && samePoint) {
        // An I/J/K block with a given centre does not come this way; with the same end point it
        // gets its full circle in ComputeArcSweep.
        move.sweep = 0.0;
        move.arcLength = 0.0;
        return;
    }
    // 6. Radii, the radius check, units and sweep.
    ComputeArcSweep(modal.lastMotionWord, startVector);
}

// --- G words -------------------------------------------------------------------

void ReadDwellAfterG4(int& pos, const char* line) {
    const char dwellLetter = IsOsp() ? 'F' : 'X';
    const int end = NcLineEnd(line);
    // Words between G4 and the dwell letter are passed over unread. If there is no dwell word, the
    // whole rest of the line is consumed.
    int q = pos;
    while (q < end && line[q] != 'P' && line[q] != dwellLetter)
        ++q;
    if (q >= end) {
        pos = end;
        return;
    }
    // pos stays directly behind the letter because the number is scanned on a copy; DispatchWord
    // then passes its digits one by one as characters without a meaning.
    pos = q + 1;
    int scan = pos;
    ScanNumberMilli(scan, line, gNcModalState.dwellTime);
}

WordResult StartNurbs(int& pos, const char* line, char knotLetter) {
    // A result other than 1 leaves the motion as it was, but the rest of the line is dropped in
    // both cases.
    if (ReadNurbsBlocks(pos, knotLetter) == 1) gCurrentMove.motion = kMoveNurbs;
    pos = NcLineEnd(line);
    return WordResult::kEndBlock;
}

// G54-G59 of the FANUC type: G54 whose next word is P takes entry P + 6,
// G54.1 without P entry 7.
void SelectWorkCoordinateWord(int code, bool extended, int pos, const char* line) {
    // G54 gives entry 1 and G59 entry 6. The additional offsets follow from 7 on, so G54 P3 gives
    // 3 + 6 = 9.
    int entry = code - 53;
    if (code == 54 && line[pos] == 'P') {
        int p = pos + 1;
        int number = 0;
        ScanIntWord(p, line, number);
        // The upper bound is the largest P for which P + 6 is still inside the table. An invalid P
        // leaves the selected entry unchanged.
        if (number < 1 || number > kWorkOffsetEntries - 1 - 6) {
            SetNcWordRangeError(WordText(pos, line));
            return;
        }
        entry = number + 6;
    } else if (code == 54 && extended) {
        entry = 7;
    }
    SelectWorkEntry(entry);
}

void StartCompensation(int code) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    int side = code == 41 ? 1 : -1;
    // A negative plane code reverses the sense of the plane, so left and right change places just
    // as G2 and G3 do in ReadGWord.
    if (move.planeCode < 0) side = -side;
    modal.compensationSide = side;
    const OffsetMemory& memory = gControllerSettings.offsetMemory;
    double radius = 0.0;
    if (IsHeidenhain()) {
        // The active tool's entries; half its diameter when they give none.
        const int tool = ActiveToolNumber();
        double geometry = 0.0, wear = 0.0;
        if (tool >= 0 && tool < kOffsetMemorySize) {
            geometry = memory.dGeometry[tool];
            wear = memory.dWear[tool];
        }
        // The geometry value alone decides. If it is 0 the wear is not added either: diameter 10
        // with wear 0.1 gives 5, not 5.1.
        radius = geometry == 0.0 ? ActiveToolDiameter() * 0.5 : geometry + wear;
    } else {
        // G41 and G42 work with the D number read so far; one outside the table is replaced by
        // entry 0.
        const int number =
            modal.dNumber >= 0 && modal.dNumber < kOffsetMemorySize ? modal.dNumber : 0;
        radius = double(memory.dGeometry[number]) + memory.dWear[number];
    }
    move.radiusOffset = side * radius;
    // Just the idle state is started. A repeated G41, or a change to G42 while compensation is
    // running, sets a new side and radius but does not start over.
    if (gCompensationState == 0) gCompensationState = 1;
}

void CancelCompensation() {
    gNcModalState.compensationSide = 0;
    int& state = gCompensationState;
    // Without pre-reading, state 1 moves on to 2 and other states stay. With it, state 3 moves on
    // to 4, lower states drop to 0 and higher ones stay.
    if (gControllerSettings.preRead == 0) {
        if (state == 1) state = 2;
    } else if (state == 3) {
        state = 4;
    } else if (state < 3) {
        state = 0;
    }
}

void ApplyCycleGCode(int code) {
    NcModalState& modal = gNcModalState;
    if (IsHeidenhain()) {
        modal.heidenhainCycleCode = code; // called later by M99
        return;
    }
    // The height at the start of the block is what the cycle later knows as its initial level.
    const double startOnToolAxis = gCurrentMove.start[ToolAxisSlot()];
    switch (code) {
    case 73:
    case 74:
    case 76:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
        modal.cycleIncremental = modal.incremental;
        modal.cycleCode = code;
        modal.initialLevel = startOnToolAxis;
        // One hole is the default; a K or L word behind the cycle code can replace it, whereas an
        // L read earlier in the line is overwritten here.
        modal.repeatCount = 1;
        break;
    case 80:
        modal.cycleIncremental = modal.incremental;
        modal.cycleCode = kNoCycle;
        // The tool axis word of a cycle block went to bottomValue, not to programmedPosition.
        // Setting the real height here makes the next incremental word count from where the tool
        // stands.
        if (modal.returnMode == 0) modal.programmedPosition[ToolAxisSlot()] = startOnToolAxis;
        modal.rValue = 0.0;
        break;
    case 71:
        // On OSP the next move word of slot 2 becomes the second return level, see ReadAxisWord.
        // On FANUC the code falls through and cancels the cycle like its neighbours.
        if (IsOsp()) {
            modal.secondLevelPending = 1;
            break;
        }
        [[fallthrough]];
    case 70:
    case 72:
    case 75:
    case 77:
    case 78:
    case 79:
        modal.cycleIncremental = modal.incremental;
        modal.rValue = 0.0;
        modal.cycleCode = kNoCycle;
        break;
    default:
        break;
    }
}

WordResult ReadGWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    pos = letterPos + 1;
    int code = 0;
    ScanIntWord(pos, line, code);
    // Only G6.2, G50.1, G51.1 and G54.1 carry a fraction; any other fractional
    // code (G91.1, G43.4, G68.2, ...) is not its integer part and has no effect.
    const int textEnd = NcWordEnd(letterPos + 1, line);
    const bool point1 =
        (code == 50 || code == 51 || code == 54) && HasFraction(letterPos, textEnd, line, '1');
    const bool point2 = code == 6 && HasFraction(letterPos, textEnd, line, '2');
    // The ".1" forms are accepted for FANUC alone. In the other dialects they count as a non-zero
    // fraction, and the word is dropped like G43.4.
    const bool listedFraction = point2 || (IsFanuc() && point1);
    if (!listedFraction && HasNonZeroFraction(letterPos + 1, textEnd, line))
        return WordResult::kNext;
    // G274, G283 and G284 become 74, 83 and 84 before gWord is stored, so the later tests need to
    // know the short codes only.
    if (IsOsp() && (code == 274 || code == 283 || code == 284)) code -= 200;
    // This steers the words that follow: after 51 a P is a scale factor, after 30 it is a
    // reference point, after 68 an R is an angle.
    modal.gWord = code;
    MarkUsedCode('G', code);

    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3: {
        int motion = code;
        // 5 - motion exchanges 2 and 3, for a plane whose sense is reversed.
        if (move.planeCode < 0 && IsArcMotion(motion)) motion = 5 - motion;
        move.motion = motion;
        modal.lastMotionWord = motion;
        if (IsArcMotion(motion)) gArcSwapPending = 1;
        modal.rValue = 0.0;
        // A motion word ends the fixed cycle, which also makes a later R in the line an arc radius
        // again.
        modal.cycleCode = kNoCycle;
        break;
    }
    case 4:
        modal.dwellInBlock = 1;
        // HEIDENHAIN leaves the time to a later P word, which dwellInBlock marks as a dwell when
        // no cycle is defined.
        if (!IsHeidenhain()) ReadDwellAfterG4(pos, line);
        break;
    case 6:
        if (point2) return StartNurbs(pos, line, 'K');
        break;
    case 10:
        if (IsFanuc() && gControllerSettings.offsetMemoryType > 0) modal.g10Active = 1;
        break;
    case 15:
    case 16:
        if (IsOsp()) modal.ospCoordinateMode = code == 15 ? 2 : 1;
        break;
    case 17:
    case 18:
    case 19:
        move.planeCode = code;
        // SelectPlane takes no argument, so the plane code has to be stored before the call.
        SelectPlane();
        break;
    case 27:
        gReferenceReturn.kind = kReferenceCheck;
        break;
    case 28:
    case 30:
        gReferenceReturn.kind = kReferenceGo;
        // The number counts from 0, so G30 without P means the second reference point. A following
        // P replaces it: P3 gives 2.
        gReferenceReturn.pointNumber = code == 28 ? 0 : 1;
        break;
    case 29:
        gReferenceReturn.kind = kReferenceReturn;
        break;
    case 39:
        gCornerArcRequest = 1;
        break;
    case 40:
        CancelCompensation();
        break;
    case 41:
    case 42:
        StartCompensation(code);
        break;
    case 43:
    case 44:
    case 49:
        if (IsFanuc()) SetToolLengthOffset(code == 43 ? 1 : (code == 44 ? -1 : 0));
        break;
    case 50:
        if (IsFanuc() && point1)
            modal.gWord = 501; // G50.1: the axis words cancel mirroring
        else
            modal.scalingOn = 0;
        break;
    case 51:
        if (IsFanuc() && point1)
            modal.gWord = 511; // G51.1: the axis words set mirroring
        else
            StartScaling();
        break;
    case 52:
        if (IsFanuc()) BeginLocalCoordinates();
        break;
    case 53:
        // G53 means machine coordinates for this block on FANUC, while in the other two dialects
        // it switches the tool length offset off.
        if (IsFanuc())
            modal.machineCoordinates = 1;
        else
            SetToolLengthOffset(0);
        break;
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
        // Outside FANUC these codes select no work offset. Of them G56 alone acts, switching the
        // length offset on as G53 switches it off.
        if (IsFanuc())
            SelectWorkCoordinateWord(code, point1, pos, line);
        else if (code == 56)
            SetToolLengthOffset(1);
        break;
    case 65:
    case 66:
    case 67:
        // Letters behind a macro call are its arguments. Skipping the line keeps them from being
        // read as axis, feed or offset words.
        pos = NcLineEnd(line);
        return WordResult::kEndBlock;
    case 68:
        if (IsFanuc()) StartRotation(pos, line);
        break;
    case 69:
        if (IsFanuc()) StopRotation();
        break;
    case 90:
    case 91:
        modal.incremental = code == 91 ? 1 : 0;
        break;
    case 98:
    case 99:
        modal.returnMode = code == 98 ? 1 : 0;
        break;
    case 132:
        // The same path as G6.2, with the knots under the letter Q instead of K.
        return StartNurbs(pos, line, 'Q');
    default:
        if (code >= 70 && code <= 89) ApplyCycleGCode(code);
        break;
    }
    return WordResult::kNext;
}

// --- M words -------------------------------------------------------------------

// The subprogram name of "M98 <name>": "<" directly before a name whose first
// character is a letter, and a ">" later in the line.
bool FindBracketName(int letterPos, const char* line, std::string_view& name) {
    // Blanks, the digits of the M code and further blanks are passed, so "M98 <SUB1>" yields SUB1.
    int p = letterPos + 1;
    while (line[p] == ' ' || line[p] == '\t')
        ++p;
    while (IsDigit(line[p]))
        ++p;
    while (line[p] == ' ' || line[p] == '\t')
        ++p;
    if (line[p] != '<' || !IsLetter(line[p + 1])) return false;
    int q = p + 1;
    while (line[q] != '\0' && line[q] != '\n' && line[q] != '>')
        ++q;
    if (line[q] != '>') return false;
    // The name is a view into the line, valid as long as that text stands.
    name = std::string_view(line + p + 1, static_cast<size_t>(q - p - 1));
    return true;
}

void CallHeidenhainCycle() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    modal.cycleCode = modal.heidenhainCycleCode;
    modal.initialLevel = move.start[ToolAxisSlot()];
    const bool deepHole = modal.heidenhainCycleCode == 73 || modal.heidenhainCycleCode == 83;
    move.feed = modal.heidenhainParams[deepHole ? 4 : 3]; // P05, else P04
    modal.mWord = 0;
    modal.repeatCount = 1;
    // M99 calls the hole by itself. In other blocks this flag is raised by an axis word or by the
    // depth parameter.
    modal.cyclePending = 1;
}

WordResult ReadMWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    pos = letterPos + 1;
    int code = 0;
    ScanIntWord(pos, line, code);
    modal.mWord = code;
    MarkUsedCode('M', code);
    switch (code) {
    case 3:
    case 4:
    case 5:
        // 1 is clockwise, -1 counter-clockwise and 0 stopped; the spindle check in the alarms
        // relies on these values.
        gCurrentMove.spindle = code == 3 ? 1 : (code == 4 ? -1 : 0);
        break;
    case 52:
    case 53:
    case 54:
        // M52 and M54 set the same values as G98 and G99; M53 adds a third one, 2.
        if (IsOsp()) modal.returnMode = code == 52 ? 1 : (code == 53 ? 2 : 0);
        break;
    case 99:
        if (IsHeidenhain()) {
            CallHeidenhainCycle();
        } else if (gNcReaderState.level >= 1) {
            ReturnFromSubprogram();
            pos = NcLineEnd(line);
            return WordResult::kEndBlock;
        }
        break;
    case 98:
    case 198: {
        std::string_view name;
        // The name form is looked for first because it has no P. Above the nesting limit or
        // without a bracketed name, the line is read on.
        if (IsFanuc() && gNcReaderState.level < kMaxSubprogramLevel &&
            FindBracketName(letterPos, line, name)) {
            CallSubprogramFile(name);
            pos = NcLineEnd(line);
            return WordResult::kEndBlock;
        }
        break; // a later P word does the call
    }
    case 2:
    case 30:
        if (gControllerSettings.runTypeMemory) {
            // 1 records that the cycle step list holds entries at the end of the program, 2 that
            // it is empty.
            modal.endState = gCycleStepList.count > 0 ? 1 : 2;
            pos = NcLineEnd(line);
            return WordResult::kEndBlock;
        }
        break;
    default:
        break;
    }
    return WordResult::kNext;
}

// --- Tool words ------------------------------------------------------------------

WordResult ReadTWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    // SIEMENS: T="name" or T=n.
    if (gControllerSettings.siemensProduct) {
        const int equals = SkipBlanksExpect(letterPos, line, '=');
        if (equals >= 0) {
            const int quote = SkipBlanksExpect(equals, line, '"');
            int tool = 0;
            if (quote >= 0) {
                // A name without a closing quote runs to the end of the line.
                int end = quote + 1;
                while (line[end] != '\0' && line[end] != '\n' && line[end] != '"')
                    ++end;
                tool = FindToolByName(line + quote + 1, end - quote - 1);
            } else {
                int p = equals + 1;
                ScanIntWord(p, line, tool);
            }
            modal.toolCall = tool;
            // A negative number reaches toolCall but leaves the modal tool as it was; the two
            // other forms of the T word do the same.
            if (tool >= 0) modal.modalTool = tool;
            pos = NcLineEnd(line);
            return WordResult::kEndBlock;
        }
    }
    // HEIDENHAIN: TOOL CALL n, the number 10 characters behind the T.
    if (IsHeidenhain() && MatchWord(line + letterPos, "TOOL CALL")) {
        // Nine characters is the length of "TOOL CALL". One separator is passed as well, unless
        // the text ends there, so the scan cannot start behind the terminator.
        int p = letterPos + 9;
        if (line[p] != '\0') ++p;
        int tool = 0;
        ScanIntWord(p, line, tool);
        modal.toolCall = tool;
        if (tool >= 0) modal.modalTool = tool;
        pos = NcLineEnd(line);
        return WordResult::kEndBlock;
    }
    pos = letterPos + 1;
    int tool = 0;
    ScanIntWord(pos, line, tool);
    modal.toolCall = tool;
    // ATC TYPE DIRECT T: the last digits of the T word are the H number.
    const MachineSettings& machine = gMachineSettings;
    const int digits = machine.tWordSplitSecond;
    // At most nine digits keep the divisor at 10^9 or less, inside the int range. A negative tool
    // number is not split.
    if (machine.tWordSplit == 4 && digits >= 1 && digits <= 9 && tool >= 0) {
        int divisor = 1;
        for (int k = 0; k < digits; ++k)
            divisor *= 10;
        // With two digits T1203 gives divisor 100, tool 12 and H number 3.
        modal.modalTool = tool / divisor;
        modal.toolCall = modal.modalTool;
        int hNumber = tool % divisor;
        if (hNumber >= kOffsetMemorySize) hNumber = 0;
        modal.hNumber = hNumber;
        // H number 0 switches the length offset off, another number switches it on.
        SetToolLengthOffset(hNumber == 0 ? 0 : 1);
    } else if (tool >= 0) {
        modal.modalTool = tool;
    }
    return WordResult::kNext;
}

// --- Axis and centre words ---------------------------------------------------------

// G10 L2: the work-offset entry named by the block's P.
void ReadWorkOffsetWord(int slot, int& pos, const char* line) {
    const BlockInterpreterState& block = gBlockInterpreterState;
    // The P word has to stand before the axis words of a G10 block. Without it there is no entry
    // to write to, and the axis word is ignored.
    if (!block.dataNumberGiven) return;
    if (block.dataNumber < 0 || block.dataNumber >= kWorkOffsetEntries) {
        // GCC 12 warns of a false overlap (-Wrestrict) in this string concatenation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        SetNcWordRangeError("P" + std::to_string(block.dataNumber));
#pragma GCC diagnostic pop
        return;
    }
    SetWorkOffsetEntry(static_cast<int>(block.dataNumber), slot, pos, line);
}

void ReadAxisWord(int slot, int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    ReferenceReturn& reference = gReferenceReturn;
    pos = letterPos + 1;
    // 1. A kept G49 ends with the next block that names an axis.
    if (modal.g49Pending == 1 && modal.gWord != 49) modal.g49Pending = 2;
    // Raised ahead of the branches below, so an axis word counts whichever of them takes its
    // value.
    modal.cyclePending = 1;
    // 2. The tool axis of a cycle block is the hole's bottom.
    if (CycleActive() && slot == ToolAxisSlot()) {
        // The depth is kept apart from the move: end and programmedPosition stay as they are, and
        // no increment or scaling is applied here.
        ScanCoordinate(pos, line, modal.bottomValue);
        return;
    }
    // 3. Words of the coordinate settings and of G10 L2.
    const int g = modal.gWord;
    if ((g == 52 && IsFanuc()) || g == 53 || g == 51 || g == 501 || g == 511 ||
        modal.rotationState == 1) {
        ReadCoordinateSetting(slot, pos, line);
        return;
    }
    // Axis words behind other codes above 500 are dropped.
    if (g > 500) return;
    if (modal.lMode == 2) {
        ReadWorkOffsetWord(slot, pos, line);
        return;
    }
    // 4. Reference returns: the intermediate point (G28, G30), the G29 target.
    double value = 0.0;
    if (reference.kind == kReferenceGo) {
        // In incremental mode the intermediate point counts from the present transformed position,
        // so G91 G28 Z0 returns from where the tool stands.
        ScanCoordinate(pos, line, value);
        reference.intermediate[slot] =
            ToFloat(value) + (modal.incremental ? move.transformedEnd[slot] : 0.0);
        reference.intermediateGiven[slot] = 1;
        return;
    }
    if (reference.kind == kReferenceReturn) {
        // An incremental G29 target counts from the intermediate point of the earlier reference
        // return, not from the present position.
        ScanCoordinate(pos, line, value);
        reference.g29Target[slot] =
            ToFloat(value) + (modal.incremental ? reference.intermediate[slot] : 0.0);
        reference.g29TargetGiven[slot] = 1;
        return;
    }
    // 5. A move word.
    ScanCoordinate(pos, line, value);
    if (gControllerSettings.axisAssignment.negate[slot]) value = -value;
    // The first word of slot 2 behind an OSP G71 is used up as the return level. It is no move, so
    // end and the given flags stay untouched, and clearing the flag makes the next such word an
    // ordinary one.
    if (IsOsp() && modal.secondLevelPending && slot == 2) {
        if (modal.scalingOn && g != 92) ScaleAxisValue(slot, value);
        modal.secondReturnLevel = value;
        modal.secondLevelPending = 0;
        return;
    }
    // Increments add up in unscaled program coordinates: at programmed X10 an incremental X5 gives
    // 15, and the scaling below changes just the value stored in end. A G92 word is taken without
    // increment and without scaling.
    if (modal.incremental && g != 92) value += modal.programmedPosition[slot];
    modal.programmedPosition[slot] = value;
    if (modal.scalingOn && g != 92) ScaleAxisValue(slot, value);
    move.end[slot] = value;
    int32_t* given[3] = {&move.xGiven, &move.yGiven, &move.zGiven};
    *given[slot] = 1;
    // Marks that this block yields a move, even if the new end equals the start.
    move.produced = 1;
}

void ReadCentreWord(int slot, int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    pos = letterPos + 1;
    // Behind G51 the centre letters carry the scale factor of their own axis and do not describe
    // an arc.
    if (modal.gWord == 51) {
        ReadScaleFactor(slot, pos, line);
        return;
    }
    double value = 0.0;
    ScanCoordinate(pos, line, value);
    if (gControllerSettings.axisAssignment.negate[slot]) value = -value;
    modal.centreOffset[slot] = value;
    // While a rotation is being defined, a value other than 0 picks the rotation axis. Returning
    // here keeps centreGiven and arcSpec unset by this word.
    if (IsFanuc() && modal.rotationState == 1) {
        if (value != 0.0) ChooseRotationAxis(slot, value);
        return;
    }
    // The offset is a distance, so it takes the plain factor without a scaling centre: I5 at
    // factor 2 becomes 10.
    if (modal.scalingOn && gControllerSettings.scaleEffect[slot])
        modal.centreOffset[slot] *=
            modal.uniformScaling ? modal.scaleFactor : modal.axisScale[slot];
    // R sets arcSpec to 2 in the same way, so when a line holds both, the later word decides how
    // the centre is found.
    modal.centreGiven = 1;
    modal.arcSpec = 1;
}

// K while a cycle is active: OSP the G73/G83 retract, else the repeat count.
void ReadCycleK(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    pos = letterPos + 1;
    if (IsOsp()) {
        double value = 0.0;
        ScanCoordinate(pos, line, value);
        // The retract is written into the controller settings themselves, so it stays in force
        // after this block.
        if (modal.cycleCode == 83) gControllerSettings.g83Retract = ToFloat(value);
        if (modal.cycleCode == 73) gControllerSettings.g73Retract = ToFloat(value);
        return;
    }
    int count = 0;
    ScanIntWord(pos, line, count);
    // The number has been scanned just to move past it; the repeat count is held at 1.
    if (IsHeidenhain()) {
        modal.repeatCount = 1;
        return;
    }
    if (count < 0 || count > kMaxRepeatCount) {
        SetNcWordRangeError(WordText(letterPos, line));
        return;
    }
    // K0 keeps the count at 0 unless the setting turns it into one execution.
    if (count == 0 && gControllerSettings.cycleK0Ignore) count = 1;
    modal.repeatCount = count;
}

// OSP CALL: a memory subprogram CALL O<n> with RUN TYPE MEMORY, else the file
// named by the rest of the line.
WordResult ReadOspCall(int letterPos, int& pos, const char* line) {
    const int end = NcLineEnd(line);
    // The name starts at the first letter behind the four characters of CALL. A line without one
    // calls nothing, but its rest is still consumed.
    int q = letterPos + 4;
    while (q < end && !IsLetter(line[q]))
        ++q;
    if (q < end) {
        if (gControllerSettings.runTypeMemory && line[q] == 'O') {
            int p = q + 1;
            int number = 0;
            ScanIntWord(p, line, number);
            if (number < 0)
                SetNcWordRangeError(WordText(q, line));
            else
                CallMemorySubprogram(number);
        } else {
            CallSubprogramFile(std::string_view(line + q, static_cast<size_t>(end - q)));
        }
    }
    pos = end;
    return WordResult::kEndBlock;
}

// --- Address words -------------------------------------------------------------------

WordResult ReadRWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    pos = letterPos + 1;
    if (IsFanuc() && modal.gWord == 68) {
        ReadRotationAngle(pos, line);
        return WordResult::kNext;
    }
    if (modal.g10Active) {
        const BlockInterpreterState& block = gBlockInterpreterState;
        // As with the axis words of G10 L2, the P naming the entry has to come before the R that
        // carries the value.
        if (!block.dataNumberGiven) return WordResult::kNext;
        if (block.dataNumber < 0 || block.dataNumber >= kOffsetMemorySize) {
            // GCC 12 warns of a false overlap (-Wrestrict) in this string concatenation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            SetNcWordRangeError("P" + std::to_string(block.dataNumber));
#pragma GCC diagnostic pop
            return WordResult::kNext;
        }
        SetOffsetMemoryValue(static_cast<int>(block.dataNumber), pos, line);
        return WordResult::kNext;
    }
    // RTS has to be recognised before the R is read as a number; in the main program, at level 0,
    // it is not treated as a return.
    if (IsOsp() && gNcReaderState.level >= 1 && line[letterPos + 1] == 'T' &&
        line[letterPos + 2] == 'S') {
        ReturnFromSubprogram();
        pos = NcLineEnd(line);
        return WordResult::kEndBlock;
    }
    double value = 0.0;
    ScanCoordinate(pos, line, value);
    if (!CycleActive()) {
        // The sign is kept, because a negative radius asks for the longer of the two possible
        // arcs.
        gCurrentMove.startRadius = value;
        modal.arcSpec = 2;
    } else {
        modal.rValue = value;
    }
    return WordResult::kNext;
}

// M198 P: the file "O%d", else "O%04d" for a number below 1000.
void CallNumberedSubprogramFile(int number) {
    char name[kSubprogramNameCapacity];
    std::snprintf(name, sizeof name, "O%d", number);
    if (CallSubprogramFile(name)) return;
    // Number 7 is tried as O7 and then as O0007. From 1000 on both forms are the same text, so a
    // second attempt would gain nothing.
    if (number < 1000) {
        std::snprintf(name, sizeof name, "O%04d", number);
        CallSubprogramFile(name);
    }
}

WordResult ReadPWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    pos = letterPos + 1;
    // 1. The uniform scale factor.
    if (modal.gWord == 51) {
        // Slot -1 stands for the uniform factor, where the centre words pass 0 to 2.
        ReadScaleFactor(-1, pos, line);
        return WordResult::kNext;
    }
    // 2. The offset or work-offset number of G10.
    if (modal.g10Active || modal.lMode == 2 || modal.lMode == 20) {
        int number = 0;
        ScanIntWord(pos, line, number);
        BlockInterpreterState& block = gBlockInterpreterState;
        block.dataNumber = number;
        if (modal.lMode == 20) {
            // The additional offsets start behind entry 6, so G10 L20 P1 addresses entry 7.
            // Switching lMode to 2 lets the axis words take the ordinary L2 path afterwards.
            block.dataNumber += 6;
            modal.lMode = 2;
        }
        block.dataNumberGiven = 1;
        return WordResult::kNext;
    }
    // 3. Dwell, the reference point, subprogram calls.
    if (modal.mWord == 98 || modal.mWord == 198 || (!CycleActive() && !HeidenhainCycleDefined())) {
        // M98 and M198 lead here even while a cycle is active; otherwise their P would be taken as
        // the cycle's dwell.
        if (modal.dwellInBlock) {
            ScanNumberMilli(pos, line, modal.dwellTime);
            return WordResult::kNext;
        }
        int number = 0;
        if (modal.gWord == 30) {
            ScanIntWord(pos, line, number);
            // Points are numbered from 1 in the program and from 0 in the record, so P2 is stored
            // as 1.
            if (number < 1 || number > kReferencePointCount)
                SetNcWordRangeError(WordText(letterPos, line));
            else
                gReferenceReturn.pointNumber = number - 1;
            return WordResult::kNext;
        }
        if (modal.mWord == 98 || modal.mWord == 198) {
            ScanIntWord(pos, line, number);
            if (number < 0)
                SetNcWordRangeError(WordText(letterPos, line));
            else if (modal.mWord == 98)
                CallMemorySubprogram(number);
            else
                CallNumberedSubprogramFile(number);
            // The call ends the block: words behind the P are not read.
            pos = NcLineEnd(line);
            return WordResult::kEndBlock;
        }
        ScanReal(pos, line, modal.dwellTime);
        return WordResult::kNext;
    }
    // 4. HEIDENHAIN cycle parameters.
    if (IsHeidenhain()) {
        ReadHeidenhainCycleParams(pos, line);
        return WordResult::kNext;
    }
    // 5. The dwell of a cycle.
    ScanNumberMilli(pos, line, modal.dwellTime);
    return WordResult::kNext;
}

void ReadLWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    pos = letterPos + 1;
    int value = 0;
    ScanIntWord(pos, line, value);
    // The offset forms come first, so that L2 and L20 behind G10 are not taken as repeat counts.
    if (IsFanuc() && modal.gWord == 10 && (value == 2 || value == 20)) {
        modal.lMode = value;
        return;
    }
    // In a FANUC arc block L is read past and changes nothing.
    if (IsFanuc() && IsArcMotion(gCurrentMove.motion)) return;
    if (modal.g10Active) {
        modal.lMode = value;
        return;
    }
    if (IsHeidenhain()) {
        modal.repeatCount = 1;
        return;
    }
    if (value < 0 || value > kMaxRepeatCount) {
        SetNcWordRangeError(WordText(letterPos, line));
        return;
    }
    // Outside a cycle L0 stays 0; the setting concerns cycle calls alone.
    if (value == 0 && CycleActive() && gControllerSettings.cycleL0Ignore) value = 1;
    modal.repeatCount = value;
}

void ReadDWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    ControllerSettings& controller = gControllerSettings;
    pos = letterPos + 1;
    int value = 0;
    ScanIntWord(pos, line, value);
    const int number = OffsetNumber(value, letterPos, line);
    modal.dNumber = number;
    OffsetMemory& memory = controller.offsetMemory;
    // In automatic mode the D word first fills its own entry from the active tool, so diameter 12
    // is stored as 6. Entry 0 is left out, since D0 stands for no offset.
    if (controller.dCodeAuto && number >= 1)
        memory.dGeometry[number] = ToFloat(ActiveToolDiameter() * 0.5);
    // While compensation is off the side is 0 and so is the product. StartCompensation later
    // computes the offset from the stored number, so D may come before or after G41.
    gCurrentMove.radiusOffset =
        modal.compensationSide * (double(memory.dGeometry[number]) + memory.dWear[number]);
}

void ReadHWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    ControllerSettings& controller = gControllerSettings;
    pos = letterPos + 1;
    int value = 0;
    ScanIntWord(pos, line, value);
    // OSP G15/G16 H: the work coordinate entry.
    if (IsOsp() && (modal.gWord == 15 || modal.gWord == 16)) {
        if (value < 0 || value >= kWorkOffsetEntries)
            SetNcWordRangeError(WordText(letterPos, line));
        else
            SelectOspWorkEntry(value);
        return;
    }
    const int number = OffsetNumber(value, letterPos, line);
    modal.hNumber = number;
    // H0 also clears the sign, so a later H number alone does not bring the offset back.
    if (number == 0) {
        move.lengthOffset = 0.0;
        modal.lengthSign = 0;
        return;
    }
    OffsetMemory& memory = controller.offsetMemory;
    // The entry has to be refreshed before the sum below reads it.
    if (controller.hCodeAuto) memory.hGeometry[number] = ToFloat(ActiveArborTopHeight());
    // The sign already in force is applied; with sign 0 the H number is remembered but the offset
    // is 0.
    move.lengthOffset =
        modal.lengthSign * (double(memory.hGeometry[number]) + memory.hWear[number]);
    // H0 has returned above, so it leaves the kept offset as it was.
    gLengthOffsetKept = move.lengthOffset;
}

void ReadFWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    pos = letterPos + 1;
    // During rigid tapping the F word belongs to the tap, and the modal feed for later moves stays
    // unchanged.
    if (modal.rigidTap && (modal.cycleCode == 74 || modal.cycleCode == 84)) {
        ScanReal(pos, line, modal.tapFeed);
        return;
    }
    ReadFeedWordValue(letterPos, pos, line);
}

void ReadSWord(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    pos = letterPos + 1;
    // An S behind M29 announces rigid tapping and sets the tap's own speed; spindleSpeed, which
    // the spindle check reads, is not touched.
    if (modal.mWord == 29) {
        modal.rigidTap = 1;
        ScanReal(pos, line, modal.tapSpindleSpeed);
        return;
    }
    ScanIntWord(pos, line, modal.sWord);
    modal.spindleSpeed = modal.sWord;
}

void ReadNWord(int letterPos, int& pos, const char* line) {
    // NCYL is tested before the block number. All four letters are consumed at once, so that C, Y
    // and L are not dispatched as words of their own.
    if (IsOsp() && line[letterPos + 1] == 'C' && line[letterPos + 2] == 'Y' &&
        line[letterPos + 3] == 'L') {
        gNcModalState.noCycleMotion = 1;
        pos = letterPos + 4;
        return;
    }
    pos = letterPos + 1;
    ScanIntWord(pos, line, gNcModalState.nWord);
}

// --- Dispatch --------------------------------------------------------------------------

WordResult DispatchWord(int letterPos, int& pos, const char* line) {
    const char c = line[letterPos];
    switch (c) {
    case 'G':
        return ReadGWord(letterPos, pos, line);
    case 'T':
        return ReadTWord(letterPos, pos, line);
    case 'M':
        return ReadMWord(letterPos, pos, line);
    default:
        break;
    }
    // The configured letters are looked up before the fixed addresses, so a letter assigned to an
    // axis loses its other meaning. G, T and M are handled above and cannot be taken over.
    int slot = AxisSlotOf(c);
    if (slot >= 0) {
        ReadAxisWord(slot, letterPos, pos, line);
        return WordResult::kNext;
    }
    // Must stand before the centre lookup, which would otherwise claim K as an arc offset during a
    // cycle.
    if (c == 'K' && CycleActive()) {
        ReadCycleK(letterPos, pos, line);
        return WordResult::kNext;
    }
    slot = CentreSlotOf(c);
    if (slot >= 0) {
        ReadCentreWord(slot, letterPos, pos, line);
        return WordResult::kNext;
    }
    if (c == 'C' && IsOsp() && line[letterPos + 1] == 'A' && line[letterPos + 2] == 'L' &&
        line[letterPos + 3] == 'L')
        return ReadOspCall(letterPos, pos, line);
    switch (c) {
    case 'R':
        return ReadRWord(letterPos, pos, line);
    case 'P':
        return ReadPWord(letterPos, pos, line);
    case 'Q':
        pos = letterPos + 1;
        ScanCoordinate(pos, line, gNcModalState.peckDepth);
        // A HEIDENHAIN peck depth may carry a sign; the magnitude alone is kept.
        if (IsHeidenhain() && (CycleActive() || HeidenhainCycleDefined()))
            gNcModalState.peckDepth = std::fabs(gNcModalState.peckDepth);
        break;
    case 'L':
        ReadLWord(letterPos, pos, line);
        break;
    case 'D':
        ReadDWord(letterPos, pos, line);
        break;
    case 'H':
        ReadHWord(letterPos, pos, line);
        break;
    case 'F':
        ReadFWord(letterPos, pos, line);
        break;
    case 'O':
        pos = letterPos + 1;
        ScanIntWord(pos, line, gNcModalState.oWord);
        break;
    case 'S':
        ReadSWord(letterPos, pos, line);
        break;
    case 'N':
        ReadNWord(letterPos, pos, line);
        break;
    case '(':
        // The comment can hold a tool definition, so it is examined before its text is skipped.
        ReadToolFromCommentLine();
        pos = letterPos;
        SkipComment(pos, line);
        break;
    case ';':
        // For HEIDENHAIN the rest of the line behind ";" is a remark; elsewhere the character is
        // passed over and reading goes on.
        if (IsHeidenhain()) return WordResult::kEndBlock;
        pos = letterPos + 1;
        break;
    default:
        pos = letterPos + 1; // lower-case letters, digits, blanks, "/" and the rest
        break;
    }
    return WordResult::kNext;
}

// End of block, steps 1 to 7.
void FinishBlock() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    // 1. The rotation of a G68 block.
    if (IsFanuc() && modal.gWord == 68) FinishRotation();
    // 2. HEIDENHAIN: I, J, K are the centre itself.
    if (IsHeidenhain() && modal.centreGiven == 1) {
        // Both plane axes are written, even if the line named one of them, and this has to happen
        // before CompleteArcBlock reads the centre. In incremental mode the values count from the
        // start point.
        for (int axis : {int(move.planeAxis1), int(move.planeAxis2)}) {
            if (axis < 0 || axis > 2) continue;
            move.centre[axis] = modal.incremental ? move.start[axis] + modal.centreOffset[axis]
                                                  : modal.centreOffset[axis];
        }
        // 2 means already converted. The state survives into the next block, and without the
        // change an incremental centre would be added to the new start again.
        modal.centreGiven = 2;
    }
    // 3. Arcs.
    if (IsArcMotion(move.motion)) CompleteArcBlock();
    // 4. A HEIDENHAIN block that only defines the centre.
    if (IsHeidenhain() && modal.centreGiven != 0 && move.motion < kMoveArcCw) move.arcLength = 0.0;
    // 5. G10 holds for one block.
    modal.lMode = 0;
    modal.g10Active = 0;
    // 6. Coordinate changes that complete at the end of the block (OSP G16
    // reads ospCoordinateMode, so it is cleared after).
    FinishCoordinateChanges();
    modal.ospCoordinateMode = 0;
    // 7. CHECK F0: a feed move with feed 0.
    if (gControllerSettings.checkF0 && move.motion > 0 && move.feed == 0.0 &&
        move.start != move.end)
        gNcErrorCode = kNcErrorZeroFeed;
}

// A reader plug-in's element: a move below kind 1000, else a tool change.
void InterpretPluginElement() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    const PluginElement& element = gPluginElement;
    move.start = move.end;
    if (element.kind >= 1000) {
        gPluginToolActive = 0;
        // Kind 1007 calls tool 7. Kind 1000 gives tool call 0 and leaves the modal tool alone.
        modal.toolCall = element.kind - 1000;
        if (modal.toolCall > 0) modal.modalTool = modal.toolCall;
        return;
    }
    move.end = element.end;
    move.centre = element.centre;
    move.feed = element.feed;
    move.motion = element.kind;
    move.planeCode = element.plane;
    move.produced = 1;
    // Straight moves are complete at this point; an arc still needs its plane axes, radii and
    // sweep.
    if (!IsArcMotion(element.kind)) return;
    SelectPlane();
    const int a1 = move.planeAxis1, a2 = move.planeAxis2;
    SlotTriple startVector{};
    // The plug-in delivers the centre as absolute coordinates, so no I/J/K or R handling takes
    // part.
    startVector[a1] = move.start[a1] - move.centre[a1];
    startVector[a2] = move.start[a2] - move.centre[a2];
    ComputeArcSweep(element.kind, startVector);
}

} // namespace

void ReadFeedWordValue(int letterPos, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    // The table modes count the word's text up to the next letter, "(" or
    // line feed, blanks included.
    const int textLength = NcWordEnd(pos, line) - pos;
    double value = 0.0;
    ScanReal(pos, line, value);
    const int mode = gControllerSettings.feedrateMode;
    // In mode 3 F12 picks table entry 12, while F120 is a feed of 120.
    const bool fromTable =
        mode == 1 || (mode == 2 && textLength == 1) || (mode == 3 && textLength <= 2);
    if (!fromTable) {
        move.feed = value;
    } else if (!(value >= 0.0 && value < kFeedTableSize)) {
        SetNcWordRangeError(WordText(letterPos, line));
    } else {
        modal.fNumber = static_cast<int>(value);
        move.feed = gControllerSettings.feedTable.feed[modal.fNumber];
    }
    // InterpretBlock reloads this value at the start of a block, which is how F stays in force.
    // After a range error it receives the feed the move already had.
    modal.modalFeed = move.feed;
}

void InterpretBlock() {
    if (gReaderPluginIndex >= 0) {
        InterpretPluginElement();
        return;
    }
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    // Block start.
    move.start = move.end;
    if (!IsHeidenhain()) {
        modal.centreOffset = SlotTriple{};
        modal.centreGiven = 0; // HEIDENHAIN keeps a centre from block to block
    }
    // Needed afresh because a HEIDENHAIN cycle call replaces the move's feed for its own block.
    move.feed = modal.modalFeed;
    ClearInterferenceStopState();
    gRadiusOffsetAlarm = 0;
    gReferenceReturn.kind = kReferenceNone;
    modal.dwellInBlock = 0;
    modal.cyclePending = 0;
    modal.machineCoordinates = 0;
    gLocalShift.set = 0;
    // A P number from an earlier G10 must not serve this block's R or axis words.
    gBlockInterpreterState.dataNumberGiven = 0;
    gBlockInterpreterState.dataNumber = 0;
    // The words, from the first character up to the line feed.
    const char* line = gNcReaderState.lineText;
    const int end = NcLineEnd(line);
    int pos = 0;
    while (pos < end) {
        const int letterPos = pos;
        if (DispatchWord(letterPos, pos, line) == WordResult::kEndBlock) break;
        // Guarantees progress: a handler that left the position at its letter would otherwise be
        // called for it endlessly.
        if (pos <= letterPos) pos = letterPos + 1;
    }
    FinishBlock();
}

void ReadHeidenhainCycleParams(int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    int p = pos;
    // P1 and P01 mean the same. For other digits the function returns with pos unmoved, and the
    // characters are then passed over one by one.
    if (line[p] == '0') ++p; // P01 .. P05
    const char digit = line[p];
    if (digit < '1' || digit > '5') return;
    pos = p + 1;
    // P01 to P05 occupy the elements 0 to 4.
    double& value = modal.heidenhainParams[digit - '1'];
    // The meaning of P03 to P05 depends on the cycle, so its G code has to be read before them.
    const bool deepHole = modal.heidenhainCycleCode == 73 || modal.heidenhainCycleCode == 83;
    switch (digit) {
    case '1': // set-up clearance
        ScanNumberMilliUnlessDecimal(pos, line, value);
        break;
    case '2': // depth
        ScanCoordinate(pos, line, value);
        modal.cyclePending = 1;
        break;
    case '3': // plunging depth of G73/G83, else the dwell
        if (deepHole)
            ScanCoordinate(pos, line, value);
        else
            ScanNumberMilli(pos, line, value);
        break;
    case '4': // dwell of G73/G83, else the feed
        if (deepHole)
            ScanNumberMilli(pos, line, value);
        else
            ScanReal(pos, line, value);
        break;
    default: // 5: the feed of G73/G83
        // In the other cycles P05 has no meaning and its value is not stored.
        if (deepHole) ScanReal(pos, line, value);
        break;
    }
}

void ResetNcState() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    const ControllerSettings& controller = gControllerSettings;
    NcReaderState& reader = gNcReaderState;
    // 1. The initial plane.
    move.planeCode = controller.initialPlane;
    // The plane code above has to be in place before SelectPlane derives the axes from it.
    ClearCommentToolStatuses();
    SelectPlane();
    // 2. Values set to 0; the return level from the controller.
    modal.rotationCentre = {};
    modal.rotationAngle = {};
    modal.mirrorPoint = SlotTriple{};
    gReferenceReturn.intermediate = SlotTriple{};
    modal.spindleSpeed = 0.0;
    modal.modalFeed = 0.0;
    move.feed = 0.0;
    move.lengthOffset = 0.0;
    move.radiusOffset = 0.0;
    ResetCompensationRecords();
    modal.returnMode = controller.returnLevel;
    // 3. States, flags and counters off.
    modal.mirrorAxis = {};
    modal.mirrorOn = 0;
    modal.scalingOn = 0;
    modal.uniformScaling = 0;
    modal.rotationState = 0;
    modal.rotationCount = 0;
    modal.rotationAxis = {};
    move.spindle = 0;
    gReferenceReturn.kind = kReferenceNone;
    gReferenceReturn.phase = 0;
    gReferenceReturn.pointNumber = 0;
    gReferenceReturn.intermediateGiven = {};
    gReferenceReturn.g29TargetGiven = {};
    move.produced = 0;
    move.motion = kMoveRapid;
    modal.dwellInBlock = 0;
    modal.cyclePending = 0;
    gCompensationState = 0;
    modal.ospCoordinateMode = 0;
    modal.g10Active = 0;
    modal.secondLevelPending = 0;
    modal.noCycleMotion = 0;
    modal.centreGiven = 0;
    modal.g49Pending = 0;
    modal.machineCoordinates = 0;
    gLocalShift.set = 0;
    modal.firstG92Seen = 0;
    gCornerArcRequest = 0;
    move.xGiven = move.yGiven = move.zGiven = 0;
    modal.modalTool = 0;
    modal.rigidTap = 0;
    gNcErrorCode = kNcErrorNone;
    ResetNcErrorDetail();
    modal.compensationSide = 0;
    modal.lengthSign = 0;
    modal.incremental = 0;
    modal.endState = 0;
    reader.mainLine = 0;
    reader.executedBlock = 0;
    reader.paneLine = 0;
    // Entries still queued from an earlier run are dropped by clearing the count and the read
    // position together; the same goes for the lists below.
    gRapidSplitList.count = gRapidSplitList.next = 0;
    gCycleStepList.count = gCycleStepList.next = 0;
    gToolAxisQueue.count = gToolAxisQueue.next = 0;
    gPreReadBuffer.count = gPreReadBuffer.index = 0;
    gLookaheadActive = 0;
    // 4. Shifts; the work offsets of the run start.
    modal.localShiftTable.fill(Vec3{});
    modal.g92Shift = SlotTriple{};
    // Has to come before step 8, which saves the total work offset as that of the run start.
    InitWorkOffsets();
    // 5. Tool slot 0 of the plug-ins, unless a whole-file definition keeps it.
    ToolTable& tools = gToolTable;
    // Slot 0 is cleared in all five tables or in none, so an empty table among them leaves the
    // others as they are.
    if (IsCommentToolSlotKept() != 1 && !tools.tools.empty() && !tools.pen.empty() &&
        !tools.shift.empty() && !tools.lengths.empty() && !tools.arbors.empty()) {
        tools.tools[0].type = -1;
        tools.pen[0] = -1;
        tools.shift[0] = kUnsetSlotShift;
        tools.lengths[0].kind = 0;
        tools.arbors[0].defined = 0;
    }
    if (!gCommentToolDefined) gPluginToolActive = 0;
    // 6. Number format and cycles.
    modal.decimalMode = controller.decimalPoint;
    modal.cycleCode = kNoCycle;
    modal.heidenhainCycleCode = kNoCycle;
    // 7. Search for the start code unless there is none.
    modal.startCodeState = (controller.endOfRecord == ' ' || gReaderPluginIndex >= 0) ? 1 : 0;
    // 8. The run starts at the tool position.
    const SlotTriple here{gToolPosition.x, gToolPosition.y, gToolPosition.z};
    gPreviousToolPosition = gToolPosition;
    modal.startPoint = gToolPosition;
    // All these positions get the same point, because the first block takes its start from end and
    // incremental words add to programmedPosition.
    move.transformedEnd = here;
    move.end = here;
    modal.programmedPosition = here;
    modal.offsetAtRunStart = gTotalWorkOffset;
    // 9. The alarm reports start afresh.
    PrepareRunReports();
    gRadiusOffsetAlarm = 0;
    // Subprogram files are looked up in the folder of the current NC program.
    if (!gNcProgramPath.empty()) {
        // Without a program path the folder from before is kept.
        char folder[kNcLineCapacity] = {};
        DirectoryOfPath(gNcProgramPath.c_str(), folder);
        reader.programFolder = folder;
    }
    gBlockInterpreterState.dataNumberGiven = 0;
}

// Clears the arc start vector and the G10 number as well; ResetNcState touches just the number's
// given flag in this record.
void ResetBlockInterpreter() {
    gBlockInterpreterState = BlockInterpreterState{};
}
