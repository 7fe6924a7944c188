// Runs whose tool comes from a plug-in: a tool defined on a comment line of
// the program, and a reader plug-in that supplies the path and its tool,
// machine the workpiece as the same program with the tool in the tool file.
// The fixture plug-in (tests/plugins/fixtures/tool_plugin.c) is loaded as
// the comment-tool and the reader library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/plugin_tools.h"
#include "shell/command_dispatch.h"
#include "tests/shell/run_test_support.h"

namespace {

using namespace run_test;

// A flat end mill of diameter 4 plunges 2 mm into the stock at (5, 10) and
// cuts to X 15.
const char kToolFileProgram[] = "T3 M06|G90 G00 X5. Y10. Z15.|G01 Z8. F500|X15.|G00 Z15.|M30";
const char kCommentProgram[] =
    "(TOOLDEF D4 P3)|G90 G00 X5. Y10. Z15.|G01 Z8. F500|X15.|G00 Z15.|M30";

class PluginToolRunsTest : public RunControllerFixture {
  protected:
    void TearDown() override {
        ResetEveryRunRecord(kTools);
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // The fixture library as the comment-tool and the reader plug-in.
    void LoadFixture() {
        const std::string source =
            std::string(VELMOR_PLUGIN_FIXTURE_DIR) + "/libvelmor_fixture_tools.so";
        const fs::path libraries = folder_ / "lib";
        fs::create_directory(libraries);
        for (const char* name : {"libvavorud.so", "libvlread.so"})
            fs::copy_file(source, libraries / name, fs::copy_options::overwrite_existing);
        gPluginTables.libraryFolder = libraries.string();
        LoadPlugins();
        ASSERT_NE(gPluginTables.commentTool.VAVORUDTOOL, nullptr);
        ASSERT_NE(gPluginTables.reader[0].VLREADTOOL, nullptr);
    }
    // The heights after the tool-file program with tool 3 as the fixture's.
    std::vector<float> ToolFileHeights() {
        DefineEndMill(3, 4.0f);
        gToolTable.pen[3] = 3;
        EXPECT_EQ(Run(kToolFileProgram, kCmdRealMachining), 0);
        const WorkpieceGrid& g = gWorkpieceGrid;
        std::vector<float> heights(g.heights, g.heights + g.cellCount);
        EXPECT_FLOAT_EQ(HeightAt(10.0, 10.0), kStockTop - 2.0f);
        StartClean();
        return heights;
    }
    // The pen bits of a cell of the slot.
    static uint8_t AttributeOfCut() {
        const WorkpieceGrid& g = gWorkpieceGrid;
        const int i = int(10.0 / g.pitch + 0.5), j = int(10.0 / g.pitch + 0.5);
        return g.attributes[j * g.nx + i] & kAttrPenBits;
    }
    std::vector<float> Heights() const {
        const WorkpieceGrid& g = gWorkpieceGrid;
        return std::vector<float>(g.heights, g.heights + g.cellCount);
    }
};

TEST_F(PluginToolRunsTest, AToolOnACommentLineMachinesAsTheToolFileDoes) {
    const std::vector<float> expected = ToolFileHeights();
    LoadFixture();
    EXPECT_EQ(Run(kCommentProgram, kCmdRealMachining), 0) << gCommandFailure.english;
    EXPECT_EQ(Heights(), expected);
    EXPECT_EQ(gPluginToolActive, 1);
    EXPECT_EQ(gActiveTool.toolNumber, 0);
    EXPECT_EQ(gToolTable.tools[0].name, "comment end mill");
    EXPECT_EQ(AttributeOfCut(), kPenCodes[3]);
}

TEST_F(PluginToolRunsTest, TheReaderPluginsToolAndPathMachineAsTheToolFileDoes) {
    const std::vector<float> expected = ToolFileHeights();
    LoadFixture();
    WriteProgram("");
    gNcProgramPath = (folder_ / "slot.tnc").string();
    gReaderPluginIndex = 0;
    EXPECT_EQ(Command(kCmdRealMachining), 0) << gCommandFailure.english;
    EXPECT_EQ(Heights(), expected);
    EXPECT_EQ(gPluginToolActive, 1);
    EXPECT_EQ(gToolTable.tools[0].name, "reader end mill");
    EXPECT_EQ(AttributeOfCut(), kPenCodes[3]);
}

TEST_F(PluginToolRunsTest, ACommentToolWithAPenOutOfRangeIsRefusedAndTheFileToolCuts) {
    LoadFixture();
    gRunState.englishMode = 1;
    EXPECT_EQ(Run("(TOOLDEF D4 P9)|G90 G00 X5. Y10. Z15.|G01 Z8. F500|X15.|G00 Z15.|M30",
                  kCmdRealMachining),
              0);
    ASSERT_FALSE(gMessageBoxLog.shown.empty());
    EXPECT_NE(gMessageBoxLog.shown[0].text.find("comment-tool plug-in"), std::string::npos)
        << gMessageBoxLog.shown[0].text;
    EXPECT_NE(gMessageBoxLog.shown[0].text.find("pen 9"), std::string::npos);
    EXPECT_EQ(gPluginToolActive, 0);
    // Tool 1 of the stock set-up (diameter 6) cut the slot.
    EXPECT_FLOAT_EQ(HeightAt(10.0, 12.5), kStockTop - 2.0f);
}

} // namespace
