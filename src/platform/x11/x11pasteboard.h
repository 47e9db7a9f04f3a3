// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/pasteboard.h"
#include "platform/x11/selectionreader.h"

#include <memory>

class QMimeData;

namespace brisklet::x11 {

// The CLIPBOARD selection. Other applications' content is read on the selection
// reader's thread and published here as a complete snapshot before the change count
// moves; our own writes go through QClipboard, which serves them to other
// applications. Needs a QGuiApplication on the xcb platform.
class X11Pasteboard final : public Pasteboard {
    Q_OBJECT

public:
    explicit X11Pasteboard(QObject *parent = nullptr);
    ~X11Pasteboard() override;

    // False when no X display with XFIXES could be watched.
    bool isWatching() const { return m_reader && m_reader->isRunning(); }

    // The reader hears of every owner change (XFixes), and the count moves only then.
    bool notifiesChanges() const override { return true; }
    qint64 changeCount() const override { return m_changeCount; }
    QList<QUrl> readFileURLs() const override { return m_snapshot.fileURLs; }
    CopiedImage readImage() const override { return m_snapshot.image; }
    std::optional<CopiedImage> readFilePreview() const override { return m_snapshot.filePreview; }
    std::optional<QString> readString() const override { return m_snapshot.text; }
    bool isConcealed() const override { return m_snapshot.concealed; }
    std::optional<CopyingProgram> copyingProgram() const override { return m_snapshot.program; }
    void setConcealingPrograms(const QStringList &names) override { m_reader->setConcealingPrograms(names); }
    void releaseContent() override;
    void setContentLimit(qint64 bytes) override;
    void keepAlive(qint64 changeCount, KeptContent content) override;

    void copyToPrimarySelection() override;
    void finishReading(std::chrono::milliseconds budget, std::chrono::milliseconds limit) override;

    qint64 clear() override;
    qint64 writeString(const QString &text) override;
    qint64 writeFileURLs(const QList<QUrl> &urls) override;
    qint64 writeImage(const QImage &image) override;

private:
    void announceOwnChange();
    void publish(ClipboardSnapshot snapshot);
    qint64 write(QMimeData *data, ClipboardSnapshot written);

    std::unique_ptr<SelectionReader> m_reader;
    ClipboardSnapshot m_snapshot;
    qint64 m_changeCount = 0;
    std::uint64_t m_snapshotSerial = 0; // the reader's serial of the latest change, 0 for our own
};

} // namespace brisklet::x11
