// The model's UTF-8 strings and pixels as Qt's and back. Qt side only.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstring>
#include <string>

#include "platform/ui.h"

inline QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline std::string FromQt(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The image's pixels as 0xFFRRGGBB into out; 0 when out cannot take them.
inline int BitmapOfQtImage(const QImage& image, MemoryBitmap* out) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (!CreateMemoryBitmap(*out, rgb.width(), rgb.height())) return 0;
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(out->pixels.data() + size_t(y) * size_t(rgb.width()), rgb.constScanLine(y),
                    size_t(rgb.width()) * 4);
    return 1;
}
