// Every record a run reads or writes, back to its start values: the shared
// reset of the tests and benchmarks that run NC programs.
#pragma once

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_records.h"
#include "engine/plugin_tools.h"
#include "engine/special_cutters.h"
#include "engine/worker_pool.h"
#include "nc/block_interpreter.h"
#include "nc/coordinate_transforms.h"
#include "nc/move_generator.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/nurbs_moves.h"
#include "nc/run_reports.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "shell/main_window.h"
#include "shell/run_controller.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

// Drawing off, no progress display, a tool table of `tools` tools.
inline void ResetEveryRunRecord(int tools) {
    ResetWorkerPool();
    ResetCutter();
    ResetSpecialCutters();
    ResetPluginTools();
    ResetNcRecords();
    ResetControllerSettings();
    ResetNcReader();
    ResetBlockInterpreter();
    ResetNcHandoverState();
    ResetCoordinateTransforms();
    ResetMoveGenerator();
    ResetNurbsMoves();
    ResetToolTable();
    ResetMachineSettings();
    ResetActiveTool();
    ResetPluginHost();
    gReaderPluginIndex = -1;
    ResetShellServices(); // run state, run log, message boxes, UI, keys, clock
    ResetMainWindow();
    ResetToolPanelState();
    ResetSettings();
    ResetDisplayServices();
    ResetWorkpieceGrid();
    ResetMessageBoxes();
    ResetRunReports();
    ResetRunController();
    ResetInterferenceRecords();
    SetCutMoveReader(ReadCutMoveFacts);
    SetSweepMoveAccess(ReadSweepMoveFacts, WriteSweepMoveRadius);
    ClearSoundCalls();
    gCommandLineRequest = CommandLineRequest{};
    gNcProgramPath.clear();
    gNcErrorCode = 0;
    gTotalWorkOffset = Vec3{};
    AllocToolTable(tools);
    gRunState.noDisplay = 1;
    gIniSettings.progressBar = 0;
}
