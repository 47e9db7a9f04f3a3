// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/copyingprogram.h"
#include "platform/filepreview.h"
#include "platform/imageencoding.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace brisklet {

// A change's content as the history keeps it, for a back end that can serve it again
// once the application that copied it is gone: the text itself or the file that holds
// a long one (UTF-8), the file references, or the image's PNG file.
struct KeptContent {
    std::optional<QString> text;
    QString textFile;
    QList<QUrl> fileURLs;
    QString imageFile;
};

// The system clipboard as capture and paste see it: a change counter and the
// content of the latest change, read without ever waiting on another application.
class Pasteboard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    Pasteboard(const Pasteboard &) = delete;
    Pasteboard &operator=(const Pasteboard &) = delete;

    // True when contentChanged reports every change: nothing then needs polling.
    virtual bool notifiesChanges() const { return false; }
    // Moves by one for every new content another application publishes and for every
    // write of ours, so the count a write returns identifies that write's change.
    virtual qint64 changeCount() const = 0;
    // The file references of the current content, in order (file URLs only; a
    // directory's path ends in '/'); empty when there are none.
    virtual QList<QUrl> readFileURLs() const = 0;
    // The image of the current content as receiveCopiedImage takes it, read where it
    // costs the main thread nothing; null when there is none or it is refused. Our
    // own writes give their pixels (no PNG).
    virtual CopiedImage readImage() const = 0;
    // The preview of readFileURLs()'s previewCandidate, loaded (prepareImageFile)
    // where it costs the main thread nothing; nullopt when it was not prepared (the
    // caller then loads the file itself).
    virtual std::optional<CopiedImage> readFilePreview() const = 0;
    // The plain text of the current content; nullopt when there is none.
    virtual std::optional<QString> readString() const = 0;
    // True when the owner marked the content as a secret (a password manager's
    // "x-kde-passwordManagerHint" of "secret"): such content is never kept.
    virtual bool isConcealed() const = 0;
    // The program that made the current content, when the back end can tell; nullopt
    // when it cannot (or for our own writes).
    virtual std::optional<CopyingProgram> copyingProgram() const { return std::nullopt; }
    // Copies made by these programs (names as CopyingProgram gives them, compared
    // without regard to case) are secrets: isConcealed() is true and nothing is read.
    virtual void setConcealingPrograms(const QStringList &names) { Q_UNUSED(names); }
    // The capture has read the current content: a back end may let go of its copy, so
    // a long text or a large image does not stay in memory until the next copy.
    virtual void releaseContent() {}
    // Content larger than this many bytes in any one format is not read: the transfer
    // stops there and the change is skipped (logged). Zero means no limit of our own.
    virtual void setContentLimit(qint64 bytes) { Q_UNUSED(bytes); }
    // Change `changeCount` is stored as `content`: where the clipboard empties when the
    // application that copied exits, a back end serves it from there. Never called for
    // a secret; ignored once a newer change came.
    virtual void keepAlive(qint64 changeCount, KeptContent content)
    {
        Q_UNUSED(changeCount);
        Q_UNUSED(content);
    }

    // Offers the clipboard's current content as the primary selection too, for a
    // target that pastes that one (xterm's Shift+Insert). Does nothing where there is
    // no primary selection or the clipboard is not ours.
    virtual void copyToPrimarySelection() {}

    // At a quit: a copy still being read may finish within `budget` (milliseconds), or
    // within `limit` while its parts keep coming (quitPartGrace), and is announced with
    // contentChanged before this returns; nothing is read after. A read that cannot
    // finish in time is dropped. Returns at once where reads never wait on another
    // application.
    virtual void finishReading(std::chrono::milliseconds budget, std::chrono::milliseconds limit)
    {
        Q_UNUSED(budget);
        Q_UNUSED(limit);
    }

    // Each write replaces the content and returns the change count it produced.
    virtual qint64 clear() = 0;
    virtual qint64 writeString(const QString &text) = 0;
    virtual qint64 writeFileURLs(const QList<QUrl> &urls) = 0;
    virtual qint64 writeImage(const QImage &image) = 0;

signals:
    // New content from another application is readable now: a poll need not wait.
    void contentChanged();
};

} // namespace brisklet
