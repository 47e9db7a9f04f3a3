// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "filepreview.h"

#include "platform/imageencoding.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brisklet {

namespace {
const QStringList previewImageExtensions{"png",  "jpg", "jpeg", "gif", "webp", "heic",
                                         "heif", "tif", "tiff", "bmp", "avif"};
}

std::optional<QUrl> previewCandidate(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.path().endsWith(QLatin1Char('/')) &&
            previewImageExtensions.contains(QFileInfo(url.path()).suffix().toLower()))
            return url; // only this one is tried, whether it loads or not
    }
    return std::nullopt;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maximumBytes, std::chrono::milliseconds deadline)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<QByteArray> bytes;
    };
    // The read runs on a thread of its own: a file on a stalled network mount may block
    // in the kernel for minutes, and the caller must not wait that long. Such a thread
    // is left behind and ends when the read does; while a few are stuck, no more are
    // started, so a hung mount cannot pile them up.
    static std::atomic<int> readsInFlight{0};
    if (readsInFlight.fetch_add(1) >= maximumStalledReads) {
        readsInFlight.fetch_sub(1);
        return std::nullopt;
    }
    auto shared = std::make_shared<Shared>();
    std::thread([shared, native = QFile::encodeName(path), maximumBytes] {
        std::optional<QByteArray> bytes;
        // O_NONBLOCK: opening a FIFO does not wait for a writer; it is refused below.
        const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maximumBytes) {
            QByteArray data(qsizetype(info.st_size), Qt::Uninitialized);
            qsizetype filled = 0;
            while (filled < data.size()) {
                const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                filled += n;
            }
            if (filled == data.size())
                bytes = std::move(data);
        }
        if (fd >= 0)
            ::close(fd);
        std::lock_guard lock(shared->mutex);
        shared->bytes = std::move(bytes);
        shared->finished = true;
        shared->done.notify_all();
        readsInFlight.fetch_sub(1);
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, deadline, [&] { return shared->finished; }))
        return std::nullopt;
    return std::move(shared->bytes);
}

CopiedImage prepareImageFile(const QString &path)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, maximumImageFileBytes, std::chrono::seconds(3));
    if (!bytes)
        return {};
    return receiveCopiedImage(*bytes);
}

} // namespace brisklet
