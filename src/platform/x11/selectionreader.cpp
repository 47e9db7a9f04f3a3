// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "selectionreader.h"

#include "selectionserver.h"
#include "selectiontransfer.h"
#include "xcbsupport.h"

#include "platform/clipboardformats.h"
#include "platform/imageencoding.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xfixes.h>

Q_LOGGING_CATEGORY(lcSelection, "brisklet.x11", QtWarningMsg)

namespace brisklet::x11 {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// How long an owner may take to deliver all it is asked for.
constexpr auto totalTimeout = 5000ms;

// A program that sets the clipboard many times a second (a sync tool gone wild, a
// script in a loop) must neither keep the reader busy nor fill the history. People copy
// a few times a second at most: beyond stormChangesPerSecond owner changes in the last
// second, a new owner is read only once it has kept the clipboard for settleTime, long
// enough for any program to paste it. Content that stays is still captured.
constexpr int stormChangesPerSecond = 10;

// The formats of one copy that are looked at.
constexpr qsizetype maximumTargets = 1024;
constexpr auto settleTime = 50ms;

} // namespace

class SelectionReader::Worker {
public:
    Worker(SelectionReader &owner, std::function<void(ClipboardSnapshot)> deliver)
        : m_owner(owner)
        , m_deliver(std::move(deliver))
    {
    }

    bool setUp()
    {
        if (!m_x.isValid() || m_x.root() == XCB_NONE)
            return false;
        xcb_connection_t *c = m_x.get();
        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return false;
        m_xfixesEvent = xfixes->first_event;
        XcbPointer<xcb_xfixes_query_version_reply_t>(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));

        // X-Resource 1.2 tells which process a client is.
        if (const xcb_query_extension_reply_t *res = xcb_get_extension_data(c, &xcb_res_id); res && res->present) {
            XcbPointer<xcb_res_query_version_reply_t> version(
                xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
            m_hasClientIds = version && (version->server_major > 1 || version->server_minor >= 2);
        }

        m_window = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_x.root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        m_clipboard = m_x.atom("CLIPBOARD");
        m_transfer.emplace(m_x, m_window, m_clipboard,
                           SelectionTransfer::Host{
                               [this](Clock::time_point deadline) { return waitForEvents(deadline); },
                               [this] { return superseded(); },
                               [this] { return m_owner.contentLimit(); },
                               [this] { keepReadingAtTheQuit(); },
                           });
        m_server.emplace(m_x, m_window, m_clipboard);
        xcb_xfixes_select_selection_input(c, m_window, m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // Whatever is on the clipboard already is read first.
        XcbPointer<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboard), nullptr));
        if (owner && owner->owner != XCB_NONE)
            m_pendingOwner = OwnerChange{owner->owner, XCB_CURRENT_TIME};
        m_knownOwner = owner ? owner->owner : xcb_window_t(XCB_NONE);
        xcb_flush(c);
        return true;
    }

    void run(int wakeFd, int keepFd)
    {
        m_wakeFd = wakeFd;
        m_keepFd = keepFd;
        while (!m_stopping) {
            if (m_pendingOwner) {
                if (timeIsUp())
                    break;
                if (inStorm() && !settled())
                    continue; // a newer owner came first, or we are stopping
                const OwnerChange change = *std::exchange(m_pendingOwner, std::nullopt);
                readOwner(change);
                continue;
            }
            if (m_finishing)
                break; // nothing left to read: the quit goes on
            waitForEvents(std::nullopt);
        }
    }

private:
    struct OwnerChange {
        xcb_window_t owner;
        xcb_timestamp_t time;
    };

    bool inStorm()
    {
        const auto since = Clock::now() - 1s;
        while (!m_recentChanges.empty() && m_recentChanges.front() < since)
            m_recentChanges.pop_front();
        return int(m_recentChanges.size()) > stormChangesPerSecond;
    }

    // Waits until the latest owner has kept the clipboard for settleTime; false when a
    // newer owner arrived meanwhile (or the reader is stopping).
    bool settled()
    {
        const std::size_t changes = m_changeCount;
        const auto until = m_recentChanges.back() + settleTime;
        while (!m_stopping && !timeIsUp() && m_changeCount == changes && Clock::now() < until)
            waitForEvents(until);
        return !m_stopping && !timeIsUp() && m_changeCount == changes;
    }

    // Handles queued events and waits for more until `deadline` (or forever).
    // Returns false when the wait ended without events (deadline or stop).
    bool waitForEvents(std::optional<Clock::time_point> deadline)
    {
        xcb_connection_t *c = m_x.get();
        if (dispatchQueued())
            return true;
        pollfd fds[3] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {m_wakeFd, POLLIN, 0}, {m_keepFd, POLLIN, 0}};
        // A transfer we serve gives up on a requestor that stopped reading.
        const std::optional<Clock::time_point> transferDeadline = m_server->nextDeadline();
        if (transferDeadline && (!deadline || *transferDeadline < *deadline))
            deadline = transferDeadline;
        if (m_finishing && (!deadline || m_finishBy < *deadline))
            deadline = m_finishBy;
        int timeout = -1;
        if (deadline) // rounded up: a wait of less than a millisecond must not become a spin
            timeout = int(
                std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count()));
        const int ready = ::poll(fds, 3, timeout);
        if (transferDeadline && Clock::now() >= *transferDeadline)
            m_server->expireTransfers();
        if (ready <= 0)
            return false;
        if (fds[1].revents) {
            uint64_t count = 0;
            (void)!::read(m_wakeFd, &count, sizeof count);
            const Clock::rep finishBy = m_owner.m_finishBy;
            if (m_finishing || finishBy == 0) {
                m_stopping = true;
                return false;
            }
            // A quit: the read under way, and a change already announced, may still
            // finish in the time it gives.
            m_finishing = true;
            m_finishBy = Clock::time_point(Clock::duration(finishBy));
            m_finishLimit = Clock::time_point(Clock::duration(m_owner.m_finishLimit.load()));
            return dispatchQueued();
        }
        if (fds[2].revents) {
            uint64_t count = 0;
            (void)!::read(m_keepFd, &count, sizeof count);
            takeKeepRequest();
        }
        if (xcb_connection_has_error(c)) {
            m_stopping = true;
            return false;
        }
        return dispatchQueued();
    }

    bool dispatchQueued()
    {
        bool any = false;
        while (XcbPointer<xcb_generic_event_t> event{xcb_poll_for_event(m_x.get())}) {
            any = true;
            const uint8_t type = event->response_type & 0x7f;
            if (type == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                const auto *notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event.get());
                if (!ownerChanged(*notify))
                    continue; // we took the clipboard: nothing new to read
                m_pendingOwner = OwnerChange{notify->owner, notify->selection_timestamp};
                m_recentChanges.push_back(Clock::now());
                ++m_changeCount;
            } else if (type == XCB_SELECTION_REQUEST) {
                m_server->handleRequest(*reinterpret_cast<xcb_selection_request_event_t *>(event.get()));
            } else if (type == XCB_SELECTION_CLEAR) {
                m_server->release();
            } else if (type == XCB_SELECTION_NOTIFY) {
                XcbPointer<xcb_selection_notify_event_t> notify(
                    reinterpret_cast<xcb_selection_notify_event_t *>(event.release()));
                m_transfer->takeSelectionNotify(notify);
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event.get());
                if (!m_transfer->takePropertyNotify(*notify))
                    m_server->handlePropertyNotify(*notify);
            }
        }
        return any;
    }

    // Follows the owner for keeping content alive; false for our own taking of the
    // clipboard, which is not a change to read.
    bool ownerChanged(const xcb_xfixes_selection_notify_event_t &notify)
    {
        if (notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
            m_knownOwner = notify.owner;
            if (notify.owner == m_window)
                return false;
            // Someone else holds the clipboard now, or nobody: an owner that clears it
            // while running (as password managers do) wants its content gone.
            m_server->release();
            forgetKept();
            return true;
        }
        // The owner's window was destroyed or its client closed, taking the content
        // with it: the content we read from that owner and stored is served from here.
        if (m_knownOwner != XCB_NONE && m_knownOwner == m_lastOwner) {
            m_ownerGone = true;
            m_goneTime = notify.timestamp;
            reviveIfReady();
        }
        m_knownOwner = XCB_NONE;
        return true;
    }

    void forgetKept()
    {
        m_kept.reset();
        m_lastOwner = XCB_NONE;
        m_lastSerial = 0;
        m_ownerGone = false;
    }

    void takeKeepRequest()
    {
        std::optional<std::pair<std::uint64_t, KeptContent>> request;
        {
            const std::lock_guard lock(m_owner.m_keepLock);
            request = std::exchange(m_owner.m_keepRequest, std::nullopt);
        }
        if (!request || request->first == 0 || request->first != m_lastSerial)
            return; // a newer change came meanwhile
        m_kept = std::move(request->second);
        reviveIfReady();
    }

    void reviveIfReady()
    {
        if (!m_ownerGone || !m_kept)
            return;
        m_ownerGone = false;
        if (m_server->take(m_goneTime, *m_kept))
            qCDebug(lcSelection) << "serving the content its owner left behind";
    }

    // Who owns the clipboard now: events can arrive in an order that names an owner
    // that has already been replaced (a closing client's notice after its successor's).
    xcb_window_t currentOwner()
    {
        xcb_connection_t *c = m_x.get();
        XcbPointer<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboard), nullptr));
        return owner ? owner->owner : xcb_window_t(XCB_NONE);
    }

    void readOwner(const OwnerChange &change)
    {
        const xcb_window_t owner = currentOwner();
        qCDebug(lcSelection) << "owner change: event owner" << change.owner << "current owner" << owner;
        if (owner == XCB_NONE || owner == m_window || m_owner.isOwnWindow(owner))
            return; // an owner that left holds no content; our own writes are known
        if (owner != change.owner && change.time != XCB_CURRENT_TIME)
            return; // replaced since: the newer owner's notice follows, with its own time
        m_transfer->begin(change.time, Clock::now() + totalTimeout);

        // Who copied, first: a helper's parent is best found before it is gone.
        ClipboardSnapshot snapshot;
        if (const std::optional<qint64> process = ownerProcess(owner))
            snapshot.program = m_processes.copyingProgram(*process);
        const bool fromConcealingProgram = snapshot.program && m_owner.isConcealingProgram(snapshot.program->related);
        if (snapshot.program)
            qCDebug(lcSelection) << "copied by" << snapshot.program->name << snapshot.program->processId << "seen"
                                 << snapshot.program->related;

        const std::optional<QByteArray> targetData = m_transfer->convert(m_x.atom("TARGETS"));
        if (!targetData || targetData->size() < int(sizeof(xcb_atom_t))) {
            qCDebug(lcSelection) << "the owner offers no formats";
            return; // no formats: not content
        }
        // Programs offer a few dozen formats; an owner may list a million. Only the
        // first ones are looked at, their names asked for together.
        const qsizetype offered = targetData->size() / qsizetype(sizeof(xcb_atom_t));
        if (offered > maximumTargets)
            qCWarning(lcSelection) << "the owner offers" << offered << "formats; the first" << maximumTargets
                                   << "are read";
        QList<xcb_atom_t> atoms(std::min(offered, maximumTargets));
        std::memcpy(atoms.data(), targetData->constData(), size_t(atoms.size()) * sizeof(xcb_atom_t));
        const QList<QByteArray> targets = m_x.atomNames(atoms);
        if (superseded())
            return;

        if (fromConcealingProgram) {
            // A password manager's command line copies through xclip or xsel, which
            // offer no hint: it is a secret all the same.
            snapshot.concealed = true;
        } else if (targets.contains(passwordManagerHintFormat)) {
            const auto hint = m_transfer->convert(m_x.atom(passwordManagerHintFormat));
            if (superseded())
                return;
            snapshot.concealed = hintMeansSecret(hint);
        }
        if (!snapshot.concealed)
            readContent(targets, snapshot);
        if (m_pendingOwner || m_stopping || m_transfer->isTooLarge())
            return; // too large: no other format of it is read either
        // A quit's time ran out before anything was read (what was read is delivered,
        // even when decoding it took the reader past that time).
        if (m_finishing && !snapshot.concealed && snapshot.fileURLs.isEmpty() && snapshot.image.isNull() &&
            !snapshot.text)
            return;

        qCDebug(lcSelection) << "snapshot read";
        snapshot.serial = ++m_serial;
        m_lastSerial = snapshot.concealed ? 0 : snapshot.serial;
        m_lastOwner = snapshot.concealed ? xcb_window_t(XCB_NONE) : owner;
        m_kept.reset();
        m_deliver(std::move(snapshot));
    }

    // The process of the client that owns `window`, as the X server knows it; nullopt
    // for a client on another machine or a server without X-Resource 1.2.
    std::optional<qint64> ownerProcess(xcb_window_t window)
    {
        if (!m_hasClientIds)
            return std::nullopt;
        xcb_connection_t *c = m_x.get();
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        XcbPointer<xcb_res_query_client_ids_reply_t> reply(
            xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
        if (!reply)
            return std::nullopt;
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
             xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 4)
                return qint64(*xcb_res_client_id_value_value(it.data));
        }
        return std::nullopt;
    }

    // The content in the order capture prefers it; later formats are read only when
    // the earlier ones hold nothing.
    void readContent(const QList<QByteArray> &targets, ClipboardSnapshot &snapshot)
    {
        if (targets.contains("text/uri-list")) {
            if (const auto data = m_transfer->convert(m_x.atom("text/uri-list")))
                snapshot.fileURLs = parseUriList(*data);
            if (!snapshot.fileURLs.isEmpty()) {
                // Reading a large image file (and converting one that is no PNG) is
                // slow: here, not on the main thread.
                // (At a quit, the capture prepares it later.)
                if (const auto candidate = previewCandidate(snapshot.fileURLs); candidate && !m_finishing)
                    snapshot.filePreview = prepareImageFile(candidate->toLocalFile());
                return;
            }
            if (superseded() || m_transfer->isTooLarge())
                return;
        }
        if (const QByteArray imageTarget = preferredImageFormat(targets); !imageTarget.isEmpty()) {
            // Another format than PNG is converted on the capture's worker: a quit
            // meanwhile keeps it as it came, for the next start.
            if (const auto data = m_transfer->convert(m_x.atom(imageTarget.constData())))
                snapshot.image = receiveCopiedImage(*data);
            if (!snapshot.image.isNull())
                return;
            if (superseded() || m_transfer->isTooLarge())
                return;
        }
        for (const QByteArray &target : textFormats()) {
            if (!targets.contains(target))
                continue;
            if (auto text = m_transfer->convertText(m_x.atom(target.constData()), isLatin1TextFormat(target))) {
                snapshot.text = std::move(text);
                return;
            }
            if (superseded() || m_transfer->isTooLarge())
                return;
        }
    }

    // A part arrived: at a quit, the read may go on while its parts keep coming.
    void keepReadingAtTheQuit()
    {
        if (m_finishing)
            m_finishBy = std::min(std::max(m_finishBy, Clock::now() + quitPartGrace), m_finishLimit);
    }

    // A newer owner arrived, or the application is stopping: drop the current read.
    bool superseded() const { return m_pendingOwner.has_value() || m_stopping || timeIsUp(); }
    // The quit's time for reading has run out.
    bool timeIsUp() const { return m_finishing && Clock::now() >= m_finishBy; }

    SelectionReader &m_owner;
    std::function<void(ClipboardSnapshot)> m_deliver;
    XcbConnection m_x;
    uint8_t m_xfixesEvent = 0;
    bool m_hasClientIds = false;
    ProcessTree m_processes;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    std::optional<SelectionTransfer> m_transfer;
    int m_wakeFd = -1;
    bool m_stopping = false;
    bool m_finishing = false; // a quit: reads finish by m_finishBy, none starts after
    Clock::time_point m_finishBy{};
    Clock::time_point m_finishLimit{};
    std::optional<OwnerChange> m_pendingOwner;
    std::deque<Clock::time_point> m_recentChanges; // owner changes of the last second
    std::size_t m_changeCount = 0;

    // Keeping the content alive: the owner as the X server last named it, the owner
    // and serial of the last snapshot delivered, what the history kept of it, and
    // whether that owner went away with it (at server time m_goneTime).
    std::optional<SelectionServer> m_server;
    int m_keepFd = -1;
    xcb_window_t m_knownOwner = XCB_NONE;
    xcb_window_t m_lastOwner = XCB_NONE;
    std::uint64_t m_serial = 0;
    std::uint64_t m_lastSerial = 0;
    std::optional<KeptContent> m_kept;
    bool m_ownerGone = false;
    xcb_timestamp_t m_goneTime = XCB_CURRENT_TIME;
};

SelectionReader::SelectionReader(std::function<void(ClipboardSnapshot)> deliver)
    : m_worker(std::make_unique<Worker>(*this, std::move(deliver)))
{
    if (!m_worker->setUp()) {
        qCWarning(lcSelection) << "cannot watch the clipboard: no X display with XFIXES";
        return;
    }
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    m_keepFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_started = true;
    m_thread = std::thread([this] { m_worker->run(m_wakeFd, m_keepFd); });
}

SelectionReader::~SelectionReader()
{
    if (m_started) {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            (void)!::write(m_wakeFd, &one, sizeof one);
            m_thread.join();
        }
        ::close(m_wakeFd);
        ::close(m_keepFd);
    }
}

void SelectionReader::finish(std::chrono::milliseconds budget, std::chrono::milliseconds limit)
{
    if (!m_started || !m_thread.joinable())
        return;
    const auto now = Clock::now();
    m_finishLimit = (now + std::max(budget, limit)).time_since_epoch().count();
    m_finishBy = (now + budget).time_since_epoch().count();
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
}

void SelectionReader::setConcealingPrograms(const QStringList &names)
{
    QStringList lowered;
    for (const QString &name : names) {
        if (!name.trimmed().isEmpty())
            lowered << name.trimmed().toLower();
    }
    const std::lock_guard lock(m_concealingLock);
    m_concealingPrograms = lowered;
}

bool SelectionReader::isConcealingProgram(const QStringList &related) const
{
    const std::lock_guard lock(m_concealingLock);
    return std::any_of(related.begin(), related.end(),
                       [&](const QString &name) { return m_concealingPrograms.contains(name.toLower()); });
}

void SelectionReader::keep(std::uint64_t serial, KeptContent content)
{
    if (!m_started)
        return;
    {
        const std::lock_guard lock(m_keepLock);
        m_keepRequest.emplace(serial, std::move(content));
    }
    const uint64_t one = 1;
    (void)!::write(m_keepFd, &one, sizeof one);
}

} // namespace brisklet::x11
