// VRML 2.0: the header shared by both forms and the ElevationGrid.
#include "workpiece/io/vrml_file.h"

#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr double kByteToUnit = 1.0 / 255.0;

} // namespace

bool WriteVrmlHeader(ExportStream& out) {
    // The work colour: red in the low byte.
    const uint32_t work = gColourTable.colours[kColourWork];
    out.Print("#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  material Material {\n");
    out.Print("   diffuseColor %f %f %f\n", double(work & 0xFF) * kByteToUnit,
              double((work >> 8) & 0xFF) * kByteToUnit, double((work >> 16) & 0xFF) * kByteToUnit);
    return out.Print("  }\n }\n");
}

int WriteVrmlElevationGrid() {
    return WriteVrmlElevationGridFile(gCommandLineRequest.outputPath.c_str());
}

int WriteVrmlElevationGridFile(const char* path) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (g.heights == nullptr || g.surfaceState == 0 || g.nx < 2 || g.ny < 2)
        return kExportNoWorkpiece;
    FileReplacement replacement;
    ExportStream out;
    const int begun = BeginExport(path, replacement, out);
    if (begun != 1) return begun;

    WriteVrmlHeader(out);
    out.Print(" geometry ElevationGrid {\n  xDimension %d\n  zDimension %d\n", g.nx, g.ny);
    out.Print("  xSpacing %f\n  zSpacing %f\n  height[\n", g.pitch, g.pitch);
    // Rows from the last down to the first, each along X; the very last
    // value without a comma.
    for (int32_t r = g.lastRow; r >= 0; --r) {
        const float* row = g.heights + int64_t(r) * g.nx;
        for (int32_t c = 0; c < g.nx; ++c)
            out.Print(r == 0 && c == g.lastCol ? "  %f\n" : "  %f,\n", double(row[c]));
    }
    out.Print("  ]\n }\n}\n");
    return FinishExport(replacement, out);
}
