// The type names of the tools, in English and Japanese, as the tool panel and
// the required-dimension report show them.
#include <string>

#include "nc/display_report_services.h"
#include "workpiece/shell_services.h"

namespace {

struct TypeName {
    const char* english;
    const char* japanese;
};

TypeName NameOfType(const ToolRecord& tool) {
    switch (tool.type) {
    case kToolBall:
        return {"Ball End mill", "ボールエンドミル"};
    case kToolFlat:
        return {"Flat End mill", "フラットエンドミル"};
    case kToolBullNose:
        return {"Bull End mill", "ブルエンドミル"};
    case kToolTaperBall:
        return {"Taper Ball End mill", "テーパーボールエンドミル"};
    case kToolVertical:
        return {"Vertical Mill", "バーティカルミル"};
    case kToolOval:
        // The radial semi-axis beyond the radius makes the compound oval.
        if (tool.cornerOffset > tool.diameter / 2.0f) return {"Oval-R Mill", "複合楕円ミル"};
        return {"Oval Mill", "オーバルミル"};
    case kToolTThrow:
        return {"T-Throw", "Tスロー"};
    case kToolRadiusMill:
        return {"Radius Mill", "ラジアスミル"};
    case kToolScribing:
        return {"Kegaki Tool", "ケガキ工具"};
    default:
        return {"Other Tool", "その他の工具"};
    }
}

} // namespace

void GetToolTypeName(ToolRecord tool, std::string& out) {
    TypeName name{"No Tool", "工具無し"};
    if (tool.defined) {
        if (!tool.name.empty()) {
            out = tool.name;
            return;
        }
        name = NameOfType(tool);
    }
    out = gRunState.englishMode ? name.english : name.japanese;
}
