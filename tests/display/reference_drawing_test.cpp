// The difference strokes over the rendered view: a machined block against a
// reference that lies above the pocket floor (minus strokes) and below a
// patch of the top (plus strokes), in both directions or one, and nothing
// with drawing off. The picture is kept in display_artifacts/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/png_image.h"
#include "tests/display/display_test_support.h"
#include "workpiece/grid_offset.h"
#include "workpiece/reference_model.h"

namespace {

using namespace displaytest;

class ReferenceDrawingTest : public SurfaceTest {
  protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        UsePixels(800, 600);
        MakeStock(301, 201, 0.2, 0.0, 20.0); // 60 x 40 x 20
        LookAt(315, 45);
        // A pocket 5 deep with a 10 mm flat end mill.
        UseCutterTool(1, 10.0f, 0, 1);
        for (int pass = 0; pass <= 5; ++pass) {
            const double y = 12.0 + pass * 4.0;
            CutLine(Vec3{12.0, y, 15.0}, Vec3{32.0, y, 15.0}, 0.2);
        }
        // The reference: the workpiece itself, but 17 over the pocket floor
        // and 18 under the top in [44, 56] x [4, 16]; no height at x > 58.
        WorkpieceGrid& g = gWorkpieceGrid;
        ASSERT_EQ(AllocReferenceHeights(), 1);
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const int64_t k = int64_t(j) * g.nx + i;
                const double x = i * g.pitch, y = j * g.pitch;
                float r = g.heights[k];
                if (r == 15.0f) r = 17.0f;
                if (x >= 44.0 && x <= 56.0 && y >= 4.0 && y <= 16.0) r = 18.0f;
                if (x > 58.0) r = kNoModelHeight;
                g.referenceHeights[k] = r;
            }
    }
    static uint32_t Pen(int colour) { return ColourToPixel(gColourTable.colours[colour]); }
    // The pixel at the middle of the stroke at (x, y) between the two heights.
    uint32_t StrokePixel(double x, double y, double z0, double z1) const {
        const CanvasPoint p = Screen(x, y, (z0 + z1) / 2.0);
        return PixelAt(bitmap, p.x, p.y);
    }
};

TEST_F(ReferenceDrawingTest, BothDirectionsDrawInThePlusAndMinusPens) {
    RenderFull();
    const std::vector<uint32_t> rendered = Pixels(bitmap);
    EXPECT_EQ(DrawReferenceDifference(&gViewFrame.backCanvas, 0), 0);
    const std::string path = (std::filesystem::path(VELMOR_BINARY_DIR) / "display_artifacts" /
                              "reference_difference.png")
                                 .string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(
        SaveWindowAsPng(path.c_str(), &gViewFrame.backCanvas, 0, 0, bitmap.width, bitmap.height),
        1);
    EXPECT_EQ(StrokePixel(50.0, 10.0, 18.0, 20.0), Pen(kColourPlus));
    EXPECT_EQ(StrokePixel(22.0, 22.0, 15.0, 17.0), Pen(kColourMinus));
    // Where the reference is the workpiece, or has no height, nothing is drawn.
    const CanvasPoint same = Screen(5.0, 35.0, 20.0), none = Screen(59.0, 30.0, 20.0);
    EXPECT_EQ(PixelAt(bitmap, same.x, same.y), rendered[size_t(same.y) * 800 + same.x]);
    EXPECT_EQ(PixelAt(bitmap, none.x, none.y), rendered[size_t(none.y) * 800 + none.x]);
}

TEST_F(ReferenceDrawingTest, OneDirectionOrDrawingOffDrawsOnlyThatOrNothing) {
    RenderFull();
    EXPECT_EQ(DrawReferenceDifference(&gViewFrame.backCanvas, -1), 0);
    EXPECT_NE(StrokePixel(50.0, 10.0, 18.0, 20.0), Pen(kColourPlus));
    EXPECT_EQ(StrokePixel(22.0, 22.0, 15.0, 17.0), Pen(kColourMinus));
    RenderFull();
    EXPECT_EQ(DrawReferenceDifference(&gViewFrame.backCanvas, 1), 0);
    EXPECT_EQ(StrokePixel(50.0, 10.0, 18.0, 20.0), Pen(kColourPlus));
    EXPECT_NE(StrokePixel(22.0, 22.0, 15.0, 17.0), Pen(kColourMinus));
    RenderFull();
    const std::vector<uint32_t> rendered = Pixels(bitmap);
    gRunState.noDisplay = 1;
    EXPECT_EQ(DrawReferenceDifference(&gViewFrame.backCanvas, 0), 0);
    EXPECT_TRUE(Pixels(bitmap) == rendered);
}

} // namespace
