// What the Qt tests share: the back end started on Qt's offscreen platform,
// a pump that runs the modal loop until a condition holds, and a bitmap
// written as a PNG file to look at.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/png_image.h"
#include "platform/clock.h"
#include "platform/qt/qt_backend.h"
#include "platform/ui.h"
#include "platform/ui_backend.h"

namespace qttest {

// For a suite's SetUpTestSuite: no display is needed.
inline void StartOffscreenQtBackend() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_EQ(StartQtBackend(), 1);
}

// Takes and dispatches messages until done() holds or the time is up.
template <class Done> bool PumpUntil(Done done, int ms = 3000) {
    const int64_t end = NowMilliseconds() + ms;
    while (!done() && NowMilliseconds() < end)
        PumpModalLoop(20);
    return done();
}

inline void WriteBitmapPng(const MemoryBitmap& bitmap, const std::string& path) {
    const size_t count = size_t(bitmap.width) * size_t(bitmap.height);
    std::vector<uint8_t> rgb(count * 3);
    std::vector<const uint8_t*> rows;
    for (size_t i = 0; i < count && i < bitmap.pixels.size(); ++i) {
        rgb[i * 3] = uint8_t(bitmap.pixels[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(bitmap.pixels[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(bitmap.pixels[i]);
    }
    for (int y = 0; y < bitmap.height; ++y)
        rows.push_back(&rgb[size_t(y) * size_t(bitmap.width) * 3]);
    EXPECT_EQ(WritePngFile(path.c_str(), rows.data(), bitmap.width, bitmap.height), 1);
}

} // namespace qttest
