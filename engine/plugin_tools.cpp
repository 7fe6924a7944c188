// Plug-in tool definitions into tool slot 0: the conversions between tool
// records and the plug-ins' value groups, the calls of the comment-tool
// plug-in (per NC line and per NC file) and of a reader plug-in, and the
// checks of what they hand over. A definition with a value the cutters
// cannot use (a pen outside 0-7, a negative or non-finite dimension, a name
// without its end, an unknown type, length kind or arbor step count) is
// refused with a message that names the plug-in, and changes nothing.
#include "engine/plugin_tools.h"

#include <cmath>
#include <cstring>

#include "engine/active_tool.h"
#include "platform/message_box.h"
#include "platform/ui.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

// Plug-in calls work on values seeded from slot 0, and what they return is converted and checked
// before it becomes the active tool. The comment calls edit local copies, so tool, length and
// arbor are accepted or refused separately; the reader writes the slot in place and is rolled back
// on refusal. Tools, lengths and arbors go to gToolTable and to gActiveTool together, since both
// hold a copy. The conversions share gPluginToolValues, whose contents last between calls.
// Activation comes last, once the slot, shift and pen agree.
PluginToolValues gPluginToolValues;
int32_t gCommentToolStatus[3] = {0, 0, 0};
int32_t gCommentToolEnabled = 1;
int32_t gCommentToolSlotKept = 0;
std::string gPluginToolRefusal;

namespace {

// The offset is added to the record's type: code 103 means type 3 with a shank, code 3 the same
// type without one.
constexpr int kTypeShankBase = 100;   // 100 + type: neckValues[1] is the shank diameter
constexpr int kTypeGeneralTip = 1000; // a general cutter with a tip diameter
// Both general codes must be tested before the plain offset rule, which would turn 1100 into type
// 1000 and have it refused as unknown.
constexpr int kTypeGeneralTipShank = 1100;

const char kCommentSource[] = "the comment-tool plug-in (vavorud)";
const char kCommentSourceJapanese[] = "コメント工具プラグイン(vavorud)";
const char kReaderSource[] = "the reader plug-in";
const char kReaderSourceJapanese[] = "読み込みプラグイン";

bool Finite(float v) {
    return std::isfinite(v);
}
// The finite test is needed for infinity, which passes the comparison; a NaN would already fail
// it. Zero is accepted.
bool Dimension(float v) {
    return std::isfinite(v) && v >= 0.0f;
}

// The reason a tool record from a plug-in cannot be used; empty when it can.
std::string ToolProblem(const ToolRecord& t) {
    // Expects the type after ToolFromPluginValues: the offsets 100, 1000 and 1100 are gone and a
    // T-throw tool has become flat, ball or bull nose.
    const bool known = (t.type >= kToolGeneral && t.type <= kToolOval) ||
                       t.type == kToolRadiusMill || t.type == kToolScribing;
    if (!known) return "its type " + std::to_string(t.type) + " is unknown";
    if (!Dimension(t.diameter) || !Dimension(t.fluteLength) || !Dimension(t.shankDiameter) ||
        !Dimension(t.tipDiameter) || !Dimension(t.tipWidth) || !Dimension(t.throwWidth))
        return "a diameter, length or width is negative or not a number";
    if (!Finite(t.cornerRadius) || !Finite(t.cornerOffset) || !Finite(t.cornerRadius2) ||
        !Finite(t.taperAngle) || !Finite(t.neckTaperAngle))
        return "a radius or angle is not a number";
    // A negative corner radius is let through for the general cutter alone; the test above has
    // already excluded NaN and infinity for every type.
    if (t.cornerRadius < 0.0f && t.type != kToolGeneral) return "its corner radius is negative";
    return "";
}

// Expects the record after ToolLengthFromPluginValues, so values[5] holds the plug-in's first
// extra value. Only values[0] and values[5] must not be negative; the others need only be finite.
std::string LengthProblem(const ToolLengthRecord& l) {
    const int k = l.kind;
    if (!(k == 0 || k == 1 || k == 2 || k == 3 || k == 11 || k == 12 || k == 13))
        return "its length kind " + std::to_string(k) + " is unknown";
    for (float v : l.values)
        if (!Finite(v)) return "a length value is not a number";
    if (l.values[0] < 0.0f || l.values[5] < 0.0f) return "a length value is negative";
    return "";
}

std::string ArborProblem(const ArborRecord& a) {
    // An undefined arbor passes whatever its other fields hold, which lets a plug-in take the
    // arbor away.
    if (!a.defined) return "";
    if (a.count < 0 || a.count > kArborMaxSteps)
        return "its arbor step count " + std::to_string(a.count) + " is outside 0 to 10";
    if (a.kind < 0 || a.kind > 2) return "its arbor kind is unknown";
    // Every array entry is checked, also those past count, so a plug-in has to leave usable
    // numbers in the unused steps too.
    for (float v : a.diameters)
        if (!Dimension(v)) return "an arbor diameter is negative or not a number";
    for (float v : a.lengths)
        if (!Dimension(v)) return "an arbor length is negative or not a number";
    return "";
}

// The name buffer after the call: the name, or a refusal when the plug-in
// left no terminating zero in it.
bool NameOf(const char (&buffer)[kVlToolNameSize], std::string* name) {
    // The search stays within the array; the assignment below reads up to the first zero and would
    // run past the end without one. Callers clear the buffer first, so a plug-in that writes no
    // name gives an empty one.
    const void* end = std::memchr(buffer, 0, sizeof buffer);
    if (end == nullptr) return false;
    *name = buffer;
    return true;
}

// 1 once a refusal was shown in this run: a comment that every line repeats
// is told once.
int gRefusalShown = 0;

// Refuses a definition: the message names the plug-in and the problem.
int Refuse(const char* source, const char* sourceJapanese, const std::string& problem) {
    // The text is stored before the shown-once test, so gPluginToolRefusal names the latest
    // refusal even when its message box is suppressed.
    gPluginToolRefusal = std::string("The tool from ") + source + " was not used: " + problem + ".";
    if (gRefusalShown) return -1;
    gRefusalShown = 1;
    const std::string japanese =
        std::string(sourceJapanese) + "の工具は使いません(値が不正です: " + problem + ")。";
    ShowTopmostMessage(japanese.c_str(), gPluginToolRefusal.c_str(), "VELMOR2000",
                       kMessageBoxOk | kMessageBoxIconWarning);
    return -1;
}

// The routines below index element 0 of these five tables without further tests, so each public
// reading routine asks this first.
bool SlotZeroExists() {
    const ToolTable& t = gToolTable;
    return !t.tools.empty() && !t.lengths.empty() && !t.arbors.empty() && !t.shift.empty() &&
           !t.pen.empty();
}

// The ActivateTool pair for the current tool, and the tool panel's repaint.
void ActivatePluginTool() {
    const int t = gActiveTool.toolNumber;
    ActivateTool(t, 1, 0.0);
    ActivateTool(t, 0, gWorkpieceGrid.pitch);
    if (gIniSettings.viewT && gMainWindowHandles.toolPanel != 0)
        SendMessageTo(WindowHandle(gMainWindowHandles.toolPanel), Message::paint, 0, 0);
}

// Tool slot 0 made the active tool with the given shift and pen.
void UseSlotZero(float shift, int pen) {
    // The caller must have stored the tool in slot 0 and checked pen against 0 to kPenMax, because
    // pen indexes kPenCodes here.
    ToolTable& table = gToolTable;
    ActiveTool& at = gActiveTool;
    at.tool = table.tools[0];
    at.lengthShift = shift;
    table.shift[0] = shift;
    at.penIndex = pen;
    table.pen[0] = pen;
    gPenByte = kPenCodes[pen];
    gPluginToolActive = 1;
    gPanelToolNumber = 0;
    at.toolNumber = 0;
    // Length and arbor come from slot 0 as well, so nothing of the previously active tool number
    // stays behind. A later length or arbor call then replaces them in both places.
    at.length = table.lengths[0];
    at.arbor = table.arbors[0];
}

// The tool call of the comment plug-in (per line or per file): 1 when a tool
// was defined, 0 when not, -1 when refused. status is the call's word.
int CallCommentTool(VAVORUDTOOL_FN* entry, const char* text, int32_t* status, bool wholeFile) {
    ToolTable& table = gToolTable;
    PluginToolValues& v = gPluginToolValues;
    // The copy starts from the slot's present values, so an argument the plug-in leaves alone
    // keeps its old value, and a refusal drops the copy.
    ToolRecord copy = table.tools[0];
    copy.name.clear();
    table.tools[0].name.clear();
    char name[kVlToolNameSize] = {};
    float shift = gActiveTool.lengthShift;
    int32_t pen = gActiveTool.penIndex;
    // The conversion reads the taper angle from this group rather than from the record, so it is
    // loaded here and again after the call, when the plug-in may have changed it.
    v.taperValues[0] = copy.taperAngle;
    v.taperValues[1] = copy.tipDiameter;
    entry(text, &copy.type, &copy.diameter, v.cornerValues, &copy.cornerOffset, &copy.cornerRadius2,
          &copy.taperAngle, v.neckValues, v.widthValues, &copy.fluteLength, name, &shift, &pen,
          status);
    std::string text_name;
    // The name is tested before the status word, so a name without its end is refused even when
    // the plug-in reports no tool.
    if (!NameOf(name, &text_name))
        return Refuse(kCommentSource, kCommentSourceJapanese, "its name has no end");
    table.tools[0].name = text_name;
    copy.name = text_name;
    v.taperValues[0] = copy.taperAngle;
    ToolFromPluginValues(&copy, v.cornerValues, v.taperValues, v.neckValues, v.widthValues);
    if (*status <= 0) return 0;
    // The first problem found is the one reported: the record, then the pen, then the shift.
    std::string problem = ToolProblem(copy);
    if (problem.empty() && (pen < 0 || pen > kPenMax))
        problem = "its pen " + std::to_string(pen) + " is outside 0 to 7";
    if (problem.empty() && !Finite(shift)) problem = "its shift is not a number";
    if (!problem.empty()) return Refuse(kCommentSource, kCommentSourceJapanese, problem);
    // The shape is derived only from checked values, and before the record is copied to the slot
    // and from there to the active tool.
    DeriveToolShape(&copy);
    copy.defined = 1;
    table.tools[0] = copy;
    UseSlotZero(shift, pen);
    if (wholeFile) {
        gCommentToolSlotKept = 1;
        gCommentToolDefined = 1;
    }
    return 1;
}

int CallCommentLength(VAVORUDTOOLLEN_FN* entry, const char* text, int32_t* status) {
    ToolTable& table = gToolTable;
    ToolLengthRecord copy = table.lengths[0];
    float* lv = gPluginToolValues.lengthValues;
    // Only kind 3 uses the second and third extra values. The kind before the call decides what is
    // loaded, the kind after it what is read back.
    ToolLengthToPluginValues(copy, lv);
    entry(text, &copy.kind, &copy.values[0], &copy.values[1], &copy.values[2], lv, status);
    ToolLengthFromPluginValues(&copy, lv);
    if (*status <= 0) return 0;
    const std::string problem = LengthProblem(copy);
    if (!problem.empty()) return Refuse(kCommentSource, kCommentSourceJapanese, problem);
    table.lengths[0] = copy;
    gActiveTool.length = copy;
    return 1;
}

int CallCommentArbor(VAVORUDARBOR_FN* entry, const char* text, int32_t* status) {
    ToolTable& table = gToolTable;
    ArborRecord copy = table.arbors[0];
    // The arbor needs no value group: its fields are passed directly. A positive status with
    // defined 0 passes the check and removes the arbor from the slot and the active tool.
    entry(text, &copy.defined, &copy.kind, &copy.count, copy.diameters, copy.lengths,
          copy.taperFlags, status);
    if (*status <= 0) return 0;
    const std::string problem = ArborProblem(copy);
    if (!problem.empty()) return Refuse(kCommentSource, kCommentSourceJapanese, problem);
    table.arbors[0] = copy;
    gActiveTool.arbor = copy;
    return 1;
}

} // namespace

void ToolFromPluginValues(ToolRecord* record, const float cornerValues[2],
                          const float taperValues[2], const float neckValues[2],
                          const uint32_t widthValues[2]) {
    ToolRecord& t = *record;
    t.cornerRadius = cornerValues[0];
    t.neckTaperAngle = neckValues[0];
    // The bits are copied, not the number: width 1.0 arrives as the word 0x3F800000, which a cast
    // would turn into 1065353216.0.
    std::memcpy(&t.tipWidth, &widthValues[0], sizeof t.tipWidth);
    const int code = t.type;
    if (code == kTypeGeneralTipShank || code == kTypeGeneralTip) {
        t.type = kToolGeneral;
        t.shankDiameter = code == kTypeGeneralTipShank ? neckValues[1] : 0.0f;
        t.taperAngle = taperValues[0];
        t.tipDiameter = taperValues[1];
    } else {
        t.tipDiameter = 0.0f;
        // Negative codes come this way too and keep their sign, which the reader routine takes to
        // mean that no tool was given.
        if (code < kTypeShankBase) {
            t.shankDiameter = 0.0f;
        } else {
            t.shankDiameter = neckValues[1];
            t.type = code - kTypeShankBase;
        }
    }
    // The test uses the type after the offset is removed, so a T-throw tool with a shank is
    // recognised as well.
    if (t.type == kToolTThrow) {
        const float r = t.cornerRadius, d = t.diameter;
        t.throwWidth = cornerValues[1];
        std::memcpy(&t.throwValue1, &widthValues[0], sizeof t.throwValue1);
        std::memcpy(&t.throwValue2, &widthValues[1], sizeof t.throwValue2);
        // The flute length is raised to at least the corner radius: flute 1 with radius 2 becomes
        // 2.
        if (t.fluteLength < r) t.fluteLength = r;
        t.cornerRadius2 = r;
        // Diameter 10 with radius 2 gives offset 3 and a bull nose; radius 5 gives offset 0 and a
        // ball; radius 0 gives offset 5 and a flat tool. The comparisons with zero and with twice
        // the radius are exact.
        t.cornerOffset = d * 0.5f - r;
        // For this type widthValues[0] was throwValue1, so the tip width copied from it above is
        // meaningless and must be cleared.
        t.tipWidth = t.neckTaperAngle = t.taperAngle = 0.0f;
        t.type = r == 0.0f ? kToolFlat : (d == 2.0f * r ? kToolBall : kToolBullNose);
    } else {
        t.throwWidth = 0.0f;
        t.throwValue1 = t.throwValue2 = 0;
    }
}

void ToolLengthFromPluginValues(ToolLengthRecord* record, const float lengthValues[3]) {
    record->values[5] = lengthValues[0];
    // For other kinds the record keeps its own values[3] and values[4].
    if (record->kind == 3) {
        record->values[3] = lengthValues[1];
        record->values[4] = lengthValues[2];
    }
}

void ToolToPluginValues(const ToolRecord& record, int32_t* typeCode, float cornerValues[2],
                        float neckValues[2], uint32_t widthValues[2]) {
    *typeCode = record.type + (record.shankDiameter > 0.0f ? kTypeShankBase : 0);
    cornerValues[0] = record.cornerRadius;
    neckValues[0] = record.neckTaperAngle;
    // The width words have two meanings, chosen by the type: two raw throw values, or the tip
    // width's bits in the first word. In the second case cornerValues[1] and widthValues[1] are
    // left as they were.
    if (record.type == kToolTThrow) {
        cornerValues[1] = record.throwWidth;
        std::memcpy(&widthValues[0], &record.throwValue1, sizeof widthValues[0]);
        std::memcpy(&widthValues[1], &record.throwValue2, sizeof widthValues[1]);
    } else {
        std::memcpy(&widthValues[0], &record.tipWidth, sizeof widthValues[0]);
    }
}

void ToolLengthToPluginValues(const ToolLengthRecord& record, float lengthValues[3]) {
    lengthValues[0] = record.values[5];
    if (record.kind == 3) {
        lengthValues[1] = record.values[3];
        lengthValues[2] = record.values[4];
    }
}

int ReadToolFromCommentLine(const char* lineText) {
    const CommentToolPlugin& p = gPluginTables.commentTool;
    // The tool entry is required even for lengths and arbors: without it the other two are not
    // called.
    if (p.VAVORUDTOOL == nullptr || gCommentToolEnabled != 1 || !SlotZeroExists()) return 0;
    int32_t* status = gCommentToolStatus;
    int refused = 0;
    // Status words last from line to line, so a 2 set by one line silences that call until
    // ClearCommentToolStatus. The three calls are independent, and a refusal in one does not stop
    // the next.
    if (status[kCommentToolStatusTool] != kCommentToolStopCalling)
        refused |=
            CallCommentTool(p.VAVORUDTOOL, lineText, &status[kCommentToolStatusTool], false) < 0;
    if (p.VAVORUDTOOLLEN && status[kCommentToolStatusLength] != kCommentToolStopCalling)
        refused |=
            CallCommentLength(p.VAVORUDTOOLLEN, lineText, &status[kCommentToolStatusLength]) < 0;
    if (p.VAVORUDARBOR && status[kCommentToolStatusArbor] != kCommentToolStopCalling)
        refused |= CallCommentArbor(p.VAVORUDARBOR, lineText, &status[kCommentToolStatusArbor]) < 0;
    if (refused) return -1;
    // A length or arbor alone activates nothing unless a plug-in tool is already active.
    if (gPluginToolActive == 1 && (status[0] > 0 || status[1] > 0 || status[2] > 0))
        ActivatePluginTool();
    // The result tells whether a plug-in tool is active, so it is also 1 for a line that defines
    // nothing after an earlier one did.
    return gPluginToolActive == 1 ? 1 : 0;
}

int ReadToolFromCommentFile(const char* ncPath) {
    const CommentToolPlugin& p = gPluginTables.commentTool;
    if (p.VAVORUDTOOLF == nullptr || gCommentToolEnabled != 1 || !SlotZeroExists()) return 0;
    int refused = 0;
    // Local status words keep the whole-file calls from changing the per-line ones, including
    // their stop value.
    int32_t toolStatus = 0, lengthStatus = 0, arborStatus = 0;
    refused |= CallCommentTool(p.VAVORUDTOOLF, ncPath, &toolStatus, true) < 0;
    if (p.VAVORUDTOOLLENF)
        refused |= CallCommentLength(p.VAVORUDTOOLLENF, ncPath, &lengthStatus) < 0;
    if (p.VAVORUDARBORF) refused |= CallCommentArbor(p.VAVORUDARBORF, ncPath, &arborStatus) < 0;
    // Activation comes before the refusal test, so the parts that were accepted are in use even
    // when the result is -1.
    if (gPluginToolActive == 1) ActivatePluginTool();
    if (refused) return -1;
    return gPluginToolActive == 1 ? 1 : 0;
}

int ReadToolFromReaderPlugin(int readerSlot, const char* ncPath, double start[3], int* hasStart) {
    *hasStart = 0;
    if (readerSlot < 0 || readerSlot >= kPluginSlots || !SlotZeroExists()) return 0;
    const ReaderPlugin& p = gPluginTables.reader[readerSlot];
    ToolTable& table = gToolTable;
    PluginToolValues& v = gPluginToolValues;
    // The plug-in gets the file's path before it is asked for anything.
    if (p.VLREADOPEN) p.VLREADOPEN(ncPath);
    int refused = 0;
    if (p.VLREADTOOL) {
        // The plug-in writes slot 0 itself; a refused definition restores it.
        const ToolRecord before = table.tools[0];
        const float shiftBefore = table.shift[0];
        const int32_t penBefore = table.pen[0];
        ToolRecord& t = table.tools[0];
        t.type = 0;
        t.name.clear();
        char name[kVlToolNameSize] = {};
        v.taperValues[0] = t.taperAngle;
        v.taperValues[1] = t.tipDiameter;
        p.VLREADTOOL(&t.type, &t.diameter, v.cornerValues, &t.cornerOffset, &t.cornerRadius2,
                     &t.taperAngle, v.neckValues, v.widthValues, &t.fluteLength, name,
                     table.shift.data(), table.pen.data());
        std::string problem;
        std::string toolName;
        if (!NameOf(name, &toolName)) problem = "its name has no end";
        t.name = toolName;
        v.taperValues[0] = t.taperAngle;
        ToolFromPluginValues(&t, v.cornerValues, v.taperValues, v.neckValues, v.widthValues);
        const float shift = table.shift[0];
        const int32_t pen = table.pen[0];
        // A negative type means the plug-in has no tool, so the record is not checked and the
        // active tool is left alone.
        if (problem.empty() && t.type >= 0) problem = ToolProblem(t);
        // Only the upper limit is tested, since a negative pen means that the active pen stays.
        if (problem.empty() && pen > kPenMax)
            problem = "its pen " + std::to_string(pen) + " is outside 0 to 7";
        if (problem.empty() && !Finite(shift)) problem = "its shift is not a number";
        if (!problem.empty()) {
            table.tools[0] = before;
            table.shift[0] = shiftBefore;
            table.pen[0] = penBefore;
            refused = Refuse(kReaderSource, kReaderSourceJapanese, problem);
        } else if (t.type >= 0) {
            ActiveTool& at = gActiveTool;
            DeriveToolShape(&t);
            t.defined = 1;
            at.tool = t;
            // kUnsetSlotShift marks a shift the plug-in did not give; the active length shift then
            // stays.
            if (shift != kUnsetSlotShift) at.lengthShift = shift;
            if (pen >= 0) {
                at.penIndex = pen;
                gPenByte = kPenCodes[pen];
            }
            gPluginToolActive = 1;
            gPanelToolNumber = 0;
            at.toolNumber = 0;
            // The slot's old arbor and length belong to another tool, so both are switched off
            // until this plug-in supplies its own.
            table.arbors[0].defined = 0;
            at.arbor.defined = 0;
            table.lengths[0].kind = 0;
            at.length.kind = 0;
            // A refused length leaves the new tool in place with length kind 0, while the routine
            // still returns -1.
            if (p.VLREADTOOLLEN) {
                ToolLengthRecord length = table.lengths[0];
                ToolLengthToPluginValues(length, v.lengthValues);
                p.VLREADTOOLLEN(&length.kind, &length.values[0], &length.values[1],
                                &length.values[2], v.lengthValues);
                ToolLengthFromPluginValues(&length, v.lengthValues);
                problem = LengthProblem(length);
                if (problem.empty()) {
                    table.lengths[0] = length;
                    at.length = length;
                } else {
                    refused = Refuse(kReaderSource, kReaderSourceJapanese, problem);
                }
                // The arbor is asked for only after a length was read and accepted; a plug-in
                // without the length call never gets this one.
                if (problem.empty() && p.VLREADARBOR) {
                    ArborRecord arbor = table.arbors[0];
                    p.VLREADARBOR(&arbor.defined, &arbor.kind, &arbor.count, arbor.diameters,
                                  arbor.lengths, arbor.taperFlags);
                    problem = ArborProblem(arbor);
                    if (problem.empty()) {
                        table.arbors[0] = arbor;
                        at.arbor = arbor;
                    } else {
                        refused = Refuse(kReaderSource, kReaderSourceJapanese, problem);
                    }
                }
            }
        }
    }
    if (gPluginToolActive == 1) ActivatePluginTool();
    if (p.VLREADSTARTPOINT) {
        double point[3] = {0.0, 0.0, 0.0};
        p.VLREADSTARTPOINT(point);
        // All three coordinates must be finite before any is copied; otherwise start is untouched,
        // hasStart stays 0 and the result is -1, though a tool accepted above stays active.
        if (std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2])) {
            start[0] = point[0];
            start[1] = point[1];
            start[2] = point[2];
            *hasStart = 1;
        } else {
            refused =
                Refuse(kReaderSource, kReaderSourceJapanese, "its start point is not a number");
        }
    }
    if (refused) return -1;
    return gPluginToolActive == 1 ? 1 : 0;
}

void ClearCommentToolStatus() {
    // Clearing the words also lifts a stop value of 2, so every per-line call is made again. The
    // text in gPluginToolRefusal is kept.
    gCommentToolStatus[0] = gCommentToolStatus[1] = gCommentToolStatus[2] = 0;
    gRefusalShown = 0;
}

// Slot 0, the active tool and gPluginToolActive are not touched here.
void ResetPluginTools() {
    gPluginToolValues = PluginToolValues{};
    ClearCommentToolStatus();
    gCommentToolEnabled = 1;
    gCommentToolSlotKept = 0;
    gPluginToolRefusal.clear();
}
