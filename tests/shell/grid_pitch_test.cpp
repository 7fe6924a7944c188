// The automatic work pitch against boxes whose grid counts are known.
#include <gtest/gtest.h>

#include "settings/ini_settings.h"
#include "shell/grid_pitch.h"
#include "workpiece/workpiece_grid.h"

namespace {

struct PitchCase {
    const char* name;
    double width, depth;
    int autoPitch;
    int limit;
    double minimum;
    double before; // the work-pitch setting before the choice
    double expected;
};

class GridPitchTest : public ::testing::TestWithParam<PitchCase> {
protected:
    void SetUp() override {
        ResetSettings();
        ResetWorkpieceGrid();
    }
};

TEST_P(GridPitchTest, ChoosesTheFirstPitchUnderTheLimit) {
    const PitchCase& c = GetParam();
    IniSettings& ini = gIniSettings;
    ini.autoPitch = c.autoPitch;
    ini.autoPitchLimit = c.limit;
    ini.minimumPitch = c.minimum;
    ini.workPitch = c.before;
    gWorkpieceGrid.boxMin = Vec3{-10.0, 5.0, -20.0};
    gWorkpieceGrid.boxMax = Vec3{-10.0 + c.width, 5.0 + c.depth, 0.0};
    ChooseGridPitch();
    EXPECT_DOUBLE_EQ(ini.workPitch, c.expected);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.pitch, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, GridPitchTest,
    ::testing::Values(
        // 0.5 gives 201 x 201 = 40401 points, 1.0 gives 101 x 101 = 10201.
        PitchCase{"Square100", 100.0, 100.0, 1, 20000, 0.001, 0.3, 1.0},
        // Even 10.0 gives 10001 x 10001 points: the setting stays.
        PitchCase{"TooLarge", 100000.0, 100000.0, 1, 20000, 0.001, 0.3, 0.3},
        // 0.02 fits (a 2 x 2 mm box gives 101 x 101), raised to the minimum.
        PitchCase{"RaisedToMinimum", 2.0, 2.0, 1, 20000, 0.05, 0.3, 0.05},
        // 0.3 mm at 0.25 counts int(2.7) = 2 points per side, 4 in all;
        // at 0.2 it counts 3 per side.
        PitchCase{"Narrow", 0.3, 0.3, 1, 4, 0.001, 0.3, 0.25},
        // Not automatic: the setting is the pitch whatever the box.
        PitchCase{"Fixed", 100.0, 100.0, 0, 20000, 0.001, 0.3, 0.3}),
    [](const ::testing::TestParamInfo<PitchCase>& info) { return std::string(info.param.name); });

TEST(GridPitchMoveTest, AutomaticMovePitchFollowsTheWorkPitch) {
    ResetSettings();
    ResetWorkpieceGrid();
    IniSettings& ini = gIniSettings;
    ini.autoPitch = 1;
    ini.autoPitchLimit = 20000;
    ini.autoMovePitch = 1;
    ini.movePitchFactor = 0.5;
    ini.movePitch = 7.0;
    gWorkpieceGrid.boxMin = Vec3{0.0, 0.0, 0.0};
    gWorkpieceGrid.boxMax = Vec3{100.0, 100.0, 10.0};
    ChooseGridPitch();
    EXPECT_DOUBLE_EQ(ini.movePitch, 0.5);

    ini.autoMovePitch = 0;
    ini.movePitch = 7.0;
    ChooseGridPitch();
    EXPECT_DOUBLE_EQ(ini.movePitch, 7.0);
}

} // namespace
