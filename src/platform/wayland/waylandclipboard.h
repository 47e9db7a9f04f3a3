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
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace brisklet::wayland {

// What another application put on the clipboard, read completely.
struct WaylandSnapshot {
    QList<QUrl> fileURLs{};
    CopiedImage image{};
    std::optional<CopiedImage> filePreview{}; // of fileURLs' preview candidate
    std::optional<QString> text{};
    bool concealed = false;
    std::uint64_t serial = 0; // counts the snapshots the clipboard delivered
};

// What we put on the clipboard: a write of ours, or a copy the history kept.
struct ServedContent {
    KeptContent kept;
    QImage image{};   // a written image, encoded as PNG when first asked for
    QByteArray png{}; // its encoding
};

// The Wayland clipboard through a data-control protocol, on a display connection and
// thread of its own: every new selection is read there, each transfer through a
// non-blocking pipe bounded in time, so an application that stalls or dies never holds
// up the event loop; our writes are served from there too.
class WaylandClipboard {
public:
    // `deliver` runs on the clipboard's thread with each complete snapshot, in order.
    explicit WaylandClipboard(std::function<void(WaylandSnapshot)> deliver);
    ~WaylandClipboard();
    WaylandClipboard(const WaylandClipboard &) = delete;
    WaylandClipboard &operator=(const WaylandClipboard &) = delete;

    bool isRunning() const { return m_started; }
    // The data-control manager in use ("ext_data_control_manager_v1", ...).
    QString protocol() const { return m_protocol; }

    // A format larger than this many bytes is not read (zero: only the clipboard's own
    // bound of 512 MiB): its transfer stops there, and the change is skipped.
    void setContentLimit(qint64 bytes) { m_contentLimit = bytes; }
    qint64 contentLimit() const { return m_contentLimit; }

    // Programs (names, compared without regard to case) whose copies are secrets. Wayland
    // does not say who copied: a copy is not read at all while a command-line clipboard
    // tool (wl-copy, xclip, xsel) of this user runs on behalf of one of them.
    void setConcealingPrograms(const QStringList &names);
    bool isConcealingProgram(const QStringList &related) const;

    // Puts `content` on the clipboard (nullopt empties it). The selection events our
    // own write causes are not read back.
    void write(std::optional<ServedContent> content);
    // Offers what our last write put on the clipboard as the primary selection too; does
    // nothing once another application has copied since.
    void copyToPrimarySelection();

    // Snapshot `serial` is kept as `content`: when the clipboard empties without a new
    // offer (its application exited) and nothing newer came, `content` is served from
    // here until another application copies. A secret is never kept.
    void keep(std::uint64_t serial, KeptContent content);

    // At a quit: the read under way and a change already announced may finish within
    // `budget`, or within `limit` while its parts keep coming (quitPartGrace), each
    // complete snapshot delivered before this returns; then the clipboard's thread ends
    // (nothing is read or served after).
    void finish(std::chrono::milliseconds budget, std::chrono::milliseconds limit);

private:
    class Worker;
    friend class Worker;
    struct Write {
        std::optional<ServedContent> content;
    };
    struct Keep {
        std::uint64_t serial;
        KeptContent content;
    };
    struct Primary {};
    using Request = std::variant<Write, Keep, Primary>;
    void request(Request request);

    std::unique_ptr<Worker> m_worker;
    QString m_protocol;
    std::atomic<qint64> m_contentLimit{0};
    mutable std::mutex m_concealingLock;
    QStringList m_concealingPrograms; // lower-cased
    bool m_started = false;
    int m_wakeFd = -1; // stops the worker (or, with m_finishBy set, has it finish)
    // When a finishing worker must be done (steady clock ticks); 0 until finish().
    std::atomic<std::chrono::steady_clock::rep> m_finishBy{0};
    std::atomic<std::chrono::steady_clock::rep> m_finishLimit{0}; // the latest a finishing read may end
    int m_requestFd = -1;                                         // tells the worker that m_requests holds more
    std::mutex m_requestLock;
    std::deque<Request> m_requests;
    std::thread m_thread;
};

} // namespace brisklet::wayland
