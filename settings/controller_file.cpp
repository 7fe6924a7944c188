// The controller definition file reader: defaults, one keyword handler per
// line in the file's keyword order, the MEMORY tables, and what is derived at
// the end (axis assignment, plane, TotalWorkOffset). Also the plane mapping,
// the replacement table's free and the deletion of stale wait files.
#include "platform/file_times.h"
#include "settings/controller_settings.h"
#include "settings/setting_file_problems.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "platform/text_file.h"
#include "settings/ini_settings.h"
#include "settings/nc_record_services.h"
#include "settings/paths.h"
#include "settings/setting_file_watch.h"
#include "settings/text_scanners.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"

// Rebuilt by each ReadControllerFile call. The keyword handlers write straight into it while lines
// are still being read, so values that depend on several keywords (axis permutation, plane, total
// work offset) are valid only after the last step of that function.
ControllerSettings gControllerSettings;
// Collected while the file is read and shown together at the end of ReadControllerFile.
// DeleteStaleWaitFiles adds to the same list, so calling it on its own leaves its entries here
// until the list is next shown or cleared.
std::vector<ControllerFileProblem> gControllerFileProblems;

namespace {

// Counted in bytes and without the LF, which ReadControllerFile appends after the cut.
constexpr int kMaxLineLength = 1023; // longer lines are cut there
constexpr char kMessageCaption[] = "VELMOR2000";

// Where the reader is: the file and the 1-based line (0 after the lines).
struct ControllerReadContext {
    std::string path;
    int lineNumber = 0;
    // Entry of the work offset table that the derivation at the end starts from. It stays 1 unless
    // PRODUCT names OSP, which sets 0.
    int workIndex = 1;
};

void ReportProblem(const ControllerReadContext& context, const char* english,
                   const char* japanese) {
    std::string where = context.path;
    // GCC 12 warns of a false overlap (-Wrestrict) in this string concatenation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    if (context.lineNumber > 0) where += "(" + std::to_string(context.lineNumber) + ")";
#pragma GCC diagnostic pop
    where += ": ";
    gControllerFileProblems.push_back({0, where + english, where + japanese});
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Index of the first word that text begins with, or -1.
int MatchValueWord(const char* text, std::initializer_list<const char*> words) {
    int index = 0;
    for (const char* word : words) {
        // The first hit wins, so a word that another word begins with must stand after the longer
        // one: "NORMAL" before "NO", "ASYNC1" before "ASYNC". The returned index is often stored
        // as the setting itself or used in a parallel table, so reordering a caller's list changes
        // stored values.
        if (MatchWord(text, word)) return index;
        ++index;
    }
    return -1;
}

// The value words of a keyword, found after blanks and "=".
int MatchValueAfter(const char* line, int pos, std::initializer_list<const char*> words) {
    // pos is a copy, so the caller's position stays right after the keyword.
    SkipBlanksEquals(pos, line);
    return MatchValueWord(line + pos, words);
}

// End of the number text that starts at pos: sign, digits, point, exponent.
int NumberEnd(const char* line, int pos) {
    // Only finds where the text stops and computes no value. If no number starts at pos the result
    // is pos itself, or pos + 1 after a lone sign.
    if (line[pos] == '+' || line[pos] == '-') ++pos;
    while (IsDigit(line[pos]))
        ++pos;
    if (line[pos] == '.') {
        ++pos;
        while (IsDigit(line[pos]))
            ++pos;
    }
    // The exponent counts only when at least one digit follows it: "2.5e-3" is taken whole, but
    // for "5E" the end is right after the 5 and the letter is left for the caller.
    if (line[pos] == 'e' || line[pos] == 'E') {
        int exponent = pos + 1;
        if (line[exponent] == '+' || line[exponent] == '-') ++exponent;
        if (IsDigit(line[exponent])) {
            pos = exponent;
            while (IsDigit(line[pos]))
                ++pos;
        }
    }
    return pos;
}

// The first number at or right of pos (ScanDouble), and pos moved past it.
double ReadNextNumber(int& pos, const char* line) {
    double value = 0.0;
    // ScanDouble may skip text to reach the number and leaves pos at it; NumberEnd then steps over
    // it. Without that step the next scan of the line would read the same number again, for
    // example the 12 of "D12 = 5.0" as the offset value.
    ScanDouble(pos, line, value);
    pos = NumberEnd(line, pos);
    return value;
}

// A table index from a number read in the file: its integer part when that
// lies in [low, high], else -1.
int IndexInRange(double value, int low, int high) {
    // Written as a negated test so that NaN is refused too, and done before the cast so that a
    // huge value never reaches it. With 0 to 999, 999.7 gives 999, while 1000 and -0.5 give -1.
    if (!(value >= low && value < high + 1.0)) return -1;
    return static_cast<int>(value);
}

// The unit texts "1/N", "0.00...1" and ".00...1" as a value; 0 when the text
// is no number. The value is compared, not the spelling, so "1/10000" is not
// taken for "1/1000".
double UnitTextValue(const char* line, int pos) {
    // Skips blanks, "=" and other text up to the first digit, minus sign or point, without leaving
    // the line.
    while (line[pos] != '\0' && line[pos] != '\n' && !IsDigit(line[pos]) && line[pos] != '-' &&
           line[pos] != '.')
        ++pos;
    if (line[pos] == '\0' || line[pos] == '\n') return 0.0;
    int end = NumberEnd(line, pos);
    if (end == pos) return 0.0;
    double numerator = 0.0;
    ScanDouble(pos, line, numerator);
    // A plain decimal ends here. For "1/1000" the numerator is 1 and end is on the slash, so the
    // denominator is read next and the result is 0.001.
    if (line[end] != '/') return numerator;
    int denominatorPos = end + 1;
    if (!IsDigit(line[denominatorPos]) && line[denominatorPos] != '.') return 0.0;
    double denominator = 0.0;
    ScanDouble(denominatorPos, line, denominator);
    // A zero denominator gives 0, the same result as for text that is no number. SameUnit matches
    // 0 with none of the units, so the setting then stays as it was.
    return denominator != 0.0 ? numerator / denominator : 0.0;
}

bool SameUnit(double value, double unit) {
    // The tolerance is relative to the unit. It absorbs the rounding difference between a quotient
    // such as 1/100000 and the constant 1e-5, yet keeps units a factor of ten apart well
    // separated.
    return std::fabs(value - unit) <= unit * 1e-9;
}

// Text up to the end of the line, decoded for display.
std::string RestOfLine(const char* line, int pos) {
    // The bytes are copied as they stand in the file, without the LF; HandleName passes them to
    // DecodeSettingText itself.
    const char* start = line + pos;
    const char* end = std::strchr(start, '\n');
    size_t length = end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start);
    return std::string(start, length);
}

// The text after pos between two quote characters; 0 when they are missing.
int ReadQuoted(int& pos, const char* line, char quote, std::string& text) {
    // On failure pos and text are left untouched. On success pos is right after the closing quote,
    // so a second call on the same line finds the next quoted text.
    const char* open = std::strchr(line + pos, quote);
    if (open == nullptr) return 0;
    const char* close = std::strchr(open + 1, quote);
    if (close == nullptr) return 0;
    text.assign(open + 1, static_cast<size_t>(close - open - 1));
    pos = static_cast<int>(close - line) + 1;
    return 1;
}

// A wait file name that names a file of the folder itself.
bool IsPlainFileName(const std::string& name) {
    // Applied twice: when a name is read from the file and again right before deletion. The ".."
    // test looks anywhere in the name, so "a..b" is refused as well.
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

// --- Keyword handlers: each gets the line (ending in LF) and the position
// right after its keyword. -----------------------------------------------

ControllerSettings& Settings() {
    return gControllerSettings;
}

void HandleName(ControllerReadContext&, const char* line, int pos) {
    SkipBlanksEquals(pos, line);
    // Decoded first and cut afterwards, because the limit applies to the UTF-8 text. The stored
    // length is the byte count after the cut.
    std::string name = DecodeSettingText(RestOfLine(line, pos));
    CutUtf8(name, kMaxControllerNameLength);
    Settings().controllerName = name;
    Settings().controllerNameLength = static_cast<int>(name.size());
}

void HandleReplace(ControllerReadContext& context, const char* line, int pos) {
    // The first quote on the line, single or double, sets the kind for both texts. The other kind
    // may then appear inside them: REPLACE '"' 'Q' replaces a double quote.
    const char* quoteAt = std::strpbrk(line + pos, "'\"");
    if (quoteAt == nullptr) return;
    char quote = *quoteAt;
    std::string from, to;
    if (!ReadQuoted(pos, line, quote, from) || !ReadQuoted(pos, line, quote, to)) return;
    // An empty search text is dropped without a report; an empty replacement is accepted.
    if (from.empty()) return;
    ReplaceTable& table = Settings().replaceTable;
    // The pairs have a fixed number of slots, so the limit must be tested before the write below.
    // count is both the number of pairs in use and the next free slot.
    if (table.count >= kMaxReplacePairs) {
        ReportProblem(context, "more than 30 REPLACE pairs; this one is ignored",
                      "REPLACEは30組までです。この行は無視します");
        return;
    }
    table.pairs[table.count].from = from;
    table.pairs[table.count].to = to;
    ++table.count;
}

int ColourPart(double value) {
    // Negated so that NaN becomes 0 as well; the cast below then sees only values above 0 and up
    // to 255.
    if (!(value > 0.0)) return 0;
    if (value > 255.0) return 255;
    return static_cast<int>(value);
}

void HandleNameColour(ControllerReadContext&, const char* line, int pos) {
    // Six numbers in one list: the first three are the text colour, the last three the background.
    // Thus 255,0,0,0,0,128 gives text 255,0,0 on background 0,0,128.
    double values[6] = {};
    ScanDouble(pos, line, values[0]);
    for (int k = 1; k < 6; ++k)
        ScanDoubleAfterComma(pos, line, values[k]);
    for (int k = 0; k < 3; ++k) {
        Settings().nameTextColour[k] = ColourPart(values[k]);
        Settings().nameBackColour[k] = ColourPart(values[k + 3]);
    }
}

// UNIT(SCALE) and UNIT(DEG): 1/100000 or 1/1000; any other unit leaves the field.
void SetFineUnit(int& field, const char* line, int pos) {
    // The field holds the reciprocal of the unit: 1/1000 and 0.001 both store 1000. It is an int
    // reference so that the SCALE and DEG handlers can share the test.
    double value = UnitTextValue(line, pos);
    if (SameUnit(value, 1e-5))
        field = 100000;
    else if (SameUnit(value, 1e-3))
        field = 1000;
}

void HandleUnitScale(ControllerReadContext&, const char* line, int pos) {
    SetFineUnit(Settings().unitScale, line, pos);
}

void HandleUnitDeg(ControllerReadContext&, const char* line, int pos) {
    SetFineUnit(Settings().unitDeg, line, pos);
}

void HandleUnit(ControllerReadContext&, const char* line, int pos) {
    double value = UnitTextValue(line, pos);
    // unit and unitTolerance are set as a pair, so a new unit needs both. "1/10000" gives 0.0001
    // and stores 10000 with 0.00005, half a unit. A text that fits no branch leaves both fields
    // alone.
    if (SameUnit(value, 1e-4)) {
        Settings().unit = 10000;
        Settings().unitTolerance = 0.00005;
    } else if (SameUnit(value, 1e-3)) {
        Settings().unit = 1000;
        Settings().unitTolerance = 0.0005;
    } else if (SameUnit(value, 1e-2)) {
        Settings().unit = 100;
        Settings().unitTolerance = 0.0005;
    }
}

void HandleDecimalPoint(ControllerReadContext&, const char* line, int pos) {
    // Indexed by the word found: NORMAL gives 3, NO gives 0, YES gives 1. Unlike most handlers
    // this one also writes on an unknown word, storing 2, so a line with the bare keyword does
    // change the setting.
    static const int kModes[] = {3, 0, 1};
    int word = MatchValueAfter(line, pos, {"NORMAL", "NO", "YES"});
    Settings().decimalPoint = word >= 0 ? kModes[word] : 2;
}

void HandleProduct(ControllerReadContext& context, const char* line, int pos) {
    switch (MatchValueAfter(line, pos, {"OSP", "SIEMENS", "HEIDENHAIN"})) {
    case 0:
        Settings().ospProduct = 1;
        Settings().dialect = kDialectOsp;
        // Moves the base of the total work offset from entry 1 to entry 0. ReadControllerFile uses
        // this index after the last line, so the PRODUCT line may stand before or after the MEMORY
        // lines.
        context.workIndex = 0;
        break;
    case 1:
        // Only the product flag is set and the dialect is left alone, so the end of
        // ReadControllerFile treats this product by whatever dialect is already set.
        Settings().siemensProduct = 1;
        break;
    case 2:
        Settings().heidenhainProduct = 1;
        Settings().dialect = kDialectHeidenhain;
        break;
    default:
        break; // MAZAK and the rest: the FANUC type stays
    }
}

void HandlePreRead(ControllerReadContext&, const char* line, int pos) {
    SkipBlanksEquals(pos, line);
    if (MatchWord(line + pos, "NEW")) {
        // "NEW" is stored as the number 10, so it cannot be told apart from a line that says 10.
        Settings().preRead = 10;
        return;
    }
    int value = 0;
    // The bound keeps the int from overflowing: a digit is added only while the value is below
    // 100000, so the result has at most six digits and "1234567" is read as 123456. A value
    // without digits gives 0.
    for (; IsDigit(line[pos]) && value < 100000; ++pos)
        value = value * 10 + (line[pos] - '0');
    Settings().preRead = value;
}

void HandleOnlyG40(ControllerReadContext&, const char* line, int pos) {
    int word = MatchValueAfter(line, pos, {"OFFSET", "RESET"});
    // OFFSET is stored as 1 and RESET as 2; any other word leaves the setting as it is.
    if (word >= 0) Settings().onlyG40 = word + 1;
}

void HandleInitialPlane(ControllerReadContext& context, const char* line, int pos) {
    // Parallel to the word list below, two names per plane: "ZX" has index 2 and "G18" index 3,
    // and both give 18.
    static const int kPlanes[] = {17, 17, 18, 18, 19, 19};
    int word = MatchValueAfter(line, pos, {"XY", "G17", "ZX", "G18", "YZ", "G19"});
    if (word < 0) {
        ReportProblem(context, "INITIAL PLANE names no plane (XY, ZX, YZ); 17 stays",
                      "INITIAL PLANEの平面が正しくありません (XY, ZX, YZ)。17のままです");
        return;
    }
    // Only stored here. It takes effect after the last line, once the axis permutation is known.
    Settings().initialPlane = kPlanes[word];
}

void HandleReturnLevel(ControllerReadContext&, const char* line, int pos) {
    // R and G99 mean 0, INITIAL and G98 mean 1; the order must follow the word list below.
    static const int kLevels[] = {0, 0, 1, 1};
    int word = MatchValueAfter(line, pos, {"R", "G99", "INITIAL", "G98"});
    if (word >= 0) Settings().returnLevel = kLevels[word];
}

void SetIfYes(int& field, const char* line, int pos) {
    // Can only switch a setting on. Going back to off relies on ApplyControllerDefaults at the
    // start of the next read, so a later line with NO does not undo an earlier YES.
    if (MatchValueAfter(line, pos, {"YES"}) == 0) field = 1;
}

void HandleCheckF0(ControllerReadContext&, const char* line, int pos) {
    SetIfYes(Settings().checkF0, line, pos);
}

void HandleRTolerance(ControllerReadContext&, const char* line, int pos) {
    ScanFloat(pos, line, Settings().rTolerance);
}

void HandleCodeCheck(ControllerReadContext&, const char* line, int pos) {
    SetIfYes(Settings().codeCheck, line, pos);
}

void HandleCheckChar(ControllerReadContext&, const char* line, int pos) {
    std::string list;
    // The list is replaced only when both quotes are present, and an empty pair of quotes does
    // clear it. A second CHECK CHAR line replaces the first one rather than adding to it.
    if (ReadQuoted(pos, line, '"', list)) Settings().checkCharList = list;
}

void HandleCheckRadiusOffset(ControllerReadContext&, const char* line, int pos) {
    SkipBlanksEquals(pos, line);
    ControllerSettings& settings = Settings();
    // One word per pass, separated by "+". "LIST+PENKI" sets radiusCheckList to 1 and
    // radiusCheckMark to 1. LIST and OPEN share a field, so the later of the two wins.
    while (line[pos] != '\0' && line[pos] != '\n') {
        while (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '+')
            ++pos;
        switch (MatchValueWord(line + pos, {"STOP", "LIST", "OPEN", "PENKI"})) {
        case 0:
            settings.radiusCheckStop = 1;
            break;
        case 1:
            settings.radiusCheckList = 1;
            break;
        case 2:
            settings.radiusCheckList = 2;
            break;
        case 3:
            settings.radiusCheckMark = 1;
            break;
        default:
            break;
        }
        // Steps over the word, known or not, up to the next "+", which the next pass skips. This
        // is what moves the loop forward when no word matched.
        while (line[pos] != '\0' && line[pos] != '\n' && line[pos] != '+')
            ++pos;
    }
    // The overall switch follows from the three parts, so a line with only unknown words does not
    // turn the check on.
    if (settings.radiusCheckStop != 0 || settings.radiusCheckList != 0 ||
        settings.radiusCheckMark != 0)
        settings.radiusCheck = 1;
}

void HandleCheckReverseArc(ControllerReadContext&, const char* line, int pos) {
    SetIfYes(Settings().checkReverseArc, line, pos);
}

// Lets the table list a keyword whose line has no effect on the settings.
void HandleAcceptedOnly(ControllerReadContext&, const char*, int) {}

void HandleSmoothAngle(ControllerReadContext&, const char* line, int pos) {
    ScanFloat(pos, line, Settings().smoothAngle);
}

void HandleFeedrate(ControllerReadContext&, const char* line, int pos) {
    int word = MatchValueAfter(line, pos, {"DIRECT", "INDIRECT", "AUTO1", "AUTO2"});
    // The word's index is the stored mode: DIRECT 0, INDIRECT 1, AUTO1 2, AUTO2 3.
    if (word >= 0) Settings().feedrateMode = word;
}

void HandleToolOffsetMemory(ControllerReadContext&, const char* line, int pos) {
    SkipBlanksEquals(pos, line);
    char type = line[pos];
    // A, B and C become 1, 2 and 3, capitals only. G10MODE writes the same field, so whichever of
    // the two keywords comes later in the file decides.
    if (type >= 'A' && type <= 'C') Settings().offsetMemoryType = type - 'A' + 1;
}

void HandleG10Mode(ControllerReadContext&, const char* line, int pos) {
    int word = MatchValueAfter(line, pos, {"FANUC-A", "FANUC-B", "FANUC-C"});
    if (word >= 0) Settings().offsetMemoryType = word + 1;
}

void HandleG92Mode(ControllerReadContext&, const char* line, int pos) {
    int word = MatchValueAfter(line, pos, {"NORMAL", "MOVE"});
    if (word >= 0) Settings().g92Mode = word;
}

void HandleG49Mode(ControllerReadContext&, const char* line, int pos) {
    int word = MatchValueAfter(line, pos, {"NORMAL", "KEEP"});
    if (word >= 0) Settings().g49Mode = word;
}

void HandleG00Mode(ControllerReadContext&, const char* line, int pos) {
    // Parallel to the word list below. ASYNC without a number means the same as ASYNC1, and
    // UNKNOWN is stored as 9.
    static const int kModes[] = {0, 1, 2, 1, 9};
    int word = MatchValueAfter(line, pos, {"LINE", "ASYNC1", "ASYNC2", "ASYNC", "UNKNOWN"});
    if (word >= 0) Settings().g00Mode = kModes[word];
}

void HandleG00Path(ControllerReadContext&, const char* line, int pos) {
    if (MatchValueAfter(line, pos, {"LINE"}) == 0) Settings().g00Path = 1;
}

void HandleOptionalBlockSkip(ControllerReadContext& context, const char* line, int pos) {
    ControllerSettings& settings = Settings();
    double value = 0.0;
    ScanDouble(pos, line, value);
    for (;;) {
        // Tested before the cast and the array access. The negated form also sends NaN to the
        // report instead of to an index.
        if (!(value < kBlockSkipSwitchCount)) {
            ReportProblem(context, "block skip switch out of range (1-9); ignored",
                          "ブロックスキップ番号が範囲外です (1-9)。無視します");
        } else {
            // Values below 1 count as switch 1, so slot 0 is never set here.
            int number = value < 1.0 ? 1 : static_cast<int>(value); // max(1, n)
            settings.blockSkipSwitches[number] = 1;
        }
        // Goes on as long as a comma lies to the right of pos. "2,5" sets switches 2 and 5 in two
        // passes.
        if (std::strchr(line + pos, ',') == nullptr) break;
        ScanDoubleAfterComma(pos, line, value);
    }
    // Looks at the whole array after the list is done, so the active flag is set when one switch
    // is on, including one set by an earlier line.
    for (int k = 1; k < kBlockSkipSwitchCount; ++k) {
        if (settings.blockSkipSwitches[k] != 0) settings.blockSkipActive = 1;
    }
}

bool IsStopStringSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

void HandleStopCharacter(ControllerReadContext& context, const char* line, int pos) {
    // The list starts after the "=" if there is one, otherwise right after the keyword.
    const char* equals = std::strchr(line + pos, '=');
    if (equals != nullptr) pos = static_cast<int>(equals - line) + 1;
    std::vector<std::string>& strings = Settings().stopStrings;
    while (line[pos] != '\0' && line[pos] != '\n') {
        while (IsStopStringSeparator(line[pos]))
            ++pos;
        int start = pos;
        while (line[pos] != '\0' && line[pos] != '\n' && !IsStopStringSeparator(line[pos]))
            ++pos;
        // Happens only when separators ran up to the end of the line; the loop condition then ends
        // the loop.
        if (pos == start) continue;
        // Measured in bytes of the file's own encoding, before decoding. pos is already behind the
        // string, so the loop can go on with the next one.
        if (pos - start > kMaxStopStringLength) {
            ReportProblem(context, "stop string longer than 9 characters; ignored",
                          "停止文字列は9文字までです。無視します");
            continue;
        }
        // The limit covers all STOP CHARACTER lines together, since each line appends to the same
        // vector. Returning here gives one report per line instead of one per surplus string.
        if (static_cast<int>(strings.size()) >= kMaxStopStrings) {
            ReportProblem(context, "more than 22 stop strings; the rest is ignored",
                          "停止文字列は22個までです。残りは無視します");
            return;
        }
        strings.push_back(DecodeSettingText(std::string(line + start, line + pos)));
    }
}

void HandleConcaveArcFeed(ControllerReadContext&, const char* line, int pos) {
    if (MatchValueAfter(line, pos, {"KEEP"}) == 0) Settings().concaveArcFeed = 0;
}

void HandleStopOption(ControllerReadContext&, const char* line, int pos) {
    int word = MatchValueAfter(line, pos, {"NONE", "NORMAL", "M01", "SINGLE", "DEFINE"});
    // Stored in gRunState and not in the controller settings, which is why ApplyControllerDefaults
    // has to reset it separately.
    if (word >= 0) gRunState.stopMode = word;
}

void HandleWaitMCode(ControllerReadContext& context, const char* line, int pos) {
    ControllerSettings& settings = Settings();
    SkipBlanksEquals(pos, line);
    // True only while the last non-empty item was an accepted M code. A name is attached only
    // then, so a name behind a refused number does not overwrite the file name of an earlier code.
    bool lastWasNumber = false;
    while (line[pos] != '\0' && line[pos] != '\n') {
        // Each pass handles one comma-separated item. "100, partA, 101" gives the codes 100 and
        // 101 with the files "partA" and the default name.
        while (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '=')
            ++pos;
        int start = pos;
        while (line[pos] != '\0' && line[pos] != '\n' && line[pos] != ',')
            ++pos;
        int end = pos;
        if (line[pos] == ',') ++pos;
        while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
            --end;
        // An empty item changes nothing, not even lastWasNumber, so in "100,,partA" the name still
        // belongs to 100.
        if (end == start) continue;
        if (IsDigit(line[start]) || line[start] == '-' || line[start] == '+') {
            lastWasNumber = false;
            if (static_cast<int>(settings.waitCodes.size()) >= kMaxWaitCodes) {
                ReportProblem(context, "more than 10 wait M-codes; ignored",
                              "待ちMコードは10個までです。無視します");
                continue;
            }
            int numberPos = start;
            double value = 0.0;
            ScanDouble(numberPos, line, value);
            // Keeps the cast to int in range and refuses NaN. Such an item is dropped without a
            // report, and a name that follows it is not attached to a code.
            if (!(std::fabs(value) < 1e9)) continue; // no M code
            // waitCodes and waitFiles are parallel: each code gets its file entry at once, with
            // the default name, and a following name only overwrites that entry. Pushing to one
            // without the other would shift every later pair.
            settings.waitCodes.push_back(static_cast<int>(value));
            settings.waitFiles.push_back(kDefaultWaitFileName);
            lastWasNumber = true;
        } else if (IsAsciiLetter(line[start]) && lastWasNumber) {
            lastWasNumber = false;
            // Counted in raw bytes before decoding. On this and the next refusal the code stays in
            // the list with the default name.
            if (end - start > kMaxWaitFileNameLength) {
                ReportProblem(context,
                              "wait file name longer than 14 characters; \"waitfile\" kept",
                              "待ちファイル名は14文字までです。\"waitfile\"のままです");
                continue;
            }
            std::string name = DecodeSettingText(std::string(line + start, line + end));
            if (!IsPlainFileName(name)) {
                ReportProblem(
                    context,
                    ("wait file name \"" + name + "\" is not a plain file name; \"waitfile\" kept")
                        .c_str(),
                    ("待ちファイル名\"" + name +
                     "\"にはフォルダを指定できません。\"waitfile\"のままです")
                        .c_str());
                continue;
            }
            settings.waitFiles.back() = name;
        } else {
            // Neither an M code nor a name ("../x"): never taken as a file name.
            if (!IsAsciiLetter(line[start])) {
                std::string token(line + start, line + end);
                ReportProblem(
                    context,
                    ("\"" + token + "\" is neither an M code nor a file name; ignored").c_str(),
                    ("\"" + token + "\"はMコードでもファイル名でもありません。無視します").c_str());
            }
            lastWasNumber = false;
        }
    }
}

void HandleCycleD(ControllerReadContext&, const char* line, int pos) {
    // One number for both cycles. G73_D and G83_D write the same two fields, so a CYCLE(D) line
    // placed after them replaces their values.
    float value = 0.0f;
    ScanFloat(pos, line, value);
    Settings().g73Retract = value;
    Settings().g83Retract = value;
}

void HandleG73D(ControllerReadContext&, const char* line, int pos) {
    ScanFloat(pos, line, Settings().g73Retract);
}

void HandleG83D(ControllerReadContext&, const char* line, int pos) {
    ScanFloat(pos, line, Settings().g83Retract);
}

// "G7n CLEARANCE" and "G8n CLEARANCE": the keyword is checked by MatchCycleClearance.
void HandleCycleClearance(ControllerReadContext&, const char* line, int pos) {
    // MatchCycleClearance has already checked both digits, so code lies between 70 and 89, and the
    // array needs a slot for each of these codes. For "G83 CLEARANCE" it is 8 * 10 + 3 = 83.
    int code = (line[1] - '0') * 10 + (line[2] - '0');
    ScanDouble(pos, line, Settings().cycleClearance[code - kFirstCycleCode]);
}

void HandleCycleL0(ControllerReadContext&, const char* line, int pos) {
    if (MatchValueAfter(line, pos, {"IGNORE"}) == 0) Settings().cycleL0Ignore = 1;
}

void HandleCycleK0(ControllerReadContext&, const char* line, int pos) {
    if (MatchValueAfter(line, pos, {"IGNORE"}) == 0) Settings().cycleK0Ignore = 1;
}

// Slot 0, 1, 2 of an axis letter X, Y, Z (either case); -1 for another.
int AxisSlotOfLetter(char letter) {
    char upper = AsciiUpper(letter);
    // The letter's distance from X is the slot, which is why the axis arrays are ordered X, Y, Z.
    return (upper >= 'X' && upper <= 'Z') ? upper - 'X' : -1;
}

void HandleScaleEffect(ControllerReadContext& context, const char* line, int pos) {
    int slot = AxisSlotOfLetter(line[pos]);
    // The table keyword ends at the bracket, so the letter and ")" are checked here. The letter is
    // tested first: at the end of the line the slot is already -1 and the next character is not
    // read.
    if (slot < 0 || line[pos + 1] != ')') {
        ReportProblem(context, "SCALE EFFECT( names no axis X, Y or Z; ignored",
                      "SCALE EFFECT(の軸はX, Y, Zのいずれかです。無視します");
        return;
    }
    // "SCALE EFFECT(Y)=OFF" clears slot 1; a word other than OFF leaves the slot as it is.
    if (MatchValueAfter(line, pos + 2, {"OFF"}) == 0) Settings().scaleEffect[slot] = 0;
}

void HandleScaleDefault(ControllerReadContext&, const char* line, int pos) {
    // The table has only X, Y and Z for this keyword, so the slot cannot be -1. The letter is
    // taken from the line because one handler serves all three entries.
    int slot = AxisSlotOfLetter(line[6]); // "SCALE(X)"
    ScanDouble(pos, line, Settings().scaleDefault[slot]);
}

void HandleRotationAngle(ControllerReadContext&, const char* line, int pos) {
    ScanDouble(pos, line, Settings().rotationAngleDefault);
}

void HandleAxisChar(ControllerReadContext& context, const char* line, int pos) {
    int slot = AxisSlotOfLetter(line[5]); // "CHAR(X)"
    SkipBlanksEquals(pos, line);
    if (!IsAsciiLetter(line[pos])) {
        ReportProblem(context, "CHAR( needs one letter; the letter stays",
                      "CHAR(には英字1文字を指定します。変更しません");
        return;
    }
    AxisAssignment& axes = Settings().axisAssignment;
    // Both letters are written so that a slot without an X-, Y- or Z-CODE still carries its own
    // canonical letter when DeriveAxisPermutation compares the two. The pane labels come from the
    // canonical one.
    axes.axisLetter[slot] = AsciiUpper(line[pos]);
    axes.canonicalLetter[slot] = AsciiUpper(line[pos]);
}

// "X-CODE -Y": program X (centre I) drives machine Y, negated. The negation
// is kept with the machine slot that the letter drives.
void HandleAxisCode(ControllerReadContext& context, const char* line, int pos) {
    // The keyword's own first letter is the program axis, and the table admits only X, Y and Z
    // there.
    int programAxis = AxisSlotOfLetter(line[0]);
    SkipBlanksEquals(pos, line);
    int negate = 0;
    if (line[pos] == '-') {
        negate = 1;
        ++pos;
    }
    int slot = AxisSlotOfLetter(line[pos]);
    if (slot < 0) {
        ReportProblem(context, "X-/Y-/Z-CODE names no axis X, Y or Z; ignored",
                      "X-/Y-/Z-CODEの軸はX, Y, Zのいずれかです。無視します");
        return;
    }
    AxisAssignment& axes = Settings().axisAssignment;
    axes.axisLetter[slot] = static_cast<char>('X' + programAxis);
    axes.centreLetter[slot] = static_cast<char>('I' + programAxis);
    axes.negate[slot] = negate;
}

// "D n = g [w]" and "H n = g [w]": the second number after a comma, blank or tab.
void ReadOffsetPair(ControllerReadContext& context, const char* line, int pos,
                    std::array<float, kOffsetMemorySize>& geometry,
                    std::array<float, kOffsetMemorySize>& wear) {
    // For "D12 = 5.0 0.02" this reads the 12 and leaves pos behind it; 5.0 becomes the geometry
    // value and 0.02 the wear.
    int number = IndexInRange(ReadNextNumber(pos, line), 0, kOffsetMemorySize - 1);
    if (number < 0) {
        ReportProblem(context, "offset number out of range (0-999); ignored",
                      "オフセット番号が範囲外です (0-999)。無視します");
        return;
    }
    float geometryValue = 0.0f;
    ScanFloat(pos, line, geometryValue);
    pos = NumberEnd(line, pos);
    while (line[pos] == ' ' || line[pos] == '\t')
        ++pos;
    // At most one comma is skipped, with blanks on either side, so "5.0,0.02" and "5.0 , 0.02"
    // read the same.
    if (line[pos] == ',') ++pos;
    while (line[pos] == ' ' || line[pos] == '\t')
        ++pos;
    float wearValue = 0.0f;
    // The scan starts only if a number begins right here. The scanner searches to the right, so
    // without this test a number in trailing text could be taken as wear.
    if (IsDigit(line[pos]) || line[pos] == '-' || line[pos] == '.' || line[pos] == '+')
        ScanFloat(pos, line, wearValue);
    geometry[number] = geometryValue;
    // Written even when the line has no second number, so such a line sets the wear back to 0.
    wear[number] = wearValue;
}

void ReadFeedEntry(ControllerReadContext& context, const char* line, int pos) {
    int number = IndexInRange(ReadNextNumber(pos, line), 0, kFeedTableSize - 1);
    if (number < 0) {
        ReportProblem(context, "F number out of range (0-999); ignored",
                      "F番号が範囲外です (0-999)。無視します");
        return;
    }
    ScanFloat(pos, line, Settings().feedTable.feed[number]);
}

void ReadTriple(const char* line, int pos, Vec3& value) {
    ScanDouble(pos, line, value.x);
    ScanDoubleAfterComma(pos, line, value.y);
    ScanDoubleAfterComma(pos, line, value.z);
}

void ReadWorkEntry(ControllerReadContext& context, const char* line, int pos) {
    // WK 0 is the entry that EXOFS fills, and WK 1 to WK 6 are those of G54 to G59; the later line
    // in the file wins.
    int number = IndexInRange(ReadNextNumber(pos, line), 0, kWorkOffsetEntries - 1);
    if (number < 0) {
        ReportProblem(context, "work offset number out of range (0-200); ignored",
                      "ワーク座標番号が範囲外です (0-200)。無視します");
        return;
    }
    ReadTriple(line, pos, Settings().workOffsetTable.entries[number]);
}

void ReadG5Entry(ControllerReadContext& context, const char* line, int pos) {
    // The sub-key is "G5", so the number read is only the last digit of the code. G54 gives 4 and
    // goes to entry 4 - 3 = 1, G59 to entry 6.
    int digit = IndexInRange(ReadNextNumber(pos, line), 4, 9);
    if (digit < 0) {
        ReportProblem(context, "work offset code out of range (G54-G59); ignored",
                      "ワーク座標のコードが範囲外です (G54-G59)。無視します");
        return;
    }
    ReadTriple(line, pos, Settings().workOffsetTable.entries[digit - 3]);
}

void ReadReferencePoint(ControllerReadContext& context, const char* line, int pos) {
    int number = IndexInRange(ReadNextNumber(pos, line), 1, kReferencePointCount);
    if (number < 0) {
        ReportProblem(context, "reference point number out of range (1-4); ignored",
                      "参照点番号が範囲外です (1-4)。無視します");
        return;
    }
    // Points are numbered from 1 in the file and from 0 in the array.
    ReferencePoint& point = Settings().referencePoints[number - 1];
    ScanFloat(pos, line, point.position[0]);
    ScanFloatAfterComma(pos, line, point.position[1]);
    ScanFloatAfterComma(pos, line, point.position[2]);
    point.defined = 1;
}

// The MEMORY sub-keys; pos is on the sub-key.
void HandleMemorySubKey(ControllerReadContext& context, const char* line, int pos) {
    // Reached in two ways: after the word MEMORY, or directly from the table with pos 0 for a line
    // such as "D12 = 5.0". The number added to pos in each branch is the length of its sub-key. An
    // unknown sub-key is ignored without a report.
    OffsetMemory& memory = Settings().offsetMemory;
    const char* key = line + pos;
    if (MatchWord(key, "D")) {
        ReadOffsetPair(context, line, pos + 1, memory.dGeometry, memory.dWear);
    } else if (MatchWord(key, "H")) {
        ReadOffsetPair(context, line, pos + 1, memory.hGeometry, memory.hWear);
    } else if (MatchWord(key, "F")) {
        ReadFeedEntry(context, line, pos + 1);
    } else if (MatchWord(key, "EXOFS")) {
        ReadTriple(line, pos + 5, Settings().workOffsetTable.entries[0]);
    } else if (MatchWord(key, "WK")) {
        ReadWorkEntry(context, line, pos + 2);
    } else if (MatchWord(key, "G5")) {
        ReadG5Entry(context, line, pos + 2);
    } else if (MatchWord(key, "REF-PT")) {
        ReadReferencePoint(context, line, pos + 6);
    }
}

void HandleMemory(ControllerReadContext& context, const char* line, int pos) {
    SkipBlanksEquals(pos, line);
    HandleMemorySubKey(context, line, pos);
}

void HandleEndOfRecord(ControllerReadContext&, const char* line, int pos) {
    // The "=" is located by itself and only blanks are skipped behind it, so the end-of-record
    // character may itself be "=".
    const char* equals = std::strchr(line + pos, '=');
    if (equals == nullptr) return; // no "=": the EOR stays
    pos = static_cast<int>(equals - line) + 1;
    while (line[pos] == ' ' || line[pos] == '\t')
        ++pos;
    char c = line[pos];
    // A line that ends after the "=" selects a blank.
    Settings().endOfRecord = (c == '\0' || c == '\n') ? ' ' : c;
}

void HandleDCodeValue(ControllerReadContext&, const char* line, int pos) {
    if (MatchValueAfter(line, pos, {"AUTO"}) == 0) Settings().dCodeAuto = 1;
}

void HandleHCodeValue(ControllerReadContext&, const char* line, int pos) {
    if (MatchValueAfter(line, pos, {"AUTO"}) == 0) Settings().hCodeAuto = 1;
}

void HandleRunType(ControllerReadContext&, const char* line, int pos) {
    if (MatchValueAfter(line, pos, {"MEMORY"}) != 0) return;
    Settings().runTypeMemory = 1;
    // The allocation has to come after the FreeNcBuffers call in ReadControllerFile, which
    // therefore runs before the first line is read.
    AllocNcSubprogramIndex();
}

// --- The keyword table ----------------------------------------------------

using KeywordHandler = void (*)(ControllerReadContext&, const char*, int);
// Length of the matched keyword at the start of the line, or -1.
using KeywordMatcher = int (*)(const char* line, const char* keyword);

int MatchPrefix(const char* line, const char* keyword) {
    return MatchWord(line, keyword) ? static_cast<int>(std::strlen(keyword)) : -1;
}

// "UNIT" but not "UNIT(".
int MatchUnit(const char* line, const char* keyword) {
    int length = MatchPrefix(line, keyword);
    // "UNIT(" followed by something other than SCALE or DEG therefore matches no entry, instead of
    // changing the main unit.
    return (length > 0 && line[length] != '(') ? length : -1;
}

// "G7n CLEARANCE", "G8n CLEARANCE".
int MatchCycleClearance(const char* line, const char*) {
    // The tests run from left to right and stop at the first mismatch, so a line shorter than
    // three characters is not read past its end.
    if (AsciiUpper(line[0]) != 'G' || (line[1] != '7' && line[1] != '8') || !IsDigit(line[2]))
        return -1;
    // 13 is the "G" with two digits plus the 10 characters of " CLEARANCE", the position where the
    // value starts.
    return MatchWord(line + 3, " CLEARANCE") ? 13 : -1;
}

// "D", "H", "F" directly followed by a digit; the handler starts on the letter.
int MatchMemoryLetter(const char* line, const char*) {
    char letter = AsciiUpper(line[0]);
    // Zero is a match with no characters consumed, so HandleMemorySubKey still finds the letter at
    // pos. The digit test keeps lines such as "D-CODE VALUE" out.
    return ((letter == 'D' || letter == 'H' || letter == 'F') && IsDigit(line[1])) ? 0 : -1;
}

// One table row. A row with a matcher of its own may ignore the keyword text, which then only
// labels the row, as in "G7n CLEARANCE" and "D/H/F n".
struct ControllerKeyword {
    const char* keyword;
    KeywordHandler handle;
    KeywordMatcher match = MatchPrefix;
};

// In the order the keywords are tried: the first that matches handles the line.
const ControllerKeyword kControllerKeywords[] = {
    {"NAME(MAX20)", HandleName},
    {"REPLACE", HandleReplace},
    {"NAME COLOR", HandleNameColour},
    {"UNIT(SCALE)", HandleUnitScale},
    {"UNIT(DEG)", HandleUnitDeg},
    {"UNIT", HandleUnit, MatchUnit},
    {"DECIMAL POINT", HandleDecimalPoint},
    {"PRODUCT", HandleProduct},
    {"PRE READ", HandlePreRead},
    {"ONLY G40", HandleOnlyG40},
    {"INITIAL PLANE", HandleInitialPlane},
    {"RETURN LEVEL", HandleReturnLevel},
    {"CHECK F0", HandleCheckF0},
    {"R-TOLERANCE", HandleRTolerance},
    {"CODE CHECK", HandleCodeCheck},
    {"CHECK CHAR", HandleCheckChar},
    {"CHECK RADIUS OFFSET", HandleCheckRadiusOffset},
    {"CHECK REVERSE ARC", HandleCheckReverseArc},
    {"CHECK OVER OFFSET", HandleAcceptedOnly},
    {"SMOOTH ANGLE", HandleSmoothAngle},
    {"FEEDRATE", HandleFeedrate},
    {"TOOL OFFSET MEMORY", HandleToolOffsetMemory},
    {"G10MODE", HandleG10Mode},
    {"G92MODE", HandleG92Mode},
    {"G49MODE", HandleG49Mode},
    {"G00MODE", HandleG00Mode},
    {"G00PATH", HandleG00Path},
    {"OPTIONAL BLOCK SKIP", HandleOptionalBlockSkip},
    {"STOP CHARACTER", HandleStopCharacter},
    {"CONCAVE-ARC FEED", HandleConcaveArcFeed},
    {"STOP OPTION", HandleStopOption},
    {"WAIT M-CODE", HandleWaitMCode},
    {"CYCLE(D)", HandleCycleD},
    {"G73_D", HandleG73D},
    {"G83_D", HandleG83D},
    {"G7n CLEARANCE", HandleCycleClearance, MatchCycleClearance},
    {"CYCLE(L0)", HandleCycleL0},
    {"CYCLE(K0)", HandleCycleK0},
    {"SCALE EFFECT(", HandleScaleEffect},
    {"SCALE(X)", HandleScaleDefault},
    {"SCALE(Y)", HandleScaleDefault},
    {"SCALE(Z)", HandleScaleDefault},
    {"ROTATION ANGLE", HandleRotationAngle},
    {"CHAR(X)", HandleAxisChar},
    {"CHAR(Y)", HandleAxisChar},
    {"CHAR(Z)", HandleAxisChar},
    {"X-CODE", HandleAxisCode},
    {"Y-CODE", HandleAxisCode},
    {"Z-CODE", HandleAxisCode},
    {"MEMORY", HandleMemory},
    {"EOR", HandleEndOfRecord},
    {"D-CODE VALUE", HandleDCodeValue},
    {"H-CODE VALUE", HandleHCodeValue},
    {"RUN TYPE", HandleRunType},
    {"RIGID TAP", HandleAcceptedOnly},
    {"D/H/F n", HandleMemorySubKey, MatchMemoryLetter},
};

void HandleControllerLine(ControllerReadContext& context, const char* line) {
    for (const ControllerKeyword& entry : kControllerKeywords) {
        int length = entry.match(line, entry.keyword);
        // Only a negative length means no match; 0 is valid and comes from MatchMemoryLetter.
        if (length < 0) continue;
        entry.handle(context, line, length);
        // One line goes to one handler at most. A line that no entry matches falls out of the loop
        // and is ignored without a report.
        return;
    }
}

// Every value back to its default, except those a re-read keeps: the name,
// R-TOLERANCE, SMOOTH ANGLE, the G73/G83 retract values and the program slots.
void ApplyControllerDefaults() {
    // The kept values are copied out, the whole struct is replaced, and the copies are put back. A
    // new setting therefore resets on each read unless it is added to both halves.
    ControllerSettings& settings = gControllerSettings;
    std::string name = settings.controllerName;
    int nameLength = settings.controllerNameLength;
    float rTolerance = settings.rTolerance;
    float smoothAngle = settings.smoothAngle;
    float g73Retract = settings.g73Retract;
    float g83Retract = settings.g83Retract;
    AxisAssignment slots = settings.axisAssignment;
    FreeReplaceTable();
    FreeCheckCharList();
    settings = ControllerSettings{};
    settings.controllerName = name;
    settings.controllerNameLength = nameLength;
    settings.rTolerance = rTolerance;
    settings.smoothAngle = smoothAngle;
    settings.g73Retract = g73Retract;
    settings.g83Retract = g83Retract;
    // Only the three slots come back; letters, signs and the plane table start from their
    // defaults. DeriveAxisPermutation does not always write the slots, and in that case these
    // earlier values stay in force.
    settings.axisAssignment.programXSlot = slots.programXSlot;
    settings.axisAssignment.programYSlot = slots.programYSlot;
    settings.axisAssignment.programZSlot = slots.programZSlot;
    // Lives outside ControllerSettings, so the assignment above does not reach it; without this
    // line an old STOP OPTION would survive a file that no longer has one.
    gRunState.stopMode = 0;
}

void ShowControllerProblems() {
    ShowSettingFileProblems(
        gControllerFileProblems, "The CTL-file has errors:",
        "コントローラー定義ファイルに誤りがあります:", kMessageBoxOk | kMessageBoxIconWarning);
}

} // namespace

void FreeReplaceTable() {
    ReplaceTable& table = gControllerSettings.replaceTable;
    // Goes through all slots and not just the first count. Swapping with a temporary gives the
    // string's memory back, whereas clear() may keep its capacity.
    for (ReplacePair& pair : table.pairs) {
        std::string().swap(pair.from);
        std::string().swap(pair.to);
    }
    table.count = 0;
}

void FreeCheckCharList() {
    std::string().swap(gControllerSettings.checkCharList);
}

void DeriveAxisPermutation() {
    AxisAssignment& axes = gControllerSettings.axisAssignment;
    const char cx = axes.canonicalLetter[0];
    const char cy = axes.canonicalLetter[1];
    const char cz = axes.canonicalLetter[2];
    // Names the program plane that two machine slots carry, negative when the axes come in
    // reversed order; each negated axis flips the sign again, so two negations cancel. With the
    // letters Y, X, Z and no negation the table becomes -17, -19, -18.
    auto entry = [&](int first, int second) {
        int sign = (axes.negate[first] ? -1 : 1) * (axes.negate[second] ? -1 : 1);
        char p = axes.axisLetter[first];
        char q = axes.axisLetter[second];
        if (p == cx && q == cy) return 17 * sign;
        if (p == cy && q == cx) return -17 * sign;
        if (p == cz && q == cx) return 18 * sign;
        if (p == cx && q == cz) return -18 * sign;
        if (p == cy && q == cz) return 19 * sign;
        // Also reached by pairs that form no plane, such as the same letter in both slots.
        return -19 * sign;
    };
    axes.planeTable[0] = entry(0, 1); // machine XY
    axes.planeTable[1] = entry(2, 0); // machine ZX
    axes.planeTable[2] = entry(1, 2); // machine YZ
    // The machine plane that carries program XY fixes the slots; the last match counts.
    static const int kSlots[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    for (int plane = 0; plane < 3; ++plane) {
        // If no entry has magnitude 17 the slots are not written. The letters X, X, Z against
        // canonical X, Y, Z give -19, 18, -18, and the slots of the previous read remain.
        if (std::abs(axes.planeTable[plane]) != 17) continue;
        axes.programXSlot = kSlots[plane][0];
        axes.programYSlot = kSlots[plane][1];
        axes.programZSlot = kSlots[plane][2];
    }
}

int MapPlaneToMachine(int requestedCode, int& axis1, int& axis2, int& toolAxis) {
    // The stored code is signed for a reversed plane; its magnitude names the plane.
    int requested = std::abs(requestedCode);
    // Anything other than 17 or 18 is treated as 19, so the search below always has a valid plane
    // code to look for.
    if (requested != 17 && requested != 18) requested = 19;
    // Two in-plane slots and the slot at right angles to them, for machine XY, ZX and YZ. The rows
    // must stay in the order of planeTable.
    static const int kAxes[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    const AxisAssignment& axes = gControllerSettings.axisAssignment;
    // Result when the table does not contain the plane: machine YZ, reversed, so -19 is returned.
    int plane = 2;
    int sign = -1;
    for (int k = 0; k < 3; ++k) {
        if (std::abs(axes.planeTable[k]) == requested) {
            plane = k;
            sign = axes.planeTable[k] < 0 ? -1 : 1;
            break;
        }
    }
    axis1 = kAxes[plane][0];
    axis2 = kAxes[plane][1];
    toolAxis = kAxes[plane][2];
    // With the table -17, -19, -18, a request for 18 is found at index 2 with a minus sign: the
    // axes are 1 and 2, the tool axis is 0, and the result is -19.
    return sign * (17 + plane);
}

int DeleteStaleWaitFiles(const std::string& folder) {
    ControllerReadContext context;
    // The context serves only for the report prefix; its line number stays 0, so the message names
    // the file without a line.
    context.path = gSettingFilePaths.controllerFile;
    int deleted = 0;
    for (const std::string& name : gControllerSettings.waitFiles) {
        if (!IsPlainFileName(name)) {
            ReportProblem(
                context,
                ("wait file \"" + name + "\" is not a plain file name; not deleted").c_str(),
                ("待ちファイル\"" + name + "\"はファイル名だけではないので削除しません").c_str());
            continue;
        }
        // With an empty folder the bare name is used, which refers to the current directory of the
        // process.
        std::string path = folder.empty() ? name : JoinPath(folder, name);
        struct stat info {};
        // lstat looks at the entry itself, so a symbolic link is removed and its target left
        // alone. Missing files and directories are skipped. Several codes may share the default
        // name: the first pass deletes the file and the later ones no longer find it, so it is
        // counted once.
        if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
        if (unlink(path.c_str()) == 0) ++deleted;
    }
    return deleted;
}

int ReadControllerFile() {
    // 1. Defaults; free the heap data; clear the tables and the G52 shifts.
    ApplyControllerDefaults();
    FreeNcBuffers();
    ClearNcLocalShifts();
    gControllerFileProblems.clear();
    ControllerReadContext context;
    context.path = gSettingFilePaths.controllerFile;
    context.workIndex = 1;

    // 2. The write time for the watcher, then open.
    gSettingFileWatch.controllerTime = FileWriteTimeNs(context.path);
    struct stat info {};
    // An ordinary fopen can succeed on a folder on some platforms, so folders are sorted out first
    // and handled as a file that is not found.
    bool isFolder = stat(context.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    FILE* file = (context.path.empty() || isFolder)
                     ? nullptr
                     : OpenRegularFileForReading(context.path.c_str());
    const bool opened = file != nullptr;
    if (!opened) {
        // The defaults are already in place, and step 5 still runs on them, so plane, work index
        // and total offset are set even without a file.
        gSettingFileWatch.controllerStatus = -1;
        std::string english = "The CTL-file is not found.\n" + context.path;
        std::string japanese = "コントローラー定義ファイルが見つかりません。\n" + context.path;
        ShowTopmostMessage(japanese.c_str(), english.c_str(), kMessageCaption,
                           kMessageBoxOk | kMessageBoxIconWarning);
    } else {
        // 3. One keyword handler per line.
        gSettingFileWatch.controllerStatus = 1;
        std::string line;
        while (ReadTextLine(file, line) == 1) {
            ++context.lineNumber;
            // The cut comes before the LF is added, so even an overlong line reaches the handlers
            // with its LF at the end.
            if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
            line += '\n'; // the scanners read the line's end as 0
            HandleControllerLine(context, line.c_str());
        }
        // 4. Close; delete the stale wait files of the current folder.
        std::fclose(file);
        context.lineNumber = 0;
        DeleteStaleWaitFiles("");
    }

    // 5. Pane labels, axis permutation, plane and the work offset.
    ControllerSettings& settings = gControllerSettings;
    AxisAssignment& axes = settings.axisAssignment;
    // Built after the last line because CHAR(X), CHAR(Y) and CHAR(Z) may change the canonical
    // letters anywhere in the file.
    for (int slot = 0; slot < 3; ++slot)
        axes.paneLabels[slot] = std::string("\t") + axes.canonicalLetter[slot];
    DeriveAxisPermutation();
    // The permutation has to be derived before the plane is set and selected, since
    // MapPlaneToMachine reads the plane table that it fills.
    SetCurrentPlaneCode(settings.initialPlane);
    SelectPlane();
    SetNcWorkIndex(context.workIndex);
    // Entry 1, which is also WK 1 and G54, or entry 0 after PRODUCT=OSP.
    const Vec3& work = settings.workOffsetTable.entries[context.workIndex];
    gTotalWorkOffset = work;
    // Only this dialect adds the external offset: G54 with x = 100 and EXOFS with x = 5 give 105.
    // OSP starts from entry 0 itself and sets another dialect, so that entry is not counted twice.
    if (settings.dialect == kDialectFanuc) {
        const Vec3& external = settings.workOffsetTable.entries[0];
        gTotalWorkOffset.x += external.x;
        gTotalWorkOffset.y += external.y;
        gTotalWorkOffset.z += external.z;
    }
    // Comes last so that the list also holds the reports from the wait file deletion.
    ShowControllerProblems();
    return opened ? 1 : -1;
}

void ResetControllerSettings() {
    // Unlike ApplyControllerDefaults this keeps nothing from the previous file, neither the name
    // nor the tolerances nor the program slots. The stop mode in gRunState is not touched.
    FreeReplaceTable();
    FreeCheckCharList();
    gControllerSettings = ControllerSettings{};
    gControllerFileProblems.clear();
}
