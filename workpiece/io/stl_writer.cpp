// The closed-surface export: the checked stream, the facet writer, the top
// surface merged into planar quads through the covered map, the walls cut
// into runs of the border profile, the bottom, and the STL and VRML face
// forms of each.
#include "workpiece/io/stl_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/c_locale.h"
#include "workpiece/io/stl_file.h"
#include "workpiece/io/vrml_file.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

int64_t gExportWriteFailAt = -1;

namespace {

constexpr size_t kStlHeaderBytes = 80;
constexpr long kStlCountOffset = 80;
constexpr size_t kLineCapacity = 256;

struct Quad {
    float q[4][3];
};

// The grid's coordinates as the export writes them: the far edges at the
// grid's maximum.
struct SurfaceGrid {
    const WorkpieceGrid& g;
    double X(int32_t c) const {
        return c == g.lastCol ? g.gridMax[0] : g.origin.x + double(c) * g.pitch;
    }
    double Y(int32_t r) const {
        return r == g.lastRow ? g.gridMax[1] : g.origin.y + double(r) * g.pitch;
    }
    float H(int32_t r, int32_t c) const { return g.heights[int64_t(r) * g.nx + c]; }
    int32_t Index(int32_t r, int32_t c) const { return r * g.nx + c; }
    float Floor() const { return float(g.origin.z); }
};

void SetCorner(Quad& quad, int k, double x, double y, float z) {
    quad.q[k][0] = float(x);
    quad.q[k][1] = float(y);
    quad.q[k][2] = z;
}

// One export: the type, the stream and the binary facet count.
struct Export {
    int type;
    ExportStream& out;
    const SurfaceGrid& s;
    uint32_t facets = 0;

    bool IsStl() const { return type != kSaveVrmlFaces; }
    void Facet(const Quad& quad) { WriteStlFacet(type, out, quad.q, facets); }
};

// 3. The top surface: each cell not yet covered starts a quad, widened over
// the cells that continue its plane.
void WriteTopSurface(Export& e, std::vector<uint8_t>& covered) {
    const SurfaceGrid& s = e.s;
    const WorkpieceGrid& g = s.g;
    auto isCovered = [&](int32_t r, int32_t c) { return covered[size_t(s.Index(r, c))] != 0; };
    for (int32_t n = 0; n + 1 < g.ny; ++n) {
        for (int32_t c = 0; c + 1 < g.nx; ++c) {
            if (isCovered(n, c)) continue;
            const float h1 = s.H(n, c), h2 = s.H(n, c + 1);
            const float h3 = s.H(n + 1, c), h4 = s.H(n + 1, c + 1);
            int32_t q = c + 1, last = n + 1; // the far corner column and row
            if (h1 == h2 && h1 == h3 && h1 == h4) {
                // Flat: to the right, then down while the whole next corner row is level.
                while (q < g.lastCol && !isCovered(n, q) && s.H(n, q + 1) == h1 &&
                       s.H(n + 1, q + 1) == h1)
                    ++q;
                for (bool level = true; level && last < g.lastRow;) {
                    for (int32_t k = c; k <= q && level; ++k)
                        level = s.H(last + 1, k) == h1;
                    if (level) ++last;
                }
            } else if (h1 == h2 && h3 == h4) {
                // A ramp along Y: to the right while the two rows keep their heights.
                while (q < g.lastCol && !isCovered(n, q) && s.H(n, q + 1) == h1 &&
                       s.H(n + 1, q + 1) == h3)
                    ++q;
            } else if (h1 == h3 && h2 == h4) {
                // A ramp along X: down while the two columns keep their heights.
                while (last < g.lastRow && s.H(last + 1, c) == h1 && s.H(last + 1, c + 1) == h2)
                    ++last;
            }
            for (int32_t r = n; r < last; ++r)
                std::memset(&covered[size_t(s.Index(r, c))], 1, size_t(q - c));

            if (e.IsStl()) {
                Quad quad;
                SetCorner(quad, 0, s.X(c), s.Y(n), s.H(n, c));
                SetCorner(quad, 1, s.X(q), s.Y(n), s.H(n, q));
                SetCorner(quad, 2, s.X(c), s.Y(last), s.H(last, c));
                SetCorner(quad, 3, s.X(q), s.Y(last), s.H(last, q));
                e.Facet(quad);
                continue;
            }
            const int32_t a = s.Index(n, c), b = s.Index(n, q);
            const int32_t d = s.Index(last, c), f = s.Index(last, q);
            const bool rowsLevel = s.H(n, c) == s.H(n, q) && s.H(last, c) == s.H(last, q);
            const bool colsLevel = s.H(n, c) == s.H(last, c) && s.H(n, q) == s.H(last, q);
            if (rowsLevel || colsLevel) {
                e.out.Print("  %d %d %d %d -1,\n", a, b, f, d);
            } else {
                e.out.Print("  %d %d %d -1,\n", a, b, d);
                e.out.Print("  %d %d %d -1,\n", f, d, b);
            }
        }
    }
}

// The runs of one border profile: a quad from s to e wherever the profile
// changes, each handed to emit(s, e).
template <typename Height, typename Emit> void ForEachWallRun(int32_t points, Height h, Emit emit) {
    int32_t s = 0;
    for (int32_t e = 1; e < points; ++e) {
        if (h(s) != h(e) || e == points - 1 || h(e) != h(e + 1)) {
            emit(s, e);
            s = e;
        }
    }
}

// 4. The walls down to the floor, as STL quads.
void WriteStlWalls(Export& e) {
    const SurfaceGrid& s = e.s;
    const WorkpieceGrid& g = s.g;
    const float f = s.Floor();
    const double x0 = s.X(0), x1 = s.X(g.lastCol), y0 = s.Y(0), y1 = s.Y(g.lastRow);
    Quad quad;
    // Front (row 0) and back (last row) along X.
    ForEachWallRun(
        g.nx, [&](int32_t k) { return s.H(0, k); },
        [&](int32_t a, int32_t b) {
            SetCorner(quad, 0, s.X(a), y0, s.H(0, a));
            SetCorner(quad, 1, s.X(a), y0, f);
            SetCorner(quad, 2, s.X(b), y0, s.H(0, b));
            SetCorner(quad, 3, s.X(b), y0, f);
            e.Facet(quad);
        });
    // Right (last column) along Y.
    ForEachWallRun(
        g.ny, [&](int32_t k) { return s.H(k, g.lastCol); },
        [&](int32_t a, int32_t b) {
            SetCorner(quad, 0, x1, s.Y(a), s.H(a, g.lastCol));
            SetCorner(quad, 1, x1, s.Y(a), f);
            SetCorner(quad, 2, x1, s.Y(b), s.H(b, g.lastCol));
            SetCorner(quad, 3, x1, s.Y(b), f);
            e.Facet(quad);
        });
    ForEachWallRun(
        g.nx, [&](int32_t k) { return s.H(g.lastRow, k); },
        [&](int32_t a, int32_t b) {
            SetCorner(quad, 0, s.X(b), y1, s.H(g.lastRow, b));
            SetCorner(quad, 1, s.X(b), y1, f);
            SetCorner(quad, 2, s.X(a), y1, s.H(g.lastRow, a));
            SetCorner(quad, 3, s.X(a), y1, f);
            e.Facet(quad);
        });
    // Left (column 0) along Y.
    ForEachWallRun(
        g.ny, [&](int32_t k) { return s.H(k, 0); },
        [&](int32_t a, int32_t b) {
            SetCorner(quad, 0, x0, s.Y(b), s.H(b, 0));
            SetCorner(quad, 1, x0, s.Y(b), f);
            SetCorner(quad, 2, x0, s.Y(a), s.H(a, 0));
            SetCorner(quad, 3, x0, s.Y(a), f);
            e.Facet(quad);
        });
    // 5. The bottom.
    SetCorner(quad, 0, x0, y0, f);
    SetCorner(quad, 1, x0, y1, f);
    SetCorner(quad, 2, x1, y0, f);
    SetCorner(quad, 3, x1, y1, f);
    e.Facet(quad);
}

// 4-5. The walls and the bottom as VRML faces over the floor corners.
void WriteVrmlWalls(Export& e) {
    const SurfaceGrid& s = e.s;
    const WorkpieceGrid& g = s.g;
    ExportStream& out = e.out;
    const int32_t corner = g.nx * g.ny; // floor corners 0 (x0, y0), 1, 2, 3 (xmax, ymax)
    for (int32_t c = g.lastCol; c >= 0; --c)
        out.Print("%d,\n", s.Index(0, c));
    out.Print("%d %d -1,\n", corner + 0, corner + 1);
    for (int32_t r = g.lastRow; r >= 0; --r)
        out.Print("%d,\n", s.Index(r, g.lastCol));
    out.Print("%d %d -1,\n", corner + 1, corner + 3);
    for (int32_t c = 0; c <= g.lastCol; ++c)
        out.Print("%d,\n", s.Index(g.lastRow, c));
    out.Print("%d %d -1,\n", corner + 3, corner + 2);
    for (int32_t r = 0; r <= g.lastRow; ++r)
        out.Print("%d,\n", s.Index(r, 0));
    out.Print("%d %d -1,\n", corner + 2, corner + 0);
    out.Print("%d %d %d %d -1\n", corner + 0, corner + 2, corner + 3, corner + 1);
}

// 2. The header of each type.
void WriteHeader(Export& e, const char* path) {
    ExportStream& out = e.out;
    const SurfaceGrid& s = e.s;
    const WorkpieceGrid& g = s.g;
    if (e.type == kSaveStlText) {
        out.Print("solid\n");
    } else if (e.IsStl()) {
        // The file's name, blank-padded to 80 bytes without a terminating zero.
        char title[256] = {};
        FileNameOfPath(path, 1, title);
        char header[kStlHeaderBytes];
        std::memset(header, ' ', sizeof header);
        std::memcpy(header, title, std::min(std::strlen(title), sizeof header));
        const uint32_t zero = 0;
        out.Write(header, sizeof header);
        out.Write(&zero, sizeof zero);
    } else {
        WriteVrmlHeader(out);
        out.Print("  geometry IndexedFaceSet {\n    coord Coordinate {\n      point [\n");
        for (int32_t r = 0; r < g.ny; ++r)
            for (int32_t c = 0; c < g.nx; ++c)
                out.Print("        %f %f %f,\n", s.X(c), s.Y(r), double(s.H(r, c)));
        const double f = g.origin.z;
        out.Print("        %f %f %f,\n", s.X(0), s.Y(0), f);
        out.Print("        %f %f %f,\n", s.X(g.lastCol), s.Y(0), f);
        out.Print("        %f %f %f,\n", s.X(0), s.Y(g.lastRow), f);
        out.Print("        %f %f %f\n", s.X(g.lastCol), s.Y(g.lastRow), f);
        out.Print("      ]\n    }\n    coordIndex [\n");
    }
}

// 6. The end: the text trailer, the binary count, the VRML closing.
void WriteEnd(Export& e) {
    ExportStream& out = e.out;
    if (e.type == kSaveStlText) {
        out.Print("endsolid\n");
    } else if (e.type == kSaveVrmlFaces) {
        out.Print("    ]\n  }\n}\n");
    } else if (!out.failed) {
        uint32_t count = e.facets;
        if (e.type == kSaveStlBinarySwapped) ByteSwapWords(&count, 1);
        if (std::fseek(out.file, kStlCountOffset, SEEK_SET) != 0) {
            out.failed = true;
            return;
        }
        out.written -= sizeof count; // the count is written over, not added
        out.Write(&count, sizeof count);
    }
}

} // namespace

bool ExportStream::Write(const void* data, size_t size) {
    if (failed) return false;
    if (gExportWriteFailAt >= 0 && written + size > uint64_t(gExportWriteFailAt)) {
        errno = ENOSPC;
        failed = true;
        return false;
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        if (errno == 0) errno = EIO;
        failed = true;
        return false;
    }
    written += size;
    return true;
}

bool ExportStream::Print(const char* format, ...) {
    if (failed) return false;
    char line[kLineCapacity];
    va_list args;
    va_start(args, format);
    const int n = VFormatCLocale(line, sizeof line, format, args);
    va_end(args);
    if (n < 0 || size_t(n) >= sizeof line) {
        errno = EINVAL;
        failed = true;
        return false;
    }
    return Write(line, size_t(n));
}

int BeginExport(const char* path, FileReplacement& replacement, ExportStream& out) {
    out = ExportStream{};
    if (!BeginFileReplacement(path, replacement)) return kExportCannotCreate;
    out.file = replacement.stream;
    return 1;
}

int FinishExport(FileReplacement& replacement, ExportStream& out) {
    if (out.failed) {
        AbandonFileReplacement(replacement);
        return kExportWriteFailed;
    }
    return CommitFileReplacement(replacement) ? 1 : kExportWriteFailed;
}

bool WriteStlFacet(int type, ExportStream& out, const float quad[4][3], uint32_t& counter) {
    const float* triangles[2][3] = {{quad[0], quad[1], quad[2]}, {quad[3], quad[2], quad[1]}};
    for (const auto& t : triangles) {
        // The normal in doubles from the float vertices.
        double u[3], v[3], n[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = double(t[1][k]) - double(t[0][k]);
            v[k] = double(t[2][k]) - double(t[0][k]);
        }
        n[0] = u[1] * v[2] - u[2] * v[1];
        n[1] = u[2] * v[0] - u[0] * v[2];
        n[2] = u[0] * v[1] - u[1] * v[0];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length == 0.0) continue;
        for (double& x : n)
            x /= length;
        if (type == kSaveStlText) {
            out.Print("  facet normal %f %f %f\n    outer loop\n", n[0], n[1], n[2]);
            for (const float* p : t)
                out.Print("      vertex %f %f %f\n", double(p[0]), double(p[1]), double(p[2]));
            out.Print("    endloop\n  endfacet\n");
        } else {
            float words[12] = {float(n[0]), float(n[1]), float(n[2])};
            for (int k = 0; k < 3; ++k)
                std::memcpy(words + 3 + 3 * k, t[k], 3 * sizeof(float));
            if (type == kSaveStlBinarySwapped) ByteSwapWords(words, 12);
            const uint8_t attribute[2] = {0, 0};
            out.Write(words, sizeof words);
            out.Write(attribute, sizeof attribute);
            ++counter;
        }
    }
    return !out.failed;
}

int WriteStlVrml(int type) {
    return WriteStlVrmlFile(type, gCommandLineRequest.outputPath.c_str());
}

int WriteStlVrmlFile(int type, const char* path) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (type < kSaveStlText || type > kSaveVrmlFaces) return kExportBadKind;
    if (g.heights == nullptr || g.surfaceState == 0 || g.nx < 2 || g.ny < 2)
        return kExportNoWorkpiece;

    // 1. The covered map, then the new file.
    std::vector<uint8_t> covered;
    try {
        covered.assign(size_t(g.cellCount), 0);
    } catch (const std::bad_alloc&) {
        return kExportNoMemory;
    }
    FileReplacement replacement;
    ExportStream out;
    const int begun = BeginExport(path, replacement, out);
    if (begun != 1) return begun;

    // 2-6. Header, top, walls, bottom, end.
    const SurfaceGrid s{g};
    Export e{type, out, s};
    WriteHeader(e, path);
    WriteTopSurface(e, covered);
    if (e.IsStl())
        WriteStlWalls(e);
    else
        WriteVrmlWalls(e);
    WriteEnd(e);
    return FinishExport(replacement, out);
}

void ResetStlExport() {
    gExportWriteFailAt = -1;
}
