// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/filepreview.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace brisklet::x11 {

// What another application put on the clipboard, read completely.
struct ClipboardSnapshot {
    QList<QUrl> fileURLs{};
    QImage image{};
    QByteArray imagePNG{};                      // `image` encoded by encodeLosslessPNG
    std::optional<PreparedImage> filePreview{}; // of fileURLs' preview candidate
    std::optional<QString> text{};
    bool concealed = false;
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

    // Brackets a write of the application's own: the owner change it causes is not
    // read back. `owner` is the window that then owns the selection.
    void beginOwnWrite() { ++m_ownWritesInProgress; }
    void endOwnWrite(std::uint32_t owner)
    {
        m_ownOwner = owner;
        --m_ownWritesInProgress;
    }

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
    std::atomic<int> m_ownWritesInProgress{0};
    std::atomic<std::uint32_t> m_ownOwner{0}; // an X window id; 0 is none
    bool m_started = false;
    int m_wakeFd = -1;
    std::thread m_thread;
};

} // namespace brisklet::x11
