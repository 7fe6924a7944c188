// ParseCommandLine: options for the setting files, the workpiece, the
// reference and merge models, the output file, pitches, start point, window
// placement, batch level and workpiece operations, and bare file arguments
// classified by their ending. Scanned left to right; every name is bounded
// by the path buffer, and a value that cannot be used is refused with a
// message instead of being half taken.
#include "shell/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "shell/system_info.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

CommandLineValues gCommandLineValues;
BatchState gBatchState;
ProgramArguments gProgramArguments;

const char* const kCommandLineUsage =
    "Options velmor accepts (a value may follow its option after a blank):\n"
    "  -C file[.CTL]  controller file     -M file[.MTL]  machine file\n"
    "  -T file[.TTL][,n]  tool file and tool number\n"
    "  -I file[.INI]  settings file       -IC file[.CTC]  colour file\n"
    "  -D file        workpiece (.ZOZ, .DMFZ, .STL)\n"
    "  -D(w,d,h,x,y,z)  stock sizes and origin\n"
    "  -DPX[abc] file, -DPY[abc] file  reversed or pressed load\n"
    "  -DX|-DY|-DZ [(c1,c2,angle)] file  axis-swing load\n"
    "  -K file        reference model     -S(x,y,z)  start point\n"
    "  -P(work,move)  work and move pitch -O file  output workpiece\n"
    "                 (.ZOZ, .DMFZ, .STL[,b|,b2], .WRL[,z])\n"
    "  -X0 .. -X7     batch level, with the suffixes f, n, s, s1-s3\n"
    "  -V, -V5, -V6, -VA  verify report\n"
    "  -XOH|-XON|-XOZ[n] value, -XAH|-XAL file, -XMO(x,y,z), -XMS(x,y,z),\n"
    "  -XRn, -XPP, -XPC, -XPnC, -XPAC, -XD..., -XTrmod[n]  workpiece operations\n"
    "  -(x,y,w,h)     window placement    -F n  pane font   -G n  processor\n"
    "  a bare file is taken by its ending (.INI .CTC .TTL .CTL .MTL .ZOZ .DMFZ .STL),\n"
    "  else as the NC program.\n";

namespace {

constexpr const char* kCaption = "VELMOR2000";
constexpr const char* kDefaultIniName = "velmor.ini";

// A scan step goes on with the next item.
enum class Scan { next };

// How the scanned text separates its items. The text of a command line
// separates them by blanks and tabs and quotes names with blanks; the
// arguments main handed over are joined by NUL bytes, which no argument can
// hold, and are taken as they are: a blank or a quote in one is its own.
struct ScanRules {
    bool arguments = false;
    int longNames = 0; // names refused as too long: they were the option's value
};

ScanRules gScanRules;

bool IsBlank(char c) {
    if (gScanRules.arguments) return c == '\0';
    return c == ' ' || c == '\t';
}

bool IsQuote(char c) {
    return !gScanRules.arguments && c == '"';
}

// The words of a joined name as a name: NUL separators become blanks.
std::string AsName(std::string text) {
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool EndsWithNoCase(const std::string& name, const char* ending) {
    return EndsWithExtension(name.c_str(), ending) != 0;
}

bool StartsWithNoCase(const std::string& text, size_t pos, const char* word) {
    const size_t n = std::strlen(word);
    if (pos + n > text.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (Upper(text[pos + i]) != Upper(word[i])) return false;
    return true;
}

// Skips the blanks before an item or a value. Between arguments that is the
// separator; an option given as one argument with its value ("-XON 1") also
// has blanks inside the argument, which part the option from its value.
void SkipBlanks(const std::string& text, size_t& pos) {
    while (pos < text.size() &&
           (IsBlank(text[pos]) || (gScanRules.arguments && (text[pos] == ' ' || text[pos] == '\t'))))
        ++pos;
}

size_t ItemEnd(const std::string& text, size_t pos) {
    while (pos < text.size() && !IsBlank(text[pos]))
        ++pos;
    return pos;
}

// An item at pos that is an option: "-" and a letter or a group ("-5" and
// "-.5" are numbers).
bool IsOptionItem(const std::string& text, size_t pos) {
    if (pos >= text.size() || text[pos] != '-') return false;
    const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
    return !((next >= '0' && next <= '9') || next == '.');
}

std::string Shown(const std::string& text) {
    return IsValidUtf8(text) ? text : DecodeSettingText(text);
}

void RefuseOption(const std::string& option) {
    ++gBatchState.refusedOptions;
    const std::string shown = Shown(AsName(option));
    const std::string english = "The command line option \"" + shown + "\" cannot be used.";
    const std::string japanese = "コマンドラインのオプション \"" + shown + "\" は使えません。";
    ShowTopmostMessage(japanese.c_str(), english.c_str(), kCaption, kMessageBoxIconWarning);
}

void RefuseLongName(const std::string& name) {
    ++gBatchState.refusedOptions;
    ++gScanRules.longNames;
    std::string shown = name.substr(0, kMaxCommandLinePath);
    shown = Shown(shown) + "...";
    ShowTopmostMessage(shown.c_str(), shown.c_str(),
                       gRunState.englishMode ? "The file name is too long."
                                             : "ファイル名が長すぎます",
                       kMessageBoxIconWarning);
}

void RefuseShortcut(const std::string& path) {
    ++gBatchState.refusedOptions;
    const std::string shown = Shown(path);
    ShowTopmostMessage(shown.c_str(), shown.c_str(),
                       gRunState.englishMode ? "The shortcut cannot be resolved."
                                             : "ショートカットを解決できません",
                       kMessageBoxIconWarning);
}

bool Fits(const std::string& name) {
    return name.size() <= kMaxCommandLinePath;
}

// The name of an option at pos after its blanks: between double quotes
// (to the end when the closing one is missing), else up to the next blank
// (and, with stopAtComma, the next comma). pos is left after it.
std::string ReadName(const std::string& text, size_t& pos, bool stopAtComma, bool* quoted) {
    const size_t before = pos;
    SkipBlanks(text, pos);
    if (quoted) *quoted = false;
    // An option in the next item is never taken for a missing name.
    if (pos > before && IsOptionItem(text, pos)) {
        pos = before;
        return "";
    }
    if (pos < text.size() && IsQuote(text[pos])) {
        if (quoted) *quoted = true;
        const size_t close = text.find('"', pos + 1);
        const size_t end = close == std::string::npos ? text.size() : close;
        std::string name = text.substr(pos + 1, end - pos - 1);
        pos = close == std::string::npos ? text.size() : close + 1;
        return name;
    }
    const size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos]) && !(stopAtComma && text[pos] == ','))
        ++pos;
    return text.substr(start, pos - start);
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Lower(const char* text) {
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

// A name without its extension is found with it in capitals, in small
// letters, or as given (setting files only), whichever exists first; when
// none does, the capitals (which the reader then reports as missing).
void AddExtension(std::string& name, const char* extension, bool asGiven = true) {
    if (EndsWithNoCase(name, extension)) return;
    const std::string candidates[] = {name + extension, name + Lower(extension)};
    for (const std::string& c : candidates) {
        if (IsFile(c)) {
            name = c;
            return;
        }
    }
    if (asGiven && IsFile(name)) return;
    name += extension;
}

// A setting-file name with its extension, or false (refused) when it is
// empty or too long.
bool ReadSettingName(const std::string& text, size_t& pos, const char* extension,
                     const std::string& option, std::string& out, bool stopAtComma = false) {
    std::string name = ReadName(text, pos, stopAtComma, nullptr);
    if (name.empty()) {
        RefuseOption(option);
        return false;
    }
    AddExtension(name, extension);
    if (!Fits(name)) {
        RefuseLongName(name);
        return false;
    }
    out = name;
    return true;
}

// The number at the start of the text, from its first character of
// "0123456789-." on (blanks and other leading characters are passed over);
// false when there is none or it is not finite.
bool NumberIn(const std::string& text, double& value) {
    const size_t first = text.find_first_of("0123456789-.");
    if (first == std::string::npos) return false;
    const char* begin = text.data() + first;
    const char* end = text.data() + text.size();
    double v = 0.0;
    const auto [ptr, error] = std::from_chars(begin, end, v);
    if (error != std::errc() || ptr == begin || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// A number right at pos (a sign, digits, a point); pos moves past it.
bool NumberAt(const std::string& text, size_t& pos, double& value) {
    size_t start = pos;
    if (start < text.size() && text[start] == '+') ++start;
    const char* begin = text.data() + start;
    const char* end = text.data() + text.size();
    double v = 0.0;
    const auto [ptr, error] = std::from_chars(begin, end, v, std::chars_format::fixed);
    if (error != std::errc() || ptr == begin || !std::isfinite(v)) return false;
    value = v;
    pos = size_t(ptr - text.data());
    return true;
}

// Digits at pos, at most maxDigits of them; false when none.
bool DigitsAt(const std::string& text, size_t& pos, int maxDigits, int& value) {
    int v = 0, n = 0;
    while (pos < text.size() && n < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        v = v * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    if (n == 0) return false;
    value = v;
    return true;
}

enum class Group { ok, malformed, unclosed };

// "(v1,v2,...)" at pos after blanks: exactly count numbers, each read from
// its first digit, "-" or "." on. pos is left after the ")".
Group ReadGroup(const std::string& text, size_t& pos, int count, double* values) {
    SkipBlanks(text, pos);
    if (pos >= text.size() || text[pos] != '(') return Group::malformed;
    const size_t close = text.find(')', pos);
    if (close == std::string::npos) return Group::unclosed;
    const std::string inside = text.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    size_t start = 0;
    for (int i = 0; i < count; ++i) {
        const size_t comma = inside.find(',', start);
        const bool last = i == count - 1;
        if (last != (comma == std::string::npos)) return Group::malformed;
        const std::string field = inside.substr(start, last ? std::string::npos : comma - start);
        if (!NumberIn(field, values[i])) return Group::malformed;
        start = comma + 1;
    }
    return Group::ok;
}

bool IsLoaderEnding(const std::string& name) {
    for (int s = 0; s < gPluginTables.loaderCount && s < kPluginSlots; ++s) {
        const std::string& suffix = gPluginTables.loader[s].suffix;
        if (!suffix.empty() && EndsWithExtension(name.c_str(), suffix.c_str())) return true;
    }
    return false;
}

int SaverSlotOf(const std::string& name) {
    for (int s = 0; s < gPluginTables.saverCount && s < kPluginSlots; ++s) {
        const std::string& suffix = gPluginTables.saver[s].suffix;
        if (!suffix.empty() && EndsWithExtension(name.c_str(), suffix.c_str())) return s;
    }
    return -1;
}

bool IsWorkpieceEnding(const std::string& name) {
    return EndsWithNoCase(name, ".ZOZ;.DMFZ;.STL") || IsLoaderEnding(name);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// An item that begins with "/" is an option, unless it is a path: it holds
// another "/" or names a file or folder that exists.
bool IsSlashOption(const std::string& text, size_t pos) {
    const size_t end = ItemEnd(text, pos);
    const std::string item = text.substr(pos, end - pos);
    if (item.find('/', 1) != std::string::npos) return false;
    return !PathExists(item);
}

// The scan itself.
struct Parser {
    const std::string& text;
    size_t pos = 0;
    CommandLineRequest& request = gCommandLineRequest;
    RunState& run = gRunState;
    CommandLineValues& values = gCommandLineValues;
    BatchState& batch = gBatchState;

    // The character at `at` in capitals; '\0' past the end.
    char UpperAt(size_t at) const { return at < text.size() ? Upper(text[at]) : '\0'; }

    std::string OptionText(size_t start) const {
        return text.substr(start, ItemEnd(text, start) - start);
    }

    // A workpiece-type file name; an option without one is refused.
    bool TakeWorkpieceName(size_t start, std::string& out) {
        const int result = ParseWorkpieceArgument(text, pos, out);
        if (result < 0) RefuseOption(OptionText(start));
        return result == 1;
    }

    // A refused workpiece operation counts as one that was asked for and
    // dropped: drawing stays off as the operation asked.
    Scan DropOperation(size_t start) {
        RefuseOption(OptionText(start));
        batch.droppedOperation = 1;
        run.noDisplay = 1;
        return Scan::next;
    }

    Scan Placement(size_t start);
    Scan WorkpieceOption(size_t start);
    Scan OutputOption(size_t start);
    Scan LevelOrOperation(size_t start);
    Scan Level(size_t start);
    Scan Difference(size_t start);
    Scan Option(size_t start);
    void BareArgument();
};

Scan Parser::Placement(size_t start) {
    double v[4];
    const Group g = ReadGroup(text, pos, 4, v);
    bool ok = g == Group::ok;
    for (double x : v)
        ok = ok && std::fabs(x) < 1e9;
    if (!ok) {
        RefuseOption(OptionText(start));
        return Scan::next;
    }
    request.placementGiven = 1;
    gIniSettings.windowX = int(v[0]);
    gIniSettings.windowY = int(v[1]);
    gIniSettings.windowWide = int(v[2]);
    gIniSettings.windowHeight = int(v[3]);
    return Scan::next;
}

Scan Parser::WorkpieceOption(size_t start) {
    const char next = UpperAt(pos);
    std::string path;
    if (next == 'P') {
        // -DPX[abc] file, -DPY[abc] file: the reverse/press load.
        ++pos;
        const char axis = UpperAt(pos);
        if (axis != 'X' && axis != 'Y') {
            RefuseOption(OptionText(start));
            return Scan::next;
        }
        ++pos;
        int keep[3] = {0, 0, 0};
        for (int k = 0; k < 3 && pos < text.size() && !IsBlank(text[pos]); ++k, ++pos)
            keep[k] = text[pos] == '1' ? 1 : 0;
        if (!TakeWorkpieceName(start, path)) return Scan::next;
        values.reverseLoad = 1;
        values.reverseDirection = axis == 'X' ? 1 : 2;
        for (int k = 0; k < 3; ++k)
            values.reverseKeep[k] = keep[k];
    } else if (next == 'X' || next == 'Y' || next == 'Z') {
        // -DX [(c1,c2,angle)] file: the axis-swing load.
        ++pos;
        const int axis = next - 'X';
        double group[3] = {0.0, 0.0, 0.0};
        size_t probe = pos;
        SkipBlanks(text, probe);
        const bool hasGroup = probe < text.size() && text[probe] == '(';
        if (hasGroup && ReadGroup(text, pos, 3, group) != Group::ok) {
            RefuseOption(OptionText(start));
            return Scan::next;
        }
        if (!TakeWorkpieceName(start, path)) return Scan::next;
        values.axisSwingLoad = 1;
        values.axisSwingAxis = axis;
        if (hasGroup) {
            // The centre's two coordinates are those of the other two axes.
            const int first = axis == 0 ? 1 : 0;
            const int second = axis == 2 ? 1 : 2;
            values.axisSwingCentre[0] = values.axisSwingCentre[1] = values.axisSwingCentre[2] = 0;
            values.axisSwingCentre[first] = group[0];
            values.axisSwingCentre[second] = group[1];
            values.axisSwingAngle = group[2];
            const double radians = group[2] * std::numbers::pi / 180.0;
            values.axisSwingSin = std::sin(radians);
            values.axisSwingCos = std::cos(radians);
        }
    } else {
        size_t probe = pos;
        SkipBlanks(text, probe);
        if (probe < text.size() && text[probe] == '(') {
            // -D(a,b,c,d,e,f): the stock's sizes, then its origin.
            double v[6];
            if (ReadGroup(text, pos, 6, v) != Group::ok || !(v[0] > 0.0) || !(v[1] > 0.0) ||
                !(v[2] > 0.0)) {
                RefuseOption(OptionText(start));
                return Scan::next;
            }
            gWorkpieceGrid.boxMin = Vec3{v[3], v[4], v[5]};
            gWorkpieceGrid.boxMax = Vec3{v[3] + v[0], v[4] + v[1], v[5] + v[2]};
            gWorkpiecePath.clear();
            request.stockGiven = 1;
            request.workpieceGiven = 1;
            return Scan::next;
        }
        if (!TakeWorkpieceName(start, path)) return Scan::next;
    }
    gWorkpiecePath = path;
    request.workpieceGiven = 1;
    return Scan::next;
}

Scan Parser::OutputOption(size_t start) {
    bool quoted = false;
    std::string name = ReadName(text, pos, false, &quoted);
    // A ",b", ",b2" or ",z" after a quoted name counts as part of it.
    if (quoted) {
        for (const char* tail : {",b2", ",b", ",z"}) {
            if (StartsWithNoCase(text, pos, tail)) {
                name += text.substr(pos, std::strlen(tail));
                pos += std::strlen(tail);
                break;
            }
        }
    }
    if (name.empty()) {
        RefuseOption(OptionText(start));
        return Scan::next;
    }
    int tail = 0; // 0 none, 1 ",b", 2 ",b2", 3 ",z"
    if (EndsWithNoCase(name, ",b2"))
        tail = 2;
    else if (EndsWithNoCase(name, ",b"))
        tail = 1;
    else if (EndsWithNoCase(name, ",z"))
        tail = 3;
    std::string base = name.substr(0, name.size() - (tail == 2 ? 3 : tail ? 2 : 0));
    int kind = 1;
    if (EndsWithNoCase(base, ".STL")) {
        kind = tail == 2 ? 4 : tail == 1 ? 3 : 2;
    } else if (EndsWithNoCase(base, ".WRL")) {
        kind = tail == 3 ? 6 : 5;
    } else if (const int slot = SaverSlotOf(base); slot >= 0) {
        kind = 7 + slot;
    } else if (!tail && !EndsWithNoCase(base, ".ZOZ") && !EndsWithNoCase(base, ".DMFZ")) {
        base += ".ZOZ";
    }
    if (!Fits(base)) {
        RefuseLongName(base);
        return Scan::next;
    }
    request.outputPath = base;
    request.outputKind = kind;
    return Scan::next;
}

// The level suffixes, in the order they are tried; "s" and a blank is the
// only one that needs the blank after it.
struct SuffixRule {
    const char* text;
    bool blankAfter;
    int noOpenOutputs, noOpenReports, fastEngine, simulatorSlot;
};

constexpr SuffixRule kLevel3Suffixes[] = {{"fn", false, 1, 0, 1, 0},
                                          {"nf", false, 1, 0, 1, 0},
                                          {"f", false, 0, 0, 1, 0},
                                          {"n", false, 1, 0, 0, 0}};
constexpr SuffixRule kLevel4Suffixes[] = {
    {"fn", false, 1, 0, 1, 0},  {"nf", false, 1, 0, 1, 0},  {"ns1", false, 1, 0, 0, 1},
    {"s1n", false, 1, 0, 0, 1}, {"ns2", false, 1, 0, 0, 2}, {"s2n", false, 1, 0, 0, 2},
    {"ns3", false, 1, 0, 0, 3}, {"s3n", false, 1, 0, 0, 3}, {"ns", false, 1, 0, 0, 1},
    {"sn", false, 1, 0, 0, 1},  {"s1", false, 0, 0, 0, 1},  {"s2", false, 0, 0, 0, 2},
    {"s3", false, 0, 0, 0, 3},  {"s", true, 0, 0, 0, 1},    {"f", false, 0, 0, 1, 0},
    {"n", false, 1, 0, 0, 0}};
constexpr SuffixRule kLevel5Suffixes[] = {{"fn", false, 0, 1, 1, 0}, {"nf", false, 0, 1, 1, 0},
                                          {"f", false, 0, 0, 1, 0},  {"s1", false, 0, 0, 0, 1},
                                          {"s2", false, 0, 0, 0, 2}, {"s3", false, 0, 0, 0, 3},
                                          {"s", true, 0, 0, 0, 1},   {"n", false, 0, 1, 0, 0}};
constexpr SuffixRule kLevel6Suffixes[] = {{"f", false, 0, 0, 1, 0},  {"s1", false, 0, 0, 0, 1},
                                          {"s2", false, 0, 0, 0, 2}, {"s3", false, 0, 0, 0, 3},
                                          {"s", true, 0, 0, 0, 1},   {"n", false, 0, 1, 0, 0}};

template <size_t N>
void ApplySuffix(const SuffixRule (&rules)[N], const std::string& text, size_t pos,
                 CommandLineRequest& request) {
    for (const SuffixRule& rule : rules) {
        if (!StartsWithNoCase(text, pos, rule.text)) continue;
        const size_t after = pos + std::strlen(rule.text);
        if (rule.blankAfter && !(after < text.size() && IsBlank(text[after]))) continue;
        if (rule.noOpenOutputs) request.noOpenOutputs = 1;
        if (rule.noOpenReports) request.noOpenReports = 1;
        if (rule.fastEngine) request.fastEngine = 1;
        if (rule.simulatorSlot) request.simulatorSlot = rule.simulatorSlot;
        return;
    }
}

Scan Parser::Level(size_t start) {
    batch.levelGiven = 1; // a level asked for, usable or not, makes a batch
    SkipBlanks(text, pos);
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '7') {
        RefuseOption(OptionText(start));
        return Scan::next;
    }
    const int level = text[pos] - '0';
    ++pos;
    run.batchLevel = level;
    switch (level) {
    case 3:
        ApplySuffix(kLevel3Suffixes, text, pos, request);
        break;
    case 4:
        ApplySuffix(kLevel4Suffixes, text, pos, request);
        break;
    case 5:
        run.exitOnAbort = 1;
        ApplySuffix(kLevel5Suffixes, text, pos, request);
        break;
    case 6:
        run.exitOnAbort = 1;
        run.noDisplay = 1;
        ApplySuffix(kLevel6Suffixes, text, pos, request);
        break;
    case 7:
        run.exitOnAbort = 1;
        run.noDisplay = 1;
        break;
    default:
        break;
    }
    return Scan::next;
}

// -XD[+ or -]margin, then the first of h, n, H, N in the rest of the text,
// then P[K][,offset] or a pen number[K][,offset] or nothing.
Scan Parser::Difference(size_t start) {
    IniSettings& s = gIniSettings;
    int area = 1;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        area = text[pos] == '-' ? -1 : 1;
        ++pos;
    }
    double margin = 0.0;
    if (!NumberAt(text, pos, margin)) return DropOperation(start);
    const size_t letter = text.find_first_of("hnHN", pos);
    if (letter == std::string::npos) return DropOperation(start);
    pos = letter + 1;
    int penColouring = 0, pen = s.differencePen, keepSame = 1;
    double offset = 0.0;
    auto keepAndOffset = [&]() {
        if (UpperAt(pos) == 'K') {
            keepSame = 0;
            ++pos;
        }
        if (pos < text.size() && text[pos] == ',') {
            ++pos;
            double v = 0.0;
            if (NumberAt(text, pos, v)) offset = v;
        }
    };
    if (UpperAt(pos) == 'P') {
        ++pos;
        keepAndOffset();
    } else if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        int n = 0;
        DigitsAt(text, pos, 2, n);
        penColouring = 1;
        pen = (n >= 1 && n <= 7) ? n : 1;
        keepAndOffset();
    }
    s.differenceArea = area;
    s.differenceMargin = margin;
    s.differenceDirection = Upper(text[letter]) == 'H' ? 0 : 1;
    s.differencePenColouring = penColouring;
    s.differencePen = pen;
    s.differenceKeepSameColour = keepSame;
    s.differenceOffset = offset;
    request.differenceRequest = 1;
    run.noDisplay = 1;
    return Scan::next;
}

Scan Parser::LevelOrOperation(size_t start) {
    const char op = UpperAt(pos);
    switch (op) {
    case 'A': { // -XAH file, -XAL file: merge with a model
        ++pos;
        const char which = UpperAt(pos);
        if (which != 'H' && which != 'L') return DropOperation(start);
        ++pos;
        std::string path;
        if (!TakeWorkpieceName(start, path)) {
            batch.droppedOperation = 1;
            run.noDisplay = 1;
            return Scan::next;
        }
        gMergeModelPath = path;
        request.mergeRequest = which == 'H' ? 1 : -1;
        run.noDisplay = 1;
        return Scan::next;
    }
    case 'D':
        ++pos;
        return Difference(start);
    case 'M': { // -XMO(x,y,z), -XMS(x,y,z)
        ++pos;
        const char which = UpperAt(pos);
        double v[3];
        if (which != 'O' && which != 'S') return DropOperation(start);
        ++pos;
        if (ReadGroup(text, pos, 3, v) != Group::ok) return DropOperation(start);
        for (int i = 0; i < 3; ++i)
            values.moveAmount[i] = v[i];
        request.moveRequest = which == 'O' ? 2 : 1;
        run.noDisplay = 1;
        return Scan::next;
    }
    case 'O': { // -XOH[2|3] v, -XON[2|3] v, -XOZ[2] v
        ++pos;
        const char which = UpperAt(pos);
        int code = which == 'H' ? 21 : which == 'N' ? 1 : which == 'Z' ? 11 : 0;
        if (!code) return DropOperation(start);
        ++pos;
        if (pos < text.size() && text[pos] == '2') {
            code += 1;
            ++pos;
        } else if (pos < text.size() && text[pos] == '3' && which != 'Z') {
            code += 2;
            ++pos;
        }
        SkipBlanks(text, pos);
        double v = 0.0;
        // The amount must end its item.
        if (!NumberAt(text, pos, v) || std::fabs(v) > 3.4e38 ||
            (pos < text.size() && !IsBlank(text[pos])))
            return DropOperation(start);
        gIniSettings.offsetValue = double(float(v));
        request.offsetGiven = 1;
        request.offsetRequest = code;
        run.noDisplay = 1;
        return Scan::next;
    }
    case 'P': { // -XPP, -XPC, -XPnC, -XPAC
        ++pos;
        const char a = UpperAt(pos);
        const char b = UpperAt(pos + 1);
        if (a == 'P') {
            request.paintRequest = 1;
        } else if (a == 'C') {
            request.paintRequest = 2;
        } else if (a >= '1' && a <= '7' && b == 'C') {
            request.penStripRequest = a - '0';
        } else if (a == 'A' && b == 'C') {
            request.penStripRequest = 8;
        } else {
            return DropOperation(start);
        }
        run.noDisplay = 1;
        return Scan::next;
    }
    case 'R': { // -XRn
        ++pos;
        const char n = pos < text.size() ? text[pos] : '\0';
        if (n < '1' || n > '5') return DropOperation(start);
        request.rotateRequest = n - '0';
        run.noDisplay = 1;
        return Scan::next;
    }
    case 'T': { // -XTrmod, -XTrmod1 .. -XTrmod3: a workpiece-modifier plug-in
        ++pos;
        if (!StartsWithNoCase(text, pos, "rmod")) return DropOperation(start);
        pos += 4;
        int index = 0;
        if (pos < text.size() && text[pos] >= '1' && text[pos] <= '3') index = text[pos++] - '0';
        const int slot =
            gPluginTables.modifierCount > 0 ? gPluginTables.modifierNameSlot[index] : 0;
        if (slot <= 0) {
            // No such modifier is loaded: the operation cannot be done.
            return DropOperation(start);
        }
        request.modifierRequest = slot;
        run.noDisplay = 1;
        return Scan::next;
    }
    default:
        return Level(start);
    }
}

Scan Parser::Option(size_t start) {
    SettingFilePaths& paths = gSettingFilePaths;
    const char letter = UpperAt(pos);
    if (letter == '(') return Placement(start);
    if (pos < text.size()) ++pos;
    const std::string option = OptionText(start);
    std::string name;
    switch (letter) {
    case 'C':
        if (ReadSettingName(text, pos, ".CTL", option, name)) {
            paths.controllerFile = name;
            request.controllerGiven = 1;
        }
        return Scan::next;
    case 'D':
        return WorkpieceOption(start);
    case 'F': {
        SkipBlanks(text, pos);
        int height = 0;
        // The number must end its item.
        if (!DigitsAt(text, pos, 4, height) || (pos < text.size() && !IsBlank(text[pos]))) {
            RefuseOption(option);
            return Scan::next;
        }
        values.paneFontHeight = height;
        return Scan::next;
    }
    case 'G': {
        SkipBlanks(text, pos);
        int processor = 0;
        if (!DigitsAt(text, pos, 2, processor)) {
            RefuseOption(option);
            return Scan::next;
        }
        gRequestedIdealProcessor = processor;
        return Scan::next;
    }
    case 'I':
        if (UpperAt(pos) == 'C' && (pos + 1 >= text.size() || IsBlank(text[pos + 1]))) {
            ++pos;
            if (ReadSettingName(text, pos, ".CTC", option, name)) {
                paths.colourFileArg = name;
                request.colourFileGiven = 1;
            }
        } else if (ReadSettingName(text, pos, ".INI", option, name)) {
            paths.iniName = name;
            request.iniGiven = 1;
        }
        return Scan::next;
    case 'K':
        if (TakeWorkpieceName(start, name)) gReferenceModelPath = name;
        return Scan::next;
    case 'M':
        if (ReadSettingName(text, pos, ".MTL", option, name)) {
            paths.machineFile = name;
            request.machineGiven = 1;
        }
        return Scan::next;
    case 'O':
        return OutputOption(start);
    case 'P': {
        double v[2];
        const Group g = ReadGroup(text, pos, 2, v);
        // A pitch of 0 or less is refused, as the INI's PITCH keys are.
        if (g != Group::ok || !(v[0] > 0.0) || !(v[1] > 0.0)) {
            RefuseOption(option);
            return Scan::next;
        }
        gIniSettings.workPitch = v[0];
        gIniSettings.workPitchSaved = v[0];
        gIniSettings.autoPitch = 0;
        gIniSettings.movePitch = v[1];
        gIniSettings.autoMovePitch = 0;
        return Scan::next;
    }
    case 'S': {
        double v[3];
        if (ReadGroup(text, pos, 3, v) != Group::ok) {
            RefuseOption(option);
            return Scan::next;
        }
        gToolPosition = Vec3{v[0], v[1], v[2]};
        request.startPointGiven = 1;
        return Scan::next;
    }
    case 'T':
        if (ReadSettingName(text, pos, ".TTL", option, name, true)) {
            paths.toolFile = name;
            request.toolFileGiven = 1;
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
                int number = 0;
                if (DigitsAt(text, pos, 9, number)) gCommandLineToolNumber = number;
            }
        }
        return Scan::next;
    case 'V': {
        const char v = UpperAt(pos);
        request.reportRequest = v == '5' ? 5 : v == '6' ? 6 : 1;
        if (v == 'A') request.reportAfter = 1;
        return Scan::next;
    }
    case 'X':
        return LevelOrOperation(start);
    default: // an option letter this program does not know
        RefuseOption(option);
        return Scan::next;
    }
}

// The setting files a bare argument names by its ending.
struct BareSettingFile {
    const char* ending;
    std::string* path;
    int* given;
};
constexpr BareSettingFile kBareSettingFiles[] = {
    {".INI", &gSettingFilePaths.iniName, &gCommandLineRequest.iniGiven},
    {".CTC", &gSettingFilePaths.colourFileArg, &gCommandLineRequest.colourFileGiven},
    {".TTL", &gSettingFilePaths.toolFile, &gCommandLineRequest.toolFileGiven},
    {".CTL", &gSettingFilePaths.controllerFile, &gCommandLineRequest.controllerGiven},
    {".MTL", &gSettingFilePaths.machineFile, &gCommandLineRequest.machineGiven}};

void Parser::BareArgument() {
    const size_t start = pos;
    bool quoted = false;
    std::string arg;
    if (IsQuote(text[pos])) {
        quoted = true;
        arg = ReadName(text, pos, false, nullptr);
    } else {
        pos = ItemEnd(text, pos);
        arg = text.substr(start, pos - start);
    }
    bool resolved = false;
    for (;;) {
        // Systems that pass short names are not among those this program
        // runs on, so the argument is taken as spelt.
        if (!Fits(arg)) {
            RefuseLongName(arg);
            return;
        }
        const BareSettingFile* file = std::find_if(
            std::begin(kBareSettingFiles), std::end(kBareSettingFiles),
            [&arg](const BareSettingFile& f) { return EndsWithNoCase(arg, f.ending); });
        if (file != std::end(kBareSettingFiles)) {
            // A file the options already named keeps that name.
            if (!*file->given) {
                *file->path = arg;
                *file->given = 1;
            }
        } else if (IsWorkpieceEnding(arg)) {
            if (!request.workpieceGiven) {
                gWorkpiecePath = arg;
                request.workpieceGiven = 1;
            }
        } else if (EndsWithNoCase(arg, ".lnk")) {
            // A shortcut is resolved once; one that cannot be resolved, or
            // whose target is a shortcut again, is refused.
            size_t length = 0;
            if (resolved || !ResolveShortcut(arg, length)) {
                RefuseShortcut(arg);
                return;
            }
            resolved = true;
            continue;
        } else {
            // The NC program. One that does not open takes the next word
            // with it and is tried again, so that an unquoted path with
            // blanks is found; a following option is never taken in.
            gNcProgramPath = arg;
            if (CanOpenForReading(arg.c_str())) {
                request.ncGiven = 1;
                return;
            }
            gNcProgramPath.clear();
            request.ncGiven = 0;
            size_t next = pos;
            SkipBlanks(text, next);
            // A next word that is a file of its own is not part of this name.
            const std::string nextWord = text.substr(next, ItemEnd(text, next) - next);
            if (quoted || resolved || next >= text.size() || text[next] == '-' ||
                IsFile(nextWord)) {
                batch.missingNcPath = arg;
                return;
            }
            pos = ItemEnd(text, next);
            arg = AsName(text.substr(start, pos - start));
            continue;
        }
        return;
    }
}

// The steps after the scan: the level without an NC program, the workpiece
// operations, the output, the report and the batch start.
void FinishRequest() {
    CommandLineRequest& r = gCommandLineRequest;
    RunState& run = gRunState;
    BatchState& batch = gBatchState;

    // 8. No NC program, no batch level.
    if (!r.ncGiven) run.batchLevel = -1;

    // 9. A workpiece operation needs both a workpiece and an output file, and
    // never runs an NC program.
    int* operations[] = {&r.offsetRequest,   &r.mergeRequest,     &r.moveRequest,
                         &r.rotateRequest,   &r.paintRequest,     &r.penStripRequest,
                         &r.modifierRequest, &r.differenceRequest};
    const bool canOperate = r.workpieceGiven && r.outputKind;
    bool operationLeft = false;
    for (int* op : operations) {
        if (*op == 0) continue;
        r.ncGiven = 0;
        run.batchLevel = -1;
        if (canOperate) {
            operationLeft = true;
        } else {
            *op = 0;
            batch.droppedOperation = 1;
        }
    }

    // 10. The output: saved after a run at levels 2 and above; below, only a
    // conversion of exactly one NC program or workpiece keeps it.
    if (run.batchLevel < 2 && !operationLeft) {
        if (run.batchLevel == -1 && r.outputKind && (r.ncGiven != 0) != (r.workpieceGiven != 0)) {
            run.noDisplay = 1;
        } else {
            r.outputKind = 0;
            r.outputPath.clear();
        }
    }

    // 11. The report.
    if (run.batchLevel > 0 && (r.reportRequest == 5 || r.reportRequest == 6)) r.reportRequest = 1;
    if (r.reportRequest == 6) run.noDisplay = 1;

    // 12. Work for the batch driver.
    r.batchStartPending = (r.workpieceGiven || r.ncGiven || operationLeft) ? 1 : 0;

    // 13. Batch work that cannot be done still ends the program, with a line
    // in the run log and an exit code that says so: an option that cannot be
    // used in a batch, an operation dropped, a level or report without its
    // NC program or with nothing to do.
    const bool conversion = r.outputKind && !operationLeft && run.batchLevel < 2;
    const bool batchAsked = batch.levelGiven || batch.droppedOperation || operationLeft ||
                            r.outputKind || r.reportRequest || run.noDisplay;
    const bool noNc = !operationLeft && !r.ncGiven;
    if (batch.droppedOperation) {
        batch.refusal = kBatchDroppedOperation;
        batch.refusalPath = gWorkpiecePath;
    } else if (batch.refusedOptions > 0 && batchAsked) {
        batch.refusal = kBatchBadOption;
        batch.refusalPath = !gNcProgramPath.empty()        ? gNcProgramPath
                            : !batch.missingNcPath.empty() ? batch.missingNcPath
                                                           : gWorkpiecePath;
    } else if (noNc && (run.exitOnAbort || r.reportRequest >= 5 ||
                        (batch.levelGiven && !conversion && !batch.missingNcPath.empty()))) {
        batch.refusal = kBatchNoNcProgram;
        batch.refusalPath = batch.missingNcPath;
    } else if ((noNc && batch.levelGiven && !conversion) ||
               (run.noDisplay && !r.batchStartPending)) {
        batch.refusal = kBatchNothingToDo;
        batch.refusalPath = gWorkpiecePath;
    } else if (gProgramArguments.noScreen && !r.batchStartPending) {
        batch.refusal = kBatchNoDisplay;
    }
    if (batch.refusal != kBatchNotRefused) r.batchStartPending = 1;

    // The accepted options follow a command line that could not be used.
    if (batch.refusedOptions > 0 || batch.refusal == kBatchNothingToDo ||
        batch.refusal == kBatchNoDisplay)
        std::fputs(kCommandLineUsage, stderr);
}

} // namespace

void ParseCommandLine(const char* commandLine) {
    // The arguments as they came, joined by NUL bytes; else the text.
    std::string text;
    gScanRules.arguments = gProgramArguments.given != 0;
    if (gScanRules.arguments) {
        for (const std::string& item : gProgramArguments.items) {
            if (!text.empty()) text += '\0';
            text += item;
        }
    } else {
        text = commandLine ? commandLine : "";
    }
    gSettingFilePaths.iniName = kDefaultIniName;
    Parser p{text};
    for (;;) {
        SkipBlanks(text, p.pos);
        if (p.pos >= text.size()) break;
        const char c = text[p.pos];
        if (c == '-' || (c == '/' && IsSlashOption(text, p.pos))) {
            const size_t start = p.pos;
            const int refusedBefore = gBatchState.refusedOptions;
            const int longNamesBefore = gScanRules.longNames;
            ++p.pos;
            p.Option(start);
            // A value refused in the item after the option was not its
            // value: that item is read as itself (a name refused as too long
            // was the value, and is passed over).
            const size_t own = ItemEnd(text, start);
            if (gBatchState.refusedOptions != refusedBefore &&
                gScanRules.longNames == longNamesBefore && p.pos > own)
                p.pos = own;
            // What an option leaves of its item is passed over.
            p.pos = ItemEnd(text, p.pos);
        } else {
            p.BareArgument();
        }
    }
    FinishRequest();
    gScanRules = ScanRules{};
}

void SetProgramArguments(int argc, const char* const* argv, int noScreen) {
    ProgramArguments& a = gProgramArguments;
    a.given = 1;
    a.items.clear();
    for (int i = 1; i < argc; ++i)
        a.items.push_back(argv[i] != nullptr ? argv[i] : "");
    a.noScreen = noScreen;
}

int ParseWorkpieceArgument(const std::string& text, size_t& pos, std::string& out) {
    std::string name = ReadName(text, pos, false, nullptr);
    if (name.empty()) return -1;
    // Taken by its ending when loaded, so never as given without one.
    if (!IsWorkpieceEnding(name)) AddExtension(name, ".ZOZ", false);
    if (!Fits(name)) {
        RefuseLongName(name);
        return 0;
    }
    out = name;
    return 1;
}

int ResolveShortcut(std::string& path, size_t& length) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return 0;
    target.resize(size_t(n));
    // A relative target lies beside the link.
    if (target[0] != '/') {
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
    length = target.size();
    return 1;
}

int GetOnDiskPath(const char* path, char* out, size_t size) {
    if (!path || !out || !PathExists(path)) return 0;
    const size_t n = std::strlen(path);
    if (n >= size) return 0;
    std::memcpy(out, path, n + 1);
    return 1;
}

long FindLastCharDbcs(const char* text, char c) {
    if (!text) return -1;
    const bool cp932 = !IsValidUtf8(text);
    long found = -1;
    for (long i = 0; text[i] != '\0'; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (cp932 && IsCp932LeadByte(b)) {
            if (text[i + 1] == '\0') break;
            ++i; // the trail byte is never a character of its own
            continue;
        }
        if (text[i] == c) found = i;
    }
    return found;
}

void ResetCommandLine() {
    gCommandLineRequest = CommandLineRequest{};
    gCommandLineToolNumber = 0;
    gCommandLineValues = CommandLineValues{};
    gBatchState = BatchState{};
    gProgramArguments = ProgramArguments{};
}
