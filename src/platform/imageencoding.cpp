// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "imageencoding.h"

#include <QBuffer>
#include <QImageWriter>

namespace brisklet {

QByteArray encodeLosslessPNG(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(-1); // libpng's default compression: the fixed setting
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace brisklet
