// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "model/pendingcapture.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace brisklet {

namespace {

constexpr quint32 recordMagic = 0x42504331; // "BPC1"
enum class Kind : quint8 { image, files, text };
constexpr qsizetype keptFileReferences = 1000; // ClipboardCapture::maximumFileReferences

void writeOptional(QDataStream &out, const std::optional<QString> &value)
{
    out << value.has_value() << value.value_or(QString());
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

namespace {

// True when `path` is a directory itself, not a link to one elsewhere.
bool isRealDirectory(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

QString writePendingCapture(const QString &historyDirectory, const CopiedContent &content, QString *error)
{
    const QString directory = pendingCaptureDirectory(historyDirectory);
    if (!QDir().mkpath(directory) || !isRealDirectory(directory) ||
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
    // Every byte on disk, or no record: a full disk can take a record's bytes and still
    // let it be renamed into place, empty.
    const qint64 written = file.pos();
    if (out.status() != QDataStream::Ok || !file.flush() || file.error() != QFileDevice::NoError || !file.commit()) {
        *error = file.errorString();
        return {};
    }
    if (QFileInfo(path).size() != written) {
        QFile::remove(path);
        *error = QStringLiteral("the record could not be written whole");
        return {};
    }
    return path;
}

QStringList pendingCaptureRecords(const QString &historyDirectory)
{
    // Only files: a link there is never followed (nor read: readPendingCapture refuses one).
    const QDir directory(pendingCaptureDirectory(historyDirectory));
    if (!isRealDirectory(directory.path()))
        return {};
    QStringList paths;
    for (const QString &name :
         directory.entryList({QStringLiteral("*.capture")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name))
        paths << directory.filePath(name);
    return paths;
}

namespace {

// A program's name, as the history shows it.
constexpr qsizetype maximumSourceLength = 1024;
// A file reference as a URL: the longest path Linux opens, every byte percent-encoded.
constexpr qsizetype maximumURLLength = 8 + 3 * 4096;

// The record at `path` when it is a file of this user's (never through a link), opened
// for reading; `error` otherwise.
bool openRecord(QFile &file, const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ELOOP ? QStringLiteral("the record is a link") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
        ::close(fd);
        *error = QStringLiteral("the record is not a file of this user's");
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return false;
    }
    return true;
}

// A string the record says is at most `maximum` characters long; nullopt for a longer
// one, which is not read.
std::optional<QString> readBoundedString(QDataStream &in, qsizetype maximum)
{
    quint32 bytes = 0;
    in >> bytes;
    if (bytes == 0xffffffff)
        return QString(); // a null string
    if (in.status() != QDataStream::Ok || bytes % 2 != 0 || bytes / 2 > quint32(maximum))
        return std::nullopt;
    QString value(qsizetype(bytes / 2), Qt::Uninitialized);
    if (in.readRawData(reinterpret_cast<char *>(value.data()), int(bytes)) != int(bytes))
        return std::nullopt;
    // Written in the stream's order, big-endian.
    for (QChar &c : value)
        c = QChar(qFromBigEndian(c.unicode()));
    return value;
}

} // namespace

std::optional<CopiedContent> readPendingCapture(const QString &path, qint64 maximumBytes, QString *error)
{
    QFile file;
    if (!openRecord(file, path, error))
        return std::nullopt;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    CopiedContent content;
    quint32 magic = 0;
    quint8 kind = 0;
    const auto incomplete = [&](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    in >> magic;
    if (magic != recordMagic)
        return incomplete(QStringLiteral("the record is no copy's"));
    // The id names the files the copy gets in the history's folders: nothing but an id of
    // ours is taken.
    const std::optional<QString> id = readBoundedString(in, 36);
    if (!id || !isItemId(*id))
        return incomplete(QStringLiteral("the record's id is not an item id"));
    content.item.id = *id;
    in >> content.item.createdAt;
    bool hasSource = false;
    in >> hasSource;
    const std::optional<QString> source = readBoundedString(in, maximumSourceLength);
    if (!source)
        return incomplete(QStringLiteral("the record's source is too long"));
    if (hasSource)
        content.item.sourceApp = *source;
    in >> kind;
    bool complete = in.status() == QDataStream::Ok;
    if (complete && kind == quint8(Kind::files)) {
        qint64 count = 0;
        quint32 kept = 0;
        in >> count >> kept;
        complete = in.status() == QDataStream::Ok && kept > 0 && kept <= quint32(keptFileReferences) &&
                   count >= qint64(kept) && count <= std::numeric_limits<int>::max();
        for (quint32 i = 0; complete && i < kept; ++i) {
            const std::optional<QString> url = readBoundedString(in, maximumURLLength);
            complete = url.has_value();
            if (complete)
                content.fileURLs << QUrl(*url, QUrl::StrictMode);
        }
        content.fileCount = qsizetype(count);
    } else if (complete && kind == quint8(Kind::image)) {
        quint32 bytes = 0;
        in >> bytes;
        if (bytes != 0 && bytes != 0xffffffff) {
            // A picture as it came: no larger than a copy may be.
            complete = qint64(bytes) <= maximumBytes && qint64(bytes) <= file.size();
            QByteArray png;
            if (complete) {
                png.resize(qsizetype(bytes));
                complete = in.readRawData(png.data(), int(bytes)) == int(bytes);
            }
            if (complete)
                content.image = takeCopiedImage(png);
        } else {
            qint32 format = 0, width = 0, height = 0;
            qreal ratio = 1;
            qint64 bytesPerLine = 0;
            in >> format >> width >> height >> ratio >> bytesPerLine;
            // Pixels as the reader left them: no more than a copied picture may have.
            if (in.status() == QDataStream::Ok && format > QImage::Format_Invalid && format < QImage::NImageFormats &&
                width > 0 && height > 0 && qint64(width) * height <= maximumImagePixels && ratio > 0 && ratio <= 16 &&
                bytesPerLine > 0 && bytesPerLine <= file.size() / height) {
                QImage image(width, height, QImage::Format(format));
                if (image.isNull() || image.bytesPerLine() != bytesPerLine ||
                    !readRaw(in, image.bits(), image.sizeInBytes()))
                    image = QImage();
                image.setDevicePixelRatio(ratio);
                content.image = {.image = image, .size = image.size()};
            }
        }
        complete = complete && !content.image.isNull();
    } else if (complete && kind == quint8(Kind::text)) {
        qint64 bytes = -1;
        in >> bytes;
        // Every character took a byte at least when it was copied: a text of more
        // characters than a copy may have bytes is no copy's, and is not read.
        complete = bytes >= 0 && bytes % 2 == 0 && bytes <= file.size() && bytes / 2 <= maximumBytes &&
                   bytes <= std::numeric_limits<int>::max();
        if (complete) {
            QString text(bytes / 2, Qt::Uninitialized);
            complete = in.readRawData(reinterpret_cast<char *>(text.data()), int(bytes)) == bytes;
            content.text = std::move(text);
        }
    } else {
        complete = false;
    }
    if (!complete || in.status() != QDataStream::Ok)
        return incomplete(QStringLiteral("the record is incomplete"));
    return content;
}

} // namespace brisklet
