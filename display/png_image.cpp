// The PNG writer through libpng and the capture of a canvas rectangle into
// RGB rows.
#include "display/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <new>
#include <vector>

#include "platform/canvas.h"
#include "workpiece/shell_services.h"

namespace {

// libpng's errors leave through longjmp to the write's set-up; nothing is
// printed.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The libpng calls of one write. Only plain data lives in this frame, since
// an error leaves it through longjmp. 1 when the whole image was written.
int RunPngWrite(FILE* file, const uint8_t* const* rows, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr) return 0;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 1;
}

} // namespace

int WritePngFile(const char* path, const uint8_t* const* rows, int width, int height) {
    if (path == nullptr || rows == nullptr || width < 1 || height < 1 || width > kMaxPngSide ||
        height > kMaxPngSide)
        return 0;
    FILE* file = OpenStream(path, "wb");
    if (file == nullptr) return 0;
    int written = RunPngWrite(file, rows, width, height);
    if (std::ferror(file)) written = 0;
    if (std::fclose(file) != 0) written = 0;
    if (!written) {
        // Only a plain file is removed: a device or pipe given as the path
        // stays.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) std::filesystem::remove(path, error);
        return 0;
    }
    return 1;
}

int SaveWindowAsPng(const char* path, const Canvas* canvas, int x, int y, int width, int height) {
    if (canvas == nullptr) return 0;
    // 1-2. Capture the part of the rectangle inside the buffer.
    std::vector<uint32_t> pixels;
    UiRect got;
    if (!CaptureCanvasRect(*canvas, x, y, width, height, &got, &pixels)) return 0;
    const int w = got.right - got.left, h = got.bottom - got.top;
    // 3. Rows of red, green and blue: bytes 2, 1 and 0 of each pixel.
    std::vector<uint8_t> bytes;
    std::vector<const uint8_t*> rows;
    try {
        bytes.resize(size_t(w) * 3 * size_t(h));
        rows.resize(size_t(h));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int row = 0; row < h; ++row) {
        uint8_t* out = bytes.data() + size_t(row) * size_t(w) * 3;
        const uint32_t* in = pixels.data() + size_t(row) * size_t(w);
        for (int col = 0; col < w; ++col) {
            out[3 * col] = uint8_t(in[col] >> 16);
            out[3 * col + 1] = uint8_t(in[col] >> 8);
            out[3 * col + 2] = uint8_t(in[col]);
        }
        rows[size_t(row)] = out;
    }
    // 4. Write the file.
    return WritePngFile(path, rows.data(), w, h);
}
