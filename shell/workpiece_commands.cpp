// The workpiece load commands (32784 plain, 32785 reversed or pressed, 32850
// with an axis swing) and the save command (32786). The load chooses the
// file, classifies it (ZOZ or DMFZ, a loader plug-in's ending, STL), sizes
// and fills the grid through the workpiece model or the plug-in, places the
// control point and refits the view; without a file it defines the stock box
// of the command line. The save writes ZOZ or DMFZ, or hands the grid to a
// saver plug-in.
#include "shell/workpiece_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "nc/nc_handover.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/paths.h"
#include "shell/command_dispatch.h"
#include "shell/command_line.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/workpiece_edit_dialogs.h"
#include "shell/grid_pitch.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "shell/run_log.h"
#include "shell/workpiece_edit_commands.h"
#include "workpiece/display_services.h"
#include "workpiece/grid_offset.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/io/dmfz_file.h"
#include "workpiece/io/stl_file.h"
#include "workpiece/io/stl_writer.h"
#include "workpiece/io/vrml_file.h"
#include "workpiece/io/zoz_file.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/stroke_path.h"
#include "workpiece/workpiece_grid.h"

std::string gWorkpieceName;

namespace {

constexpr const char* kZozEndings = ".ZOZ;.DMFZ";
constexpr const char* kDmfzEnding = ".DMFZ";
constexpr const char* kDmeEnding = ".DME";
constexpr const char* kStlEnding = ".STL";
constexpr const char* kVrmlEnding = ".WRL";

// WorkpieceFileKind values.
constexpr int kKindStock = 0; // no file: the command line's stock box
constexpr int kKindZoz = 1;
constexpr int kKindStlText = 2;
constexpr int kKindLoaderBase = 6; // 6-8: loader slots 0-2
constexpr int kKindDme = 101;

// SaveFileKind values.
constexpr int kSaveZoz = 1;
constexpr int kSaveSaverBase = 7; // 7-9: saver slots 0-2
constexpr int kSaveKindLast = 9;
// A DMFZ save without the compression facility.
constexpr int kSaveNoCompression = -99;

// The open and save dialogs' kinds for workpieces.

constexpr double kDegreesToRadians = 0.0174533;
// Start of the highest-height search of a plug-in load.
constexpr double kNoHeight = -999999.0;
constexpr int32_t kMinGridPoints = 2;

// The load command's return values.
constexpr intptr_t kLoadDone = 0;
constexpr intptr_t kLoadFileMissing = 1;

// A load that did not leave a workpiece: kCommandFailed with the reason.
intptr_t LoadFailed(const std::string& path) {
    return NoteCommandFailure(kCommandFailed, "The Work data " + path + " cannot be loaded.",
                              "被切削材データ " + path + " を読み込めません。");
}

// --- Services --------------------------------------------------------------------

// The reference model into the reference heights.
int LoadReferenceModelHeights(WindowHandle window, const char* path) {
    gReferenceModel.mergeMode = 0;
    return LoadReferenceModel(window, path);
}

// --- Small helpers ----------------------------------------------------------

// English-only texts.
void ShowEnglish(const char* text, const char* caption) {
    ShowTopmostMessage(text, text, caption, kMessageBoxOk);
}

void ShowMemoryOver() {
    ShowEnglish("Memory over! Try again!", "Work Size");
    ClearView();
}

bool HasFolder(const std::string& path) {
    return path.find_first_of("\\/") != std::string::npos;
}

// Unattended work reports a failed load in the run log instead of a box:
// batch level 5 and above, and the offset, paint and pen-strip operations.
bool LogsLoadFailures() {
    const CommandLineRequest& r = gCommandLineRequest;
    return gRunState.batchLevel >= 5 || r.offsetRequest || r.paintRequest || r.penStripRequest;
}

void WriteLoadFailureLog(const std::string& path, const char* japanese, const char* english) {
    WriteRunLogEntry(path.c_str(), gRunState.englishMode ? english : japanese);
}

// A workpiece file that does not open: the log line or a box naming it.
void ReportMissingWorkpiece(const std::string& path) {
    if (LogsLoadFailures()) {
        WriteLoadFailureLog(path, " - 被切削材データが存在しません\n",
                            " - The Work data does not exist.\n");
        return;
    }
    ShowTopmostMessage(path.c_str(), path.c_str(),
                       gRunState.englishMode ? "The Work data does not exist."
                                             : "被切削材データが存在しません",
                       kMessageBoxOk);
}

// A compressed file that does not expand.
void ReportUnexpandable(const std::string& path) {
    if (LogsLoadFailures()) {
        WriteLoadFailureLog(path, " - Broken Data?\n", " - Broken Data?\n");
        return;
    }
    ShowEnglish("Broken Data?", "Compressed ZOZ?");
    ClearView();
}

// The failure of a ZOZ read: the messages of the workpiece files.
void ReportZozLoadFailure(int result, const std::string& path) {
    if (result == kZozCannotOpen) {
        ReportMissingWorkpiece(path);
        return;
    }
    if (result == kZozDecompressFailed) {
        ReportUnexpandable(path);
        return;
    }
    ShowWorkpieceLoadResult(result, path.c_str());
    if (result == kZozNoMemory || result == kZozBrokenData || result == kZozNotCompressed)
        ClearView();
}

// The failure of an STL load: the box, or the run log of unattended work.
void ReportStlLoadFailure(int result, const std::string& path) {
    if (result == kStlCannotOpen) {
        ReportMissingWorkpiece(path);
        return;
    }
    const char* text = StlLoadFailureText(result);
    if (LogsLoadFailures()) {
        const std::string line = std::string(" - ") + text + "\n";
        WriteLoadFailureLog(path, line.c_str(), line.c_str());
        return;
    }
    ShowEnglish(text, StlLoadFailureCaption(result));
    ClearView();
}

// The box of a failed STL or VRML save from the dialog.
void ShowExportFailure(int result) {
    if (result == 1) return;
    const char* text = result == kExportNoMemory      ? "Memory over! Try again!"
                       : result == kExportNoWorkpiece ? "No workpiece to save."
                                                      : "Write Error";
    ShowEnglish(text, result == kExportNoMemory ? "Work Size" : "Disk Over?");
}

void TakeLoadedPitch() {
    IniSettings& ini = gIniSettings;
    ini.workPitch = gWorkpieceGrid.pitch;
    if (ini.autoMovePitch) ini.movePitch = ini.workPitch * ini.movePitchFactor;
}

// The reference model no longer fits a swung or turned-over load.
void ForgetReferenceModel() {
    gReferenceModelPath.clear();
    FreeReferenceHeights();
    SetMenuItemEnabled(kCmdDifferencePaint, 0);
}

// The reverse/press and axis-swing settings the command line gave for its file.
void TakeCommandLineLoadValues() {
    CommandLineValues& v = gCommandLineValues;
    if (v.reverseLoad) {
        ReverseSettings& r = gReverseSettings;
        r.flag = 1;
        r.direction = v.reverseDirection;
        r.keepPaint = v.reverseKeep[0];
        r.keepPenColour = v.reverseKeep[1];
        r.keepDirection = v.reverseKeep[2];
        v.reverseLoad = 0;
    }
    if (v.axisSwingLoad) {
        AxisSwing& s = gAxisSwing;
        s.flag = 1;
        s.axis = v.axisSwingAxis;
        s.centre = Vec3{v.axisSwingCentre[0], v.axisSwingCentre[1], v.axisSwingCentre[2]};
        s.angle = v.axisSwingAngle;
        s.sinAngle = v.axisSwingSin;
        s.cosAngle = v.axisSwingCos;
        v.axisSwingLoad = 0;
    }
}

// The first loader slot whose endings the name has; -1 none. A slot without
// endings takes no file (an empty list would match every name).
int MatchingLoaderSlot(const char* path) {
    const int count = std::min<int>(gPluginTables.loaderCount, kPluginSlots);
    for (int slot = 0; slot < count; ++slot) {
        const LoaderPlugin& p = gPluginTables.loader[slot];
        if (p.VLLOADGETWORKSIZE == nullptr || p.VLLOADLOADWORK == nullptr) continue;
        if (p.suffix.empty()) continue;
        if (EndsWithExtension(path, p.suffix.c_str())) return slot;
    }
    return -1;
}

// Control-point rules of a new workpiece.
constexpr int kPointBoxTop = 0;  // the stock's origin corner at its top
constexpr int kPointCurrent = 1; // the current point, kept above the stock
constexpr int kPointGiven = 2;   // the given point

// The control point by the rule; a rule not listed leaves it.
void PlaceControlPointBy(int rule, const double given[3]) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (rule == kPointBoxTop) {
        gToolPosition = Vec3{g.origin.x, g.origin.y, g.topZ};
    } else if (rule == kPointCurrent) {
        if (gToolPosition.z < g.topZ) gToolPosition.z = g.topZ;
    } else if (rule == kPointGiven) {
        gToolPosition = Vec3{given[0], given[1], given[2]};
    }
}

// The control point of a new workpiece by "NEW CONTROL POINTD": BOX-TOP,
// CURRENT, or else SPECIFY.
void PlaceControlPoint() {
    const IniSettings& ini = gIniSettings;
    const int rule = ini.newControlPointDefault;
    PlaceControlPointBy(rule == kPointBoxTop || rule == kPointCurrent ? rule : kPointGiven,
                        ini.specifiedPointDefault);
}

// The grid fields a sizing writes before the grid is replaced, kept so that
// a refused size leaves the old workpiece as it was.
struct SizingFields {
    double pitch, cellArea, topZ, workPitch, movePitch;
    Vec3 origin, boxMin, boxMax;
};

SizingFields KeepSizingFields() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const IniSettings& ini = gIniSettings;
    return SizingFields{g.pitch,       g.cellArea, g.topZ,   ini.workPitch,
                        ini.movePitch, g.origin,   g.boxMin, g.boxMax};
}

void RestoreSizingFields(const SizingFields& f) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.pitch = f.pitch;
    g.cellArea = f.cellArea;
    g.topZ = f.topZ;
    g.origin = f.origin;
    g.boxMin = f.boxMin;
    g.boxMax = f.boxMax;
    gIniSettings.workPitch = f.workPitch;
    gIniSettings.movePitch = f.movePitch;
}

bool IsFinite(const double v[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Grid points along an extent at the pitch (at least 2); 0 when they cannot
// be counted in an int32.
int32_t PointsAlong(double extent, double pitch) {
    const double points = extent / pitch + 1.5;
    if (!(points < double(std::numeric_limits<int32_t>::max()))) return 0;
    return std::max(kMinGridPoints, int32_t(points));
}

// --- The loader plug-in ----------------------------------------------------------

// Loads the file through the loader of the slot. 1 loaded; 0 ended (quietly
// for the plug-in's refusals, after a message otherwise).
int LoadWithPlugin(WindowHandle window, int slot, const std::string& path) {
    (void)window;
    LoaderPlugin& p = gPluginTables.loader[slot];
    WorkpieceGrid& g = gWorkpieceGrid;
    IniSettings& ini = gIniSettings;

    // 1-2. Parameters and start point.
    gPluginStatus = 1;
    if (p.VLLOADPARAMETER) p.VLLOADPARAMETER(&gPluginStatus);
    if (gPluginStatus != 1) return 0;
    CallService(gMainWindowServices.setWaitCursor);
    int32_t hasStart = 0;
    double start[3] = {0.0, 0.0, 0.0};
    if (p.VLLOADSTARTPOINT) p.VLLOADSTARTPOINT(&hasStart, start);

    // 3. The box and the pitch; checked before anything of the grid changes.
    double farCorner[3] = {0.0, 0.0, 0.0};
    double origin[3] = {0.0, 0.0, 0.0};
    double pitch = 0.0;
    p.VLLOADGETWORKSIZE(path.c_str(), farCorner, origin, &pitch);
    if (!(pitch >= 0.0)) return 0; // a negative pitch: the plug-in gave up
    if (!IsFinite(farCorner) || !IsFinite(origin) || !std::isfinite(pitch) ||
        farCorner[0] < origin[0] || farCorner[1] < origin[1]) {
        ShowEnglish("Broken Data?", "Warning");
        return 0;
    }
    const SizingFields kept = KeepSizingFields();
    g.boxMin = Vec3{origin[0], origin[1], origin[2]};
    g.boxMax = Vec3{farCorner[0], farCorner[1], farCorner[2]};
    if (pitch == 0.0) {
        ChooseGridPitch();
    } else {
        g.pitch = pitch;
        if (ini.autoMovePitch) ini.movePitch = pitch * ini.movePitchFactor;
    }
    const int32_t nx = g.pitch > 0.0 ? PointsAlong(g.boxMax.x - g.boxMin.x, g.pitch) : 0;
    const int32_t ny = g.pitch > 0.0 ? PointsAlong(g.boxMax.y - g.boxMin.y, g.pitch) : 0;
    const int64_t cells = int64_t(nx) * ny;
    if (nx == 0 || ny == 0 || cells > std::numeric_limits<int32_t>::max() ||
        cells > gZozLoadCellLimit || !GridFitsInMemory(nx, ny)) {
        RestoreSizingFields(kept);
        ShowEnglish("Memory over! Try again!", "Work Size");
        return 0;
    }

    // 4. The new grid.
    g.origin = g.boxMin;
    g.topZ = g.boxMax.z;
    g.cellArea = g.pitch * g.pitch;
    ActivateTool(ActiveToolNumber(), 0, g.pitch);
    SwitchOffDifferenceDisplay();
    g.nx = nx;
    g.ny = ny;
    g.lastCol = nx - 1;
    g.lastRow = ny - 1;
    g.cellCount = int32_t(cells);
    g.gridMax[0] = g.origin.x + double(g.lastCol) * g.pitch;
    g.gridMax[1] = g.origin.y + double(g.lastRow) * g.pitch;
    g.boxMax.x = g.gridMax[0];
    g.boxMax.y = g.gridMax[1];
    if (!AllocGridArrays(1)) {
        ShowMemoryOver();
        return 0;
    }
    std::memset(g.attributes, 0, size_t(g.cellCount));

    // 5. The plug-in fills the arrays; the sizes stay those allocated.
    double loadPitch = g.pitch;
    int32_t loadNx = g.nx, loadNy = g.ny;
    p.VLLOADLOADWORK(path.c_str(), &loadPitch, &loadNx, &loadNy, g.heights, g.attributes,
                     g.lineNumbers);

    // 6. Top and surface state from what was loaded.
    double top = kNoHeight;
    for (int64_t k = 0; k < g.cellCount; ++k)
        top = std::max(top, double(g.heights[k]));
    g.topZ = top;
    g.surfaceState = g.shareMode ? 2 : 1;
    for (int64_t k = 0; k < g.cellCount && g.surfaceState != 2; ++k)
        if (double(g.heights[k]) != top || g.attributes[k] != 0) g.surfaceState = 2;
    g.boxMax.z = g.topZ;
    FinishWorkpieceSetup();

    // 7. An axis swing: the grid through a ZOZ file, read back swung.
    // The ZOZ bytes stay in memory: no file of the working folder is made.
    if (gAxisSwing.flag) {
        std::vector<uint8_t> image;
        if (SaveWorkpieceImage(image) != 1) {
            ShowEnglish("Write Error", "Disk Over?");
        } else {
            const int swung = OpenWorkpieceImage(image.data(), image.size())
                                  ? LoadOpenedWorkpiece()
                                  : gZozFileState.openResult;
            if (swung != 1) ShowWorkpieceLoadResult(swung, path.c_str());
        }
        if (g.surfaceState == 0) return 0; // the swung read failed half way
        FinishWorkpieceSetup();
        ClearLineNumbers();
        ClearAttributes();
    }

    // 8. The control point the plug-in asks for.
    PlaceControlPointBy(hasStart, start);
    gRunState.abortPosition = gToolPosition;
    InitWorkOffsets();
    return 1;
}

// --- The end of a load ----------------------------------------------------------

// The load flags off and the mode cursor back; after a load or a Cancel the
// workpiece name follows the path.
intptr_t EndLoad(intptr_t result, bool takeName) {
    gAxisSwing.flag = 0;
    gReverseSettings.flag = 0;
    if (takeName && !gWorkpiecePath.empty()) {
        char name[256];
        FileNameOfPath(gWorkpiecePath.c_str(), 0, name);
        gWorkpieceName = name;
    }
    CallService(gMainWindowServices.setModeCursor);
    return result;
}

// The open dialog and the dialog of a special load. 1 a file chosen, 0 Cancel.
int ChooseWorkpieceFile(WindowHandle window) {
    int chosen = OpenFileDialog(window, kOpenWorkpiece, gSettingFilePaths.workpieceDialogFolder,
                                gWorkpiecePath);
    if (chosen) {
        if (EndsWithExtension(gWorkpiecePath.c_str(), kZozEndings)) gWorkpieceFileKind = kKindZoz;
        if (gAxisSwing.flag) {
            if (RunRotaryMethodDialog(window)) {
                gAxisSwing.sinAngle = std::sin(gAxisSwing.angle * kDegreesToRadians);
                gAxisSwing.cosAngle = std::cos(gAxisSwing.angle * kDegreesToRadians);
                ForgetReferenceModel();
            } else {
                gAxisSwing.flag = 0;
                chosen = 0;
            }
        } else if (gReverseSettings.flag) {
            if (RunReverseSettingDialog(window)) {
                ForgetReferenceModel();
            } else {
                gReverseSettings.flag = 0;
                chosen = 0;
            }
        } else if (!gIniSettings.basicModel) {
            gReferenceModelPath = gWorkpiecePath;
            FreeReferenceHeights();
        }
    }
    SendMessageTo(window, Message::paint, 0, 0);
    UpdateMenuMarks();
    return chosen;
}

// --- The saver plug-in ------------------------------------------------------------

// Hands the grid to the saver plug-in of the slot. 1 when it was handed
// over; 0 when the plug-in or its basic model ended the save.
int SaveWithPlugin(WindowHandle window, int slot, bool interactive) {
    if (slot < 0 || slot >= std::min<int>(gPluginTables.saverCount, kPluginSlots)) return 0;
    SaverPlugin& p = gPluginTables.saver[slot];
    if (p.VLSAVESAVEWORK == nullptr) return 0;
    WorkpieceGrid& g = gWorkpieceGrid;

    gPluginStatus = 1;
    if (p.VLSAVEPARAMETER) p.VLSAVEPARAMETER(&gPluginStatus);
    if (gPluginStatus == 0) return 0;
    if (p.VLSAVEGETBASICMODEL) {
        if (!gReferenceModelPath.empty() &&
            LoadReferenceModelHeights(window, gReferenceModelPath.c_str()) == 1)
            SetMenuItemEnabled(kCmdDifferencePaint, 1);
        p.VLSAVEGETBASICMODEL(g.referenceHeights);
        if (g.referenceHeights == nullptr) {
            if (interactive) ShowEnglish("Please select!", "Basic Model");
            return 0;
        }
    }
    if (p.VLSAVEGETSAVELEVEL) p.VLSAVEGETSAVELEVEL(&gIniSettings.saveLevel);
    // Copies of the sizes: the grid keeps its own whatever the plug-in writes.
    double farCorner[3] = {g.gridMax[0], g.gridMax[1], g.topZ};
    double origin[3] = {g.origin.x, g.origin.y, g.origin.z};
    double pitch = g.pitch;
    int32_t nx = g.nx, ny = g.ny;
    p.VLSAVESAVEWORK(gCommandLineRequest.outputPath.c_str(), farCorner, origin, &pitch, &nx, &ny,
                     g.heights, g.attributes, g.lineNumbers);
    return 1;
}

// --- Save results -------------------------------------------------------------

// A save that wrote nothing.
intptr_t SavedNothing(const std::string& path) {
    return NoteCommandFailure(kCommandFailed, "The workpiece was not saved to " + path + ".",
                              "被切削材を " + path + " に保存しませんでした。");
}

// The answer of the save command for a ZOZ or DMFZ writer's result: 0 saved,
// else kCommandFailed with the reason (a missing folder named as such).
intptr_t SaveAnswer(int result, const std::string& path) {
    if (result == 1) return 0;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return NoteCommandFailure(
            kCommandFailed,
            "The workpiece cannot be saved to " + path + ": the folder does not exist.",
            "被切削材を " + path + " に保存できません。フォルダがありません。");
    if (result == kSaveNoCompression)
        return NoteCommandFailure(kCommandFailed,
                                  "The workpiece cannot be saved to " + path +
                                      ": compression is not available.",
                                  "被切削材を " + path + " に保存できません。圧縮が使えません。");
    return NoteCommandFailure(kCommandFailed,
                              "The workpiece cannot be saved to " + path + ": writing failed.",
                              "被切削材を " + path + " に保存できません。書き込みに失敗しました。");
}

// The answer of the save command for an STL or VRML writer's result: 0
// written, else kCommandFailed with the reason.
intptr_t ExportAnswer(int written, const std::string& path) {
    if (written == 1) return 0;
    if (written == kExportNoMemory)
        return NoteCommandFailure(kCommandFailed,
                                  "The workpiece cannot be saved to " + path + ": memory over.",
                                  "被切削材を " + path + " に保存できません。メモリが足りません。");
    if (written == kExportNoWorkpiece)
        return NoteCommandFailure(kCommandFailed, "There is no workpiece to save to " + path + ".",
                                  "被切削材がないため " + path + " に保存できません。");
    return SaveAnswer(0, path);
}

} // namespace

int FindModelLoaderSlot(const char* path) {
    return MatchingLoaderSlot(path);
}

int ReadLoaderPluginModel(int slot, const char* path, double workPitch, ModelGrid& model) {
    if (slot < 0 || slot >= std::min<int>(gPluginTables.loaderCount, kPluginSlots)) return 0;
    LoaderPlugin& p = gPluginTables.loader[slot];
    if (p.VLLOADGETWORKSIZE == nullptr || p.VLLOADLOADWORK == nullptr) return 0;
    // The size; a pitch the plug-in leaves at 0.0 is the workpiece's.
    double farCorner[3] = {0.0, 0.0, 0.0};
    double origin[3] = {0.0, 0.0, 0.0};
    double pitch = 0.0;
    p.VLLOADGETWORKSIZE(path, farCorner, origin, &pitch);
    if (pitch == 0.0) pitch = workPitch;
    if (!IsFinite(farCorner) || !IsFinite(origin) || !std::isfinite(pitch) || !(pitch > 0.0) ||
        farCorner[0] < origin[0] || farCorner[1] < origin[1])
        return 0;
    const int32_t nx = PointsAlong(farCorner[0] - origin[0], pitch);
    const int32_t ny = PointsAlong(farCorner[1] - origin[1], pitch);
    const int64_t cells = int64_t(nx) * ny;
    if (nx == 0 || ny == 0 || cells > gZozLoadCellLimit || !GridFitsInMemory(nx, ny)) return 0;
    std::vector<uint8_t> attributes;
    try {
        model.heights.assign(size_t(cells), kNoModelHeight);
        attributes.assign(size_t(cells), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The plug-in fills arrays of the size given; it may not resize them.
    double loadPitch = pitch;
    int32_t loadNx = nx, loadNy = ny;
    p.VLLOADLOADWORK(path, &loadPitch, &loadNx, &loadNy, model.heights.data(), attributes.data(),
                     nullptr);
    model.nx = nx;
    model.ny = ny;
    model.originX = origin[0];
    model.originY = origin[1];
    model.pitch = pitch;
    return 1;
}

intptr_t OnLoadWorkpiece(WindowHandle window, int command) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const IniSettings& ini = gIniSettings;
    CommandLineRequest& request = gCommandLineRequest;
    if (command == kCmdLoadReversed) gReverseSettings.flag = 1;
    if (command == kCmdLoadAxisSwing) gAxisSwing.flag = 1;

    // 1. The file: chosen in the dialogs, or dropped, or named on the command line.
    const bool dropped = gDroppedFilePending != 0;
    const bool fromCommandLine = request.workpieceGiven != 0;
    if (!dropped && !fromCommandLine) {
        if (!ChooseWorkpieceFile(window)) return EndLoad(kLoadDone, true);
    } else {
        if (fromCommandLine) TakeCommandLineLoadValues();
        // 2. A dropped file, or a command-line file that must exist.
        if (!gWorkpiecePath.empty()) {
            if (dropped) {
                SetForegroundWindowRecord(window);
            } else {
                gWorkpiecePath =
                    ResolveDataFile(gSettingFilePaths.workpieceDialogFolder, gWorkpiecePath);
            }
        }
    }
    // A file that does not open changes nothing (the command line's, or one
    // chosen or dropped that went away).
    if (!gWorkpiecePath.empty() && !CanOpenForReading(gWorkpiecePath.c_str())) {
        gDroppedFilePending = 0;
        ReportMissingWorkpiece(gWorkpiecePath);
        return EndLoad(kLoadFileMissing, false);
    }

    // 3. Classification. A compressed file is expanded in memory by the
    // reader, never into a file of the working folder.
    const std::string path = gWorkpiecePath;
    int kind = kKindStock;
    int loaderSlot = -1;
    if (!path.empty()) {
        if (EndsWithExtension(path.c_str(), kZozEndings)) {
            kind = kKindZoz;
            if (IsCompressedFile(path.c_str())) {
                if (!IsCompressionAvailable()) {
                    ShowEnglish("Please run on Windows 8 or later.", "Compressed ZOZ?");
                    ClearView();
                    return EndLoad(LoadFailed(path), false);
                }
            } else if (EndsWithExtension(path.c_str(), kDmfzEnding)) {
                ShowEnglish("Broken Data?", "Warning");
                ClearView();
                return EndLoad(LoadFailed(path), false);
            }
        } else if ((loaderSlot = MatchingLoaderSlot(path.c_str())) >= 0) {
            kind = kKindLoaderBase + loaderSlot;
        } else if (EndsWithExtension(path.c_str(), kDmeEnding)) {
            kind = kKindDme;
        } else {
            kind = kKindStlText;
        }
        gWorkpieceFileKind = kind;

        // 4. The folder of the next dialog; the loaded commands.
        char folder[256];
        DirectoryOfPath(path.c_str(), folder);
        gSettingFilePaths.workpieceDialogFolder = folder;
    }
    gDroppedFilePending = 0;
    CallService(gMainWindowServices.setWaitCursor);
    EnableLoadedCommands();

    if (kind == kKindStock) {
        // 5. The stock box of the command line, with the pitch for it.
        const SizingFields kept = KeepSizingFields();
        ChooseGridPitch();
        SwitchOffDifferenceDisplay();
        const Vec3 boxMin = g.boxMin, boxMax = g.boxMax;
        const int defined = DefineStockGrid(boxMin, boxMax, g.pitch);
        if (defined == 0) {
            // A grid refused before it was made keeps the old one and its sizes.
            if (g.surfaceState != 0) RestoreSizingFields(kept);
            ShowMemoryOver();
            return EndLoad(NoteCommandFailure(kCommandFailed,
                                              "The stock does not fit in the memory available.",
                                              "被切削材が使えるメモリに収まりません。"),
                           false);
        }
        if (defined != 1) {
            RestoreSizingFields(kept);
            return EndLoad(LoadFailed("(stock)"), false);
        }
        ActivateTool(ActiveToolNumber(), 0, g.pitch);
        if (!request.startPointGiven) PlaceControlPoint();
    } else {
        if (kind == kKindZoz) {
            // 6. ZOZ, plain or swung; the readers check the sizes before the grid changes.
            SwitchOffDifferenceDisplay();
            const int loaded = LoadWorkpieceFile(path.c_str());
            if (loaded != 1) {
                ReportZozLoadFailure(loaded, path);
                return EndLoad(LoadFailed(path), false);
            }
            TakeLoadedPitch();
        } else if (kind == kKindStlText || kind == kKindDme) {
            // 7. STL: the kind, the box and the grid, the heights; a refused
            // model leaves the workpiece as it was.
            SwitchOffDifferenceDisplay();
            const int loaded = LoadStlWorkpiece(uintptr_t(window), kind, path.c_str());
            if (loaded != 1) {
                ReportStlLoadFailure(loaded, path);
                return EndLoad(LoadFailed(path), false);
            }
        } else {
            // 8. A loader plug-in.
            if (LoadWithPlugin(window, loaderSlot, path) != 1)
                return EndLoad(LoadFailed(path), false);
        }

        // 9. The turn-over of a reversed or pressed load; the control point.
        if (gReverseSettings.flag) {
            TurnOverWorkpiece(gReverseSettings.direction);
            if (ini.sound) PlaySoundNamed("press", kSoundToEnd);
        }
        if (kind < kKindLoaderBase && !request.startPointGiven) PlaceControlPoint();
    }

    // 10. The loaded state, its undo copy and the filters.
    g.arraysAllocated = 1;
    request.startPointGiven = 0;
    g.markLevel = 0;
    SaveUndoState();
    if (kind > kKindZoz && ini.stlFilter) FillSingleCellDips();
    if (kind == kKindZoz && ini.bottomFilter) ClampHeightsToFloor();
    gStrokePath.count = 0;
    InitWorkOffsets();

    // 11. The view on the new workpiece.
    if (!gRunState.noDisplay) {
        SetViewAngles();
        CallService(gMainWindowServices.fitViewToStock);
        if (ini.stlCheck && !gAxisSwing.flag && !gReverseSettings.flag &&
            EndsWithExtension(path.c_str(), kStlEnding)) {
            BeginViewDraw(uintptr_t(window));
            PreviewStlFacets(DetectStlKind(path.c_str()), path.c_str());
            EndViewDraw(uintptr_t(window));
        }
        CallService(gMainWindowServices.projectGrid);
        gViewRedrawFlags.fullRender = 1;
        InvalidateWindowRect(window, nullptr, 1);
        UpdateWindowRecord(window);
        if (command != kCmdLoadReversed && ini.sound) PlaySoundNamed("workset", kSoundAsync);
        UpdateMenuMarks();
    }

    // 12. The end.
    return EndLoad(kLoadDone, true);
}

intptr_t OnSaveWorkpiece(WindowHandle window, intptr_t lparam) {
    std::string& output = gCommandLineRequest.outputPath;

    if (lparam == 0) {
        // 1. Through the save dialog, by the filter chosen.
        if (!gWorkpiecePath.empty()) {
            char name[256];
            FileNameOfPath(gWorkpiecePath.c_str(), 0, name);
            output = name;
        }
        if (!SaveFileDialog(window, kSaveWorkpieceFile, gSettingFilePaths.workpieceDialogFolder,
                            output))
            return 0;
        CallService(gMainWindowServices.setWaitCursor);
        const int kind = gSaveFileKind;
        intptr_t answer = 0;
        if (kind == kSaveZoz) {
            // A name ending ".DMFZ" is written compressed, so that it loads again.
            const int result = SaveWorkpieceByName(output.c_str());
            ShowWorkpieceSaveResult(result);
            answer = SaveAnswer(result, output);
        } else if (kind > kSaveZoz && kind <= kSaveVrmlGrid) {
            const int written =
                kind == kSaveVrmlGrid ? WriteVrmlElevationGrid() : WriteStlVrml(kind);
            ShowExportFailure(written);
            answer = ExportAnswer(written, output);
        } else if (kind >= kSaveSaverBase) {
            answer = SaveWithPlugin(window, kind - kSaveSaverBase, true) ? 0 : SavedNothing(output);
        }
        CallService(gMainWindowServices.setModeCursor);
        return answer;
    }

    // 2. The command line's output file with its kind.
    if (lparam < kSaveZoz || lparam > kSaveKindLast) return SavedNothing(output);
    const int kind = int(lparam);
    CallService(gMainWindowServices.setWaitCursor);
    if (!HasFolder(output)) output = JoinPath(gSettingFilePaths.workpieceFolder, output);
    intptr_t answer = 0;
    if (EndsWithExtension(output.c_str(), kStlEnding) ||
        EndsWithExtension(output.c_str(), kVrmlEnding)) {
        gSaveFileKind = kind;
        const int written = EndsWithExtension(output.c_str(), kVrmlEnding) && kind == kSaveVrmlGrid
                                ? WriteVrmlElevationGrid()
                                : WriteStlVrml(kind);
        answer = ExportAnswer(written, output);
    } else if (kind >= kSaveSaverBase) {
        answer = SaveWithPlugin(window, kind - kSaveSaverBase, false) ? 0 : SavedNothing(output);
    } else {
        int result = 0;
        if (EndsWithExtension(output.c_str(), kDmfzEnding))
            result = IsCompressionAvailable() ? SaveDmfzFile(output.c_str()) : kSaveNoCompression;
        else
            result = SaveWorkpieceFile(output.c_str());
        if (result == kSaveNoCompression)
            ShowEnglish("Please run on Windows 8 or later.", "Compress ZOZ?");
        else
            ShowWorkpieceSaveResult(result);
        answer = SaveAnswer(result, output);
    }
    CallService(gMainWindowServices.setModeCursor);
    return answer;
}
