// The tool definition file (".TTL") and the arbor files it names: every line
// is walked with the setting-file scanners into the tool table. Keywords are
// compared without regard to case, longer keywords before their prefixes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_times.h"
#include "platform/text_encoding.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/paths.h"
#include "settings/setting_file_problems.h"
#include "settings/setting_file_watch.h"
#include "settings/setting_lines.h"
#include "settings/text_scanners.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kMessageCaption = "VELMOR2000";

// State of one tool-file read.
struct ToolFileRead {
    std::string path;
    int lineNumber = 0;
    int currentTool = 1; // the tool to activate: 1, an I line or the command line
    int lineTool = 0;    // the tool of continuation lines, from the last MAGAZINE line
    int magazineSeen = 0;
};

// Truncates toward zero into the int range (0 for NaN).
int TruncateToInt(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return int(-2147483647 - 1);
    return int(value);
}

// Moves pos forward by n, never past the line's terminating NUL.
void Advance(int& pos, const char* line, int n) {
    const int length = int(std::strlen(line));
    pos = std::min(pos + n, length);
}

// Records a refused value: the file, the line and what was refused.
void ReportRefused(const ToolFileRead& read, const char* whatEnglish, const char* whatJapanese,
                   long value) {
    const std::string where = read.path + "(" + std::to_string(read.lineNumber) + "): ";
    const std::string number = std::to_string(value);
    gToolFileProblems.push_back(
        {read.lineNumber, where + whatEnglish + " " + number + " is out of range; not used.",
         where + whatJapanese + " " + number + " は範囲外なので使いません。"});
}

// Records a refused size: the file, the line, the value and what follows.
void ReportRefusedSize(const ToolFileRead& read, const char* whatEnglish, const char* whatJapanese,
                       float value, const char* thenEnglish, const char* thenJapanese) {
    const std::string where = read.path + "(" + std::to_string(read.lineNumber) + "): ";
    char number[32];
    std::snprintf(number, sizeof number, "%g", double(value));
    gToolFileProblems.push_back(
        {read.lineNumber, where + whatEnglish + " " + number + " is out of range; " + thenEnglish,
         where + whatJapanese + " " + number + " は範囲外なので" + thenJapanese});
}

// One message for all problems of a read.
void ShowToolFileProblems() {
    ShowSettingFileProblems(gToolFileProblems,
                            "The TTL-file has errors:", "工具設定ファイルに誤りがあります:", 0);
}

// --- Arbor lists -----------------------------------------------------------

enum ArborKind { kArborFlat = 0, kArborLinear = 1, kArborTapered = 2 };

// Reads the list of an ARBOR, ARBOR2 or ARBOR3 line from pos (just after the
// keyword and its separator) into the record. Entries the list does not reach
// stay as they were.
void ReadArborList(int kind, int& pos, const char* line, ArborRecord& arbor, int setDefined) {
    if (setDefined) arbor.defined = 1;
    arbor.kind = kind;
    ScanFloat(pos, line, arbor.diameters[0]);
    if (kind == kArborTapered) {
        // Triples (length, taper flag, end diameter); zeros in the length and
        // the end diameter end the list.
        int i = 0;
        while (i < kArborMaxSteps) {
            float a = 0.0f, b = 0.0f, c = 0.0f;
            ScanFloatAfterComma(pos, line, a);
            ScanFloatAfterComma(pos, line, b);
            ScanFloatAfterComma(pos, line, c);
            if (a == 0.0f && c == 0.0f) break;
            arbor.lengths[i] = a;
            arbor.taperFlags[i] = TruncateToInt(b);
            arbor.diameters[i + 1] = c;
            ++i;
        }
        arbor.count = i;
    } else if (kind == kArborLinear) {
        for (int i = 0;; ++i) {
            ScanFloatAfterComma(pos, line, arbor.lengths[i]);
            arbor.count = i + 1;
            if (i + 1 == kArborMaxSteps) break;
            ScanFloatAfterComma(pos, line, arbor.diameters[i + 1]);
            if (arbor.diameters[i + 1] == 0.0f && arbor.lengths[i] == 0.0f) {
                arbor.count = i;
                break;
            }
        }
    } else {
        for (int i = 0; arbor.diameters[i] != 0.0f; ++i) {
            ScanFloatAfterComma(pos, line, arbor.lengths[i]);
            arbor.count = i + 1;
            if (i + 1 == kArborMaxSteps) break;
            ScanFloatAfterComma(pos, line, arbor.diameters[i + 1]);
        }
    }
}

// Matches ARBOR3, ARBOR2 or ARBOR at the text; returns the kind, or -1.
int MatchArborKeyword(const char* text, int& keywordLength) {
    if (MatchWord(text, "ARBOR3")) {
        keywordLength = 6;
        return kArborTapered;
    }
    if (MatchWord(text, "ARBOR2")) {
        keywordLength = 6;
        return kArborLinear;
    }
    if (MatchWord(text, "ARBOR")) {
        keywordLength = 5;
        return kArborFlat;
    }
    return -1;
}

// The arbor file name after ATL: blanks skipped, the rest of the line
// without its newline, decoded like every setting text.
std::string ArborNameAfter(int pos, const char* line) {
    SkipBlanksWide(pos, line);
    std::string name(line + pos);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return DecodeSettingText(name);
}

// --- Tool items -------------------------------------------------------------

// Values of an item: the first with ScanFloat, the others after a comma.
struct ItemScan {
    int& pos;
    const char* line;
    float First() {
        float v = 0.0f;
        ScanFloat(pos, line, v);
        return v;
    }
    float Comma() {
        float v = 0.0f;
        ScanFloatAfterComma(pos, line, v);
        return v;
    }
    float Semicolon() {
        float v = 0.0f;
        ScanFloatAfterSemicolon(pos, line, v);
        return v;
    }
    // Replaces the tool's name by the quoted text; returns 1 when there was one.
    int Name(ToolRecord& tool) {
        std::string raw;
        const int found = ScanQuotedName(pos, line, raw);
        tool.name = found ? DecodeSettingText(raw) : std::string();
        return found;
    }
};

void ClearShapeExtras(ToolRecord& tool) {
    tool.cornerRadius = tool.cornerOffset = tool.cornerRadius2 = 0.0f;
    tool.tipDiameter = tool.taperAngle = tool.neckTaperAngle = tool.tipWidth = 0.0f;
}

int CutterType(const ToolRecord& tool) {
    const float d = tool.diameter, r = tool.cornerRadius;
    const bool straight = tool.taperAngle == 0.0f && tool.neckTaperAngle == 0.0f;
    if (d == 2.0f * r && straight) return kToolBall;
    if (d > 0.0f && r == 0.0f && straight) return kToolFlat;
    if (d > 0.0f && r > 0.0f && straight) return kToolBullNose;
    if (r > 0.0f && tool.cornerRadius2 == r && tool.cornerOffset == 0.0f &&
        tool.taperAngle == 0.0f && tool.neckTaperAngle > 0.0f) {
        const double t = tool.neckTaperAngle * kPi / 180.0;
        const double taperBall = 2.0 * r * (std::cos(t) + std::sin(t) * std::tan(t) - std::tan(t));
        if (std::fabs(d - taperBall) < 0.00001) return kToolTaperBall;
    }
    return kToolGeneral;
}

enum TypeWord {
    kWordCutter,
    kWordDrill,
    kWordBall,
    kWordFlat,
    kWordBull,
    kWordKegaki,
    kWordTaperBall,
    kWordVertical,
    kWordOvalR,
    kWordOval,
    kWordTThrow,
    kWordRadius,
    kTypeWordCount
};

// In matching order: a longer word before a word that is its prefix.
constexpr const char* kTypeWords[kTypeWordCount] = {"CUTTER", "DRILL",  "BALL",      "FLAT",
                                                    "BULL",   "KEGAKI", "TAPERBALL", "VERTICAL",
                                                    "OVALR",  "OVAL",   "T-THROW",   "RADIUS"};

// NOTE: a size that is negative, zero or infinite gives the envelope a
// negative or endless radius, which no footprint or time survives. A tool
// whose type item holds one is refused: it stays undefined. The cutting size
// (the diameter, the corner radius of a taper ball) must be above 0, the
// other sizes at least 0 (a flute length of 0 is none given), the radii and
// angles that may be negative finite.
int ToolSizesUsable(const ToolFileRead& read, int word, ToolRecord& tool) {
    struct Size {
        const char* english;
        const char* japanese;
        float value;
        float lowest; // the value must be above it (strict) or at least it
        bool strict;
    };
    // A taper ball is given by its corner radius; its diameter follows.
    const float taperBallRadius = word == kWordTaperBall ? tool.cornerRadius : 1.0f;
    const Size sizes[] = {
        {"corner radius", "コーナー半径", taperBallRadius, 0.0f, true},
        {"diameter", "工具径", tool.diameter, 0.0f, true},
        {"flute length", "刃長", tool.fluteLength, 0.0f, false},
        {"tip diameter", "先端径", tool.tipDiameter, 0.0f, false},
        {"shank diameter", "シャンク径", tool.shankDiameter, 0.0f, false},
        {"tip width", "先端幅", tool.tipWidth, 0.0f, false},
        {"corner radius", "コーナー半径", tool.cornerRadius, -INFINITY, false},
        {"corner offset", "コーナーオフセット", tool.cornerOffset, -INFINITY, false},
        {"second corner radius", "第2コーナー半径", tool.cornerRadius2, -INFINITY, false},
        {"taper angle", "テーパー角", tool.taperAngle, -INFINITY, false},
        {"neck taper angle", "首下テーパー角", tool.neckTaperAngle, -INFINITY, false},
    };
    for (const Size& size : sizes) {
        const bool inside = std::isfinite(size.value) &&
                            (size.strict ? size.value > size.lowest : size.value >= size.lowest);
        if (inside) continue;
        ReportRefusedSize(read, size.english, size.japanese, size.value, "the tool is not defined.",
                          "工具を定義しません。");
        tool = ToolRecord{};
        return 0;
    }
    return 1;
}

// Reads the values of a type word into the tool; pos is just after the word.
void ReadTypeItem(int word, ItemScan& scan, ToolRecord& tool) {
    switch (word) {
    case kWordCutter: {
        tool.diameter = scan.First();
        tool.cornerRadius = scan.Comma();
        tool.cornerOffset = scan.Comma();
        tool.cornerRadius2 = scan.Comma();
        tool.taperAngle = scan.Comma();
        tool.tipDiameter = tool.taperAngle > 0.0f ? scan.Semicolon() : 0.0f;
        tool.neckTaperAngle = scan.Comma();
        tool.shankDiameter = tool.neckTaperAngle > 0.0f ? scan.Semicolon() : 0.0f;
        tool.fluteLength = scan.Comma();
        scan.Name(tool);
        tool.tipWidth = 0.0f;
        if (tool.shankDiameter > 0.0f)
            HolderGeometry(tool.diameter, tool.cornerRadius, tool.taperAngle, tool.neckTaperAngle,
                           tool.fluteLength, tool.shankDiameter);
        tool.type = CutterType(tool);
        break;
    }
    case kWordDrill: {
        const float neck = tool.neckTaperAngle; // as held before this item
        tool.diameter = scan.First();
        tool.taperAngle = scan.Comma();
        tool.fluteLength = scan.Comma();
        if (!scan.Name(tool)) tool.name = gRunState.englishMode ? "Drill" : "ドリル";
        tool.cornerOffset = tool.diameter / 2.0f;
        tool.cornerRadius = 0.0f;
        tool.cornerRadius2 = float(tool.diameter / 2.0 * std::tan(neck * kPi / 180.0));
        tool.neckTaperAngle = 0.0f;
        tool.tipWidth = 0.0f;
        tool.type = kToolGeneral;
        break;
    }
    case kWordBall:
        tool.diameter = scan.First();
        tool.fluteLength = scan.Comma();
        scan.Name(tool);
        ClearShapeExtras(tool);
        tool.cornerRadius = tool.cornerRadius2 = tool.diameter / 2.0f;
        tool.type = kToolBall;
        break;
    case kWordFlat:
        tool.diameter = scan.First();
        tool.fluteLength = scan.Comma();
        scan.Name(tool);
        ClearShapeExtras(tool);
        tool.type = MatchWord(tool.name.c_str(), "KEGAKI") ? kToolScribing : kToolFlat;
        break;
    case kWordBull: {
        tool.diameter = scan.First();
        const float r = scan.Comma();
        tool.fluteLength = scan.Comma();
        scan.Name(tool);
        ClearShapeExtras(tool);
        tool.cornerRadius = r;
        if (r > 0.0f) {
            tool.cornerRadius2 = r;
            tool.cornerOffset = tool.diameter / 2.0f - r;
            tool.type = kToolBullNose;
        } else if (r == 0.0f) {
            tool.type = kToolFlat;
        } else {
            tool.cornerRadius2 = -r;
            tool.type = kToolGeneral;
        }
        break;
    }
    case kWordKegaki:
        tool.diameter = scan.First();
        tool.fluteLength = scan.Comma();
        scan.Name(tool);
        ClearShapeExtras(tool);
        tool.type = kToolScribing;
        break;
    case kWordTaperBall: {
        const float r = scan.First();
        const float neck = scan.Comma();
        tool.shankDiameter = scan.Semicolon();
        tool.fluteLength = scan.Comma();
        scan.Name(tool);
        ClearShapeExtras(tool);
        tool.cornerRadius = r;
        tool.neckTaperAngle = neck;
        const double t = neck * kPi / 180.0;
        tool.diameter = float(2.0 * r * (std::cos(t) + std::sin(t) * std::tan(t) - std::tan(t)));
        if (tool.shankDiameter > 0.0f)
            HolderGeometry(tool.diameter, r, 0.0f, neck, tool.fluteLength, tool.shankDiameter);
        tool.type = kToolTaperBall;
        break;
    }
    case kWordVertical: {
        tool.diameter = scan.First();
        const float width = scan.Comma();
        tool.fluteLength = scan.Comma();
        scan.Name(tool);
        ClearShapeExtras(tool);
        tool.tipWidth = width;
        tool.type = kToolVertical;
        break;
    }
    case kWordOvalR:
    case kWordOval: {
        tool.diameter = scan.First();
        const float b = scan.Comma();
        const float a = scan.Comma();
        const float r = word == kWordOvalR ? scan.Comma() : 0.0f;
        tool.fluteLength = scan.Comma();
        scan.Name(tool);
        ClearShapeExtras(tool);
        tool.cornerRadius2 = b;
        tool.cornerOffset = a;
        tool.cornerRadius = r;
        tool.type = kToolOval;
        break;
    }
    case kWordTThrow: {
        const float d = scan.First();
        float flute = scan.Comma();
        const float r = scan.Comma();
        scan.Comma(); // two values of the format that the simulation does not use
        scan.Comma();
        scan.Name(tool);
        ClearShapeExtras(tool);
        tool.diameter = d;
        tool.fluteLength = std::max(flute, r);
        tool.cornerRadius = r;
        tool.cornerOffset = d / 2.0f - r;
        tool.cornerRadius2 = r;
        tool.type = r == 0.0f ? kToolFlat : (d == 2.0f * r ? kToolBall : kToolBullNose);
        break;
    }
    case kWordRadius: {
        const float d = scan.First();
        const float r = scan.Comma();
        const float h = scan.Comma();
        scan.Name(tool);
        ClearShapeExtras(tool);
        tool.diameter = d;
        tool.cornerRadius = r;
        tool.cornerRadius2 = h;
        tool.cornerOffset = float(ToolProfileOffset(d, r, h));
        tool.fluteLength = r;
        tool.type = kToolRadiusMill;
        break;
    }
    default:
        break;
    }
}

// The four limits of a LIMIT or LIMITS item, read from pos.
void ReadLimits(int& pos, const char* line, float diameter, ToolLimitKind& entry) {
    ItemScan scan{pos, line};
    float first = scan.First();
    if (!std::strchr(line + pos, ',')) {
        if (std::strchr(line + pos, '%')) ScaleBySquare(first, diameter);
        for (float& limit : entry.limits)
            limit = first;
        return;
    }
    entry.limits[0] = first;
    if (PercentBeforeComma(line + pos)) ScaleBySquare(entry.limits[0], diameter);
    for (int k = 1; k < kCutClasses; ++k) {
        entry.limits[k] = scan.Comma();
        const bool scaled = k < kCutClasses - 1 ? PercentBeforeComma(line + pos) != 0
                                                : std::strchr(line + pos, '%') != nullptr;
        if (scaled) ScaleBySquare(entry.limits[k], diameter);
    }
}

// An OPT-F feed table of cut class k, read from pos.
void ReadFeedTable(int& pos, const char* line, int k, ToolLimitRecord& record) {
    ItemScan scan{pos, line};
    record.tableUsed[k] = 1;
    record.feeds[k][0] = scan.First();
    int i = 0;
    while (i < kFeedTablePairs) {
        const float threshold = scan.Comma();
        if (threshold == 0.0f) break;
        record.thresholds[k][i] = threshold;
        const float feed = scan.Comma();
        if (feed == 0.0f) break;
        record.feeds[k][i + 1] = feed;
        ++i;
    }
    record.pairCount[k] = i;
}

int CutClassOf(char c) {
    switch (c) {
    case 'D':
    case 'd':
        return 3;
    case 'U':
    case 'u':
        return 2;
    case 'V':
    case 'v':
        return 1;
    default:
        return 0;
    }
}

// Reads the continuation keyword at pos into tool t. Returns 1 when a keyword
// matched, 2 when it also ends the line, 0 when none matched.
int ReadContinuationItem(const ToolFileRead& read, int& pos, const char* line, int t) {
    ToolTable& table = gToolTable;
    const char* at = line + pos;
    const bool scribing = table.tools[t].type == kToolScribing;
    ItemScan scan{pos, line};
    ToolLengthRecord& length = table.lengths[t];

    // NOTE: LENGTH2A and LENGTH3A are stored as kinds 12 and 13, the kinds the
    // envelope and the display take for the clearance-widened holder.
    struct LengthWord {
        const char* word;
        int kind;
        int values; // 1: value 1; 4: values 1, 2, 3 and 6; 6: values 1 to 6
    };
    static constexpr LengthWord kLengthWords[] = {{"LENGTH2A", 12, 4},
                                                  {"LENGTH2", 2, 4},
                                                  {"LENGTH3A", 13, 6},
                                                  {"LENGTH3", 3, 6},
                                                  {"LENGTH", 1, 1}};
    for (const LengthWord& w : kLengthWords) {
        if (!MatchWord(at, w.word)) continue;
        Advance(pos, line, int(std::strlen(w.word)));
        if (!scribing) length.kind = w.kind;
        length.values[0] = scan.First();
        if (w.values == 4) {
            length.values[1] = scan.Comma();
            length.values[2] = scan.Comma();
            length.values[5] = scan.Comma();
        } else if (w.values == 6) {
            for (int v = 1; v < 6; ++v)
                length.values[v] = scan.Comma();
        }
        // Lengths, heights, angles and the holder diameter: none below 0 or
        // endless; a refused record leaves the tool without one.
        for (int v = 0; v < 6; ++v) {
            const bool readHere = v == 0 || w.values == 6 || (w.values == 4 && (v <= 2 || v == 5));
            const float value = length.values[v];
            if (!readHere || (std::isfinite(value) && value >= 0.0f)) continue;
            ReportRefusedSize(read, w.word, w.word, value, "the tool has no length record.",
                              "工具長を使いません。");
            length.kind = 0;
            break;
        }
        return 1;
    }

    int keywordLength = 0;
    const int arborKind = MatchArborKeyword(at, keywordLength);
    if (arborKind >= 0) {
        Advance(pos, line, keywordLength + 1);
        ReadArborList(arborKind, pos, line, table.arbors[t], !scribing);
        return 1;
    }
    if (MatchWord(at, "ATL")) {
        std::string name = ArborNameAfter(std::min(pos + 3, int(std::strlen(line))), line);
        ReadArborFile(name, table.arbors[t]);
        return 2;
    }
    if (MatchWord(at, "SHIFT")) {
        Advance(pos, line, 6);
        table.shift[t] = scan.First();
        return 1;
    }
    if (MatchWord(at, "PEN")) {
        Advance(pos, line, 4);
        const float value = scan.First();
        const int pen = TruncateToInt(value);
        // NOTE: a pen outside 0..7 indexes the colour tables; it is refused
        // and the tool keeps its pen.
        if (pen < 0 || pen > kPenMax)
            ReportRefused(read, "pen", "ペン番号", pen);
        else
            table.pen[t] = pen;
        return 1;
    }
    const int limits = MatchWord(at, "LIMITS");
    if (limits || MatchWord(at, "LIMIT")) {
        const int wordLength = limits ? 6 : 5;
        const char after = int(std::strlen(at)) > wordLength ? at[wordLength] : '\0';
        const bool report = after == 'P' || after == 'p';
        Advance(pos, line, wordLength + (report ? 2 : 1));
        ToolLimitKind& entry = table.limitKinds[t];
        entry.kind = (limits ? 2 : 1) + (report ? 10 : 0);
        ReadLimits(pos, line, table.tools[t].diameter, entry);
        return 1;
    }
    if (MatchWord(at, "OPT-F")) {
        Advance(pos, line, 6);
        const int k = CutClassOf(line[pos]);
        ReadFeedTable(pos, line, k, table.limits[t]);
        return 1;
    }
    if (MatchWord(at, "NAME=")) return 2;
    return 0;
}

// Item scan of a MAGAZINE or continuation line of tool t from pos.
void ScanToolItems(ToolFileRead& read, const char* line, int pos, int t) {
    const int length = int(std::strlen(line));
    pos = std::min(pos, length);
    SkipBlanksEquals(pos, line);
    bool drillRead = false;
    while (pos < length) {
        int matched = 0;
        if (!drillRead) {
            for (int w = 0; w < kTypeWordCount; ++w) {
                if (!MatchWord(line + pos, kTypeWords[w])) continue;
                Advance(pos, line, int(std::strlen(kTypeWords[w])));
                ItemScan scan{pos, line};
                ReadTypeItem(w, scan, gToolTable.tools[t]);
                ToolSizesUsable(read, w, gToolTable.tools[t]);
                if (w == kWordDrill) drillRead = true;
                matched = 1;
                break;
            }
        }
        if (!matched) {
            matched = ReadContinuationItem(read, pos, line, t);
            if (matched == 2) return;
            if (!matched) ++pos;
        }
        // The next item starts at a letter or "(" before the line's last character.
        while (pos < length) {
            const char c = line[pos];
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '(' || c == '\n') break;
            ++pos;
        }
        if (pos >= length - 1) return;
    }
}

// An undefined arbor of no steps; the first ten diameters and the lengths are 0.
void ClearArbor(ArborRecord& arbor) {
    arbor.defined = 0;
    arbor.count = 0;
    std::fill(arbor.diameters, arbor.diameters + kArborMaxSteps, 0.0f);
    std::fill(arbor.lengths, arbor.lengths + kArborMaxSteps, 0.0f);
}

// Start of a read: every tool cleared to "undefined".
void ClearToolTable() {
    ToolTable& table = gToolTable;
    for (size_t t = 0; t < table.tools.size(); ++t) {
        table.tools[t] = ToolRecord{};
        table.lengths[t].kind = 0;
        ClearArbor(table.arbors[t]);
        table.limitKinds[t] = ToolLimitKind{};
        table.shift[t] = 0.0f;
        table.pen[t] = 0;
        std::fill(table.limits[t].tableUsed, table.limits[t].tableUsed + kCutClasses, 0);
    }
}

// A MAGAZINE line: starts tool n. Returns 0 when n is out of range (the read ends).
int StartMagazineTool(ToolFileRead& read, const char* line) {
    const int length = int(std::strlen(line));
    const char* number = line + std::min(8, length);
    const long n = std::strtol(number, nullptr, 10);
    if (n < 1 || n > gMaxMagazine) {
        ReportRefused(read, "tool number", "工具番号", n);
        return 0;
    }
    const int t = int(n);
    ToolTable& table = gToolTable;
    read.lineTool = t;
    read.magazineSeen = 1;
    table.highestTool = std::max(table.highestTool, int32_t(t));
    table.tools[t].defined = 1;
    table.lengths[t].kind = 0;
    if (gDefaultArbor.defined)
        table.arbors[t] = gDefaultArbor;
    else
        table.arbors[t].defined = 0;
    table.shift[t] = 0.0f;
    table.pen[t] = 0;
    std::fill(table.limits[t].tableUsed, table.limits[t].tableUsed + kCutClasses, 0);
    ScanToolItems(read, line, 10, t);
    return 1;
}

// An "I" line: the current tool number, when it names a tool of the table.
void ReadCurrentToolLine(ToolFileRead& read, const char* line) {
    int pos = 1;
    float value = 0.0f;
    ScanFloat(pos, line, value);
    const int t = TruncateToInt(value);
    if (t < 1 || t > gMaxMagazine) {
        ReportRefused(read, "tool number", "工具番号", t);
        return;
    }
    read.currentTool = t;
    gPanelToolNumber = t;
}

// A line before the first MAGAZINE line that sets the default arbor; returns
// 1 when the line was one.
int ReadDefaultArborLine(const char* line) {
    if (MatchWord(line, "ATL")) {
        gSettingFilePaths.defaultArborFile = ArborNameAfter(3, line);
        ReadArborFile(gSettingFilePaths.defaultArborFile, gDefaultArbor);
        return 1;
    }
    int keywordLength = 0;
    const int kind = MatchArborKeyword(line, keywordLength);
    if (kind < 0) return 0;
    int pos = 0;
    Advance(pos, line, keywordLength + 1);
    ReadArborList(kind, pos, line, gDefaultArbor, 1);
    return 1;
}

// TOOL BASE POINT: moves every tool's control point.
void ApplyToolBasePoint() {
    const int mode = gIniSettings.toolBasePoint;
    if (mode == 0) return;
    ToolTable& table = gToolTable;
    for (int t = 0; t < int(table.tools.size()); ++t) {
        const ToolRecord& tool = table.tools[t];
        switch (mode) {
        case 1:
            if (tool.type == kToolBall || tool.type == kToolTaperBall)
                table.shift[t] += tool.cornerRadius;
            break;
        case 2:
            if (ActivateTool(t, 1, 0.0) == 1) table.shift[t] += float(ActiveCornerCentreHeight());
            break;
        case 3:
            if (tool.taperAngle == 0.0f) table.shift[t] += tool.cornerRadius;
            break;
        case 4:
            table.shift[t] += table.lengths[t].values[0];
            break;
        case 5:
            if (ActivateTool(t, 1, 0.0) == 1) table.shift[t] += float(ActiveArborTopHeight());
            break;
        default:
            break;
        }
    }
}

} // namespace

int ReadArborFile(std::string& name, ArborRecord& arbor) {
    const bool isDefault = &arbor == &gDefaultArbor;
    // Step 1: the record starts cleared.
    ClearArbor(arbor);

    // Step 2: a bare name lives in the tool file's folder.
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos) {
        const std::string& toolFile = gSettingFilePaths.toolFile;
        const size_t slash = toolFile.find_last_of("/\\");
        if (slash != std::string::npos) name = JoinPath(toolFile.substr(0, slash + 1), name);
    }

    // Steps 3 and 4: time and status of the default arbor file; open.
    if (isDefault) gSettingFileWatch.arborTime = FileWriteTimeNs(name);
    std::vector<SettingLine> lines;
    if (!ReadSettingLines(name, lines)) {
        if (isDefault) gSettingFileWatch.arborStatus = -1;
        return 0;
    }
    if (isDefault) gSettingFileWatch.arborStatus = 1;

    // Step 5: the first arbor line is the profile.
    for (const SettingLine& text : lines) {
        const char* line = text.text.c_str();
        if (line[0] == '#') continue;
        int keywordLength = 0;
        const int kind = MatchArborKeyword(line, keywordLength);
        if (kind < 0) continue;
        int pos = 0;
        Advance(pos, line, keywordLength + 1);
        ReadArborList(kind, pos, line, arbor, 1);
        break;
    }
    return 1;
}

void ReadToolFile() {
    ToolTable& table = gToolTable;
    gToolFileProblems.clear();
    if (table.tools.empty() && AllocToolTable(gMaxMagazine) != 1) return;

    // Start, steps 1 and 2: clear the table and the current tool.
    ClearToolTable();
    ClearInterferenceTool();
    gSettingFileWatch.arborStatus = 0;
    SetActiveToolNumber(1);
    gPanelToolNumber = 1;
    table.highestTool = 11;

    // Steps 3 and 4: time, then open.
    ToolFileRead read;
    read.path = gSettingFilePaths.toolFile;
    gSettingFileWatch.toolTime = FileWriteTimeNs(read.path);
    std::vector<SettingLine> lines;
    if (!ReadSettingLines(read.path, lines)) {
        gSettingFileWatch.toolStatus = -1;
        std::string english = "The TTL-file is not found.\n" + read.path;
        std::string japanese = "工具設定ファイルが見つかりません。\n" + read.path;
        ShowTopmostMessage(japanese.c_str(), english.c_str(), kMessageCaption, 0);
        return;
    }
    gSettingFileWatch.toolStatus = 1;
    gDefaultArbor.defined = 0;

    // Each line by its first character and, before the first MAGAZINE line, its first word.
    for (const SettingLine& text : lines) {
        read.lineNumber = text.lineNumber;
        const char* line = text.text.c_str();
        if (line[0] == 'I') {
            ReadCurrentToolLine(read, line);
            continue;
        }
        if (line[0] == '#') continue;
        if (!read.magazineSeen && ReadDefaultArborLine(line)) continue;
        if (MatchWord(line, "MAGAZINE")) {
            if (!StartMagazineTool(read, line)) break;
            continue;
        }
        // A continuation line; before the first MAGAZINE line there is no tool.
        if (read.magazineSeen) ScanToolItems(read, line, 0, read.lineTool);
    }

    // End, step 1: scribing tools have no length record, tools without one no arbor.
    for (size_t t = 0; t < table.tools.size(); ++t) {
        if (table.tools[t].type == kToolScribing) table.lengths[t].kind = 0;
        if (table.lengths[t].kind == 0) table.arbors[t].defined = 0;
    }
    // Steps 2 and 3: the drawing outline, then the control points.
    if (!gRunState.noDisplay) AllocToolOutline();
    ApplyToolBasePoint();

    // Steps 4 and 5: the command line's tool, then activation.
    const int commandTool = gCommandLineToolNumber;
    if (commandTool > 0) {
        if (commandTool <= gMaxMagazine) {
            read.currentTool = commandTool;
            gPanelToolNumber = commandTool;
        } else {
            read.lineNumber = 0; // named on the command line, not in the file
            ReportRefused(read, "tool number", "工具番号", commandTool);
        }
    }
    ShowToolFileProblems();
    SetActiveToolNumber(read.currentTool);
    ActivateTool(read.currentTool, 1, 0.0);
    ActivateTool(read.currentTool, 0, gWorkpieceGrid.pitch);

    // Step 6: the panel's first view; the tools come from the file again.
    gToolPanelViewMode = 0;
    ClearCommentToolDefined();
}
