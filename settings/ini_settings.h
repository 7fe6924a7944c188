// IniSettings: the values of "velmor.ini", one field per key; and
// SettingFilePaths: the resolved paths of the setting files and data folders.
// ReadSettings fills them (settings/ini_reader.cpp), SaveSettings writes part
// of them back at exit (settings/ini_writer.cpp). Keys that feed records of
// other subsystems write those records (WorkpieceGrid, ViewState, RunState,
// ColourTable, the tool table); the rest live here.
#pragma once

#include <cstdint>
#include <string>

struct IniSettings {
    bool operator==(const IniSettings&) const = default;
    // [DMFdata]
    int saveLevel = 1;    // "SAVE_LEVEL": 1, 2 or 3
    int stlFilter = 0;    // "STL FILTER" "ON"
    int bottomFilter = 0; // "BOTTOM FILTER": "ON" 1, "YES" 2
    int stlCheck = 0;     // "STL CHECK" "ON"
    int valueTypeInt = 0; // "VALUE TYPE" "INT": ZOZ heights as scaled integers
    // "INITIAL SIZE2" per axis X, Y, Z: the side (-1 left/front/bottom, 0 centre,
    // 1 right/back/top) and the size, first margin and second margin.
    int initialSize2Side[3] = {-1, -1, -1};
    double initialSize2[3][3] = {{100.0, 0.0, 0.0}, {200.0, 0.0, 0.0}, {50.0, 0.0, 0.0}};
    int basicModel = 0;  // "BASIC MODEL" (or "BASIC ZOZ") named a reference model
    int syncDisplay = 0; // "SYNC DISPLAY": blocks between whole-view repaints; 0 unshared

    // [OUTPUTdata]
    std::string targetLogDir;         // "Target_LOGdir": folder of the run log
    std::string targetLengthDir;      // "Target_LENGTHdir": required-dimension files
    std::string targetVerifyDir;      // "Target_VERIFYdir"
    std::string verifySuffix = "txt"; // "VERIFY SUFFIX", at most 9 characters
    int createModeLength = 0;         // "CREATE MODE(LENGTH)" "APPEND" 1
    int createModeVerify = 0;         // "CREATE MODE(VERIFY)" "APPEND" 1
    int namingModeLength = 0;         // "NAMING MODE(LENGTH)": "FIXED" 1, "AUTO" 2, else 0
    int namingModeVerify = 1;         // "NAMING MODE(VERIFY)": "AUTO" 2, else 1
    int machineType = 1;              // "MACHINE TYPE": "LATHE" 2, else 1

    // [Optimize]
    int vValue = 0;          // "V-VALUE": "TORQUE" 1 (the removal measure is the moment)
    int optCut = 1;          // "OPT-CUT": "NO" 0, "ESCAPE" 2, else 1
    int optAircut = 1;       // "OPT-AIRCUT": "NO" 0, "ESCAPE" 1, "MAXOPTF" 2, else 3
    int cutData = 0;         // "CUT-DATA": "NO" 0, "YES" 1, "BINARY" 3, "BINARY-OPEN" 4, else 2
    int cutDataNameMode = 0; // "CUT-DATA NAME MODE": "AUTO" 1
    int optNcNameMode = 0;   // "OPT-NC NAME MODE": "AUTO" 1
    std::string cutDataSuffixTxt = "TXT"; // "CUT-DATA SUFFIX(TXT)", at most 15 characters
    std::string cutDataSuffixBin = "BIN"; // "CUT-DATA SUFFIX(BIN)"
    std::string optNcSuffix = "ONC";      // "OPT-NC SUFFIX"
    int optNc = 2;                        // "OPT-NC": "NO" 0, "YES" 1, else 2 (written and opened)
    float escapeWidth = 0.0f;             // "ESCAPE-WIDTH"
    float escapeHeight = 3.0f;            // "ESCAPE-HEIGHT"
    std::string targetOptNcDir;           // "Target_OPT-NCdir"
    std::string targetCutDataDir;         // "Target_CUT-DATAdir"
    int peakFilter = 1;                   // "PEAK FILTER": "OFF" 0

    // [Define], view and drawing
    int optimizeDrawing = 2;                  // "OPTIMIZE DRAWING": "YES" 2, "NO_OLD" 1, "NO" 0
    int optimizeDrawingState = 2;             // its current state, switched by the menu
    float optimizeDots = 3.0f;                // "OPTIMIZE DOTS", at least 1.0
    int meshMode = 0;                         // "MESH MODE" "YES"
    int displayGuidance = 2;                  // "DISPLAY GUIDANCE": 2 always detail, 1 ask, 0 never
    float workMargin[3] = {0.0f, 0.0f, 0.0f}; // "WORK MARGIN(X)", "(Y)", "(Z)"
    // "NEW CONTROL POINTD" (the default) and "NEW CONTROL POINT" (the current
    // choice): 0 "BOX-TOP", 1 "CURRENT", 2 "SPECIFY".
    int newControlPointDefault = 0;
    int newControlPoint = 0;
    double specifiedPointDefault[3] = {0.0, 0.0, 100.0}; // "SPECIFIED POINTD"
    double specifiedPoint[3] = {0.0, 0.0, 100.0};        // "SPECIFIED POINT"
    int toolBasePoint = 0;       // "TOOL BASE POINT": 0 BOTTOM, 1 BALL-CENTER, 2 F-CENTER,
                                 // 3 R-HEIGHT, 4 LENGTH-TOP, 5 ARBOR-TOP
    double minimumPitch = 0.001; // "MINIMUM PITCH(WORK)"
    // "PITCH(WORK)": the work pitch (0 until the command line or the INI sets
    // it) and its saved copy; "AUTO n" turns the automatic pitch on with the
    // cell limit n.
    double workPitch = 0.0;
    double workPitchSaved = 0.0;
    int autoPitch = 0;
    int autoPitchLimit = 20000;
    // "PITCH(MOVE)": the move pitch (0 until set); "AUTO x" makes it x times
    // the work pitch.
    double movePitch = 0.0;
    int autoMovePitch = 0;
    double movePitchFactor = 1.0;

    // [Define], hand tools (also known as HandToolSettings)
    float weldingHeight = 0.5f; // "WELDING(HEIGHT)"
    float weldingWidth = 5.0f;  // "WELDING(WIDTH)"
    float grinderDepth = 1.0f;  // "GRINDER(DEPTH)"
    float grinderWidth = 3.0f;  // "GRINDER(WIDTH)"
    float paperDepth = 0.1f;    // "PAPER(DEPTH)"
    float paperWidth = 1.0f;    // "PAPER(WIDTH)"
    float brushWidth = 1.0f;    // "BRUSH(WIDTH)"
    float heraWidth = 1.0f;     // "HERA(WIDTH)"
    int weldingPen = 0;         // "WELDING(PEN)": pen numbers 0-8 of the pen-code table
    int grinderPen = 0;         // "GRINDER(PEN)"
    int paperPen = 0;           // "PAPER(PEN)"

    // [Define], run and checks (the check modes themselves live in RunState)
    int lengthType = 1;        // "LENGTH TYPE": 1 to 4
    int spindleRangeGiven = 0; // "SPINDLE CHECK" named both speeds
    double spindleMin = 0.0, spindleMax = 0.0;
    int pauseCheckActive = 0; // a check mode pauses the run (also read as PauseCheckSelected)
    double rapidFeedrate = 999999999.0; // "RAPID FEEDRATE": a feed at or above it is rapid
    int toolClearanceMode = 0;          // "TOOL CLEARANCE": "NO" 0, "YES" 1, else 2 with the value
    double toolClearance = 0.0;
    int arborClearanceMode = 0; // "ARBOR CLEARANCE", the same
    double arborClearance = 0.0;
    int pathStart = 0;         // "PATH(START)" "YES"
    int pathResult = 1;        // "PATH(RESULT)" "YES"
    int toolDisplay = 1;       // "TOOL DISPLAY": "OFF" 0
    int constructionPoint = 0; // "CONSTRUCTION POINT" "ON"
    int boundaryBox = 1;       // "BOUNDARY BOX": "OFF" 0
    int basicAxis = 1;         // "BASIC AXIS": "NO" or "OFF" 0
    int progressBar = 1;       // "PROGRESS BAR": "NO" or "OFF" 0
    std::string progressName;  // "PROGRESS NAME": caption of the title-mode progress, at most 23
    int updateMode = 0;        // "UPDATE": "YES" or "FULL" 1
    int sound = 0;             // "SOUND": "OFF" 0, else 1
    int ignoreG00 = 0;         // "IGNORE G00" "YES"
    int differenceMode = 0;    // "DIFFERENCE MODE": "ALWAYS" 1, "TMP" 0
    // "threadnc" (cutting pool) and "threadno" (workpiece-offset pool): bands
    // and workers (WorkerTables counts); 0 and 0 for no pool.
    int cutBands = 0, cutWorkers = 0;
    int offsetBands = 0, offsetWorkers = 0;
    int volumeUnitM3 = 0;      // "VOLUME UNIT" "m3": volumes in cubic metres
    double offsetValue = 5.0;  // "OFFSET VALUE": the workpiece offset amount
    int stopKey = 0x11;        // "STOP KEY": virtual key, Ctrl 0x11, "SPACE" 0x20, "PAUSE" 0x13
    int escapeKey = 0x1B;      // "ESCAPE KEY": Esc 0x1B, "BREAK" 0x03, "PAUSE" 0x13
    int discolorationMode = 0; // "DISCOLORATION MODE"
    float discolorationUpperLevel = 0.0f;
    float discolorationLowerLevel = 0.0f;
    int differenceArea = 1;         // "DIFFERENCE AREA": "MINUS" -1, else 1
    double differenceMargin = 0.01; // "DIFFERENCE MARGIN"
    int differenceDirection = 0;    // "DIFFERENCE DIRECTION": "NORMAL" 1, else 0
    int differencePenColouring = 0; // "DIFFERENCE COLOR" "PENn": mark in pen n instead of paint
    int differencePen = 1;
    int differenceKeepSameColour = 1; // "DIFFERENCE KEEP SAME COLOR": "YES" 0, else 1
    double differenceOffset = 0.0;    // "DIFFERENCE OFFSET"
    int imeVersionOld = 0;            // "IME VERSION" "OLD" (the key's value is 1 - imeVersionOld)

    // [ExecEditor]
    std::string execProgram = "notepad";                     // "EXEC_PROGRAM"
    std::string execOption = "%1";                           // "EXEC_OPTION"
    int execMacroNo = -1;                                    // "EXEC_MACRO_NO"
    std::string execMacroName = "DEVEZADUVO.MAC";            // "EXEC_MACRO_NAME"
    int selectOpen = 0;                                      // "SELECT OPEN" "YES"
    int closeEnd = 0;                                        // "CLOSE END" "YES"
    std::string execTtlEditor, execCtlEditor, execMtlEditor; // each defaults to EXEC_PROGRAM
    std::string execIniEditor, execDefEditor, execMonEditor;
    int editorKind = 0; // 99 when the editor plug-in took the editor program
                        // (EditorLinkState.editorKind)
    // [ExecSelf]
    std::string execSelfOption = "/X2 RIRER!.NC"; // "EXEC_OPTION" of a second instance

    // [Define], the rest
    double expandRate = 5.0; // "EXPAND RATE": zoom factor of the W and S keys
    int thinCount = 5;       // "THIN COUNT"
    int thinXEdge = 1;       // "THIN X-EDGE" "ADD"
    int thinYEdge = 1;       // "THIN Y-EDGE" "ADD"

    // [Mouse]
    int moveSwitch = 0;       // "MOVE SWITCH": "RBUTTONDOWN" 1, "RBUTTONCLICK" 0
    int wheelZoomReverse = 0; // "WHEEL ZOOM" "REVERSE"

    // [Save]: what SaveSettings writes back, and the window placement.
    int saveDisplay = 0;    // "DISPLAY": the window placement
    int saveWorkColour = 0; // "WORK COLOR"
    int saveToolColour = 0; // "TOOL COLOR"
    int saveLineColour = 0; // "LINE COLOR" (any value but 0)
    int saveBackground = 0; // "BACKGROUND"
    int windowX = -1, windowY = -1, windowHeight = -1, windowWide = -1;
    int windowShow = 1; // "SHOW": the window's show state
    int viewP = 0;      // "VIEW_P": the command palette is shown
    int viewT = 0;      // "VIEW_T": the tool panel is shown

    // [Sync] (mode, total and index live in RunState)
    std::string syncShareName = "ZIZIDEZORA"; // "SHARE NAME", at most 35 characters
    // "SYNC TIMEOUT": seconds without a further instance at the barrier
    // before the waiting ones end the run of every instance (one that died).
    int syncTimeoutSeconds = 600;
};

extern IniSettings gIniSettings;

struct SettingFilePaths {
    std::string toolFile, controllerFile, machineFile;
    std::string defaultArborFile; // from the tool file's ATL line
    std::string toolFolder, controllerFolder, machineFolder, workpieceFolder, ncFolder;
    std::string workpieceDialogFolder;
    std::string iniFile;
    std::string iniName = "velmor.ini";
    std::string helpFile;
    std::string startDirectory; // ends with a separator
    std::string programFolder;  // ends with a separator
    std::string colourFileArg;
};

extern SettingFilePaths gSettingFilePaths;

// Built-in names of the controller and machine files.
inline constexpr const char* kDefaultToolFileName = "atc.ttl";
inline constexpr const char* kDefaultControllerFileName = "velmor.ctl";
inline constexpr const char* kDefaultMachineFileName = "velmor.mtl";

// Reads the INI file (current directory first, then the program's folder)
// into IniSettings, SettingFilePaths and the records the keys feed. A missing
// file or key takes the default; a value that would break a later step is
// refused with a message naming the file and the key, and the default stays.
void ReadSettings();

// The window placement that SaveSettings writes; the shell registers the
// query at start-up. The query returns 1 when it filled the record.
struct WindowPlacement {
    int showState = 1;
    int minimised = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // the restored window rectangle
};
using WindowPlacementQuery = int (*)(uintptr_t window, WindowPlacement& placement);
extern WindowPlacementQuery gWindowPlacementQuery;

// Writes the placement, the [Save] switches, the colours they ask for and the
// two stock definitions back into the INI file. Does nothing when drawing is
// off. Failed writes are not reported.
void SaveSettings(uintptr_t mainWindow);

// "(x,y,z,w,d,h)": the stock origin and sizes. Values are taken in order as
// long as the text holds them; the rest keep what the array held. Returns the
// count of values read.
int ParseInitialSize(const char* text, double values[6]);
// "(side,a,b,c,side,d,e,f,side,g,h,i)": per axis the side and the size and
// two margins. Missing parts keep what the arrays held. Returns the count of
// axes read whole.
int ParseInitialSize2(const char* text, int sides[3], double values[3][3]);
// The colour text: "BLACK", "WHITE" or three numbers red, green, blue, each
// clamped to 0..255; missing numbers read as 0. Returns the COLORREF.
uint32_t ParseColour(const char* text);
// [Define] key through ParseColour (the default text when the key is missing).
void ReadColourSetting(const char* key, const char* defaultText, uint32_t& colour);

// x as "%d" when it is whole, else "%f" without trailing zeros (0.5, -12.25);
// in the C locale, with every digit however large x is; a value that is not
// finite is written as 0.
std::string FormatNumber(double x);
// The two stock definitions in the forms the parsers above read.
std::string FormatInitialSize();
std::string FormatInitialSize2();
// [Define] key := "(r,g,b)".
void WriteColourSetting(const char* key, uint32_t colour);

// Puts IniSettings, SettingFilePaths and SettingFileWatch back to their start
// values.
// The fixed status-pane layout of StatusPaneRects: a left column 140 wide,
// rows 15 high.
void LayOutStatusPanes();
void ResetSettings();
