// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "waylandpasteboard.h"

#include "platform/freedmemory.h"

#include <QCoreApplication>
#include <QPointer>

namespace brisklet::wayland {

namespace {
constexpr qsizetype largeContentBytes = 1024 * 1024;
} // namespace

WaylandPasteboard::WaylandPasteboard(QObject *parent) : Pasteboard(parent)
{
    QPointer<WaylandPasteboard> self(this);
    m_clipboard = std::make_unique<WaylandClipboard>([self](WaylandSnapshot snapshot) {
        // Runs on the clipboard's thread: hand the snapshot to ours.
        QMetaObject::invokeMethod(
            self.data(),
            [self, snapshot = std::move(snapshot)]() mutable {
                if (self)
                    self->publish(std::move(snapshot));
            },
            Qt::QueuedConnection);
    });
}

WaylandPasteboard::~WaylandPasteboard() = default;

std::optional<CopyingProgram> WaylandPasteboard::copyingProgram() const
{
    if (m_snapshotSerial == 0)
        return std::nullopt; // our own write
    return CopyingProgram{-1, unnamedSource(), {}};
}

void WaylandPasteboard::publish(WaylandSnapshot snapshot)
{
    m_snapshotSerial = snapshot.serial;
    m_snapshot = std::move(snapshot);
    ++m_changeCount;
    emit contentChanged();
}

void WaylandPasteboard::keepAlive(qint64 changeCount, KeptContent content)
{
    // Only the latest change another application made can outlive it.
    if (changeCount == m_changeCount && m_snapshotSerial != 0)
        m_clipboard->keep(m_snapshotSerial, std::move(content));
}

void WaylandPasteboard::finishReading(std::chrono::milliseconds budget, std::chrono::milliseconds limit)
{
    m_clipboard->finish(budget, limit);
    // What the clipboard delivered was posted to this thread, whose event loop has
    // ended: it is published now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void WaylandPasteboard::releaseContent()
{
    const qsizetype held = m_snapshot.image.image.sizeInBytes() + m_snapshot.image.png.size() +
                           m_snapshot.image.offered.size() + (m_snapshot.text ? m_snapshot.text->size() * 2 : 0);
    m_snapshot = {};
    if (held > largeContentBytes)
        returnFreedMemory();
}

qint64 WaylandPasteboard::write(std::optional<ServedContent> served, WaylandSnapshot written)
{
    m_clipboard->write(std::move(served));
    m_snapshot = std::move(written);
    m_snapshotSerial = 0;
    // Announced like any change, once the writer has heard which count is its own.
    QMetaObject::invokeMethod(this, &Pasteboard::contentChanged, Qt::QueuedConnection);
    return ++m_changeCount;
}

void WaylandPasteboard::copyToPrimarySelection()
{
    if (m_snapshotSerial == 0) // the clipboard holds our own write
        m_clipboard->copyToPrimarySelection();
}

qint64 WaylandPasteboard::clear()
{
    return write(std::nullopt, {});
}

qint64 WaylandPasteboard::writeString(const QString &text)
{
    ServedContent served;
    served.kept.text = text;
    return write(std::move(served), {.text = text});
}

qint64 WaylandPasteboard::writeFileURLs(const QList<QUrl> &urls)
{
    ServedContent served;
    served.kept.fileURLs = urls;
    return write(std::move(served), {.fileURLs = urls});
}

qint64 WaylandPasteboard::writeImage(const QImage &image)
{
    ServedContent served;
    served.image = image;
    return write(std::move(served), {.image = {.image = image, .size = image.size()}});
}

} // namespace brisklet::wayland
