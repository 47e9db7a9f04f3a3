// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "model/pendingcapture.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace brisklet {

namespace {

constexpr quint32 recordMagic = 0x42504331; // "BPC1"
enum class Kind : quint8 { image, files, text };
constexpr qsizetype keptFileReferences = 1000; // ClipboardCapture::maximumFileReferences

void writeOptional(QDataStream &out, const std::optional<QString> &value)
{
    out << value.has_value() << value.value_or(QString());
}

std::optional<QString> readOptional(QDataStream &in)
{
    bool has = false;
    QString value;
    in >> has >> value;
    return has ? std::optional(value) : std::nullopt;
}

// Raw bytes, in this machine's order: the record is read back by the same machine.
void writeRaw(QDataStream &out, const void *data, qint64 bytes)
{
    out << bytes;
    out.writeRawData(static_cast<const char *>(data), int(bytes));
}

bool readRaw(QDataStream &in, void *data, qint64 bytes)
{
    qint64 stored = -1;
    in >> stored;
    return stored == bytes && in.readRawData(static_cast<char *>(data), int(bytes)) == bytes;
}

} // namespace

QString pendingCaptureDirectory(const QString &historyDirectory)
{
    return QDir(historyDirectory).filePath(QStringLiteral("Pending"));
}

QString writePendingCapture(const QString &historyDirectory, const CopiedContent &content, QString *error)
{
    const QString directory = pendingCaptureDirectory(historyDirectory);
    if (!QDir().mkpath(directory) ||
        !QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("the folder %1 cannot be made").arg(directory);
        return {};
    }
    const QString path = QDir(directory).filePath(
        QStringLiteral("%1-%2.capture").arg(content.item.createdAt, 12, 10, QLatin1Char('0')).arg(content.item.id));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = file.errorString();
        return {};
    }
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << recordMagic << content.item.id << content.item.createdAt;
    writeOptional(out, content.item.sourceApp);
    if (!content.fileURLs.isEmpty()) {
        out << quint8(Kind::files) << qint64(std::max(content.fileCount, content.fileURLs.size()));
        QStringList urls;
        for (const QUrl &url : content.fileURLs.first(std::min(content.fileURLs.size(), keptFileReferences)))
            urls << url.toString(QUrl::FullyEncoded);
        out << urls;
    } else if (!content.image.isNull()) {
        // An image not converted yet is kept as it came; the next start converts it.
        const bool asItCame = !content.image.offered.isEmpty();
        out << quint8(Kind::image) << (asItCame ? content.image.offered : content.image.png);
        if (!asItCame && content.image.png.isEmpty()) {
            const QImage &image = content.image.image;
            out << qint32(image.format()) << qint32(image.width()) << qint32(image.height()) << image.devicePixelRatio()
                << qint64(image.bytesPerLine());
            writeRaw(out, image.constBits(), image.sizeInBytes());
        }
    } else {
        const QString text = content.text.value_or(QString());
        out << quint8(Kind::text);
        writeRaw(out, text.constData(), text.size() * qint64(sizeof(QChar)));
    }
    if (out.status() != QDataStream::Ok || !file.commit()) {
        *error = file.errorString();
        return {};
    }
    return path;
}

QStringList pendingCaptureRecords(const QString &historyDirectory)
{
    const QDir directory(pendingCaptureDirectory(historyDirectory));
    QStringList paths;
    for (const QString &name : directory.entryList({QStringLiteral("*.capture")}, QDir::Files, QDir::Name))
        paths << directory.filePath(name);
    return paths;
}

std::optional<CopiedContent> readPendingCapture(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    CopiedContent content;
    quint32 magic = 0;
    quint8 kind = 0;
    in >> magic >> content.item.id >> content.item.createdAt;
    content.item.sourceApp = readOptional(in);
    in >> kind;
    bool complete = magic == recordMagic && in.status() == QDataStream::Ok && !content.item.id.isEmpty();
    if (complete && kind == quint8(Kind::files)) {
        qint64 count = 0;
        QStringList urls;
        in >> count >> urls;
        for (const QString &url : std::as_const(urls))
            content.fileURLs << QUrl(url, QUrl::StrictMode);
        content.fileCount = qsizetype(count);
        complete = !content.fileURLs.isEmpty();
    } else if (complete && kind == quint8(Kind::image)) {
        QByteArray png;
        in >> png;
        if (!png.isEmpty()) {
            content.image = takeCopiedImage(png);
        } else {
            qint32 format = 0, width = 0, height = 0;
            qreal ratio = 1;
            qint64 bytesPerLine = 0;
            in >> format >> width >> height >> ratio >> bytesPerLine;
            if (in.status() == QDataStream::Ok && format > QImage::Format_Invalid && format < QImage::NImageFormats &&
                width > 0 && height > 0) {
                QImage image(width, height, QImage::Format(format));
                if (image.bytesPerLine() != bytesPerLine || !readRaw(in, image.bits(), image.sizeInBytes()))
                    image = QImage();
                image.setDevicePixelRatio(ratio);
                content.image = {.image = image, .size = image.size()};
            }
        }
        complete = !content.image.isNull();
    } else if (complete && kind == quint8(Kind::text)) {
        qint64 bytes = -1;
        in >> bytes;
        complete = bytes >= 0 && bytes % 2 == 0 && bytes <= file.size();
        if (complete) {
            QString text(bytes / 2, Qt::Uninitialized);
            complete = in.readRawData(reinterpret_cast<char *>(text.data()), int(bytes)) == bytes;
            content.text = std::move(text);
        }
    } else {
        complete = false;
    }
    if (!complete || in.status() != QDataStream::Ok) {
        *error = QStringLiteral("the record is incomplete");
        return std::nullopt;
    }
    return content;
}

} // namespace brisklet
