// The process-wide tool table: allocation, release, reset, and the small
// geometry helpers the tool-file reader uses for derived tool values.
#include "settings/tool_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// Sizes, empties and resets the parallel per-tool vectors, which are indexed by tool number and,
// after a successful allocation, all hold gMaxMagazine + 1 entries. AllocToolTable discards the
// old contents first, so the table has to be filled after it, not before. ResetToolTable leaves
// the vectors empty until the next allocation. The geometry and text helpers work on their
// arguments alone and touch none of this shared state.
ToolTable gToolTable;
ArborRecord gDefaultArbor;
int gMaxMagazine = kDefaultMaxMagazine;
std::vector<ToolFileProblem> gToolFileProblems;

int AllocToolTable(int maxMagazine) {
    if (maxMagazine < 1 || maxMagazine > kMaxMagazineLimit) return -1;
    FreeToolTable();
    // One entry more than the highest number, so that maxMagazine is itself a valid index: 200
    // gives 201 entries, 0 to 200.
    const size_t n = size_t(maxMagazine) + 1;
    try {
        gToolTable.toolUsed.assign(n, 0);
        gToolTable.tools.assign(n, ToolRecord{});
        gToolTable.lengths.assign(n, ToolLengthRecord{});
        gToolTable.arbors.assign(n, ArborRecord{});
        gToolTable.limits.assign(n, ToolLimitRecord{});
        gToolTable.limitKinds.assign(n, ToolLimitKind{});
        gToolTable.shift.assign(n, 0.0f);
        gToolTable.pen.assign(n, 0);
    } catch (const std::bad_alloc&) {
        // Vectors assigned before the failure would leave the arrays at different lengths; freeing
        // brings them all to zero. gMaxMagazine keeps its earlier value.
        FreeToolTable();
        return 0;
    }
    gMaxMagazine = maxMagazine;
    return 1;
}

void FreeToolTable() {
    for (ToolRecord& tool : gToolTable.tools)
        std::string().swap(tool.name);
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(gToolTable.toolUsed);
    std::vector<ToolRecord>().swap(gToolTable.tools);
    std::vector<ToolLengthRecord>().swap(gToolTable.lengths);
    std::vector<ArborRecord>().swap(gToolTable.arbors);
    std::vector<ToolLimitRecord>().swap(gToolTable.limits);
    std::vector<ToolLimitKind>().swap(gToolTable.limitKinds);
    std::vector<float>().swap(gToolTable.shift);
    std::vector<int32_t>().swap(gToolTable.pen);
}

void ResetToolTable() {
    FreeToolTable();
    gToolTable.highestTool = 11;
    gDefaultArbor = ArborRecord{};
    gMaxMagazine = kDefaultMaxMagazine;
    gToolFileProblems.clear();
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// tan of an angle in degrees, exactly 1 at exactly 45 degrees.
double TanDegrees(float angle) {
    return angle == 45.0f ? 1.0 : std::tan(angle * kDegree);
}

} // namespace

void HolderGeometry(float d, float r, float taperAngle, float neckTaperAngle, float fluteLength,
                    float& shank) {
    const double h = d / 2.0;
    const double c = taperAngle * kDegree;
    const double e = neckTaperAngle * kDegree;
    const double lower = 2.0 * (h + r * std::sin(e) / std::tan((c + e) / 2.0 + 45.0 * kDegree));
    const double upper =
        2.0 * (h + (fluteLength - h * TanDegrees(taperAngle)) * TanDegrees(neckTaperAngle));
    // The upper bound is applied last, so it wins if the bounds cross. With no neck taper both
    // bounds equal d, and the shank becomes d.
    shank = float(std::min(std::max(double(shank), lower), upper));
}

double ToolProfileOffset(double d, double r, double h) {
    // For d = 10, r = 5, h = 2 the root is sqrt(25 - 9) = 4 and the result 5 - 5 - 4 = -4. A
    // negative h would make the radicand negative, hence the max.
    const double s = r > h ? std::sqrt(std::max(0.0, r * r - (r - h) * (r - h))) : r;
    return d / 2.0 - r - s;
}

void ScaleBySquare(float& value, float d) {
    value = float(value * d * d * kPi * 0.0025);
}

int PercentBeforeComma(const char* text) {
    const char* comma = std::strchr(text, ',');
    if (!comma) return 0;
    const void* percent = std::memchr(text, '%', size_t(comma - text));
    return percent ? 1 : 0;
}
