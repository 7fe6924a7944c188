// SaveSettings: at exit, with drawing on, writes the window placement, the
// [Save] switches, the colours the switches ask for and the two stock
// definitions back into the INI file through the profile writer, so keys keep
// their places and missing ones are added. Numbers are formatted in the C
// locale and are never cut.
#include <charconv>
#include <cmath>
#include <string>

#include "platform/ini_profile.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// A double in fixed notation needs at most 309 integer digits, a sign, a
// point and the decimals.
constexpr size_t kNumberBuffer = 400;

void WriteText(const char* section, const char* key, const std::string& value) {
    // A failed write is not reported: the program exits regardless.
    WriteProfileText(section, key, value.c_str(), gSettingFilePaths.iniFile.c_str());
}

void WriteInt(const char* section, const char* key, int value) {
    WriteText(section, key, std::to_string(value));
}

// A [Define] colour key and the colour table entry it is written from.
struct ColourKey {
    const char* key;
    int entry;
};

template <size_t N> void WriteColours(const ColourKey (&keys)[N]) {
    for (const ColourKey& k : keys)
        WriteColourSetting(k.key, gColourTable.colours[k.entry]);
}

const char* SideWord(int axis, int side) {
    static constexpr const char* kWords[3][3] = {
        {"LEFT", "CENTER", "RIGHT"}, {"FRONT", "CENTER", "BACK"}, {"BOTTOM", "CENTER", "TOP"}};
    const int column = side < 0 ? 0 : side > 0 ? 2 : 1;
    return kWords[axis][column];
}

} // namespace

std::string FormatNumber(double x) {
    char buffer[kNumberBuffer];
    if (!std::isfinite(x)) return "0";
    if (x == 0.0) return "0"; // also -0.0
    const bool whole = x == std::trunc(x);
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, whole ? 0 : 6);
    std::string text(buffer, r.ptr);
    if (!whole) {
        // "%f" without its trailing zeros (and without a bare point).
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
        if (text == "-0") text = "0";
    }
    return text;
}

std::string FormatInitialSize() {
    const WorkpieceGrid& grid = gWorkpieceGrid;
    const double values[6] = {grid.boxMin.x,
                              grid.boxMin.y,
                              grid.boxMin.z,
                              grid.boxMax.x - grid.boxMin.x,
                              grid.boxMax.y - grid.boxMin.y,
                              grid.boxMax.z - grid.boxMin.z};
    std::string text = "(";
    for (int i = 0; i < 6; ++i) {
        if (i > 0) text += ",";
        text += FormatNumber(values[i]);
    }
    return text + ")";
}

std::string FormatInitialSize2() {
    const IniSettings& s = gIniSettings;
    std::string text = "(";
    for (int axis = 0; axis < 3; ++axis) {
        if (axis > 0) text += ",";
        text += SideWord(axis, s.initialSize2Side[axis]);
        for (int k = 0; k < 3; ++k) {
            text += ",";
            text += FormatNumber(s.initialSize2[axis][k]);
        }
    }
    return text + ")";
}

void WriteColourSetting(const char* key, uint32_t colour) {
    // GCC 12 warns of a false overlap (-Wrestrict) in this string concatenation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    const std::string text = "(" + std::to_string(colour & 0xFF) + "," +
                             std::to_string((colour >> 8) & 0xFF) + "," +
                             std::to_string((colour >> 16) & 0xFF) + ")";
#pragma GCC diagnostic pop
    WriteText("Define", key, text);
}

void SaveSettings(uintptr_t mainWindow) {
    if (gRunState.noDisplay) return; // drawing off: the INI file is not written
    IniSettings& s = gIniSettings;

    // 1-2. The placement, only for a window that is not minimised.
    WriteInt("Save", "DISPLAY", s.saveDisplay);
    WindowPlacement placement;
    if (s.saveDisplay == 1 && gWindowPlacementQuery &&
        gWindowPlacementQuery(mainWindow, placement) == 1 && !placement.minimised) {
        s.windowShow = placement.showState;
        s.windowX = placement.left;
        s.windowY = placement.top;
        s.windowHeight = placement.bottom - placement.top;
        s.windowWide = placement.right - placement.left;
        WriteInt("Save", "SHOW", s.windowShow);
        WriteInt("Save", "X", s.windowX);
        WriteInt("Save", "Y", s.windowY);
        WriteInt("Save", "HEIGHT", s.windowHeight);
        WriteInt("Save", "WIDE", s.windowWide);
    }

    // 3. The command palette and the tool panel.
    WriteInt("Save", "VIEW_P", s.viewP);
    WriteInt("Save", "VIEW_T", s.viewT);

    // 4-7. The colour groups, each under its switch.
    WriteInt("Save", "WORK COLOR", s.saveWorkColour);
    if (s.saveWorkColour == 1) {
        static constexpr ColourKey kKeys[] = {
            {"WORK COLOR", kColourWork},
            {"PEN1 COLOR", 1},
            {"PEN2 COLOR", 2},
            {"PEN3 COLOR", 3},
            {"PEN4 COLOR", 4},
            {"PEN5 COLOR", 5},
            {"PEN6 COLOR", 6},
            {"PEN7 COLOR", 7},
            {"UP-CUT COLOR", kColourUpCut},
            {"DOWN-CUT COLOR", kColourDownCut},
            {"VERTICAL-CUT COLOR", kColourVerticalCut},
            {"PENKI COLOR", kColourPaint},
            {"WORK COLOR2", kColourWork2},
        };
        WriteColours(kKeys);
    }
    WriteInt("Save", "TOOL COLOR", s.saveToolColour);
    if (s.saveToolColour == 1) {
        WriteText("Define", "TOOL-TOP COLOR MODE",
                  gToolTopColourMode != 0 ? "SPECIFIED" : "PEN COLOR");
        static constexpr ColourKey kKeys[] = {
            {"TOOL-TOP COLOR", kColourToolTop},
            {"TOOL-SIDE COLOR", kColourToolSide},
            {"ARBOR COLOR", kColourArbor},
            {"ATTACHMENT COLOR", kColourAttachment},
        };
        WriteColours(kKeys);
    }
    WriteInt("Save", "LINE COLOR", s.saveLineColour);
    if (s.saveLineColour != 0) {
        static constexpr ColourKey kKeys[] = {
            {"TOP-PATH COLOR", kColourTopPath}, {"CONTROL-PATH COLOR", kColourControlPath},
            {"CUT-PATH COLOR", kColourCutPath}, {"CONSTRUCTION COLOR", kColourConstruction},
            {"PLUS COLOR", kColourPlus},        {"MINUS COLOR", kColourMinus},
        };
        WriteColours(kKeys);
    }
    WriteInt("Save", "BACKGROUND", s.saveBackground);
    if (s.saveBackground == 1)
        WriteColourSetting("BACKGROUND", gColourTable.colours[kColourBackground]);

    // 8. The two stock definitions, always.
    WriteText("DMFdata", "INITIAL SIZE", FormatInitialSize());
    WriteText("DMFdata", "INITIAL SIZE2", FormatInitialSize2());
}
