// Building dialog templates as data: an empty template in the dialogs' font,
// a control, and OK with CANCEL beside it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialogs.h"

namespace dialog_template_builder {

inline constexpr const char* kDialogFont = "ＭＳ Ｐゴシック";

inline DialogTemplate Begin(int id, const char* caption, uint32_t style) {
    DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.style = style;
    t.font = kDialogFont;
    t.fontPoints = 9;
    return t;
}

inline void Add(DialogTemplate& t, int id, ControlKind kind, const std::string& text,
                DialogUnits rect, uint32_t style = 0) {
    t.controls.push_back({id, kind, text, rect, style});
}

// OK at (x, y), CANCEL 56 units to its right.
inline void AddOkCancel(DialogTemplate& t, int x, int y, const char* okText = "&OK") {
    Add(t, kDialogOk, ControlKind::defaultButton, okText, {x, y, 50, 14});
    Add(t, kDialogCancel, ControlKind::pushButton, "&CANCEL", {x + 56, y, 50, 14});
}

} // namespace dialog_template_builder
