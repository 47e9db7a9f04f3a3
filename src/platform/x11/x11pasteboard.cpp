// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "x11pasteboard.h"

#include <xcb/xcb.h>

#include "platform/freedmemory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace brisklet::x11 {

namespace {
constexpr qsizetype largeContentBytes = 1024 * 1024;
} // namespace

X11Pasteboard::X11Pasteboard(QObject *parent) : Pasteboard(parent)
{
    QPointer<X11Pasteboard> self(this);
    m_reader = std::make_unique<SelectionReader>([self](ClipboardSnapshot snapshot) {
        // Runs on the reader's thread: hand the snapshot to ours.
        QMetaObject::invokeMethod(
            self.data(),
            [self, snapshot = std::move(snapshot)]() mutable {
                if (self)
                    self->publish(std::move(snapshot));
            },
            Qt::QueuedConnection);
    });
    // Qt's own connection writes the clipboard: its windows are ours.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        const xcb_setup_t *setup = xcb_get_setup(x11->connection());
        m_reader->setOwnClient(setup->resource_id_base, setup->resource_id_mask);
    }
}

X11Pasteboard::~X11Pasteboard() = default;

void X11Pasteboard::publish(ClipboardSnapshot snapshot)
{
    m_snapshotSerial = snapshot.serial;
    m_snapshot = std::move(snapshot);
    ++m_changeCount;
    emit contentChanged();
}

void X11Pasteboard::keepAlive(qint64 changeCount, KeptContent content)
{
    // Only the latest change another application made can outlive it.
    if (changeCount == m_changeCount && m_snapshotSerial != 0)
        m_reader->keep(m_snapshotSerial, std::move(content));
}

void X11Pasteboard::finishReading(std::chrono::milliseconds budget, std::chrono::milliseconds limit)
{
    m_reader->finish(budget, limit);
    // What the reader delivered was posted to this thread, whose event loop has ended:
    // it is published now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void X11Pasteboard::releaseContent()
{
    const qsizetype held = m_snapshot.image.image.sizeInBytes() + m_snapshot.image.png.size() +
                           m_snapshot.image.offered.size() + (m_snapshot.text ? m_snapshot.text->size() * 2 : 0);
    m_snapshot = {};
    // A screenshot passes through several buffers of tens of megabytes (the transfer,
    // the decoded picture, its encodings): once they are freed, they go back.
    if (held > largeContentBytes)
        returnFreedMemory();
}

void X11Pasteboard::setContentLimit(qint64 bytes)
{
    m_reader->setContentLimit(bytes);
}

qint64 X11Pasteboard::write(QMimeData *data, ClipboardSnapshot written)
{
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    m_snapshot = std::move(written);
    m_snapshotSerial = 0;
    announceOwnChange();
    return ++m_changeCount;
}

void X11Pasteboard::copyToPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !clipboard->ownsClipboard())
        return;
    const QMimeData *current = clipboard->mimeData(QClipboard::Clipboard);
    if (!current)
        return;
    // A copy of every format: the clipboard keeps its own object.
    auto *copy = new QMimeData;
    for (const QString &format : current->formats())
        copy->setData(format, current->data(format));
    if (current->hasImage())
        copy->setImageData(current->imageData());
    clipboard->setMimeData(copy, QClipboard::Selection);
}

qint64 X11Pasteboard::clear()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    m_snapshot = {};
    m_snapshotSerial = 0;
    announceOwnChange();
    return ++m_changeCount;
}

// Our own writes move the count too, and are announced like any change, once the
// writer has heard which count is its own: on the next turn of the event loop.
void X11Pasteboard::announceOwnChange()
{
    QMetaObject::invokeMethod(this, &Pasteboard::contentChanged, Qt::QueuedConnection);
}

qint64 X11Pasteboard::writeString(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    return write(data, {.text = text});
}

qint64 X11Pasteboard::writeFileURLs(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    // File managers paste a copy of the files from this one.
    QByteArray gnome = "copy";
    for (const QUrl &url : urls)
        gnome += '\n' + url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return write(data, {.fileURLs = urls});
}

qint64 X11Pasteboard::writeImage(const QImage &image)
{
    auto *data = new QMimeData;
    data->setImageData(image);
    return write(data, {.image = {.image = image, .size = image.size()}});
}

} // namespace brisklet::x11
