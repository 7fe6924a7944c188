// Machined workpieces rendered headless and kept as PNG images in the build
// folder (display_artifacts/): a block machined here with a pocket, a slot
// and a plunge, and the sample program machined by velmor as the main job
// machines it.
// The pictures are for looking at; the checks only sample a few pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/png_image.h"
#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "tests/app/velmor_process.h"
#include "tests/display/display_test_support.h"
#include "workpiece/io/dmfz_file.h"

namespace {

using namespace displaytest;

class MachinedPngTest : public SurfaceTest {
  protected:
    static std::string ArtefactPath(const char* name) {
        const std::filesystem::path folder =
            std::filesystem::path(VELMOR_BINARY_DIR) / "display_artifacts";
        std::filesystem::create_directories(folder);
        return (folder / name).string();
    }
    // The whole buffer written as a PNG file, read back for its size.
    void WriteArtefact(const char* name) {
        const std::string path = ArtefactPath(name);
        ASSERT_EQ(SaveWindowAsPng(path.c_str(), &gViewFrame.backCanvas, 0, 0, bitmap.width,
                                  bitmap.height),
                  1);
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    uint32_t Background() const { return ColourToPixel(gColourTable.colours[kColourBackground]); }
};

TEST_F(MachinedPngTest, BlockWithPocketSlotAndPlunge) {
    UsePixels(800, 600);
    MakeStock(301, 201, 0.2, 0.0, 20.0); // 60 x 40 x 20
    LookAt(315, 45);

    // A pocket 5 deep with a 10 mm flat end mill (pen 1), in passes 4 apart.
    UseCutterTool(1, 10.0f, 0, 1);
    for (int pass = 0; pass <= 5; ++pass) {
        const double y = 12.0 + pass * 4.0;
        CutLine(Vec3{12.0, y, 15.0}, Vec3{32.0, y, 15.0}, 0.2);
    }
    // A slot 3 deep with a 6 mm ball (pen 2) and a plunge of the flat tool.
    UseCutterTool(2, 6.0f, 1, 2);
    CutLine(Vec3{40.0, 6.0, 17.0}, Vec3{54.0, 34.0, 17.0}, 0.2);
    UseCutterTool(1, 10.0f, 0, 1);
    CutLine(Vec3{46.0, 10.0, 21.0}, Vec3{46.0, 10.0, 12.0}, 0.2);
    const WorkpieceGrid& g = gWorkpieceGrid;
    ASSERT_EQ(g.surfaceState, 2);
    ASSERT_FLOAT_EQ(g.heights[100 * g.nx + 110], 15.0f); // (22, 20): the pocket floor

    RenderFull();
    WriteArtefact("machined_block.png");

    // The pocket floor in pen 1's ramp, the top in the work ramp, both at the
    // level of a horizontal face; the background around the block.
    const int flat = gDisplayMesh.flatLevel;
    const CanvasPoint floor = Screen(22.0, 22.0, 15.0), top = Screen(5.0, 35.0, 20.0);
    EXPECT_EQ(PixelAt(bitmap, floor.x, floor.y), gShadeBrushTable.brushes[100 + flat].pixel);
    EXPECT_EQ(PixelAt(bitmap, top.x, top.y), gShadeBrushTable.brushes[kRampWork + flat].pixel);
    EXPECT_EQ(PixelAt(bitmap, 2, 2), Background());
    // The pocket's far wall (y = 37, facing the viewer) is darker than its floor.
    const CanvasPoint wall = Screen(22.0, 36.9, 17.5);
    EXPECT_LT(Brightness(PixelAt(bitmap, wall.x, wall.y)),
              Brightness(PixelAt(bitmap, floor.x, floor.y)));
}

// The sample set machined by velmor at the batch level as the main job does,
// in a folder of the given name (one per run: CTest runs the tests side by
// side); the folder.
std::filesystem::path MachinedMainJob(const char* name, const char* level = "-X7") {
    namespace fs = std::filesystem;
    const fs::path f = fs::path(VELMOR_BINARY_DIR) / "display_artifacts" / name;
    std::error_code error;
    fs::remove_all(f, error);
    fs::create_directories(f / "out");
    fs::copy(fs::path(VELMOR_TEST_DATA) / ".." / ".." / "samples", f / "samples");
    const velmor_process::Outcome out = velmor_process::RunVelmor(
        (f / "samples").string(),
        {level, "-D(100,80,30,0,0,-30)", "sample.nc", "-O", "../out/machined.zoz"});
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    return f;
}

TEST_F(MachinedPngTest, MainJobWorkpiece) {
    // The normal optimising run and the fast run.
    const struct {
        const char* level;
        const char* folder;
        const char* picture;
    } runs[] = {{"-X7", "main_job", "machined.png"}, {"-X6f", "main_job_fast", "machined_fast.png"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.level);
        const std::string zoz =
            (MachinedMainJob(run.folder, run.level) / "out" / "machined.zoz").string();
        UsePixels(1024, 768);
        ASSERT_EQ(LoadWorkpieceFile(zoz.c_str()), 1);
        LookAt(315, 45);
        RenderFull();
        WriteArtefact(run.picture);
        EXPECT_EQ(PixelAt(bitmap, 2, 2), Background());
        const CanvasPoint centre =
            Screen(gViewState.centre[0], gViewState.centre[1], gWorkpieceGrid.topZ);
        EXPECT_NE(PixelAt(bitmap, centre.x, centre.y), Background());
    }
}

// The whole window painted as the program paints it: the status panes, the
// machined workpiece, the ball end mill of the contour with its holder, the
// sample arbor and the machine's head attachment, and the axis triad.
TEST_F(MachinedPngTest, MainJobPaintedWithTheTool) {
    const std::filesystem::path folder = MachinedMainJob("main_job_painted");
    const std::string zoz = (folder / "out" / "machined.zoz").string();
    const std::string samples = (folder / "samples").string();
    constexpr int kWidth = 1164, kHeight = 783; // a view of 1024 x 768 beside the panes
    UsePixels(kWidth, kHeight);
    LayOutStatusPanes();
    const WindowHandle window = CreateWindowRecord("MainJobPaint", "", DefaultWindowProc);
    ASSERT_NE(window, kNoWindow);
    SetWindowPosition(window, kNoWindow, 0, 0, kWidth, kHeight, 0);
    UiRect client;
    ASSERT_EQ(GetClientRectRecord(window, &client), 1);
    ViewFrame& f = gViewFrame;
    f.viewLeft = gStatusPaneRects.panes[kLeftColumnPane].right;
    f.viewTop = gStatusPaneRects.panes[kNcLabelPane].bottom;
    f.viewWidth = client.right - f.viewLeft;
    f.viewHeight = client.bottom - f.viewTop;
    gViewState.screenCentreX = f.viewLeft + f.viewWidth / 2;
    gViewState.screenCentreY = f.viewTop + f.viewHeight / 2;
    gViewState.screenOffsetX = gViewState.screenCentreX + 0.5;
    gViewState.screenOffsetY = gViewState.screenCentreY + 0.5;

    // The sample's tools and machine, the machined workpiece, the panes' texts.
    gSettingFilePaths.toolFile = samples + "/sample.ttl";
    gSettingFilePaths.machineFile = samples + "/sample.mtl";
    ReadToolFile();
    ReadMachineFile();
    ASSERT_EQ(LoadWorkpieceFile(zoz.c_str()), 1);
    gControllerSettings.controllerName = "SAMPLE FANUC";
    ASSERT_EQ(ActivateTool(2, 1, 0.0), 1);
    ASSERT_EQ(ActivateTool(2, 0, gWorkpieceGrid.pitch), 1);
    gToolPosition = Vec3{50.0, 70.0, -3.0}; // on the contour arc
    gNcProgramPath = samples + "/sample.nc";
    gNcPaneState.state = 2;
    SetNcPaneRunningLine(44, "G02 X80. Y40. R30. F800\n");
    LookAt(315, 45);

    // Painted in Japanese first, then in English.
    const MemoryBitmap& shown = f.windowSurface;
    for (int english : {0, 1}) {
        gRunState.englishMode = english;
        CreatePaneFont(0);
        gViewRedrawFlags.fullRender = 1;
        ASSERT_EQ(PaintView(window), 1);
        const std::string path =
            ArtefactPath(english ? "machined_painted.png" : "machined_painted_ja.png");
        ASSERT_EQ(
            SaveWindowAsPng(path.c_str(), &f.windowSurfaceCanvas, 0, 0, shown.width, shown.height),
            1);
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }

    // The tool stands on the window and not in the back buffer.
    const ToolScreenRect r = gToolScreenRect;
    int toolPixels = 0;
    for (int y = std::max(f.viewTop, r.minY); y <= std::min(shown.height - 1, r.maxY); ++y)
        for (int x = std::max(f.viewLeft, r.minX); x <= std::min(shown.width - 1, r.maxX); ++x)
            toolPixels += PixelAt(shown, x, y) != PixelAt(bitmap, x, y);
    EXPECT_GT(toolPixels, 200);
    // The panes: the column's face, not the background.
    EXPECT_NE(PixelAt(shown, 70, 300), Background());
    gNcProgramPath.clear();
    DestroyWindowRecord(window);
}

} // namespace
