// ReadSettings: reads "velmor.ini" once at start-up into IniSettings,
// SettingFilePaths and the records of other subsystems that its keys feed,
// in a fixed order of sections and keys. Value words are compared without
// regard to case over the length of the word the reader knows; every other
// text takes the key's default branch. Values that a later step could not
// use (pitches, indexes, counts) are refused with one message naming the
// file and the key, and the default stays.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "plugins/plugin_host.h"
#include "settings/colour_file.h"
#include "settings/ini_settings.h"
#include "settings/paths.h"
#include "settings/text_scanners.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// IniText keeps at most one byte less than the buffer it is given, so a value read with this size
// holds up to 255 bytes and one read with kVerifySuffixBuffer up to 9.
constexpr size_t kTextBuffer = 256;     // the reader's buffer for text values
constexpr size_t kShareNameBuffer = 36; // "SHARE NAME": at most 35 characters
constexpr size_t kVerifySuffixBuffer = 10;
constexpr size_t kOutputSuffixBuffer = 16;
constexpr size_t kProgressNameBuffer = 24;
constexpr int kDefaultCellLimit = 20000; // "PITCH(WORK)" "AUTO" without a limit
// The limit applies to a count written as a number; the processor count taken for "ON" or "YES" is
// not compared with it.
constexpr int kMaxPoolBands = 256;       // largest "threadnc"/"threadno" band count
constexpr int kMaxSyncInstances = 8;     // the barrier block has 8 instance bytes
constexpr int kMaxSyncTimeoutSeconds = 86400;
constexpr int kMaxPenCode = 8;           // pen-code table entries 0..8
// Both the word "NO" and the default text of "RAPID FEEDRATE" lead to this value, so the text
// "999999999.0" in ReadDefineFirstGroup has to stay equal to it.
constexpr double kNoRapidLimit = 999999999.0;
constexpr const char* kMessageCaption = "VELMOR2000";

// Virtual keys of "STOP KEY" and "ESCAPE KEY".
constexpr int kKeyControl = 0x11, kKeySpace = 0x20, kKeyPause = 0x13;
constexpr int kKeyEscape = 0x1B, kKeyCancel = 0x03;

// The pointer belongs to gSettingFilePaths.iniFile and dies when that string changes.
// ResolveStartPaths therefore has to settle the path before the first key is read, and nothing may
// assign iniFile while ReadFilesAndRest still holds the pointer.
const char* IniPath() {
    return gSettingFilePaths.iniFile.c_str();
}

// A backslash counts as well as a slash, so a name written in the Windows manner is also treated
// as one with a folder.
bool HasSeparator(const std::string& s) {
    return s.find('/') != std::string::npos || s.find('\\') != std::string::npos;
}

// Length of a cut of s to at most maxBytes that does not split a character:
// of UTF-8 when s is valid UTF-8, else of CP932 (lead bytes 0x81-0x9F and
// 0xE0-0xFC take the next byte with them).
size_t CharacterCut(const std::string& s, size_t maxBytes) {
    // The encoding is judged on the whole text, before the cut: a text already cut in the middle
    // of a UTF-8 character would look invalid and be measured by the wrong rule.
    return WholeCharacterPrefix(s, maxBytes, !IsValidUtf8(s));
}

// [section] key as raw bytes, cut to the buffer the value is read into.
std::string IniText(const char* section, const char* key, const char* defaultText,
                    size_t buffer = kTextBuffer) {
    // The limit is taken in raw bytes as they stand in the file, before any decoding. Callers that
    // need a readable name go through IniName; key words and numbers use these bytes directly.
    std::string v = ReadProfileText(section, key, defaultText, IniPath());
    v.resize(CharacterCut(v, buffer - 1));
    return v;
}

// A text that is shown or stored as a name or path: decoded to UTF-8.
std::string IniName(const char* section, const char* key, const std::string& defaultText,
                    size_t buffer = kTextBuffer) {
    // The cut comes before the decoding, so the limit counts the file's bytes and the UTF-8 result
    // can be longer than the buffer size.
    return DecodeSettingText(IniText(section, key, defaultText.c_str(), buffer));
}

// The value begins with the word, compared without regard to case over the
// word's length.
bool Word(const std::string& value, const char* word) {
    // Because only the beginning is compared, "NOTHING" also matches "NO". Where one known word
    // begins another, a chain of tests has to ask for the longer one first, as with "NO_OLD" and
    // "NO" or "BINARY-OPEN" and "BINARY".
    return MatchWord(value.c_str(), word) != 0;
}

// The standard decimal conversion of the start of the text (blanks, a sign,
// digits with a point and an exponent), in the C locale whatever the user's
// locale; 0 when the text does not begin with a number. Only the decimal form
// is taken (no hexadecimal, no "inf"); an overflow gives an infinity.
double DecimalValue(const char* text) {
    // The blanks are skipped by hand so that ConvertDecimal gets the sign or the first digit at
    // once.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f')
        ++text;
    return ConvertDecimal(text);
}

double NumberValue(const std::string& text) {
    return DecimalValue(text.c_str());
}

// The result saturates instead of overflowing: "12.9" gives 12, "-0.5" gives 0, "1e12" gives
// INT_MAX, and a text without a leading number gives 0. Callers that check a range afterwards see
// the saturated value.
int IntegerValue(const std::string& text) {
    const double v = DecimalValue(text.c_str());
    // A NaN fails every ordered comparison and would slip past both limits below into the
    // conversion to int, which is undefined for it; so it is sorted out first.
    if (!(v == v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v); // truncation, as the integer conversion stops at the point
}

// The start is limited to the length of the text, so a caller may pass a fixed offset, such as 4
// for what follows "AUTO", even when the value ends there. The scan then begins at the terminating
// zero instead of beyond it.
double FirstDouble(const std::string& text, int start = 0) {
    int pos = std::min<int>(start, int(text.size()));
    double v = 0.0;
    ScanDouble(pos, text.c_str(), v);
    return v;
}

float FirstFloat(const std::string& text) {
    int pos = 0;
    float v = 0.0f;
    ScanFloat(pos, text.c_str(), v);
    return v;
}

// Three doubles: the first number, then the numbers after the next commas.
void ThreeDoubles(const std::string& text, double out[3]) {
    // The position is carried from scan to scan, so each number is looked for after the one before
    // it. Callers preset the array, which gives a defined value to a number the text lacks.
    int pos = 0;
    ScanDouble(pos, text.c_str(), out[0]);
    ScanDoubleAfterComma(pos, text.c_str(), out[1]);
    ScanDoubleAfterComma(pos, text.c_str(), out[2]);
}

// One message naming the file, the section, the key and the refused value,
// and what is used instead.
void ReportRefusedValue(const char* section, const char* key, const std::string& value,
                        const std::string& keptEnglish, const std::string& keptJapanese) {
    // The path and the value are decoded before they are joined with the message texts, since both
    // may hold bytes in the encoding of the file system or the INI file. This function only
    // reports; the caller has to put the replacement value in place itself.
    const std::string file = DecodeSettingText(gSettingFilePaths.iniFile);
    const std::string shown = DecodeSettingText(value);
    const std::string english = file + " [" + section + "] " + key + ": the value \"" + shown +
                                "\" cannot be used; " + keptEnglish + " is used.";
    const std::string japanese = file + " の [" + section + "] " + key + " の値 \"" + shown +
                                 "\" は使えません。" + keptJapanese + "を使います。";
    ShowTopmostMessage(japanese.c_str(), english.c_str(), kMessageCaption, kMessageBoxIconWarning);
}

// This short form serves keys whose replacement is their default text. The longer one is for keys
// where something else takes over, such as "no worker pool" or "instance 1".
void ReportRefusedValue(const char* section, const char* key, const std::string& value,
                        const std::string& defaultText) {
    ReportRefusedValue(section, key, value, "the default " + defaultText,
                       "既定値 " + defaultText + " ");
}

// A number key read by the standard conversion that must be finite (and,
// with positiveOnly, above 0); else the default and one message.
double CheckedNumber(const char* section, const char* key, const char* defaultText,
                     double defaultValue, bool positiveOnly) {
    // The default is given twice and both forms must name the same number: the text is used for a
    // missing key and in the message, the value is returned after a refusal. An overflow such as
    // "1e999" becomes an infinity and is refused. Text without a leading number converts to 0,
    // which is refused only with positiveOnly.
    const std::string v = IniText(section, key, defaultText);
    const double x = NumberValue(v);
    if (std::isfinite(x) && (!positiveOnly || x > 0.0)) return x;
    ReportRefusedValue(section, key, v, defaultText);
    return defaultValue;
}

float CheckedFloatNumber(const char* section, const char* key, const char* defaultText,
                         float defaultValue) {
    const std::string v = IniText(section, key, defaultText);
    const double x = NumberValue(v);
    // The size is checked while the number is still a double, because one beyond the float range
    // cannot be converted to a usable float. The bound lies just below the largest float, about
    // 3.4028e38.
    if (std::isfinite(x) && std::fabs(x) <= 3.4e38) return float(x);
    ReportRefusedValue(section, key, v, defaultText);
    return defaultValue;
}

float CheckedScanFloat(const char* section, const char* key, const char* defaultText,
                       float defaultValue) {
    const std::string v = IniText(section, key, defaultText);
    // Unlike CheckedFloatNumber, which converts from the start of the text, this takes the first
    // number the scanner finds, so characters may stand before it.
    const float x = FirstFloat(v);
    if (std::isfinite(x)) return x;
    ReportRefusedValue(section, key, v, defaultText);
    return defaultValue;
}

// An integer key whose value must lie in lo..hi; else the default and one
// message.
int CheckedInteger(const char* section, const char* key, const char* defaultText, int defaultValue,
                   int lo, int hi) {
    // The range is tested after truncation and saturation: with limits 0..8 the text "8.9" is
    // taken as 8 and "9" is refused. With INT_MAX as the upper limit an overflowing number is
    // taken as INT_MAX without a message.
    const std::string v = IniText(section, key, defaultText);
    const int n = IntegerValue(v);
    if (n >= lo && n <= hi) return n;
    ReportRefusedValue(section, key, v, defaultText);
    return defaultValue;
}

bool AllFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Three doubles of a point key; a non-finite value refuses the whole point.
void CheckedPoint(const char* section, const char* key, const char* defaultText, double out[3]) {
    const std::string v = IniText(section, key, defaultText);
    // The numbers go into a local array first, so out is never left half written with a refused
    // point. After a refusal out holds the numbers of the default text, not what it held before
    // the call.
    double p[3] = {0.0, 0.0, 0.0};
    ThreeDoubles(v, p);
    if (AllFinite(p, 3)) {
        std::copy(p, p + 3, out);
        return;
    }
    ReportRefusedValue(section, key, v, defaultText);
    ThreeDoubles(defaultText, out);
}

// Shared-memory names become object names: no separator, not empty.
std::string CheckedShareName(const char* section, const char* key, const char* defaultText) {
    const std::string raw = IniText(section, key, defaultText, kShareNameBuffer);
    // The checks run on the raw bytes already cut to 35, and the name is decoded only once it has
    // passed.
    if (!raw.empty() && !HasSeparator(raw)) return DecodeSettingText(raw);
    ReportRefusedValue(section, key, raw, defaultText);
    return defaultText;
}

// "threadnc" and "threadno": "NO"/"OFF" no pool; "ON"/"YES" the processor
// count in bands; else the integer. Below 1 no pool; above the limit refused.
void ReadPoolSize(const char* key, int& bands, int& workers) {
    // The two counts belong together, workers being one less than bands: "8" gives 8 bands and 7
    // workers, "1" gives 1 band and no worker, "ON" with 4 processors gives 4 and 3. A negative
    // number or an unknown word, which converts to 0, ends with both at 0.
    const std::string v = IniText("Define", key, "NO");
    int n = 0;
    if (Word(v, "NO") || Word(v, "OFF")) {
        n = 0;
    } else if (Word(v, "ON") || Word(v, "YES")) {
        // At least one band results even when gProcessorCount is 0 or negative.
        n = std::max(1, gProcessorCount);
    } else {
        n = IntegerValue(v);
        if (n > kMaxPoolBands) {
            // A count above the limit is not lowered to it; the pool is switched off and the
            // message says so.
            ReportRefusedValue("Define", key, v, "no worker pool", "作業スレッドなし");
            n = 0;
        }
    }
    if (n < 1) {
        bands = 0;
        workers = 0;
    } else {
        bands = n;
        workers = n - 1;
    }
}

// FLUTE/CHIP style check keys: "NO" 0, "OUTPUT" 1, "STOP" 3, else 2.
int CheckModeValue(const std::string& v) {
    // The result 3 matters beyond the mode itself: ReadCheckModes looks for it in the flute length
    // and chip modes when it sets pauseCheckActive. Any word not listed, such as "YES", gives 2.
    if (Word(v, "NO")) return 0;
    if (Word(v, "OUTPUT")) return 1;
    if (Word(v, "STOP")) return 3;
    return 2;
}

// Light vector normalised, with its azimuth and elevation in degrees.
void SetLightVector(double x, double y, double z) {
    // The vector must be finite and longer than 0, because its length is the divisor below;
    // ReadDefineFirstGroup makes sure of that before the call. For (3,0,4) the length is 5, the
    // stored vector (0.6,0,0.8), the azimuth 0 and the elevation about 36.87.
    const double length = std::sqrt(x * x + y * y + z * z);
    ViewState& view = gViewState;
    view.lightVector[0] = x / length;
    view.lightVector[1] = y / length;
    view.lightVector[2] = z / length;
    const double nx = view.lightVector[0], ny = view.lightVector[1];
    const double h = std::sqrt(nx * nx + ny * ny);
    // A light along the Z axis has no direction in the XY plane and nx / h would be 0 / 0, so both
    // angles are set to 0. The elevation is thus counted from the Z axis: 0 along it, 90 for a
    // light lying in the XY plane.
    if (h == 0.0) {
        view.lightAzimuth = 0.0;
        view.lightElevation = 0.0;
        return;
    }
    const double kDegrees = 180.0 / std::numbers::pi;
    // Rounding can push the quotient slightly beyond 1 or -1, where acos gives NaN; the clamp
    // prevents that.
    double azimuth = std::acos(std::clamp(nx / h, -1.0, 1.0)) * kDegrees;
    // acos covers only 0 to 180 degrees, so the lower half plane is mirrored: for (0,-1,0) it
    // gives 90, which becomes 270.
    if (ny < 0.0) azimuth = 360.0 - azimuth;
    view.lightAzimuth = azimuth;
    // asin(h) of the unit vector, taken as atan2(h, |z|): the same angle,
    // without the loss of precision of asin near 90 degrees.
    view.lightElevation =
        std::atan2(std::clamp(h, -1.0, 1.0), std::fabs(view.lightVector[2])) * kDegrees;
}

// The start directory, the INI path, the program folder and the help file.
void ResolveStartPaths() {
    // Everything read later depends on this step: IniPath needs iniFile, and the folder keys take
    // startDirectory as their default.
    SettingFilePaths& paths = gSettingFilePaths;
    char buffer[4096];
    // getcwd fails when the directory is gone or its path does not fit the buffer; "./" then still
    // names the current directory.
    std::string cwd = ::getcwd(buffer, sizeof buffer) ? buffer : "./";
    // File names are appended to the folder directly, so it has to end with a slash. The root
    // directory "/" already does and gets no second one.
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    paths.startDirectory = cwd;

    // A name that holds a folder is not joined to the start directory but used as it stands.
    paths.iniFile =
        HasSeparator(paths.iniName) ? paths.iniName : paths.startDirectory + paths.iniName;

    // readlink does not terminate what it writes, so the string is cut to the returned count. A
    // failure returns -1 and leaves the string empty; no slash is then found and the start
    // directory serves as the program folder.
    std::string exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    exe.resize(n > 0 ? size_t(n) : 0);
    const size_t slash = exe.rfind('/');
    paths.programFolder =
        slash == std::string::npos ? paths.startDirectory : exe.substr(0, slash + 1);

    // A name without a folder is looked for in the program's folder next; a
    // path named on the command line stays as named.
    if (!OpensForReading(paths.iniFile) && !HasSeparator(paths.iniName))
        paths.iniFile = paths.programFolder + paths.iniName;

    // The help path is first tried relative to the current directory. The path in the program
    // folder is the fallback and is stored without a test, so helpFile may name a file that does
    // not exist.
    const std::string help = "HELP/index.htm";
    paths.helpFile = OpensForReading(help) ? help : paths.programFolder + help;
}

// The folders have to be known before the files: the reference model is resolved against
// workpieceFolder further down, and ReadFilesAndRest looks for the tool, controller and machine
// files in the folders read here.
void ReadFolderAndDataSections() {
    SettingFilePaths& paths = gSettingFilePaths;
    IniSettings& s = gIniSettings;
    WorkpieceGrid& grid = gWorkpieceGrid;

    // [Table] folders
    paths.toolFolder = IniName("Table", "Target_TTLdir", paths.startDirectory);
    paths.controllerFolder = IniName("Table", "Target_CTLdir", paths.startDirectory);
    paths.machineFolder = IniName("Table", "Target_MTLdir", paths.startDirectory);

    // [DMFdata]
    paths.workpieceFolder = IniName("DMFdata", "Target_DMFdir", paths.startDirectory);
    paths.workpieceDialogFolder = paths.workpieceFolder;
    std::string v = IniText("DMFdata", "SAVE_LEVEL", "1");
    // There is no branch for "1" or for an unknown text: saveLevel then keeps the value it had
    // before.
    if (Word(v, "2"))
        s.saveLevel = 2;
    else if (Word(v, "3"))
        s.saveLevel = 3;
    v = IniText("DMFdata", "DATA_LEVEL", "1");
    // The level combines two switches: 1 keeps line numbers and undo data, 2 drops the line
    // numbers, 3 drops the undo data and 4 drops both.
    const bool noLines = Word(v, "2") || Word(v, "4");
    const bool noUndo = Word(v, "3") || Word(v, "4");
    grid.keepLineNumbers = noLines ? 0 : 1;
    grid.keepUndo = noUndo ? 0 : 1;
    s.stlFilter = Word(IniText("DMFdata", "STL FILTER", "OFF"), "ON") ? 1 : 0;
    v = IniText("DMFdata", "BOTTOM FILTER", "OFF");
    s.bottomFilter = Word(v, "ON") ? 1 : Word(v, "YES") ? 2 : 0;
    s.stlCheck = Word(IniText("DMFdata", "STL CHECK", "OFF"), "ON") ? 1 : 0;
    s.valueTypeInt = Word(IniText("DMFdata", "VALUE TYPE", "REAL"), "INT") ? 1 : 0;

    // When the command line gave the stock, both size keys are skipped as a pair and neither the
    // grid box nor the initialSize2 values are changed here.
    if (!gCommandLineRequest.stockGiven) {
        const char* sizeDefault = "(0,0,0,100,100,30)";
        double box[6];
        // The default is parsed first because ParseInitialSize stops at the first missing comma
        // and leaves the remaining values alone. From "(0,0,0,50)" it stores four values, and the
        // last two stay 100 and 30.
        ParseInitialSize(sizeDefault, box);
        v = IniText("DMFdata", "INITIAL SIZE", sizeDefault);
        ParseInitialSize(v.c_str(), box);
        if (!AllFinite(box, 6)) {
            ReportRefusedValue("DMFdata", "INITIAL SIZE", v, "(0,0,0,100,100,30)");
            ParseInitialSize(sizeDefault, box);
        }
        // The key holds a corner and three lengths, while the grid wants two corners:
        // "(10,20,0,100,100,30)" gives the minimum (10,20,0) and the maximum (110,120,30).
        grid.boxMin = Vec3{box[0], box[1], box[2]};
        grid.boxMax = Vec3{box[0] + box[3], box[1] + box[4], box[2] + box[5]};

        const char* size2Default = "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)";
        int sides[3];
        double values[3][3];
        // sides and values have no start values of their own, so this first parse must stay: the
        // parse of the INI text may end early and leave axes untouched.
        ParseInitialSize2(size2Default, sides, values);
        v = IniText("DMFdata", "INITIAL SIZE2", size2Default);
        ParseInitialSize2(v.c_str(), sides, values);
        if (!AllFinite(&values[0][0], 9)) {
            ReportRefusedValue("DMFdata", "INITIAL SIZE2", v, size2Default);
            ParseInitialSize2(size2Default, sides, values);
        }
        std::copy(sides, sides + 3, s.initialSize2Side);
        std::copy(&values[0][0], &values[0][0] + 9, &s.initialSize2[0][0]);
    }

    // The reference model: the INI's only when the command line named none;
    // either is resolved against the workpiece folder.
    if (gReferenceModelPath.empty()) {
        // "BASIC ZOZ" is consulted only when "BASIC MODEL" gave no name, so the latter wins when
        // both are present.
        std::string model = IniName("DMFdata", "BASIC MODEL", "");
        if (model.empty()) model = IniName("DMFdata", "BASIC ZOZ", "");
        if (!model.empty()) {
            // The flag marks a model named by the INI file; a model from the command line takes
            // the other branch and leaves it unchanged.
            s.basicModel = 1;
            gReferenceModelPath = ResolveDataFile(paths.workpieceFolder, model);
        }
    } else {
        gReferenceModelPath = ResolveDataFile(paths.workpieceFolder, gReferenceModelPath);
    }

    grid.shareMode = Word(IniText("DMFdata", "SHARE MODE", "NO"), "YES") ? 1 : 0;
    grid.shareName = CheckedShareName("DMFdata", "SHARE NAME", kDefaultShareName);
    s.syncDisplay = CheckedInteger("DMFdata", "SYNC DISPLAY", "0", 0, 0, INT_MAX);
    // The key is read and checked even without share mode, so a refused value is still reported;
    // its result is then dropped.
    if (!grid.shareMode) s.syncDisplay = 0;

    // [NCdata]
    paths.ncFolder = IniName("NCdata", "Target_NCdir", paths.startDirectory);

    // [OUTPUTdata]
    s.targetLogDir = IniName("OUTPUTdata", "Target_LOGdir", "");
    s.targetLengthDir = IniName("OUTPUTdata", "Target_LENGTHdir", "");
    s.targetVerifyDir = IniName("OUTPUTdata", "Target_VERIFYdir", "");
    s.verifySuffix = IniName("OUTPUTdata", "VERIFY SUFFIX", "txt", kVerifySuffixBuffer);
    s.createModeLength =
        Word(IniText("OUTPUTdata", "CREATE MODE(LENGTH)", "NEW"), "APPEND") ? 1 : 0;
    s.createModeVerify =
        Word(IniText("OUTPUTdata", "CREATE MODE(VERIFY)", "NEW"), "APPEND") ? 1 : 0;
    v = IniText("OUTPUTdata", "NAMING MODE(LENGTH)", "NO");
    s.namingModeLength = Word(v, "FIXED") ? 1 : Word(v, "AUTO") ? 2 : 0;
    // Unlike the length key above, this one has no code 0: every text but "AUTO" counts as
    // "FIXED".
    s.namingModeVerify =
        Word(IniText("OUTPUTdata", "NAMING MODE(VERIFY)", "FIXED"), "AUTO") ? 2 : 1;
    s.machineType = Word(IniText("OUTPUTdata", "MACHINE TYPE", "MC"), "LATHE") ? 2 : 1;

    // [Optimize]
    s.vValue = Word(IniText("Optimize", "V-VALUE", "VOLUME"), "TORQUE") ? 1 : 0;
    v = IniText("Optimize", "OPT-CUT", "OPTIMIZE");
    s.optCut = Word(v, "NO") ? 0 : Word(v, "ESCAPE") ? 2 : 1;
    v = IniText("Optimize", "OPT-AIRCUT", "ESCAPE");
    // The codes differ from those of "OPT-CUT": "ESCAPE" is 1 here and 2 there, so the two values
    // cannot be compared or exchanged.
    s.optAircut = Word(v, "NO") ? 0 : Word(v, "ESCAPE") ? 1 : Word(v, "MAXOPTF") ? 2 : 3;
    v = IniText("Optimize", "CUT-DATA", "NO");
    // "BINARY-OPEN" has to be tested before "BINARY", which is its beginning; in the other order
    // it would end as 3 and the code 4 could not be reached. A text that matches none of the words
    // gives 2.
    s.cutData = Word(v, "NO")            ? 0
                : Word(v, "YES")         ? 1
                : Word(v, "BINARY-OPEN") ? 4
                : Word(v, "BINARY")      ? 3
                                         : 2;
    s.cutDataNameMode = Word(IniText("Optimize", "CUT-DATA NAME MODE", "FIXED"), "AUTO") ? 1 : 0;
    s.optNcNameMode = Word(IniText("Optimize", "OPT-NC NAME MODE", "FIXED"), "AUTO") ? 1 : 0;
    s.cutDataSuffixTxt = IniName("Optimize", "CUT-DATA SUFFIX(TXT)", "TXT", kOutputSuffixBuffer);
    s.cutDataSuffixBin = IniName("Optimize", "CUT-DATA SUFFIX(BIN)", "BIN", kOutputSuffixBuffer);
    s.optNcSuffix = IniName("Optimize", "OPT-NC SUFFIX", "ONC", kOutputSuffixBuffer);
    v = IniText("Optimize", "OPT-NC", "OPEN");
    s.optNc = Word(v, "NO") ? 0 : Word(v, "YES") ? 1 : 2;
    IniText("Optimize", "V-APPROACH", "0.1"); // read and discarded
    s.escapeWidth = CheckedScanFloat("Optimize", "ESCAPE-WIDTH", "0.0", 0.0f);
    s.escapeHeight = CheckedScanFloat("Optimize", "ESCAPE-HEIGHT", "3.0", 3.0f);
    s.targetOptNcDir = IniName("Optimize", "Target_OPT-NCdir", "");
    s.targetCutDataDir = IniName("Optimize", "Target_CUT-DATAdir", "");
    s.peakFilter = Word(IniText("Optimize", "PEAK FILTER", "ON"), "OFF") ? 0 : 1;
}

// The colour keys of [Define] in their reading order.
struct ColourKey {
    // One row ties an INI key to a place in gColourTable. The default text goes through the same
    // parser as a value from the file and so needs a form that ParseColour reads.
    const char* key;
    const char* defaultText;
    // Index into gColourTable.colours; the pen colours use their pen number 1 to 7 directly.
    int entry;
};

constexpr ColourKey kIniColourKeys[] = {
    {"WORK COLOR", "(127,127,255)", kColourWork},
    {"PEN1 COLOR", "(0,255,0)", 1},
    {"PEN2 COLOR", "(255,255,0)", 2},
    {"PEN3 COLOR", "(192,192,192)", 3},
    {"PEN4 COLOR", "(191,191,0)", 4},
    {"PEN5 COLOR", "(191,0,191)", 5},
    {"PEN6 COLOR", "(0,191,191)", 6},
    {"PEN7 COLOR", "(255,0,127)", 7},
    {"UP-CUT COLOR", "(106,181,181)", kColourUpCut},
    {"DOWN-CUT COLOR", "(0,127,255)", kColourDownCut},
    {"VERTICAL-CUT COLOR", "(127,0,255)", kColourVerticalCut},
    {"PENKI COLOR", "(255,127,0)", kColourPaint},
    {"TOOL-TOP COLOR", "(255,0,128)", kColourToolTop},
    {"TOOL-SIDE COLOR", "(128,128,192)", kColourToolSide},
    {"ARBOR COLOR", "(0,128,0)", kColourArbor},
    {"ATTACHMENT COLOR", "(0,128,128)", kColourAttachment},
    {"TOP-PATH COLOR", "(255,0,0)", kColourTopPath},
    {"CONTROL-PATH COLOR", "(255,128,0)", kColourControlPath},
    {"CUT-PATH COLOR", "(255,0,255)", kColourCutPath},
    {"CONSTRUCTION COLOR", "(255,255,0)", kColourConstruction},
    {"PLUS COLOR", "(255,255,0)", kColourPlus},
    {"MINUS COLOR", "(255,0,0)", kColourMinus},
    {"BACKGROUND", "(255,255,255)", kColourBackground},
    {"WORK COLOR2", "(255,128,255)", kColourWork2},
};

// The work pitch has to be settled before the move pitch, because an automatic move pitch is a
// multiple of it.
void ReadPitches() {
    IniSettings& s = gIniSettings;
    s.minimumPitch = CheckedNumber("Define", "MINIMUM PITCH(WORK)", "0.001", 0.001, true);

    // A pitch that is already set, that is not 0, wins over the INI key: the key is not read, and
    // autoPitch, autoPitchLimit and workPitchSaved keep their values.
    if (s.workPitch == 0.0) {
        const std::string v = IniText("Define", "PITCH(WORK)", "1.0");
        double pitch = 1.0;
        if (Word(v, "AUTO")) {
            // The number is looked for behind the four letters of "AUTO": "AUTO(50000)" gives a
            // limit of 50000 and plain "AUTO" gives 20000. The negated comparison also sends a NaN
            // to the default, and a number beyond the int range is limited before the conversion.
            // The pitch itself starts at 1.0 in this mode.
            const double n = FirstDouble(v, 4);
            s.autoPitch = 1;
            s.autoPitchLimit = !(n >= 1.0)            ? kDefaultCellLimit
                               : n >= double(INT_MAX) ? INT_MAX
                                                      : int(n);
        } else {
            s.autoPitch = 0;
            pitch = NumberValue(v);
            if (!(std::isfinite(pitch) && pitch > 0.0)) {
                ReportRefusedValue("Define", "PITCH(WORK)", v, "1.0");
                pitch = 1.0;
            }
        }
        s.workPitch = pitch;
        s.workPitchSaved = pitch;
    }

    if (s.movePitch == 0.0) {
        const std::string v = IniText("Define", "PITCH(MOVE)", "1.0");
        if (Word(v, "AUTO")) {
            double factor = FirstDouble(v, 4);
            // A factor of 0, as left by plain "AUTO", means 1 and causes no message; a negative or
            // infinite factor is reported below.
            if (factor == 0.0) factor = 1.0;
            if (!(std::isfinite(factor) && factor > 0.0)) {
                ReportRefusedValue("Define", "PITCH(MOVE)", v, "the factor 1.0", "係数 1.0 ");
                factor = 1.0;
            }
            s.autoMovePitch = 1;
            s.movePitchFactor = factor;
            // With "AUTO2" and a work pitch of 0.5 the move pitch becomes 1.0. While the work
            // pitch is itself automatic, the 1.0 stored above is the base, so the factor is kept
            // separately as well.
            s.movePitch = factor * s.workPitch;
        } else {
            double pitch = NumberValue(v);
            if (!(std::isfinite(pitch) && pitch > 0.0)) {
                ReportRefusedValue("Define", "PITCH(MOVE)", v, "1.0");
                pitch = 1.0;
            }
            s.autoMovePitch = 0;
            s.movePitch = pitch;
        }
    }
}

// The order of the keys counts: "INTERFERENCE" sets the rapid and the holder mode together, then
// "ARBOR CHECK" may replace the holder mode. With "TOOL" for the first and "STOP" for the second
// the rapid mode is 1 and the holder mode 4.
void ReadCheckModes() {
    IniSettings& s = gIniSettings;
    RunState& run = gRunState;
    std::string v = IniText("Define", "INTERFERENCE", "YES");
    auto setModes = [&](int rapid, int holder) {
        run.rapidCheckMode = rapid;
        run.holderCheckMode = holder;
    };
    if (Word(v, "NO"))
        setModes(0, 1);
    else if (Word(v, "TOOL"))
        setModes(1, 1);
    else if (Word(v, "ARBOR"))
        setModes(0, 3);
    else if (Word(v, "STOP"))
        setModes(2, 3);
    else
        setModes(1, 3);

    v = IniText("Define", "LENGTH TYPE", "TYPE1");
    s.lengthType = Word(v, "TYPE2") ? 2 : Word(v, "TYPE3") ? 3 : Word(v, "TYPE4") ? 4 : 1;

    // The default "NG" matches none of the words below on purpose of the fallthrough: a missing
    // key leaves the holder mode that "INTERFERENCE" chose.
    v = IniText("Define", "ARBOR CHECK", "NG");
    if (Word(v, "NO"))
        run.holderCheckMode = 0;
    else if (Word(v, "OUTPUT"))
        run.holderCheckMode = 1;
    else if (Word(v, "CUT"))
        run.holderCheckMode = 2;
    else if (Word(v, "YES"))
        run.holderCheckMode = 3;
    else if (Word(v, "STOP"))
        run.holderCheckMode = 4;

    run.fluteLengthCheckMode = CheckModeValue(IniText("Define", "HEIGHT CHECK", "NO"));
    run.chipCheckMode = CheckModeValue(IniText("Define", "CHIP-W CHECK", "NO"));

    // The speed range starts at the fourth character of the value: the first
    // number there and the number after the next comma.
    v = IniText("Define", "SPINDLE CHECK", "NO");
    // "STOP" is 2 here but 3 in CheckModeValue and 4 for the holder, so the spindle key cannot
    // share that function.
    run.spindleCheckMode = Word(v, "NO") ? 0 : Word(v, "STOP") ? 2 : 1;
    s.spindleRangeGiven = 0;
    s.spindleMin = s.spindleMax = 0.0;
    if (run.spindleCheckMode != 0) {
        // In "YES(100,5000)" the search starts at the bracket, finds the first number at index 4,
        // the comma at 7 and the second number at 8. A position that is not found is handed on as
        // npos, so one test of the last position covers all failures.
        const size_t from = std::min<size_t>(3, v.size());
        const size_t first = v.find_first_of("1234567890-.", from);
        const size_t comma = first == std::string::npos ? first : v.find(',', first);
        const size_t second =
            comma == std::string::npos ? comma : v.find_first_of("1234567890-.", comma);
        // Without two numbers the check mode stays on, but spindleRangeGiven remains 0 and tells
        // users of the range not to expect one.
        if (second != std::string::npos) {
            const double lo = FirstDouble(v, int(first));
            const double hi = FirstDouble(v, int(second));
            if (std::isfinite(lo) && std::isfinite(hi)) {
                s.spindleMin = lo;
                s.spindleMax = hi;
                s.spindleRangeGiven = 1;
            } else {
                ReportRefusedValue("Define", "SPINDLE CHECK", v, "no speed range",
                                   "回転数範囲なし");
            }
        }
    }
    // This has to come last, since it sums up the final modes; before "ARBOR CHECK" the holder
    // mode might still change. Each comparison uses the code that "STOP" has in its own key.
    s.pauseCheckActive =
        (run.rapidCheckMode == 2 || run.holderCheckMode == 4 || run.fluteLengthCheckMode == 3 ||
         run.chipCheckMode == 3 || run.spindleCheckMode == 2)
            ? 1
            : 0;
}

void ReadDefineFirstGroup() {
    IniSettings& s = gIniSettings;
    ViewState& view = gViewState;
    const CommandLineRequest& request = gCommandLineRequest;

    // A light vector of length 0 has no direction: the default stays.
    std::string v = IniText("Define", "LIGHT VECTOR", "(0.0,0.0,1.0)");
    // The zeros matter: a text without numbers then has length 0 and is refused below instead of
    // giving a random direction.
    double light[3] = {0.0, 0.0, 0.0};
    ThreeDoubles(v, light);
    const double lightLength =
        std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    // The negated form also catches a NaN. Components so large that their squares overflow give an
    // infinite length and are refused too.
    if (!(std::isfinite(lightLength) && lightLength > 0.0)) {
        ReportRefusedValue("Define", "LIGHT VECTOR", v, "(0.0,0.0,1.0)");
        light[0] = 0.0;
        light[1] = 0.0;
        light[2] = 1.0;
    }
    SetLightVector(light[0], light[1], light[2]);

    v = IniText("Define", "OPTIMIZE DRAWING", "YES");
    // "NO_OLD" begins with "NO" and must be asked for first, otherwise it would be read as 0.
    s.optimizeDrawing = Word(v, "NO_OLD") ? 1 : Word(v, "NO") ? 0 : 2;
    s.optimizeDrawingState = s.optimizeDrawing;
    // The number of dots is raised to at least 1; a smaller or negative value causes no message.
    s.optimizeDots = std::max(1.0f, CheckedScanFloat("Define", "OPTIMIZE DOTS", "3", 3.0f));
    s.meshMode = Word(IniText("Define", "MESH MODE", "NO"), "YES") ? 1 : 0;
    v = IniText("Define", "DISPLAY GUIDANCE", "DETAIL");
    s.displayGuidance = Word(v, "NO") ? 0 : Word(v, "YES") ? 1 : 2;

    v = IniText("Define", "TARGET AREA", "NO");
    if (Word(v, "NO")) {
        view.targetAreaOn = 0;
    } else {
        double box[6] = {};
        int pos = 0;
        ScanDouble(pos, v.c_str(), box[0]);
        for (int i = 1; i < 6; ++i)
            ScanDoubleAfterComma(pos, v.c_str(), box[i]);
        // The box is copied only when all six numbers are finite. Otherwise the target area is
        // switched off and view.targetArea keeps its former contents.
        if (AllFinite(box, 6)) {
            view.targetAreaOn = 1;
            std::copy(box, box + 6, view.targetArea);
        } else {
            ReportRefusedValue("Define", "TARGET AREA", v, "no target area", "表示範囲なし");
            view.targetAreaOn = 0;
        }
    }

    gColourMode = Word(IniText("Define", "COLOR MODE", "TOOL-PEN"), "TOOL-PEN") ? 0 : 1;
    gToolTopColourMode = Word(IniText("Define", "TOOL-TOP COLOR MODE", "SPECIFIED"), "PEN") ? 0 : 1;
    for (const ColourKey& k : kIniColourKeys)
        ReadColourSetting(k.key, k.defaultText, gColourTable.colours[k.entry]);

    s.workMargin[0] = CheckedScanFloat("Define", "WORK MARGIN(X)", "0.0", 0.0f);
    s.workMargin[1] = CheckedScanFloat("Define", "WORK MARGIN(Y)", "0.0", 0.0f);
    s.workMargin[2] = CheckedScanFloat("Define", "WORK MARGIN(Z)", "0.0", 0.0f);

    // A start point from the command line stays in gToolPosition, and the key is then not read at
    // all.
    if (!request.startPointGiven) {
        double p[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
        CheckedPoint("Define", "CONTROL POINT", "(0.0,0.0,0.0)", p);
        gToolPosition = Vec3{p[0], p[1], p[2]};
    }

    // There is no default branch: a text other than the three words leaves the choice as it was
    // before the call.
    auto controlPointChoice = [](const char* key, int& choice) {
        const std::string c = IniText("Define", key, "BOX-TOP");
        if (Word(c, "BOX-TOP"))
            choice = 0;
        else if (Word(c, "CURRENT"))
            choice = 1;
        else if (Word(c, "SPECIFY"))
            choice = 2;
    };
    controlPointChoice("NEW CONTROL POINTD", s.newControlPointDefault);
    controlPointChoice("NEW CONTROL POINT", s.newControlPoint);
    CheckedPoint("Define", "SPECIFIED POINTD", "(0.0,0.0,100.0)", s.specifiedPointDefault);
    CheckedPoint("Define", "SPECIFIED POINT", "(0.0,0.0,100.0)", s.specifiedPoint);

    v = IniText("Define", "TOOL BASE POINT", "BOTTOM");
    // "BOTTOM" has no branch, so it leaves toolBasePoint at the value it already had, as does any
    // unknown word.
    if (Word(v, "BALL-CENTER"))
        s.toolBasePoint = 1;
    else if (Word(v, "F-CENTER"))
        s.toolBasePoint = 2;
    else if (Word(v, "R-HEIGHT"))
        s.toolBasePoint = 3;
    else if (Word(v, "LENGTH-TOP"))
        s.toolBasePoint = 4;
    else if (Word(v, "ARBOR-TOP"))
        s.toolBasePoint = 5;

    ReadPitches();

    s.weldingHeight = CheckedFloatNumber("Define", "WELDING(HEIGHT)", "0.5", 0.5f);
    s.weldingWidth = CheckedFloatNumber("Define", "WELDING(WIDTH)", "5.0", 5.0f);
    s.grinderDepth = CheckedFloatNumber("Define", "GRINDER(DEPTH)", "1.0", 1.0f);
    s.grinderWidth = CheckedFloatNumber("Define", "GRINDER(WIDTH)", "3.0", 3.0f);
    s.paperDepth = CheckedFloatNumber("Define", "PAPER(DEPTH)", "0.1", 0.1f);
    s.paperWidth = CheckedFloatNumber("Define", "PAPER(WIDTH)", "1.0", 1.0f);
    s.brushWidth = CheckedFloatNumber("Define", "BRUSH(WIDTH)", "1.0", 1.0f);
    s.heraWidth = CheckedFloatNumber("Define", "HERA(WIDTH)", "1.0", 1.0f);
    s.weldingPen = CheckedInteger("Define", "WELDING(PEN)", "0", 0, 0, kMaxPenCode);
    s.grinderPen = CheckedInteger("Define", "GRINDER(PEN)", "0", 0, 0, kMaxPenCode);
    s.paperPen = CheckedInteger("Define", "PAPER(PEN)", "0", 0, 0, kMaxPenCode);

    ReadCheckModes();

    v = IniText("Define", "RAPID FEEDRATE", "999999999.0");
    // The word has to be tested separately, because the number conversion would turn "NO" into 0
    // and a feed of 0 would be accepted.
    s.rapidFeedrate = Word(v, "NO") ? kNoRapidLimit
                                    : CheckedNumber("Define", "RAPID FEEDRATE", "999999999.0",
                                                    kNoRapidLimit, false);

    // The value is written only in mode 2; with "NO" and "YES" it keeps its former contents. "2.5"
    // gives mode 2 and the value 2.5. The key is read a second time there so that the usual check
    // and message apply.
    auto clearance = [](const char* key, int& mode, double& value) {
        const std::string c = IniText("Define", key, "NO");
        if (Word(c, "NO")) {
            mode = 0;
        } else if (Word(c, "YES")) {
            mode = 1;
        } else {
            mode = 2;
            value = CheckedNumber("Define", key, "0", 0.0, false);
        }
    };
    clearance("TOOL CLEARANCE", s.toolClearanceMode, s.toolClearance);
    clearance("ARBOR CLEARANCE", s.arborClearanceMode, s.arborClearance);

    s.pathStart = Word(IniText("Define", "PATH(START)", "NO"), "YES") ? 1 : 0;
    s.pathResult = Word(IniText("Define", "PATH(RESULT)", "YES"), "YES") ? 1 : 0;
    s.toolDisplay = Word(IniText("Define", "TOOL DISPLAY", "ON"), "OFF") ? 0 : 1;
    s.constructionPoint = Word(IniText("Define", "CONSTRUCTION POINT", "OFF"), "ON") ? 1 : 0;
    s.boundaryBox = Word(IniText("Define", "BOUNDARY BOX", "ON"), "OFF") ? 0 : 1;
    auto onOff = [](const std::string& c) {
        return Word(c, "NO") ? 0 : Word(c, "ON") ? 1 : Word(c, "OFF") ? 0 : 1;
    };
    s.basicAxis = onOff(IniText("Define", "BASIC AXIS", "YES"));
    s.progressBar = onOff(IniText("Define", "PROGRESS BAR", "YES"));
    s.progressName = IniName("Define", "PROGRESS NAME", "", kProgressNameBuffer);
    v = IniText("Define", "UPDATE", "NO");
    s.updateMode = (Word(v, "YES") || Word(v, "FULL")) ? 1 : 0;
    s.sound = Word(IniText("Define", "SOUND", "OFF"), "OFF") ? 0 : 1;
    s.ignoreG00 = Word(IniText("Define", "IGNORE G00", "NO"), "YES") ? 1 : 0;
    v = IniText("Define", "DIFFERENCE MODE", "TMP");
    // Another word than these two leaves differenceMode unchanged.
    if (Word(v, "ALWAYS"))
        s.differenceMode = 1;
    else if (Word(v, "TMP"))
        s.differenceMode = 0;

    ReadPoolSize("threadnc", s.cutBands, s.cutWorkers);
    ReadPoolSize("threadno", s.offsetBands, s.offsetWorkers);

    s.volumeUnitM3 = Word(IniText("Define", "VOLUME UNIT", "mm3"), "m3") ? 1 : 0;
    if (!request.offsetGiven)
        s.offsetValue = CheckedNumber("Define", "OFFSET VALUE", "5.0", 5.0, false);
    v = IniText("Define", "STOP KEY", "CTRL");
    s.stopKey = Word(v, "SPACE") ? kKeySpace : Word(v, "PAUSE") ? kKeyPause : kKeyControl;
    v = IniText("Define", "ESCAPE KEY", "ESC");
    s.escapeKey = Word(v, "BREAK") ? kKeyCancel : Word(v, "PAUSE") ? kKeyPause : kKeyEscape;
    // The key can only switch perspective off; the value 1 comes from ReadSettings, which sets it
    // before this function runs.
    if (Word(IniText("Define", "PERSPECTIVE", "ON"), "OFF")) view.perspective = 0;
    s.discolorationMode = Word(IniText("Define", "DISCOLORATION MODE", "OFF"), "ON") ? 1 : 0;
    s.discolorationUpperLevel =
        CheckedFloatNumber("Define", "DISCOLORATION UPPER LEVEL", "0.0", 0.0f);
    s.discolorationLowerLevel =
        CheckedFloatNumber("Define", "DISCOLORATION LOWER LEVEL", "0.0", 0.0f);

    // A difference request on the command line brings its own settings, so the whole group of keys
    // is skipped and none of them is mixed in.
    if (!request.differenceRequest) {
        s.differenceArea = Word(IniText("Define", "DIFFERENCE AREA", "PLUS"), "MINUS") ? -1 : 1;
        s.differenceMargin = CheckedNumber("Define", "DIFFERENCE MARGIN", "0.01", 0.01, false);
        s.differenceDirection =
            Word(IniText("Define", "DIFFERENCE DIRECTION", "HEIGHT"), "NORMAL") ? 1 : 0;
        v = IniText("Define", "DIFFERENCE COLOR", "PENKI");
        // "PENKI" also begins with "PEN" and has to be excluded first. "PEN3" leaves "3" after the
        // third character and selects pen 3; plain "PEN" or a number outside 1 to 7 selects pen 1
        // without a message.
        if (!Word(v, "PENKI") && Word(v, "PEN")) {
            const int pen = IntegerValue(v.substr(3));
            s.differencePenColouring = 1;
            s.differencePen = (pen >= 1 && pen <= 7) ? pen : 1;
        }
        s.differenceKeepSameColour =
            Word(IniText("Define", "DIFFERENCE KEEP SAME COLOR", "NO"), "YES") ? 0 : 1;
        s.differenceOffset = CheckedNumber("Define", "DIFFERENCE OFFSET", "0.0", 0.0, false);
    }
    s.imeVersionOld = Word(IniText("Define", "IME VERSION", "NEW"), "OLD") ? 1 : 0;
}

void ReadFilesAndRest() {
    SettingFilePaths& paths = gSettingFilePaths;
    IniSettings& s = gIniSettings;
    ViewState& view = gViewState;
    const CommandLineRequest& request = gCommandLineRequest;

    // [Table] files: the command line's name replaces the INI's; either is
    // looked for in its folder, then the current directory, then the
    // program's folder.
    const std::string toolName = request.toolFileGiven
                                     ? paths.toolFile
                                     : IniName("Table", "TOOL_TABLE", kDefaultToolFileName);
    // The same field serves as input and output: a name given on the command line stands in it
    // before this line and the resolved path after it.
    paths.toolFile = ResolveDataFile(paths.toolFolder, toolName);
    const std::string controllerName =
        request.controllerGiven ? paths.controllerFile
                                : IniName("Table", "CONTROLLER_TABLE", kDefaultControllerFileName);
    paths.controllerFile = ResolveDataFile(paths.controllerFolder, controllerName);
    const std::string machineName =
        request.machineGiven ? paths.machineFile
                             : IniName("Table", "MACHINE_TABLE", kDefaultMachineFileName);
    paths.machineFile = ResolveDataFile(paths.machineFolder, machineName);

    // [ExecEditor], [ExecSelf]
    // An editor plug-in that drives the editor itself takes the program and
    // the option.
    EditorPlugin& editor = gPluginTables.editor;
    s.execProgram = IniName("ExecEditor", "EXEC_PROGRAM", "notepad");
    // The entry is called only when the plug-in supplies it. It receives a pointer into
    // execProgram, which stays valid only as long as that string is not changed. The code 99 is
    // set in this branch alone.
    if (editor.VLEDITOREXECPROGRAM) {
        editor.VLEDITOREXECPROGRAM(s.execProgram.c_str());
        s.editorKind = 99;
    }
    s.execOption = IniName("ExecEditor", "EXEC_OPTION", "%1");
    if (editor.VLEDITOREXECOPTION) editor.VLEDITOREXECOPTION(s.execOption.c_str());
    s.execMacroNo = IntegerValue(IniText("ExecEditor", "EXEC_MACRO_NO", "-1"));
    s.execMacroName = IniName("ExecEditor", "EXEC_MACRO_NAME", "DEVEZADUVO.MAC");
    s.selectOpen = Word(IniText("ExecEditor", "SELECT OPEN", "NO"), "YES") ? 1 : 0;
    s.closeEnd = Word(IniText("ExecEditor", "CLOSE END", "NO"), "YES") ? 1 : 0;
    // The editors for the single file types fall back to the general program, so these keys have
    // to be read after "EXEC_PROGRAM".
    s.execTtlEditor = IniName("ExecEditor", "EXEC_TTL_EDITOR", s.execProgram);
    s.execCtlEditor = IniName("ExecEditor", "EXEC_CTL_EDITOR", s.execProgram);
    s.execMtlEditor = IniName("ExecEditor", "EXEC_MTL_EDITOR", s.execProgram);
    s.execIniEditor = IniName("ExecEditor", "EXEC_INI_EDITOR", s.execProgram);
    s.execDefEditor = IniName("ExecEditor", "EXEC_DEF_EDITOR", s.execProgram);
    s.execMonEditor = IniName("ExecEditor", "EXEC_MON_EDITOR", s.execProgram);
    s.execSelfOption = IniName("ExecSelf", "EXEC_OPTION", "/X2 RIRER!.NC");

    // The rest of [Define]
    const float azimuth = CheckedFloatNumber("Define", "ANGLE-A", "315.0", 315.0f);
    const float elevation = CheckedFloatNumber("Define", "ANGLE-B", "45.0", 45.0f);
    // The angles are stored twice, as the current input and as the home view, so both start out
    // equal.
    view.azimuthInput = view.homeAzimuth = azimuth;
    view.elevationInput = view.homeElevation = elevation;
    s.expandRate = CheckedNumber("Define", "EXPAND RATE", "5.0", 5.0, true);

    int magazine =
        CheckedInteger("Define", "MAX MAGAZINE", "200", kDefaultMaxMagazine, 1, kMaxMagazineLimit);
    // A table of the requested size may fail to be allocated even though the number is in range;
    // the failure is reported and the default size is tried. When the default size was itself
    // requested, it is not tried a second time.
    if (AllocToolTable(magazine) != 1 && magazine != kDefaultMaxMagazine) {
        ReportRefusedValue("Define", "MAX MAGAZINE", std::to_string(magazine), "200");
        AllocToolTable(kDefaultMaxMagazine);
    }
    s.thinCount = CheckedInteger("Define", "THIN COUNT", "5", 5, 1, INT_MAX);
    s.thinXEdge = Word(IniText("Define", "THIN X-EDGE", "ADD"), "ADD") ? 1 : 0;
    s.thinYEdge = Word(IniText("Define", "THIN Y-EDGE", "ADD"), "ADD") ? 1 : 0;

    // [Mouse]
    std::string v = IniText("Mouse", "MOVE SWITCH", "RBUTTONCLICK");
    s.moveSwitch = Word(v, "RBUTTONDOWN") ? 1 : 0; // the default is RBUTTONCLICK
    s.wheelZoomReverse = Word(IniText("Mouse", "WHEEL ZOOM", "NO"), "REVERSE") ? 1 : 0;

    // [Save]
    const char* ini = IniPath();
    // The integers of this section are stored as read, without a range check or a message.
    s.saveDisplay = ReadProfileInt("Save", "DISPLAY", 0, ini);
    s.saveWorkColour = ReadProfileInt("Save", "WORK COLOR", 0, ini);
    s.saveToolColour = ReadProfileInt("Save", "TOOL COLOR", 0, ini);
    s.saveLineColour = ReadProfileInt("Save", "LINE COLOR", 0, ini);
    s.saveBackground = ReadProfileInt("Save", "BACKGROUND", 0, ini);
    // A placement from the command line keeps all four window values; otherwise a missing key
    // gives -1.
    if (!request.placementGiven) {
        s.windowX = ReadProfileInt("Save", "X", -1, ini);
        s.windowY = ReadProfileInt("Save", "Y", -1, ini);
        s.windowHeight = ReadProfileInt("Save", "HEIGHT", -1, ini);
        s.windowWide = ReadProfileInt("Save", "WIDE", -1, ini);
    }
    s.windowShow = ReadProfileInt("Save", "SHOW", 1, ini);
    s.viewP = ReadProfileInt("Save", "VIEW_P", 0, ini);
    s.viewT = ReadProfileInt("Save", "VIEW_T", 0, ini);

    // [Sync]
    v = IniText("Sync", "SYNC MODE", "NO");
    gRunState.syncMode = Word(v, "SYNC") ? 1 : Word(v, "MAPFILE") ? 2 : 0;
    s.syncShareName = CheckedShareName("Sync", "SHARE NAME", "ZIZIDEZORA");
    // The total is limited to 8 before it is narrowed to uint8_t, and it has to be known before
    // the instance number can be checked against it.
    const int total = CheckedInteger("Sync", "SYNC TOTAL", "0", 0, 0, kMaxSyncInstances);
    gRunState.syncTotal = uint8_t(total);
    v = IniText("Sync", "SYNC NO", "0");
    const int number = IntegerValue(v);
    // The file counts instances from 1, the program from 0: "3" becomes index 2. Everything below
    // 1 gives index 0, which also keeps the subtraction away from INT_MIN.
    int index = number < 1 ? 0 : number - 1;
    // A total of 0 sets no limit of its own, so only the 8 places of the barrier block count. With
    // a total of 2, instance 3 is refused and the first one is used.
    if (index >= kMaxSyncInstances || (total > 0 && index >= total)) {
        ReportRefusedValue("Sync", "SYNC NO", v, "instance 1", "インスタンス 1 ");
        index = 0;
    }
    gRunState.syncIndex = uint8_t(index);
    s.syncTimeoutSeconds =
        CheckedInteger("Sync", "SYNC TIMEOUT", "600", 600, 1, kMaxSyncTimeoutSeconds);
}

// A colour file named on the command line: by its own path when the name
// holds a folder, else from the start directory.
void ReadRequestedColourFile() {
    // This runs after the [Define] colours have been read, so that the colours of the requested
    // file replace them; in the other order the INI file would win.
    SettingFilePaths& paths = gSettingFilePaths;
    if (!gCommandLineRequest.colourFileGiven) return;
    const std::string path = HasSeparator(paths.colourFileArg)
                                 ? paths.colourFileArg
                                 : paths.startDirectory + paths.colourFileArg;
    // The working set is copied to the colours only after a successful read; any other result is
    // reported as a missing file.
    if (ReadColourFile(path.c_str()) == 1) {
        CopyWorkingSetToColours();
    } else {
        const std::string shown = DecodeSettingText(path);
        const std::string english = "The colour file " + shown + " is not found.";
        const std::string japanese = "色ファイル " + shown + " が見つかりません。";
        ShowTopmostMessage(japanese.c_str(), english.c_str(), kMessageCaption,
                           kMessageBoxIconWarning);
    }
    // The request is cleared after a failure too, so it is served once and not repeated.
    gCommandLineRequest.colourFileGiven = 0;
}

} // namespace

// The fixed status-pane layout: a left column 140 wide, rows 15 high.
void LayOutStatusPanes() {
    // All panes are emptied first, because some numbers, such as 19, 23 and 63, are not laid out
    // below and must not keep old edges.
    PaneRect* p = gStatusPaneRects.panes;
    for (int i = 0; i < kStatusPaneCount; ++i)
        p[i] = PaneRect{};
    auto set = [&](int i, int l, int t, int r, int b) { p[i] = PaneRect{l, t, r, b}; };
    set(0, 140, 0, 220, 15);
    set(1, 220, 0, 0, 15); // right edge set when painted
    set(2, 0, 0, 140, 0);  // bottom edge set when painted
    set(3, 5, 5, 135, 20);
    set(4, 5, 22, 135, 37);
    // The three rows have their tops at 37, 52 and 67. Each holds four panes whose numbers lie
    // four apart, so row 1 is made of panes 17, 21, 25 and 29. The last row ends at 82, where
    // panes 11 and 12 begin.
    for (int row = 0; row < 3; ++row) {
        const int top = 37 + 15 * row;
        set(16 + row, 5, top, 20, top + 15);
        set(20 + row, 20, top, 35, top + 15);
        set(24 + row, 35, top, 65, top + 15);
        set(28 + row, 65, top, 135, top + 15);
    }
    set(11, 5, 82, 70, 97);
    set(12, 70, 82, 135, 97);
    set(13, 5, 97, 70, 112);
    set(14, 71, 97, 103, 112);
    set(15, 103, 97, 135, 112);
    set(5, 5, 117, 48, 132);
    set(6, 48, 117, 91, 132);
    set(7, 91, 117, 135, 132);
    set(8, 5, 132, 55, 147);
    set(9, 55, 132, 95, 147);
    set(10, 95, 132, 135, 147);
    set(32, 5, 150, 135, 165);
    set(44, 0, 150, 135, 165);
    // Eleven rows from 165 to 330, with a left pane 33 to 43 and a right pane 45 to 55 in each.
    // Both halves share the row's top, so the number of the right pane is that of the left plus
    // 12.
    for (int k = 0; k < 11; ++k) {
        const int top = 165 + 15 * k;
        set(33 + k, 5, top, 65, top + 15);
        set(45 + k, 65, top, 135, top + 15);
    }
    // Seven more rows follow after a gap of 3, from 333 to 438, as panes 56 to 62 on the left and
    // 64 to 70 on the right.
    for (int k = 0; k < 7; ++k) {
        const int top = 333 + 15 * k;
        set(56 + k, 5, top, 65, top + 15);
        set(64 + k, 65, top, 135, top + 15);
    }
}

// Returns how many values were stored, counted from the first; the others are left as the caller
// set them. A null text or one without an opening bracket stores nothing and returns 0.
int ParseInitialSize(const char* text, double values[6]) {
    if (!text) return 0;
    const char* p = std::strchr(text, '(');
    if (!p) return 0;
    ++p;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            p = std::strchr(p, ',');
            if (!p) return i;
            ++p;
        }
        // The conversion stops at the next comma by itself. An empty field holds no number and
        // stores 0, which differs from a missing field, whose value stays untouched.
        values[i] = DecimalValue(p);
    }
    return 6;
}

// Returns the number of axes read completely, in the order X, Y, Z. An axis is stored only after
// its word and three commas have been found, so an incomplete one keeps the side and the values
// the caller put there.
int ParseInitialSize2(const char* text, int sides[3], double values[3][3]) {
    if (!text) return 0;
    struct AxisWords {
        const char* letters; // first letters of the side words
        const char* negative;
        const char* positive;
    };
    // The letters are searched for as capitals. The full words then decide the side: -1 for the
    // negative one, 1 for the positive one and 0 for anything else, such as a word beginning with
    // C.
    static constexpr AxisWords kAxes[3] = {
        {"LRC", "LEFT", "RIGHT"}, {"FBC", "FRONT", "BACK"}, {"BTC", "BOTTOM", "TOP"}};
    const char* p = text;
    for (int axis = 0; axis < 3; ++axis) {
        // The side word: the first of the axis's letters from here on.
        const char* word = std::strpbrk(p, kAxes[axis].letters);
        if (!word) return axis;
        const std::string w(word);
        // The three numbers follow the next three commas after the word; the
        // next axis's word is looked for after the third comma.
        const char* commas[3];
        const char* c = word;
        for (int k = 0; k < 3; ++k) {
            c = std::strchr(c, ',');
            if (!c) return axis;
            // Stepping past the comma just found is what makes the next search find the following
            // one.
            commas[k] = c++;
        }
        sides[axis] = Word(w, kAxes[axis].negative) ? -1 : Word(w, kAxes[axis].positive) ? 1 : 0;
        for (int k = 0; k < 3; ++k)
            values[axis][k] = DecimalValue(commas[k] + 1);
        p = commas[2];
    }
    return 3;
}

// The result holds red in the lowest byte, then green, then blue: "(255,128,0)" gives 0x0080FF. A
// null text gives 0, which is black.
uint32_t ParseColour(const char* text) {
    if (!text) return 0;
    auto whole = [&](const char* word) {
        // Word compares only the beginning, so the length has to agree as well; a longer text that
        // merely begins with "BLACK" is read as numbers instead.
        const size_t n = std::strlen(word);
        return std::strlen(text) == n && Word(text, word);
    };
    if (whole("BLACK")) return 0x000000;
    if (whole("WHITE")) return 0xFFFFFF;
    double rgb[3] = {0.0, 0.0, 0.0};
    int pos = 0;
    ScanDouble(pos, text, rgb[0]);
    ScanDoubleAfterComma(pos, text, rgb[1]);
    ScanDoubleAfterComma(pos, text, rgb[2]);
    uint32_t colour = 0;
    for (int i = 0; i < 3; ++i) {
        // Clamp before the conversion, so no value is out of the int range.
        const double c = std::isnan(rgb[i]) ? 0.0 : std::clamp(std::trunc(rgb[i]), 0.0, 255.0);
        // Each component was limited to 0..255 and so stays within its own 8 bits; a larger one
        // would spill into the neighbouring colour.
        colour |= uint32_t(c) << (8 * i);
    }
    return colour;
}

void ReadColourSetting(const char* key, const char* defaultText, uint32_t& colour) {
    // The colour is overwritten in every case; a text without usable numbers is not refused here
    // and causes no message.
    colour = ParseColour(IniText("Define", key, defaultText).c_str());
}

// The steps build on each other: the paths come before any key, the folders before the files that
// are looked for in them, and the overrides at the end after the keys they replace.
void ReadSettings() {
    // Start: paths, the fixed flags and the pane layout.
    ResolveStartPaths();
    // This has to precede ReadDefineFirstGroup, which only ever clears the flag.
    gViewState.perspective = 1;
    gIniSettings.selectOpen = 0;
    gIniSettings.closeEnd = 0;
    LayOutStatusPanes();

    // The keys, section by section in their fixed order.
    ReadFolderAndDataSections();
    ReadDefineFirstGroup();
    ReadFilesAndRest();

    // End: the command line's colour file, then what drawing off forces.
    ReadRequestedColourFile();
    // These values override keys that were read above, so the block must stay at the end. The
    // progress bar is forced on, even when "PROGRESS BAR" says "NO", while the tool and the
    // resulting path are switched off.
    if (gRunState.noDisplay) {
        gIniSettings.progressBar = 1;
        gIniSettings.viewT = 0;
        gIniSettings.toolDisplay = 0;
        gIniSettings.pathResult = 0;
    }
}
