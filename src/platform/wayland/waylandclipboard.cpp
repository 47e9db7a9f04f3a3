// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "waylandclipboard.h"

#include "datacontrol.h"

#include "platform/clipboardformats.h"
#include "platform/imageencoding.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <chrono>
#include <csignal>
#include <deque>
#include <list>
#include <map>

#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>

Q_LOGGING_CATEGORY(lcWayland, "brisklet.wayland", QtWarningMsg)

namespace brisklet::wayland {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// As on X11: how long an application may stay silent while it sends one format, how
// long the whole copy may take, and the most a single format may hold.
constexpr auto replyTimeout = 1000ms;
constexpr auto totalTimeout = 5000ms;
constexpr qint64 maximumFormatBytes = 512 * 1024 * 1024;
// How long an application that pastes from us may leave a part unread.
constexpr auto partTimeout = 1000ms;
constexpr qsizetype readChunkBytes = 256 * 1024;
// As on X11: beyond stormChangesPerSecond new selections in the last second (a sync tool
// gone wild, a script in a loop), a selection is read only once it has stayed for
// settleTime, long enough for any program to paste it. Content that stays is captured.
constexpr int stormChangesPerSecond = 10;
constexpr auto settleTime = 50ms;
// How recently a command-line clipboard tool must have started to be the one that made
// the copy being read.
constexpr double maximumToolAge = 3.0;

// A file the history wrote, read whole; nullopt when it is gone.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QList<QByteArray> formatsOf(const ServedContent &content)
{
    if (!content.kept.fileURLs.isEmpty())
        return {"text/uri-list", "x-special/gnome-copied-files"};
    if (!content.image.isNull() || !content.png.isEmpty() || !content.kept.imageFile.isEmpty())
        return {"image/png"};
    if (content.kept.text || !content.kept.textFile.isEmpty())
        return {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};
    return {};
}

// The bytes of `format` of what we serve; nullopt when it is not offered or its file
// is gone. PNG encoding of a written image happens here, on the clipboard's thread.
std::optional<QByteArray> bytesOf(ServedContent &content, const QByteArray &format)
{
    if (!formatsOf(content).contains(format))
        return std::nullopt;
    const KeptContent &kept = content.kept;
    if (format == "text/uri-list") {
        QByteArray list;
        for (const QUrl &url : kept.fileURLs)
            list += url.toEncoded() + "\r\n";
        return list;
    }
    if (format == "x-special/gnome-copied-files") {
        QByteArray list = "copy";
        for (const QUrl &url : kept.fileURLs)
            list += '\n' + url.toEncoded();
        return list;
    }
    if (format == "image/png") {
        if (content.png.isEmpty() && !content.image.isNull())
            content.png = encodeLosslessPNG(std::exchange(content.image, QImage()));
        if (!content.png.isEmpty())
            return content.png;
        return readFile(kept.imageFile);
    }
    std::optional<QByteArray> utf8 = kept.text ? std::optional(kept.text->toUtf8()) : readFile(kept.textFile);
    if (utf8 && format == "STRING")
        return QString::fromUtf8(*utf8).toLatin1();
    return utf8;
}

} // namespace

class WaylandClipboard::Worker final : public DeviceEvents, public SourceEvents, public OfferEvents {
public:
    Worker(WaylandClipboard &owner, std::function<void(WaylandSnapshot)> deliver)
        : m_owner(owner)
        , m_deliver(std::move(deliver))
    {
        m_buffer.resize(readChunkBytes);
    }

    ~Worker() override
    {
        for (Transfer &transfer : m_transfers)
            ::close(transfer.fd);
        for (auto &[offer, formats] : m_offers)
            destroyObject(offer);
        if (m_selection)
            destroyObject(m_selection);
        for (auto &[source, content] : m_served)
            destroyObject(source);
        if (m_device)
            destroyObject(m_device);
        if (m_manager)
            destroyObject(m_manager);
        if (m_seat)
            wl_seat_destroy(m_seat);
        if (m_registry)
            wl_registry_destroy(m_registry);
        if (m_display)
            wl_display_disconnect(m_display);
    }

    bool setUp(QString *protocolName)
    {
        m_display = wl_display_connect(nullptr);
        if (!m_display)
            return false;
        struct Global {
            uint32_t name;
            QString interface;
            uint32_t version;
        };
        std::vector<Global> globals;
        static const wl_registry_listener listener{
            [](void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version) {
                static_cast<std::vector<Global> *>(data)->push_back({name, QString::fromLatin1(interface), version});
            },
            [](void *, wl_registry *, uint32_t) {},
        };
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &listener, &globals);
        if (wl_display_roundtrip(m_display) < 0)
            return false;
        QStringList names;
        for (const Global &global : globals)
            names << global.interface;
        m_protocol = chooseDataControl(names);
        if (!m_protocol)
            return false;
        *protocolName = QLatin1String(m_protocol->managerName);
        for (const Global &global : globals) {
            if (!m_manager && global.interface == QLatin1String(m_protocol->managerName)) {
                // A wlroots compositor of before the primary selection offers version 1.
                const uint32_t version = std::min(global.version, m_protocol->version);
                m_hasPrimarySelection = m_protocol == &extDataControl() || version >= 2;
                m_manager =
                    static_cast<wl_proxy *>(wl_registry_bind(m_registry, global.name, m_protocol->manager, version));
            } else if (!m_seat && global.interface == QLatin1String("wl_seat"))
                m_seat = static_cast<wl_seat *>(wl_registry_bind(m_registry, global.name, &wl_seat_interface, 1));
        }
        if (!m_manager || !m_seat)
            return false;
        m_device = getDataDevice(m_manager, *m_protocol, reinterpret_cast<wl_proxy *>(m_seat));
        listenToDevice(m_device, this);
        // The compositor names the current selection as soon as the device exists: what
        // is on the clipboard already is read first.
        return wl_display_roundtrip(m_display) >= 0;
    }

    void run(int wakeFd, int requestFd)
    {
        m_wakeFd = wakeFd;
        m_requestFd = requestFd;
        // A paste target that closes its end early must not end the application.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        while (!m_stopping) {
            if (m_pending) {
                if (m_pending->offer && inStorm() && !settled())
                    continue; // a newer selection came first, or we are stopping
                const Change change = *std::exchange(m_pending, std::nullopt);
                handleChange(change);
                continue;
            }
            if (m_finishing)
                break; // nothing left to read: the quit goes on
            waitForEvents(std::nullopt, -1);
        }
    }

    // DeviceEvents
    void dataOffer(wl_proxy *offer) override
    {
        ++m_events;
        m_offers[offer] = {};
        listenToOffer(offer, this);
    }

    void selection(wl_proxy *offer) override
    {
        ++m_events;
        ++m_selectionCount; // a read in progress is superseded
        QList<QByteArray> formats;
        if (offer) {
            auto it = m_offers.find(offer);
            if (it != m_offers.end()) {
                formats = std::move(it->second);
                m_offers.erase(it);
            }
        }
        if (m_selection && m_selection != offer)
            destroyObject(m_selection);
        m_selection = offer;
        if (m_source) {
            // Our own source still holds the clipboard: this is our write (another
            // application's would have cancelled it first).
            m_pending.reset();
            return;
        }
        if (!offer && m_clearing) {
            m_clearing = false; // our own clear(): nothing left behind
            m_pending.reset();
            return;
        }
        m_pending = Change{offer, formats};
        if (offer)
            m_recentChanges.push_back(Clock::now());
    }

    void primarySelection(wl_proxy *offer) override
    {
        ++m_events;
        // Not read: only the clipboard is recorded.
        if (offer) {
            m_offers.erase(offer);
            destroyObject(offer);
        }
    }

    void finished() override
    {
        ++m_events;
        qCWarning(lcWayland) << "the compositor ended Brisklet's clipboard access";
        m_stopping = true;
    }

    // SourceEvents
    void send(wl_proxy *source, const char *mimeType, int fd) override
    {
        ++m_events;
        auto served = m_served.find(source);
        std::optional<QByteArray> bytes;
        if (served != m_served.end())
            bytes = bytesOf(served->second, QByteArray(mimeType));
        if (!bytes || bytes->isEmpty()) {
            ::close(fd);
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_transfers.push_back({fd, std::move(*bytes), 0, Clock::now() + partTimeout});
        writeTransfer(m_transfers.back());
        std::erase_if(m_transfers, [](const Transfer &transfer) { return transfer.fd < 0; });
    }

    void cancelled(wl_proxy *source) override
    {
        ++m_events;
        m_served.erase(source);
        destroyObject(source);
        if (source == m_source)
            m_source = nullptr;
    }

    // OfferEvents
    void offered(wl_proxy *offer, const char *mimeType) override
    {
        ++m_events;
        auto it = m_offers.find(offer);
        if (it != m_offers.end())
            it->second.append(QByteArray(mimeType));
    }

private:
    struct Change {
        wl_proxy *offer; // null: the clipboard is empty
        QList<QByteArray> formats;
    };
    struct Transfer {
        int fd;
        QByteArray data;
        qsizetype sent;
        Clock::time_point deadline;
    };
    struct Sink {
        std::function<void(QByteArrayView)> append;
    };

    bool inStorm()
    {
        const auto since = Clock::now() - 1s;
        while (!m_recentChanges.empty() && m_recentChanges.front() < since)
            m_recentChanges.pop_front();
        return int(m_recentChanges.size()) > stormChangesPerSecond;
    }

    // Waits until the latest selection has stayed for settleTime; false when a newer one
    // arrived meanwhile (or the clipboard is stopping).
    bool settled()
    {
        const std::uint64_t selections = m_selectionCount;
        const auto until = m_recentChanges.back() + settleTime;
        while (!m_stopping && m_selectionCount == selections && Clock::now() < until)
            waitForEvents(until, -1);
        return !m_stopping && m_selectionCount == selections;
    }

    void handleChange(const Change &change)
    {
        if (!change.offer) {
            // The clipboard emptied without a new offer: its application exited (or
            // cleared it; the protocol does not tell the two apart). The content we read
            // from it and stored is served from here.
            if (m_lastSerial != 0) {
                m_ownerGone = true;
                reviveIfReady();
            }
            return;
        }
        forgetKept();
        readOffer(change);
    }

    void forgetKept()
    {
        m_kept.reset();
        m_lastSerial = 0;
        m_ownerGone = false;
    }

    void reviveIfReady()
    {
        if (!m_ownerGone || !m_kept)
            return;
        m_ownerGone = false;
        ServedContent content{*std::exchange(m_kept, std::nullopt), {}, {}};
        if (serve(std::move(content)))
            qCDebug(lcWayland) << "serving the content its application left behind";
    }

    // Takes the clipboard with `content`; false when it offers no format.
    bool serve(ServedContent content)
    {
        const QList<QByteArray> formats = formatsOf(content);
        if (formats.isEmpty())
            return false;
        wl_proxy *source = createDataSource(m_manager, *m_protocol);
        listenToSource(source, this);
        for (const QByteArray &format : formats)
            offerFormat(source, format.constData());
        m_served.emplace(source, std::move(content));
        m_source = source;
        m_clearing = false;
        setSelection(m_device, source);
        wl_display_flush(m_display);
        return true;
    }

    void takeRequests()
    {
        uint64_t count = 0;
        (void)!::read(m_requestFd, &count, sizeof count);
        std::deque<Request> requests;
        {
            const std::lock_guard lock(m_owner.m_requestLock);
            requests.swap(m_owner.m_requests);
        }
        for (auto &request : requests) {
            if (auto *write = std::get_if<Write>(&request)) {
                // Whatever we kept alive is replaced by our own write.
                forgetKept();
                if (write->content && serve(std::move(*write->content)))
                    continue;
                m_source = nullptr;
                m_clearing = true;
                setSelection(m_device, nullptr);
                wl_display_flush(m_display);
            } else if (std::holds_alternative<Primary>(request)) {
                // Only our own content, while it holds the clipboard.
                const auto served = m_source && m_hasPrimarySelection ? m_served.find(m_source) : m_served.end();
                if (served == m_served.end())
                    continue;
                ServedContent copy = served->second;
                wl_proxy *source = createDataSource(m_manager, *m_protocol);
                listenToSource(source, this);
                for (const QByteArray &format : formatsOf(copy))
                    offerFormat(source, format.constData());
                m_served.emplace(source, std::move(copy));
                setPrimarySelection(m_device, source);
                wl_display_flush(m_display);
            } else if (auto *keep = std::get_if<Keep>(&request)) {
                if (keep->serial == 0 || keep->serial != m_lastSerial)
                    continue; // a newer change came meanwhile
                m_kept = std::move(keep->content);
                reviveIfReady();
            }
        }
    }

    // Dispatches the display's events and waits for more until `deadline` (or forever),
    // serving our transfers meanwhile. True when `fd` became readable.
    bool waitForEvents(std::optional<Clock::time_point> deadline, int fd)
    {
        const std::uint64_t events = m_events;
        while (wl_display_prepare_read(m_display) != 0) {
            if (wl_display_dispatch_pending(m_display) < 0) {
                connectionLost();
                return false;
            }
        }
        if (m_events != events || m_stopping) {
            wl_display_cancel_read(m_display);
            return false; // something happened already: the caller looks first
        }
        wl_display_flush(m_display);

        std::vector<pollfd> fds{{wl_display_get_fd(m_display), POLLIN, 0},
                                {m_wakeFd, POLLIN, 0},
                                {m_requestFd, POLLIN, 0},
                                {fd, POLLIN, 0}};
        std::optional<Clock::time_point> wakeAt = deadline;
        for (const Transfer &transfer : m_transfers) {
            fds.push_back({transfer.fd, POLLOUT, 0});
            if (!wakeAt || transfer.deadline < *wakeAt)
                wakeAt = transfer.deadline;
        }
        int timeout = -1;
        if (wakeAt) // rounded up: a wait of less than a millisecond must not become a spin
            timeout =
                int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - Clock::now()).count()));
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), timeout);
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            if (wl_display_read_events(m_display) < 0) {
                connectionLost();
                return false;
            }
        } else {
            wl_display_cancel_read(m_display);
        }
        if (wl_display_dispatch_pending(m_display) < 0) {
            connectionLost();
            return false;
        }
        if (ready > 0 && fds[1].revents) {
            std::uint64_t count = 0;
            (void)!::read(m_wakeFd, &count, sizeof count);
            const Clock::rep finishBy = m_owner.m_finishBy;
            if (m_finishing || finishBy == 0) {
                m_stopping = true;
                return false;
            }
            // A quit: the read under way, and a change already announced, may still
            // finish in the time it gives.
            m_finishing = true;
            m_deadline = std::min(m_deadline, Clock::time_point(Clock::duration(finishBy)));
            return false;
        }
        // Our transfers: the next part to each reader that can take it, and an end to
        // those whose reader stopped reading.
        const auto now = Clock::now();
        for (std::size_t i = 4; i < fds.size(); ++i) {
            for (Transfer &transfer : m_transfers) {
                if (transfer.fd == fds[i].fd && fds[i].revents)
                    writeTransfer(transfer);
            }
        }
        for (Transfer &transfer : m_transfers) {
            if (transfer.fd >= 0 && now >= transfer.deadline) {
                qCDebug(lcWayland) << "a paste stopped reading: its transfer ends";
                ::close(std::exchange(transfer.fd, -1));
            }
        }
        std::erase_if(m_transfers, [](const Transfer &transfer) { return transfer.fd < 0; });
        if (ready > 0 && fds[2].revents)
            takeRequests();
        return ready > 0 && fd >= 0 && fds[3].revents;
    }

    void writeTransfer(Transfer &transfer)
    {
        while (transfer.sent < transfer.data.size()) {
            const ssize_t written = ::write(transfer.fd, transfer.data.constData() + transfer.sent,
                                            size_t(transfer.data.size() - transfer.sent));
            if (written > 0) {
                transfer.sent += written;
                transfer.deadline = Clock::now() + partTimeout;
                continue;
            }
            if (written < 0 && (errno == EAGAIN || errno == EINTR))
                return; // the reader's pipe is full: more when it has read
            break;      // the reader went away
        }
        if (errno == EPIPE) {
            // The blocked SIGPIPE that write raised is taken, so it never reaches anyone.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            const timespec now{0, 0};
            sigtimedwait(&pipeSignal, nullptr, &now);
        }
        ::close(std::exchange(transfer.fd, -1));
    }

    void connectionLost()
    {
        if (!m_stopping)
            qCWarning(lcWayland) << "the connection to the Wayland compositor was lost; the clipboard is not watched";
        m_stopping = true;
    }

    bool superseded(std::uint64_t selectionCount) const { return m_selectionCount != selectionCount || m_stopping; }

    void readOffer(const Change &change)
    {
        if (change.formats.isEmpty())
            return; // no formats: not content
        const std::uint64_t selectionCount = m_selectionCount;
        m_deadline = Clock::now() + totalTimeout;
        m_readDeadline = m_deadline;
        if (m_finishing)
            m_deadline = std::min(m_deadline, Clock::time_point(Clock::duration(m_owner.m_finishBy.load())));
        m_tooLarge = false;
        WaylandSnapshot snapshot;
        if (copiedForConcealingProgram()) {
            // A password manager's command line copies through wl-copy, which offers no
            // hint: it is a secret all the same.
            snapshot.concealed = true;
        } else if (change.formats.contains(passwordManagerHintFormat)) {
            std::optional<QByteArray> hint = receiveAll(change.offer, passwordManagerHintFormat, selectionCount);
            if (superseded(selectionCount))
                return;
            // A pipe closed without a word is how a Wayland application refuses.
            if (hint && hint->trimmed().isEmpty())
                hint.reset();
            snapshot.concealed = hintMeansSecret(hint);
        }
        if (!snapshot.concealed)
            readContent(change, selectionCount, snapshot);
        if (superseded(selectionCount) || m_tooLarge)
            return; // too large: no other format of it is read either
        snapshot.serial = ++m_serial;
        m_lastSerial = snapshot.concealed ? 0 : snapshot.serial;
        m_deliver(std::move(snapshot));
    }

    // How long ago a process started; nullopt when it is gone.
    static std::optional<double> secondsSinceStart(qint64 processId)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
        QFile uptime(QStringLiteral("/proc/uptime"));
        if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The fields after the command name (which may hold spaces), from the state on:
        // the start time is the 22nd field, the 20th after it.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 20)
            return std::nullopt;
        const double started = fields[19].toDouble() / double(::sysconf(_SC_CLK_TCK));
        return uptime.readAll().split(' ').value(0).toDouble() - started;
    }

    // Whether the copy was made by a command-line clipboard tool of this user (wl-copy,
    // xclip, xsel) for a program whose copies are secrets: the youngest such tool, if it
    // started moments ago, is taken for the one that made it (one still serving an
    // earlier copy runs until its content is replaced).
    bool copiedForConcealingProgram()
    {
        const uid_t user = ::getuid();
        std::optional<std::pair<double, qint64>> youngest; // age, process
        // Read with plain system calls: this runs before every copy is read, and a
        // desktop has hundreds of processes.
        DIR *proc = ::opendir("/proc");
        if (!proc)
            return false;
        const auto closeProc = qScopeGuard([proc] { ::closedir(proc); });
        const int procFd = ::dirfd(proc);
        while (const dirent *entry = ::readdir(proc)) {
            char *end = nullptr;
            const qint64 processId = std::strtoll(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || processId <= 0)
                continue;
            char path[sizeof entry->d_name + 8];
            std::snprintf(path, sizeof path, "%s/comm", entry->d_name);
            const int comm = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
            if (comm < 0)
                continue;
            char name[32] = {};
            const ssize_t length = ::read(comm, name, sizeof name - 1);
            ::close(comm);
            if (length <= 0)
                continue;
            const QByteArrayView shortName = QByteArrayView(name, length).trimmed();
            if (shortName != "wl-copy" && shortName != "xclip" && shortName != "xsel")
                continue;
            struct stat info {};
            if (::fstatat(procFd, entry->d_name, &info, 0) != 0 || info.st_uid != user)
                continue;
            const std::optional<double> age = secondsSinceStart(processId);
            if (age && *age <= maximumToolAge && (!youngest || *age < youngest->first))
                youngest = std::pair(*age, processId);
        }
        if (!youngest)
            return false;
        const std::optional<CopyingProgram> program = m_processes.copyingProgram(youngest->second);
        return program && m_owner.isConcealingProgram(program->related);
    }

    // The content in the order capture prefers it; later formats are read only when
    // the earlier ones hold nothing.
    void readContent(const Change &change, std::uint64_t selectionCount, WaylandSnapshot &snapshot)
    {
        const QList<QByteArray> &formats = change.formats;
        if (formats.contains("text/uri-list")) {
            if (const auto data = receiveAll(change.offer, "text/uri-list", selectionCount))
                snapshot.fileURLs = parseUriList(*data);
            if (!snapshot.fileURLs.isEmpty()) {
                // (At a quit, the capture prepares it later.)
                if (const auto candidate = previewCandidate(snapshot.fileURLs); candidate && !m_finishing)
                    snapshot.filePreview = prepareImageFile(candidate->toLocalFile());
                return;
            }
            if (superseded(selectionCount) || m_tooLarge)
                return;
        }
        if (const QByteArray imageFormat = preferredImageFormat(formats); !imageFormat.isEmpty()) {
            // Another format than PNG is converted on the capture's worker: a quit
            // meanwhile keeps it as it came, for the next start.
            if (const auto data = receiveAll(change.offer, imageFormat, selectionCount))
                snapshot.image = receiveCopiedImage(*data);
            if (!snapshot.image.isNull())
                return;
            if (superseded(selectionCount) || m_tooLarge)
                return;
        }
        for (const QByteArray &format : textFormats()) {
            if (!formats.contains(format))
                continue;
            // Decoded part by part as it arrives: a long text is never held both as
            // bytes and as text.
            QString text;
            QStringDecoder decoder(isLatin1TextFormat(format) ? QStringDecoder::Latin1 : QStringDecoder::Utf8);
            if (receiveInto(change.offer, format, selectionCount,
                            {[&](QByteArrayView part) { text += decoder(part); }})) {
                snapshot.text = std::move(text);
                return;
            }
            if (superseded(selectionCount) || m_tooLarge)
                return;
        }
    }

    std::optional<QByteArray> receiveAll(wl_proxy *offer, const QByteArray &format, std::uint64_t selectionCount)
    {
        QByteArray data;
        if (!receiveInto(offer, format, selectionCount, {[&](QByteArrayView part) { data += part; }}))
            return std::nullopt;
        return data;
    }

    qint64 limit() const
    {
        const qint64 own = m_owner.contentLimit();
        return own > 0 ? std::min(own, maximumFormatBytes) : maximumFormatBytes;
    }

    // Asks the offer's application for one format through a pipe and reads all of it,
    // each part within replyTimeout and the whole copy by m_deadline; false when the
    // format was not (completely) read.
    bool receiveInto(wl_proxy *offer, const QByteArray &format, std::uint64_t selectionCount, const Sink &sink)
    {
        // Only our end waits for nothing: the application writes to a blocking pipe, as
        // it would to any file, and a writer that does not retry a short write would
        // hand over the first 64 KiB as if they were all.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        receive(offer, format.constData(), fds[1]);
        ::close(fds[1]);
        wl_display_flush(m_display);
        const int fd = fds[0];
        const auto closePipe = qScopeGuard([fd] { ::close(fd); });
        qint64 received = 0;
        for (;;) {
            const ssize_t n = ::read(fd, m_buffer.data(), size_t(m_buffer.size()));
            if (n > 0) {
                received += n;
                // At a quit, the read goes on while its parts keep coming.
                if (m_finishing)
                    m_deadline =
                        std::min({std::max(m_deadline, Clock::now() + quitPartGrace),
                                  Clock::time_point(Clock::duration(m_owner.m_finishLimit.load())), m_readDeadline});
                if (received > limit()) {
                    m_tooLarge = true;
                    qCWarning(lcWayland).nospace().noquote()
                        << "a copy larger than " << limit() / (1024 * 1024) << " MB (" << format
                        << ") was skipped; settings.maximumItemSizeMB sets the limit";
                    return false;
                }
                sink.append(QByteArrayView(m_buffer.constData(), n));
                continue;
            }
            if (n == 0)
                return true; // the application closed its end: all of it arrived
            if (errno != EAGAIN && errno != EINTR)
                return false;
            const auto partBy = std::min(Clock::now() + replyTimeout, m_deadline);
            while (!superseded(selectionCount)) {
                if (waitForEvents(std::min(partBy, m_deadline), fd))
                    break;
                if (Clock::now() >= std::min(partBy, m_deadline)) {
                    qCWarning(lcWayland).nospace().noquote()
                        << "the copying application did not send " << format << " within " << replyTimeout.count()
                        << " ms; that format is not read";
                    return false;
                }
            }
            if (superseded(selectionCount))
                return false;
        }
    }

    WaylandClipboard &m_owner;
    std::function<void(WaylandSnapshot)> m_deliver;
    ProcessTree m_processes;
    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_seat *m_seat = nullptr;
    const DataControlProtocol *m_protocol = nullptr;
    wl_proxy *m_manager = nullptr;
    wl_proxy *m_device = nullptr;
    bool m_hasPrimarySelection = false;
    int m_wakeFd = -1;
    int m_requestFd = -1;
    bool m_stopping = false;
    bool m_finishing = false;   // a quit: reads finish by m_owner.m_finishBy, none starts after
    std::uint64_t m_events = 0; // counts the events handled, to see that some came

    // Reading: the offers announced and their formats, the current selection, the
    // change still to read, and the bounds of the read in progress.
    std::map<wl_proxy *, QList<QByteArray>> m_offers;
    wl_proxy *m_selection = nullptr;
    std::optional<Change> m_pending;
    std::uint64_t m_selectionCount = 0;
    std::deque<Clock::time_point> m_recentChanges; // other applications' selections of the last second
    Clock::time_point m_deadline;
    Clock::time_point m_readDeadline; // the read's own, whatever a quit allows
    bool m_tooLarge = false;
    QByteArray m_buffer;

    // Writing: the sources we made and what each serves, the newest one (which holds
    // the clipboard until it is cancelled), our own clear, and the pastes in progress.
    std::map<wl_proxy *, ServedContent> m_served;
    wl_proxy *m_source = nullptr;
    bool m_clearing = false;
    std::list<Transfer> m_transfers;

    // Keeping the content alive: the serial of the last snapshot delivered, what the
    // history kept of it, and whether its application went away with it.
    std::uint64_t m_serial = 0;
    std::uint64_t m_lastSerial = 0;
    std::optional<KeptContent> m_kept;
    bool m_ownerGone = false;
};

WaylandClipboard::WaylandClipboard(std::function<void(WaylandSnapshot)> deliver)
    : m_worker(std::make_unique<Worker>(*this, std::move(deliver)))
{
    if (!m_worker->setUp(&m_protocol)) {
        qCWarning(lcWayland) << "cannot watch the Wayland clipboard: no data-control protocol on this display";
        m_worker.reset();
        return;
    }
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    m_requestFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_started = true;
    m_thread = std::thread([this] { m_worker->run(m_wakeFd, m_requestFd); });
}

WaylandClipboard::~WaylandClipboard()
{
    if (m_started) {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            (void)!::write(m_wakeFd, &one, sizeof one);
            m_thread.join();
        }
        m_worker.reset();
        ::close(m_wakeFd);
        ::close(m_requestFd);
    }
}

void WaylandClipboard::finish(std::chrono::milliseconds budget, std::chrono::milliseconds limit)
{
    if (!m_started || !m_thread.joinable())
        return;
    const auto now = std::chrono::steady_clock::now();
    m_finishLimit = (now + std::max(budget, limit)).time_since_epoch().count();
    m_finishBy = (now + budget).time_since_epoch().count();
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
}

void WaylandClipboard::request(Request request)
{
    if (!m_started)
        return;
    {
        const std::lock_guard lock(m_requestLock);
        m_requests.push_back(std::move(request));
    }
    const uint64_t one = 1;
    (void)!::write(m_requestFd, &one, sizeof one);
}

void WaylandClipboard::write(std::optional<ServedContent> content)
{
    request(Write{std::move(content)});
}

void WaylandClipboard::setConcealingPrograms(const QStringList &names)
{
    QStringList lowered;
    for (const QString &name : names) {
        if (!name.trimmed().isEmpty())
            lowered << name.trimmed().toLower();
    }
    const std::lock_guard lock(m_concealingLock);
    m_concealingPrograms = lowered;
}

bool WaylandClipboard::isConcealingProgram(const QStringList &related) const
{
    const std::lock_guard lock(m_concealingLock);
    return std::any_of(related.begin(), related.end(),
                       [&](const QString &name) { return m_concealingPrograms.contains(name.toLower()); });
}

void WaylandClipboard::copyToPrimarySelection()
{
    request(Primary{});
}

void WaylandClipboard::keep(std::uint64_t serial, KeptContent content)
{
    request(Keep{serial, std::move(content)});
}

} // namespace brisklet::wayland
