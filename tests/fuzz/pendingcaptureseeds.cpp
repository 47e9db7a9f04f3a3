// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Writes real pending records, one of each kind of content, with writePendingCapture
// into the folder named (tests/fuzz/corpus/pendingcapture): seeds the fuzzer starts
// from instead of guessing the layout.
#include "model/pendingcapture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace brisklet;

namespace {

QImage pattern(QImage::Format format)
{
    QImage image(3, 2, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromRgb(x * 90, y * 200, 60, 128 + x * 40));
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QTemporaryDir history;
    QList<std::pair<QString, CopiedContent>> seeds;
    const auto add = [&](const char *name, CopiedContent content) {
        content.item.id = QStringLiteral("5f0c6b2e-6a55-4c1b-9e0b-%1").arg(seeds.size() + 1, 12, 10, QLatin1Char('0'));
        content.item.createdAt = 1'700'000'000 + seeds.size();
        if (seeds.size() % 2 == 0)
            content.item.sourceApp = QStringLiteral("org.example.Editor");
        seeds.append({QString::fromLatin1(name), content});
    };
    CopiedContent text;
    text.text = QStringLiteral("a copied text\r\nwith two lines, \u00e9 and \U0001F600");
    add("text", text);
    CopiedContent pixels;
    pixels.image = {.image = pattern(QImage::Format_ARGB32_Premultiplied), .size = QSize(3, 2)};
    add("image-pixels", pixels);
    CopiedContent indexed;
    indexed.image = {.image = pattern(QImage::Format_RGB888).convertToFormat(QImage::Format_Indexed8),
                     .size = QSize(3, 2)};
    add("image-indexed", indexed);
    CopiedContent png;
    png.image = takeCopiedImage(encoded(pattern(QImage::Format_ARGB32), "png"));
    add("image-png", png);
    CopiedContent offered;
    offered.image = receiveCopiedImage(encoded(pattern(QImage::Format_RGB32), "bmp"));
    add("image-offered", offered);
    CopiedContent files;
    files.fileURLs = {QUrl::fromLocalFile(QStringLiteral("/home/user/Pictures/holiday 1.jpg")),
                      QUrl::fromLocalFile(QStringLiteral("/home/user/Documents/")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/caf\u00e9.txt"))};
    files.fileCount = 5;
    add("files", files);

    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const auto &[name, content] : std::as_const(seeds)) {
        QString error;
        const QString written = writePendingCapture(history.path(), content, &error);
        const QString seed = folder.filePath(QStringLiteral("record-%1.capture").arg(name));
        QFile::remove(seed);
        if (written.isEmpty() || !QFile::copy(written, seed)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(seed), qPrintable(error));
            return 1;
        }
        QFile::setPermissions(seed, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        std::printf("%s\n", qPrintable(seed));
    }
    return 0;
}
