// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/copyingprogram.h"
#include "platform/filepreview.h"
#include "platform/pasteboard.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace brisklet::x11 {

// What another application put on the clipboard, read completely.
struct ClipboardSnapshot {
    QList<QUrl> fileURLs{};
    CopiedImage image{};
    std::optional<CopiedImage> filePreview{}; // of fileURLs' preview candidate
    std::optional<QString> text{};
    bool concealed = false;
    // The program that copied, when its process could be told (X-Resource).
    std::optional<CopyingProgram> program{};
    std::uint64_t serial = 0; // counts the snapshots the reader delivered
};

// Watches the CLIPBOARD selection on a connection and thread of its own and reads
// every new owner's content there, each transfer bounded in time, so that an owner
// that stalls or dies never holds up the application's event loop.
class SelectionReader {
public:
    // `deliver` runs on the reader's thread with each complete snapshot, in order.
    explicit SelectionReader(std::function<void(ClipboardSnapshot)> deliver);
    ~SelectionReader();
    SelectionReader(const SelectionReader &) = delete;
    SelectionReader &operator=(const SelectionReader &) = delete;

    bool isRunning() const { return m_started; }

    // The X client whose windows are the application's own (Qt's connection, which
    // writes the clipboard): an owner window with this resource-id base is one of our
    // writes and is not read back. Every window id carries its client's base, so this
    // needs no round trip after a write, and no other client can pass for us.
    void setOwnClient(std::uint32_t resourceIdBase, std::uint32_t resourceIdMask)
    {
        m_ownMask = resourceIdMask;
        m_ownBase = resourceIdBase;
    }
    bool isOwnWindow(std::uint32_t window) const
    {
        const std::uint32_t mask = m_ownMask;
        return mask != 0 && window != 0 && (window & ~mask) == m_ownBase;
    }

    // A format larger than this many bytes is not read (zero: only the reader's own
    // bound of 512 MiB): its transfer stops there, and the change is skipped.
    void setContentLimit(qint64 bytes) { m_contentLimit = bytes; }
    qint64 contentLimit() const { return m_contentLimit; }

    // Programs (names, compared without regard to case) whose copies are secrets like
    // those marked with the password manager hint: a copy whose owner's process chain
    // holds one of them is not read at all.
    void setConcealingPrograms(const QStringList &names);
    bool isConcealingProgram(const QStringList &related) const;

    // Snapshot `serial` is kept as `content`: when its owner goes away with it (its
    // window destroyed, its client closed) and nobody took the clipboard since, the
    // reader takes it and serves `content`, until another client takes it. An owner
    // that clears the clipboard itself revives nothing; a secret is never kept.
    void keep(std::uint64_t serial, KeptContent content);

    // Stops the reader, letting a read under way (and a change already announced)
    // finish within `budget`, or within `limit` while its parts keep coming
    // (quitPartGrace): each snapshot completed by then is delivered before this returns.
    // A transfer still running at the end is dropped. Blocks for `limit` at most.
    void finish(std::chrono::milliseconds budget, std::chrono::milliseconds limit);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
    std::atomic<std::uint32_t> m_ownBase{0};
    std::atomic<std::uint32_t> m_ownMask{0};
    std::atomic<qint64> m_contentLimit{0};
    // When a finishing reader must be done (steady clock ticks); 0 until finish().
    std::atomic<std::chrono::steady_clock::rep> m_finishBy{0};
    std::atomic<std::chrono::steady_clock::rep> m_finishLimit{0}; // the latest m_finishBy may become
    mutable std::mutex m_concealingLock;
    QStringList m_concealingPrograms; // lower-cased
    bool m_started = false;
    int m_wakeFd = -1;
    int m_keepFd = -1; // tells the worker that m_keepRequest was set
    std::mutex m_keepLock;
    std::optional<std::pair<std::uint64_t, KeptContent>> m_keepRequest;
    std::thread m_thread;
};

} // namespace brisklet::x11
