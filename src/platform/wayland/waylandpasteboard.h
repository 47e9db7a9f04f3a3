// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/pasteboard.h"
#include "platform/wayland/waylandclipboard.h"

#include <memory>

namespace brisklet::wayland {

// The clipboard of a Wayland session, through the compositor's data-control protocol:
// other applications' content is read on the clipboard's own connection and thread and
// published here as a complete snapshot before the change count moves; our writes are
// served from there too, so they reach the focused application whatever the Qt
// platform is and whether or not a Brisklet window has focus.
class WaylandPasteboard final : public Pasteboard {
    Q_OBJECT

public:
    explicit WaylandPasteboard(QObject *parent = nullptr);
    ~WaylandPasteboard() override;

    // False when the compositor offers no data-control protocol.
    bool isWatching() const { return m_clipboard->isRunning(); }
    QString protocol() const { return m_clipboard->protocol(); }

    bool notifiesChanges() const override { return true; }
    qint64 changeCount() const override { return m_changeCount; }
    QList<QUrl> readFileURLs() const override { return m_snapshot.fileURLs; }
    CopiedImage readImage() const override { return m_snapshot.image; }
    std::optional<CopiedImage> readFilePreview() const override { return m_snapshot.filePreview; }
    std::optional<QString> readString() const override { return m_snapshot.text; }
    bool isConcealed() const override { return m_snapshot.concealed; }
    // Wayland does not say which application copied: every copy of another
    // application's is recorded as made by an unnamed Wayland application, never under
    // a guessed one (the active X11 window is not the copying one).
    std::optional<CopyingProgram> copyingProgram() const override;
    void setConcealingPrograms(const QStringList &names) override { m_clipboard->setConcealingPrograms(names); }
    void releaseContent() override;
    void setContentLimit(qint64 bytes) override { m_clipboard->setContentLimit(bytes); }
    void keepAlive(qint64 changeCount, KeptContent content) override;

    void copyToPrimarySelection() override;
    void finishReading(std::chrono::milliseconds budget, std::chrono::milliseconds limit) override;

    qint64 clear() override;
    qint64 writeString(const QString &text) override;
    qint64 writeFileURLs(const QList<QUrl> &urls) override;
    qint64 writeImage(const QImage &image) override;

    // The source recorded for a copy whose application the compositor does not name.
    static QString unnamedSource() { return QStringLiteral("Wayland application"); }

private:
    void publish(WaylandSnapshot snapshot);
    qint64 write(std::optional<ServedContent> served, WaylandSnapshot written);

    std::unique_ptr<WaylandClipboard> m_clipboard;
    WaylandSnapshot m_snapshot;
    qint64 m_changeCount = 0;
    std::uint64_t m_snapshotSerial = 0; // the clipboard's serial of the latest change, 0 for our own
};

} // namespace brisklet::wayland
