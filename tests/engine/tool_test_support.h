// Shared set-up of the active-tool tests: a clean tool table, machine, INI
// values, run state and grid, and writers of tool records in the form the
// tool file reader leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/active_tool.h"
#include "platform/message_box.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace tooltest {

inline constexpr double kDegree = 3.14159265358979323846 / 180.0;

class ActiveToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetToolTable();
        ASSERT_EQ(AllocToolTable(20), 1);
        ResetMachineSettings();
        ResetSettings();
        ResetShellServices();
        ResetColourTable();
        ResetWorkpieceGrid();
        ResetActiveTool();
        ResetMessageBoxes();
        gRunState.noDisplay = 1;
    }
    void TearDown() override {
        ResetActiveTool();
        ResetToolTable();
        ResetMachineSettings();
        ResetSettings();
        ResetShellServices();
        ResetColourTable();
        ResetWorkpieceGrid();
    }
};

inline ToolRecord& Tool(int t) {
    return gToolTable.tools[t];
}

// A fresh record of the given type and diameter, marked defined.
inline ToolRecord& NewTool(int t, int type, float diameter, float fluteLength = 30.0f) {
    ToolRecord& tool = Tool(t);
    tool = ToolRecord{};
    tool.defined = 1;
    tool.type = type;
    tool.diameter = diameter;
    tool.fluteLength = fluteLength;
    return tool;
}

inline void SetLength(int t, int kind, std::vector<float> values) {
    ToolLengthRecord& length = gToolTable.lengths[t];
    length = ToolLengthRecord{};
    length.kind = kind;
    for (size_t i = 0; i < values.size() && i < 6; ++i)
        length.values[i] = values[i];
}

// kind 0 ARBOR, 1 ARBOR2, 2 ARBOR3 (diameters has one entry more).
inline void SetArbor(int t, int kind, std::vector<float> diameters, std::vector<float> lengths,
                     std::vector<int> taperFlags = {}) {
    ArborRecord& arbor = gToolTable.arbors[t];
    arbor = ArborRecord{};
    arbor.defined = 1;
    arbor.kind = kind;
    arbor.count = int(lengths.size());
    for (size_t i = 0; i < diameters.size(); ++i)
        arbor.diameters[i] = diameters[i];
    for (size_t i = 0; i < lengths.size(); ++i)
        arbor.lengths[i] = lengths[i];
    for (size_t i = 0; i < taperFlags.size(); ++i)
        arbor.taperFlags[i] = taperFlags[i];
}

// Envelope height above the tip (tip at 0) of the active tool at radius r.
inline double Height(double r) {
    return ToolEnvelopeHeight(0.0, gToolEnvelope.cornerCentreHeight, r, r * r);
}

} // namespace tooltest
