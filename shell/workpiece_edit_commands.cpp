// The workpiece edit commands. Each takes its values from its dialog (a
// stand-in until the dialogs exist) or from the command line's lParam, saves
// the undo copy just before it changes the grid, runs the workpiece model's
// edit, brings the grid's derived values up to date and redraws. The
// marking commands change only attributes; painting, unpainting and pen
// stripping save no undo copy.
#include "shell/workpiece_edit_commands.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "display/hand_tools.h"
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
#include "shell/dialogs/surface_dialogs.h"
#include "shell/dialogs/workpiece_edit_dialogs.h"
#include "shell/dialogs/xyz_cut_dialog.h"
#include "shell/grid_pitch.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "shell/progress.h"
#include "workpiece/display_services.h"
#include "workpiece/grid_offset.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/stroke_path.h"
#include "workpiece/workpiece_grid.h"

int gPenStripChoice = 8;
EmphasisSettings gEmphasisSettings;
DifferenceDisplay gDifferenceDisplay;

namespace {

// Start of the highest-height search of the size refresh.
constexpr double kNoHeight = -999999.9;
// The pause between a repaint's sound and its closing sound.
constexpr auto kSoundPause = std::chrono::milliseconds(200);
// Pen-strip choice of every pen; the pen bits of an attribute.
constexpr int kStripAllPens = 8;
constexpr uint8_t kPenBits = 0x0E;

// --- Small helpers ----------------------------------------------------------

bool DrawingOff() {
    return gRunState.noDisplay != 0;
}

void ShowMemoryOver() {
    ShowTopmostMessage("Memory over! Try again!", "Memory over! Try again!", "Work Size",
                       kMessageBoxOk);
    ClearView();
}

// The client rectangle, the projection and a full repaint.
void RefitView(WindowHandle window) {
    CallService(gMainWindowServices.projectGrid);
    gViewRedrawFlags.fullRender = 1;
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
}

// The reference model no longer fits the grid.
void ResetReferenceModel(bool withMenu) {
    gReferenceModelPath.clear();
    FreeReferenceHeights();
    if (withMenu) SetMenuItemEnabled(kCmdDifferencePaint, 0);
}

// After an edit that may change the grid's size or pitch.
void RefreshGridSize(WindowHandle window) {
    WorkpieceGrid& g = gWorkpieceGrid;
    TakeGridSize();
    g.surfaceState = g.shareMode ? 2 : 1;
    double top = kNoHeight;
    for (int64_t k = 0; k < g.cellCount; ++k)
        top = std::max(top, double(g.heights[k]));
    g.topZ = top;
    for (int64_t k = 0; k < g.cellCount && g.surfaceState != 2; ++k)
        if (double(g.heights[k]) != top || g.attributes[k] != 0) g.surfaceState = 2;
    RefitView(window);
}

// The sound around a repaint: once for a flat block, looping for a surface.
void StartEditSound(const char* name, bool flat) {
    if (!gIniSettings.sound) return;
    if (flat) {
        PlaySoundNamed(name, kSoundToEnd);
    } else {
        PlaySoundNamed(name, kSoundLooping);
        std::this_thread::yield();
    }
}

void EndEditSound(const char* name) {
    if (!gIniSettings.sound) return;
    StopAllSounds();
    std::this_thread::sleep_for(kSoundPause);
    PlaySoundNamed(name, kSoundAsync);
}

// --- Offset -----------------------------------------------------------------

// The command line's offset codes: kind, flaggedOnly, spreadToAll (-1 keeps).
struct OffsetCode {
    intptr_t code;
    int32_t kind, flaggedOnly, spreadToAll;
};

constexpr OffsetCode kOffsetCodes[] = {
    {1, kOffsetNormal, 0, 0},      {2, kOffsetNormal, 1, 0},     {3, kOffsetNormal, 1, 1},
    {11, kOffsetUniformZ, 0, -1},  {12, kOffsetUniformZ, 1, -1}, {21, kOffsetHorizontal, 0, 0},
    {22, kOffsetHorizontal, 1, 0}, {23, kOffsetHorizontal, 1, 1}};

intptr_t OffsetCommand(WindowHandle window, intptr_t lparam) {
    WorkpieceGrid& g = gWorkpieceGrid;
    OffsetSettings& s = gOffsetSettings;

    // 1. The dialog, or the command line's code; the amount from the INI
    // value or the command line.
    s.amount = float(gIniSettings.offsetValue);
    if (lparam == 0) {
        if (RunOffsetWorkDialog(window) != 1) return 0;
    } else {
        const OffsetCode* code = nullptr;
        for (const OffsetCode& c : kOffsetCodes)
            if (c.code == lparam) code = &c;
        if (!code) return kEditRefused;
        s.kind = code->kind;
        s.flaggedOnly = code->flaggedOnly;
        if (code->spreadToAll >= 0) s.spreadToAll = code->spreadToAll;
    }

    // 2. Nothing to do.
    if (s.amount == 0.0f) return 0;
    if (s.kind == kOffsetHorizontal && g.surfaceState != 2) return 0;

    // 3. The undo copy.
    CallService(gMainWindowServices.setWaitCursor);
    SaveUndoState();

    // 4. The offset of a surface, or the shift of a block or of kind 2.
    const bool flat = g.surfaceState != 2;
    int done = 0;
    if (!flat && (s.kind == kOffsetNormal || s.kind == kOffsetHorizontal)) {
        const int progress = gIniSettings.progressBar;
        if (progress)
            OpenProgress(gMainWindowHandles.mainWindow, kProgressCount, uint32_t(g.cellCount),
                         nullptr, "オフセット中", "Offset");
        gOffsetPoolState.showProgress = progress;
        if (!s.flaggedOnly)
            done = OffsetWorkpiece(s.amount);
        else if (!s.spreadToAll)
            done = OffsetWithinFlaggedCells();
        else
            done = OffsetAroundFlaggedCells();
        gOffsetPoolState.showProgress = 0;
        if (progress) CloseProgress();
    } else {
        done = s.flaggedOnly ? ShiftFlaggedHeights() : ShiftAllHeights();
    }
    if (!done) {
        ShowMemoryOver();
        return kEditRefused;
    }

    // 5-8. The view, with the sounds around the repaint.
    CenterViewOnStock();
    CallService(gMainWindowServices.projectGrid);
    gViewRedrawFlags.fullRender = 1;
    StartEditSound(s.amount > 0.0f ? "welding" : "grinder2", flat);
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
    EndEditSound(s.amount > 0.0f ? "weldoku" : "grindoff");
    return 0;
}

// --- XYZ cut, rotation, move, thinning ---------------------------------------

intptr_t XyzCutCommand(WindowHandle window) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const XyzCutSettings& c = gXyzCutSettings;
    if (RunXyzCutDialog(window) != 1) return 0;

    // 2-3. A rectangle that cuts into the grid crops it; else the Z range alone.
    CallService(gMainWindowServices.setWaitCursor);
    SaveUndoState();
    if (c.xmin > g.origin.x || c.ymin > g.origin.y || c.xmax < g.gridMax[0] ||
        c.ymax < g.gridMax[1]) {
        if (!CropWorkpiece(c.xmin, c.ymin, c.xmax, c.ymax)) return kEditRefused;
        UpdateDisplayStep(1);
    } else {
        ClampHeightsToRange();
    }

    // 4. The view, with the grinder's sounds.
    CallService(gMainWindowServices.projectGrid);
    gViewRedrawFlags.fullRender = 1;
    if (gIniSettings.sound) PlaySoundNamed("grinder2", kSoundToEnd);
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
    EndEditSound("grindoff");
    return 0;
}

intptr_t RotateMirrorCommand(WindowHandle window, intptr_t lparam) {
    const bool interactive = lparam == 0;
    if (interactive) {
        if (RunRotateMirrorDialog(window) != 1) return 0;
        CallService(gMainWindowServices.setWaitCursor);
    } else {
        if (lparam < kRotatePlus90 || lparam > kMirrorY) return kEditRefused;
        gRotateMirrorKind = int32_t(lparam);
    }
    const int kind = gRotateMirrorKind;
    if (kind < kRotatePlus90 || kind > kMirrorY) return kEditRefused;

    // The reference model no longer fits; the turn itself exchanges nx and
    // ny and makes the row arrays fit, or changes nothing.
    ResetReferenceModel(interactive);
    SaveUndoState();
    if (!RotateMirrorGrid(kind)) {
        ShowMemoryOver();
        return kEditRefused;
    }
    if (!interactive) return 0; // the command line's turn draws nothing

    if (kind == kRotatePlus90 || kind == kRotateMinus90) {
        SwitchOffDifferenceDisplay();
        UpdateDisplayStep(1);
        SetViewAngles();
        CallService(gMainWindowServices.fitViewToStock);
    }
    CenterViewOnStock();
    RefitView(window);
    return 0;
}

intptr_t MoveCommand(WindowHandle window, intptr_t lparam) {
    MoveSettings& m = gMoveSettings;
    const bool interactive = lparam == 0;
    if (interactive) {
        if (RunMoveWorkDialog(window) != 1) return 0;
        CallService(gMainWindowServices.setWaitCursor);
    } else {
        if (lparam != kMoveRelative && lparam != kMoveAbsolute) return kEditRefused;
        m.mode = int32_t(lparam);
        const double* v = gCommandLineValues.moveAmount;
        (m.mode == kMoveRelative ? m.delta : m.newOrigin) = Vec3{v[0], v[1], v[2]};
    }
    ResetReferenceModel(interactive);
    SaveUndoState();
    if (!MoveWorkpiece()) return kEditRefused;
    if (!interactive) return 0;
    // The undo key returns to the moved state.
    SaveUndoState();
    RefitView(window);
    return 0;
}

intptr_t ThinCommand(WindowHandle window) {
    if (RunThinWorkDialog(window) != 1) return 0;
    const IniSettings& ini = gIniSettings;
    SaveUndoState();
    if (!CoarsenGrid(ini.thinCount, ini.thinXEdge, ini.thinYEdge)) return kEditRefused;
    RefreshGridSize(window);
    return 0;
}

// --- The modifier plug-ins --------------------------------------------------

intptr_t ModifierCommand(WindowHandle window, int slot) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (slot < 0 || slot >= std::min<int>(gPluginTables.modifierCount, kPluginSlots))
        return kEditRefused;
    ModifierPlugin& p = gPluginTables.modifier[slot];
    if (p.VLMODMODWORK == nullptr) return kEditRefused;

    // 2. The plug-in's parameters.
    gPluginStatus = 1;
    if (p.VLMODPARAMETER) {
        p.VLMODPARAMETER(&gPluginStatus);
        if (gPluginStatus == 0) return 0;
    }
    // 3. The reference model, for a plug-in that asks for it.
    if (p.VLMODGETBASICMODEL) {
        if (!gReferenceModelPath.empty() &&
            LoadReferenceModel(window, gReferenceModelPath.c_str()) == 1)
            SetMenuItemEnabled(kCmdDifferencePaint, 1);
        p.VLMODGETBASICMODEL(g.referenceHeights);
    }
    // 4-5. The undo copy and the plug-in's work. The grid takes the sizes the
    // plug-in hands back only when its arrays hold them.
    CallService(gMainWindowServices.setWaitCursor);
    SaveUndoState();
    if (!p.VLMODGETBASICMODEL || g.referenceHeights) {
        double farCorner[3] = {g.gridMax[0], g.gridMax[1], g.topZ};
        double origin[3] = {g.origin.x, g.origin.y, g.origin.z};
        double pitch = g.pitch;
        int32_t nx = g.nx, ny = g.ny;
        p.VLMODMODWORK(farCorner, origin, &pitch, &nx, &ny, g.heights, g.attributes, g.lineNumbers,
                       &gPluginStatus);
        if (nx >= 2 && ny >= 2 && nx <= g.capacityNx && ny <= g.capacityNy &&
            std::isfinite(pitch) && pitch > 0.0) {
            g.nx = nx;
            g.ny = ny;
            g.pitch = pitch;
            g.origin = Vec3{origin[0], origin[1], origin[2]};
            g.gridMax[0] = farCorner[0];
            g.gridMax[1] = farCorner[1];
        }
    } else {
        ShowTopmostMessage("Please select!", "Please select!", "Basic Model", kMessageBoxOk);
    }
    // 6. The size refresh.
    RefreshGridSize(window);
    return 0;
}

// --- Marking ----------------------------------------------------------------

intptr_t PaintCommand(WindowHandle window, bool paint) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.markLevel = paint ? 1 : 0;
    if (!DrawingOff()) CallService(gMainWindowServices.setWaitCursor);
    for (int64_t k = 0; k < g.cellCount; ++k) {
        if (paint)
            g.attributes[k] |= kAttrPaintMark;
        else
            g.attributes[k] &= uint8_t(~kAttrPaintMark);
    }
    if (DrawingOff()) return 0;

    gViewRedrawFlags.fullRender = 1;
    const bool flat = g.surfaceState != 2;
    if (paint) {
        StartEditSound("hake", flat);
    } else if (gIniSettings.sound) {
        PlaySoundNamed("hera1", kSoundToEnd);
        StartEditSound("hera2", flat);
    }
    CallService(gMainWindowServices.projectGrid);
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
    EndEditSound(paint ? "kanoku" : "heraoku");
    return 0;
}

intptr_t StripPenCommand(WindowHandle window, intptr_t lparam) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!DrawingOff()) {
        if (RunClearPenkiDialog(window) != 1) return 0;
        CallService(gMainWindowServices.setWaitCursor);
    } else {
        if (lparam < 1 || lparam > kStripAllPens) return kEditRefused;
        gPenStripChoice = int(lparam);
    }
    const int choice = gPenStripChoice;
    if (choice < 1 || choice > kStripAllPens) return kEditRefused;
    for (int64_t k = 0; k < g.cellCount; ++k) {
        const uint8_t a = g.attributes[k];
        if (choice == kStripAllPens || ((a & kPenBits) >> 1) == choice)
            g.attributes[k] = uint8_t(a & ~kPenBits);
    }
    if (DrawingOff()) return 0;
    gViewRedrawFlags.fullRender = 1;
    RefitView(window);
    return 0;
}

// --- The reference model, the differences, the merge and the emphasis ----------

// A model that did not load: the loader showed why; the batch notes it.
intptr_t ModelNotLoaded(const char* englishWhat, const char* japaneseWhat,
                        const std::string& path) {
    return NoteCommandFailure(kCommandFailed,
                              std::string(englishWhat) + " " + path + " cannot be loaded.",
                              std::string(japaneseWhat) + " " + path + " を読み込めません。");
}

// The view repainted without the status panel.
void RepaintViewOnly(WindowHandle window) {
    gViewRedrawFlags.viewOnly = 1;
    gViewRedrawFlags.fullRender = 1;
    InvalidateWindowRect(window, &gMainWindowSurface.viewRect, 1);
    UpdateWindowRecord(window);
}

intptr_t DesignateReferenceCommand(WindowHandle window) {
    // 1. The file: the dialog, or a dropped file.
    bool chosen = gDroppedFilePending != 0;
    if (!chosen) {
        gFileDialogOperations.referenceChoice = 1;
        chosen = OpenFileDialog(window, kOpenReferenceModel,
                                gSettingFilePaths.workpieceDialogFolder, gReferenceModelPath) == 1;
        gFileDialogOperations.referenceChoice = 0;
    }
    gDroppedFilePending = 0;
    if (!chosen) return 0;

    // 2-3. The model onto the grid.
    gIniSettings.basicModel = 0;
    CallService(gMainWindowServices.setWaitCursor);
    if (!gReferenceModelPath.empty()) {
        gReferenceModel.mergeMode = 0;
        if (LoadReferenceModel(window, gReferenceModelPath.c_str()) != 1)
            return ModelNotLoaded("The reference model", "基準形状", gReferenceModelPath);
        SetMenuItemEnabled(kCmdDifferencePaint, 1);
    }
    // 4. A difference always shown is shown against the new model.
    if (gIniSettings.differenceMode == 1 && gDifferenceDisplay.kind >= 1) RepaintViewOnly(window);
    return 0;
}

intptr_t DifferencePaintCommand(WindowHandle window) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const IniSettings& ini = gIniSettings;

    // 1. The dialog; the command line's request (drawing off) sets the values.
    if (!DrawingOff()) {
        if (RunDifferencePaintDialog(window) != 1) return 0;
    }
    // 2. The reference model, loaded when only its path is known.
    if (!g.referenceHeights && !gReferenceModelPath.empty()) {
        gReferenceModel.mergeMode = 0;
        if (LoadReferenceModel(window, gReferenceModelPath.c_str()) != 1)
            return ModelNotLoaded("The reference model", "基準形状", gReferenceModelPath);
    }
    if (!g.referenceHeights)
        return NoteCommandFailure(kCommandFailed, "No reference model is designated.",
                                  "基準形状が指定されていません。");

    // 3-4. The undo copy; the progress of the normal's offset.
    BeginViewDraw(window);
    CallService(gMainWindowServices.setWaitCursor);
    SaveUndoState();
    const bool progress = ini.progressBar && ini.differenceDirection == 1;
    if (progress)
        OpenProgress(gMainWindowHandles.mainWindow, kProgressCount, uint32_t(g.cellCount), nullptr,
                     "差分計算中", "Checking of Difference");

    // 5. The flags and the marking.
    std::vector<int32_t> flags;
    try {
        flags.resize(size_t(g.cellCount));
    } catch (const std::bad_alloc&) {
        if (progress) CloseProgress();
        EndViewDraw(window);
        ShowMemoryOver();
        return kEditRefused;
    }
    gOffsetPoolState.showProgress = progress;
    const int marked = MarkReferenceDifferences(nullptr, flags.data());
    gOffsetPoolState.showProgress = 0;
    if (progress) CloseProgress();
    if (!marked) {
        EndViewDraw(window);
        ShowMemoryOver();
        return kEditRefused;
    }

    // 6. The marks spread by the difference offset.
    if (ini.differenceOffset > 0.0)
        SpreadFlaggedCells(ini.differencePenColouring ? ini.differencePen : kSpreadPaint,
                           ini.differenceOffset, flags.data());

    // 7. The view.
    std::vector<int32_t>().swap(flags);
    CallService(gMainWindowServices.setModeCursor);
    EndViewDraw(window);
    gViewRedrawFlags.viewOnly = 1;
    gViewRedrawFlags.fullRender = 1;
    CallService(gMainWindowServices.projectGrid);
    InvalidateWindowRect(window, &gMainWindowSurface.viewRect, 1);
    UpdateWindowRecord(window);
    return 0;
}

intptr_t MergeCommand(WindowHandle window, intptr_t lparam) {
    ReferenceModel& m = gReferenceModel;
    const bool interactive = lparam == 0;
    if (!interactive && lparam != 1 && lparam != -1) return kEditRefused;

    // 1-2. The merge flag, the file and the merge dialog.
    m.mergeMode = 1;
    if (interactive) {
        gFileDialogOperations.merge = 1;
        const int chosen = OpenFileDialog(window, kOpenWorkpiece,
                                          gSettingFilePaths.workpieceDialogFolder, gMergeModelPath);
        gFileDialogOperations.merge = 0;
        if (chosen != 1) {
            m.mergeMode = 0;
            return 0;
        }
        if (RunMergeWorkDialog(window) != 1) {
            m.mergeMode = 0;
            return 0;
        }
    }
    // The model is filled outside its extent by the kind the merge takes.
    const int kind = interactive ? m.mergeKind : int(lparam);
    const int32_t keptKind = m.mergeKind;
    m.mergeKind = kind;
    const int loaded = LoadReferenceModel(window, gMergeModelPath.c_str());
    m.mergeKind = keptKind;
    if (loaded != 1) {
        m.mergeMode = 0;
        return ModelNotLoaded("The merge model", "マージモデル", gMergeModelPath);
    }

    // 2-3. The undo copy, the merge; the merge heights go.
    SaveUndoState();
    MergeReferenceModel(kind);
    std::vector<float>().swap(m.mergeHeights);
    m.mergeMode = 0;
    if (interactive) {
        gViewRedrawFlags.fullRender = 1;
        CallService(gMainWindowServices.projectGrid);
        InvalidateWindowRect(window, nullptr, 1);
        UpdateWindowRecord(window);
    }
    return 0;
}

intptr_t EmphasisCommand(WindowHandle window, intptr_t lparam) {
    EmphasisSettings& e = gEmphasisSettings;
    // 1. The dialog, or the command line's colour.
    if (!DrawingOff()) {
        if (RunEmphasisDialog(window) != 1) return 0;
        CallService(gMainWindowServices.setWaitCursor);
    } else {
        if (lparam != kSpreadPaint && (lparam < 1 || lparam > 7)) return kEditRefused;
        e.colour = int(lparam);
    }
    // 2. The undo copy and the spread.
    SaveUndoState();
    if (!SpreadMarks(e.colour, e.width)) {
        ShowMemoryOver();
        return kEditRefused;
    }
    // 3. The view.
    if (DrawingOff()) return 0;
    gViewRedrawFlags.fullRender = 1;
    RefitView(window);
    return 0;
}

// 32891 and 32892: the difference shown only while its key is held, or always.
intptr_t DifferenceModeCommand(WindowHandle window, int command) {
    IniSettings& ini = gIniSettings;
    if (command == kCmdDifferenceTemporary) {
        if (ini.differenceMode != 1) return 0;
        ini.differenceMode = 0;
        UpdateMenuMarks();
        return 0;
    }
    if (ini.differenceMode != 0) return 0;
    ini.differenceMode = 1;
    UpdateMenuMarks();
    if (gDifferenceDisplay.kind >= 1) {
        gViewRedrawFlags.viewOnly = 1;
        gViewRedrawFlags.fullRender = 1;
        InvalidateWindowRect(window, &gMainWindowSurface.viewRect, 1);
        UpdateWindowRecord(window);
    }
    return 0;
}

// The hand strokes written as an NC program to the file the user names.
intptr_t StrokesToNcCommand(WindowHandle window) {
    if (gStrokePath.count == 0) {
        ShowTopmostMessage("手書き線がありません。", "There are no hand strokes to write.",
                           "NC Output", kMessageBoxOk);
        return NoteCommandFailure(kCommandFailed, "There are no hand strokes to write.",
                                  "手書き線がありません。");
    }
    if (SaveFileDialog(window, kSaveNcOutput, gSettingFilePaths.ncFolder, gNcOutputFileName) != 1)
        return 0;
    CallService(gMainWindowServices.setWaitCursor);
    const int written = WriteStrokeNc(gNcOutputFileName.c_str());
    CallService(gMainWindowServices.setModeCursor);
    if (written == 1) return 0;
    const std::string english = "The NC data " + gNcOutputFileName + " cannot be written.";
    const std::string japanese = "NCデータ " + gNcOutputFileName + " に書き込めません。";
    ShowTopmostMessage(japanese.c_str(), english.c_str(), "NC Output", kMessageBoxOk);
    return NoteCommandFailure(kCommandFailed, english, japanese);
}

intptr_t CuttingVolumeCommand(WindowHandle window) {
    ComputeRemovedVolume();
    RunCuttingVolumeDialog(window);
    return 0;
}

} // namespace

int IsWorkpieceEditCommand(int command) {
    switch (command) {
    case kCmdOffsetWork:
    case kCmdXyzCut:
    case kCmdRotateMirror:
    case kCmdMoveWork:
    case kCmdThinWork:
    case kCmdMergeWork:
    case kCmdPaintAll:
    case kCmdRemovePaint:
    case kCmdStripPen:
    case kCmdEmphasiseMarks:
    case kCmdDesignateReference:
    case kCmdDifferencePaint:
    case kCmdCuttingVolume:
    case kCmdDifferenceTemporary:
    case kCmdDifferenceAlways:
    case kCmdStrokesToNc:
        return 1;
    default:
        return command > kCmdModifierBase && command <= kCmdModifierBase + kPluginSlots ? 1 : 0;
    }
}

intptr_t OnWorkpieceEditCommand(WindowHandle window, int command, intptr_t lparam) {
    // The difference display mode needs no workpiece.
    if (command == kCmdDifferenceTemporary || command == kCmdDifferenceAlways)
        return DifferenceModeCommand(window, command);
    // The strokes are written as recorded.
    if (command == kCmdStrokesToNc) return StrokesToNcCommand(window);
    // Without a workpiece, or while an offset works, nothing happens.
    if (gWorkpieceGrid.surfaceState == 0 || !gWorkpieceGrid.heights) return 0;
    if (gOffsetPoolState.busy) return 0;
    switch (command) {
    case kCmdOffsetWork:
        return OffsetCommand(window, lparam);
    case kCmdXyzCut:
        return XyzCutCommand(window);
    case kCmdRotateMirror:
        return RotateMirrorCommand(window, lparam);
    case kCmdMoveWork:
        return MoveCommand(window, lparam);
    case kCmdThinWork:
        return ThinCommand(window);
    case kCmdPaintAll:
    case kCmdRemovePaint:
        return PaintCommand(window, command == kCmdPaintAll);
    case kCmdStripPen:
        return StripPenCommand(window, lparam);
    case kCmdDesignateReference:
        return DesignateReferenceCommand(window);
    case kCmdCuttingVolume:
        return CuttingVolumeCommand(window);
    case kCmdDifferencePaint:
        return DifferencePaintCommand(window);
    case kCmdMergeWork:
        return MergeCommand(window, lparam);
    case kCmdEmphasiseMarks:
        return EmphasisCommand(window, lparam);
    default:
        return ModifierCommand(window, command - kCmdModifierBase - 1);
    }
}

int SwitchOffDifferenceDisplay() {
    gDifferenceDisplay.kind = 0;
    return 1;
}

void ResetWorkpieceEditCommands() {
    gPenStripChoice = kStripAllPens;
    gEmphasisSettings = EmphasisSettings{};
    gDifferenceDisplay = DifferenceDisplay{};
    ResetReferenceModel();
}
