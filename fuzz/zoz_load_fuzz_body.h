// The body of the ZOZ load fuzz target, shared by the libFuzzer entry point
// and the GoogleTest that runs it over mutated files: any bytes go through
// the plain load, the axis-swing loads and the heights reader; whatever
// loads must be a consistent grid that saves and loads back unchanged.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "settings/ini_settings.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/io/zoz_file.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace zoz_fuzz {

// Grids beyond this many cells are refused like a failed allocation, so that
// one input cannot ask for gigabytes.
inline constexpr int64_t kCellLimit = int64_t(1) << 16;

// Stops the run on a broken invariant (a finding for the fuzzer, a crash for the test).
inline void Require(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "zoz fuzz: requirement of line %d broken\n", line);
    std::abort();
}

// The loaded grid is one the rest of the system may rely on.
inline void RequireConsistentGrid() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    Require(g.surfaceState == 1 || g.surfaceState == 2);
    Require(g.nx >= 2 && g.ny >= 2 && int64_t(g.nx) * g.ny == g.cellCount);
    Require(g.cellCount <= kCellLimit);
    Require(g.heights != nullptr && g.attributes != nullptr);
    Require(std::isfinite(g.pitch) && g.pitch > 0.0);
    Require(std::isfinite(g.origin.x) && std::isfinite(g.origin.y) && std::isfinite(g.origin.z));
    Require(std::isfinite(g.topZ));
    for (int32_t k = 0; k < g.cellCount; ++k)
        Require(std::isfinite(g.heights[k]));
}

// Saves the loaded grid as float heights with everything kept and loads it
// back: the same grid must come out.
inline void RequireRoundTrip() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const int32_t nx = g.nx, ny = g.ny;
    const std::vector<float> heights(g.heights, g.heights + g.cellCount);
    const std::vector<uint8_t> attributes(g.attributes, g.attributes + g.cellCount);
    gIniSettings.valueTypeInt = 0;
    gIniSettings.saveLevel = 3;
    std::vector<uint8_t> image;
    Require(SaveWorkpieceImage(image) == 1);
    gAxisSwing.flag = 0;
    Require(OpenWorkpieceImage(image.data(), image.size()) != nullptr);
    Require(LoadOpenedWorkpiece() == 1);
    Require(g.nx == nx && g.ny == ny);
    Require(std::memcmp(g.heights, heights.data(), heights.size() * sizeof(float)) == 0);
    Require(std::memcmp(g.attributes, attributes.data(), attributes.size()) == 0);
}

// One input: every load the bytes allow.
inline int RunZozLoadFuzzInput(const uint8_t* data, size_t size) {
    ResetWorkpieceGrid();
    ResetZozFile();
    ResetAxisSwing();
    gRunState.noDisplay = 1;
    gZozLoadCellLimit = kCellLimit;

    // The plain load.
    if (OpenWorkpieceImage(data, size) && LoadOpenedWorkpiece() == 1) {
        RequireConsistentGrid();
        RequireRoundTrip();
        RequireConsistentGrid();
    }

    // Axis swings about Y and X by angles the last byte picks.
    const double degrees = size > 0 ? double(data[size - 1]) * 1.5 - 90.0 : 30.0;
    for (int axis = 0; axis < 2; ++axis) {
        ResetWorkpieceGrid();
        gAxisSwing.flag = 1;
        gAxisSwing.axis = axis;
        gAxisSwing.angle = degrees;
        gAxisSwing.cosAngle = std::cos(degrees * 0.0174533);
        gAxisSwing.sinAngle = std::sin(degrees * 0.0174533);
        gAxisSwing.centre = Vec3{1.0, 2.0, 3.0};
        if (OpenWorkpieceImage(data, size) && LoadOpenedWorkpiece() == 1) RequireConsistentGrid();
    }
    gAxisSwing.flag = 0;

    // The heights reader of the reference model.
    Vec3 origin;
    int32_t nx = 0, ny = 0;
    if (OpenWorkpieceImage(data, size) && ReadWorkpieceHeader(origin, nx, ny) == 1) {
        std::vector<float> heights(size_t(nx) * size_t(ny));
        double pitch = 0.0;
        if (ReadWorkpieceHeights(nx, ny, &pitch, heights.data()) == 1) {
            Require(std::isfinite(pitch) && pitch > 0.0);
            for (float h : heights)
                Require(std::isfinite(h));
        }
    }
    CloseWorkpieceFile();
    ResetWorkpieceGrid();
    return 0;
}

} // namespace zoz_fuzz
