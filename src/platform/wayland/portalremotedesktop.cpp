// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "portalremotedesktop.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QPointer>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcRemoteDesktop, "brisklet.wayland", QtWarningMsg)

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint keyboardDevice = 1;
constexpr uint persistUntilRevoked = 2;
constexpr uint released = 0;
constexpr uint pressed = 1;

// One Request of the portal: its Response goes to `done`, once.
class RemoteDesktopRequest : public QObject {
    Q_OBJECT

public:
    RemoteDesktopRequest(std::function<void(uint, QVariantMap)> done, QObject *parent)
        : QObject(parent)
        , m_done(std::move(done))
    {
    }

public slots:
    void respond(uint response, const QVariantMap &results)
    {
        // std::exchange empties m_done before the call, so a second respond (a Response after the
        // error path already answered, or the reverse) runs nothing.
        if (m_done)
            std::exchange(m_done, nullptr)(response, results);
        // Deleted on the first answer whether or not a callback was left; the pending-call
        // watcher, its child, goes with it.
        deleteLater();
    }

private:
    // Owned by the parent given in request(), so an unanswered request dies with the
    // PortalRemoteDesktop and its callback never runs.
    std::function<void(uint, QVariantMap)> m_done;
};

} // namespace

namespace brisklet::wayland {

std::optional<QList<int>> pasteKeysyms(QKeyCombination chord)
{
    int key = 0;
    const Qt::Key qtKey = chord.key();
    // Letters map to their lower-case keysym, so only the chord's own Shift modifier, sent as a
    // separate keysym, decides the case.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        key = 'a' + (qtKey - Qt::Key_A); // the lower-case letter's keysym: no Shift implied
    else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        key = '0' + (qtKey - Qt::Key_0);
    else {
        switch (qtKey) {
        case Qt::Key_Insert: key = 0xff63; break;
        case Qt::Key_Return: key = 0xff0d; break;
        case Qt::Key_Tab: key = 0xff09; break;
        case Qt::Key_Space: key = 0x20; break;
        // Any key not listed above has no keysym here; paste() turns such a chord away before
        // anything is queued.
        default: return std::nullopt;
        }
    }
    QList<int> keysyms;
    // The modifiers always go in this fixed order, whatever order the chord was pressed in.
    // Example: Ctrl+Shift+V gives 0xffe3, 0xffe1, then 'v' (0x76).
    for (const auto &[modifier, keysym] : {std::pair{Qt::ControlModifier, 0xffe3}, std::pair{Qt::ShiftModifier, 0xffe1},
                                           std::pair{Qt::AltModifier, 0xffe9}, std::pair{Qt::MetaModifier, 0xffeb}}) {
        if (chord.keyboardModifiers().testFlag(modifier))
            keysyms << keysym;
    }
    keysyms << key;
    return keysyms;
}

uint PortalRemoteDesktop::version()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, desktopPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << remoteDesktopInterface << QStringLiteral("version");
    // Blocks the calling thread for up to 2000 ms; a missing portal, a timeout or an error reply
    // all give 0.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    // Properties.Get wraps the value in a variant; a value that does not convert to a number gives
    // 0, the same as no portal.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
}

PortalRemoteDesktop::PortalRemoteDesktop(uint version, QString restoreToken,
                                         std::function<void(const QString &)> storeToken)
    : m_version(version)
    , m_restoreToken(std::move(restoreToken))
    , m_storeToken(std::move(storeToken))
{
}

PortalRemoteDesktop::~PortalRemoteDesktop()
{
    if (!m_session.isEmpty())
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(service, m_session, sessionInterface, QStringLiteral("Close")));
    // Disconnects the Closed signal so the bus never calls handleClosed on the destroyed object.
    forgetSession();
}

void PortalRemoteDesktop::paste(QKeyCombination chord, std::function<void()> refused)
{
    // Checked here so that type(), which dereferences pasteKeysyms without a check, only ever sees
    // chords that map.
    if (!pasteKeysyms(chord)) {
        qCWarning(lcRemoteDesktop).noquote() << "no keysym types the paste keystroke";
        return;
    }
    if (m_state == State::started) {
        type(chord, std::move(refused));
        return;
    }
    // While a session is starting, a paste only queues, so two quick pastes share one session
    // instead of asking twice.
    m_waiting.append({chord, std::move(refused)});
    if (m_state == State::none)
        startSession();
}

void PortalRemoteDesktop::forgetSession()
{
    if (!m_session.isEmpty())
        QDBusConnection::sessionBus().disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                                                 SLOT(handleClosed(QDBusMessage)));
    m_session.clear();
    m_state = State::none;
    // Bumping the generation makes every callback captured for the old session (the three portal
    // steps and the first key's watcher) see itself as stale.
    ++m_generation;
}

void PortalRemoteDesktop::sessionFailed(const char *why)
{
    qCWarning(lcRemoteDesktop) << why;
    // A half-made session (CreateSession answered, a later step refused) is closed on the portal's
    // side as well.
    if (!m_session.isEmpty())
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(service, m_session, sessionInterface, QStringLiteral("Close")));
    // The state is none and the queue is swapped out before any refused callback runs, so a
    // callback that pastes again starts a fresh session rather than joining the failed one.
    forgetSession();
    // Each waiting paste finishes the way it does without the portal.
    for (Waiting &waiting : std::exchange(m_waiting, {})) {
        if (waiting.refused)
            waiting.refused();
    }
}

void PortalRemoteDesktop::startSession()
{
    m_state = State::starting;
    // Bumped here too, so the answers of any earlier start are ignored even if forgetSession did
    // not run in between.
    const unsigned generation = ++m_generation;
    QPointer<PortalRemoteDesktop> self(this);
    // current() is false once this object is gone or its session was forgotten; each step checks
    // it before touching self.
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    // Each request needs its own handle_token, since request() derives the Request path from it.
    // Example: with m_tokens at 0, CreateSession uses brisklet1 for both tokens, SelectDevices
    // brisklet2 and Start brisklet3.
    const QVariantMap options{{QStringLiteral("handle_token"), QStringLiteral("brisklet%1").arg(++m_tokens)},
                              {QStringLiteral("session_handle_token"), QStringLiteral("brisklet%1").arg(m_tokens)}};
    request(QStringLiteral("CreateSession"), {options}, [self, current](uint response, const QVariantMap &results) {
        if (!current())
            return;
        // Any non-zero response, including request()'s 2 for a failed call, fails the session and
        // runs each waiting refused callback.
        if (response != 0)
            return self->sessionFailed("the desktop's remote desktop portal refused a session");
        // A string by the portal's word; an object path from some.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        self->m_session =
            handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
        // Closed is watched from here on, so a session the desktop ends while it is still being
        // set up is forgotten too.
        QDBusConnection::sessionBus().connect(service, self->m_session, sessionInterface, QStringLiteral("Closed"),
                                              self, SLOT(handleClosed(QDBusMessage)));
        QVariantMap select{{QStringLiteral("handle_token"), QStringLiteral("brisklet%1").arg(++self->m_tokens)},
                           {QStringLiteral("types"), keyboardDevice}};
        // Persistence came with the portal's version 2.
        if (self->m_version >= 2) {
            select.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
            if (!self->m_restoreToken.isEmpty())
                select.insert(QStringLiteral("restore_token"), self->m_restoreToken);
        }
        const QDBusObjectPath session(self->m_session);
        self->request(QStringLiteral("SelectDevices"), {QVariant::fromValue(session), select},
                      [self, current, session](uint response, const QVariantMap &) {
                          if (!current())
                              return;
                          if (response != 0)
                              return self->sessionFailed("the desktop's remote desktop portal refused the keyboard");
                          const QVariantMap start{
                              {QStringLiteral("handle_token"), QStringLiteral("brisklet%1").arg(++self->m_tokens)}};
                          // The empty string is the parent window argument: no window is named.
                          self->request(
                              QStringLiteral("Start"), {QVariant::fromValue(session), QString(), start},
                              [self, current](uint response, const QVariantMap &results) {
                                  if (!current())
                                      return;
                                  if (response != 0) {
                                      // Only a refused Start sets m_refused; a failure in an
                                      // earlier step leaves the previous value for wasRefused().
                                      self->m_refused = true;
                                      return self->sessionFailed("remote desktop access was not allowed");
                                  }
                                  // devices is a bit mask of what was granted; a session without
                                  // the keyboard bit cannot type anything.
                                  if (!(results.value(QStringLiteral("devices")).toUInt() & keyboardDevice))
                                      return self->sessionFailed("the remote desktop session has no keyboard");
                                  self->m_refused = false;
                                  // The token is good for one session: the next restores with the new one.
                                  const QString token = results.value(QStringLiteral("restore_token")).toString();
                                  // The store callback runs only when the portal hands back a
                                  // non-empty token different from the one held.
                                  if (!token.isEmpty() && token != self->m_restoreToken) {
                                      self->m_restoreToken = token;
                                      if (self->m_storeToken)
                                          self->m_storeToken(token);
                                  }
                                  // Set before the queued chords are typed, so a retry inside
                                  // type() finds a running session; a retry queued meanwhile lands
                                  // in the fresh, swapped-in list.
                                  self->m_state = State::started;
                                  for (Waiting &waiting : std::exchange(self->m_waiting, {}))
                                      self->type(waiting.chord, std::move(waiting.refused), waiting.again);
                              });
                      });
    });
}

void PortalRemoteDesktop::type(QKeyCombination chord, std::function<void()> refused, bool again)
{
    const QList<int> keysyms = *pasteKeysyms(chord);
    QList<std::pair<int, uint>> events;
    for (const int keysym : keysyms)
        events.append({keysym, pressed});
    // Releases go in reverse: Ctrl+V becomes Ctrl down, v down, v up, Ctrl up, so no modifier is
    // released under a key still held.
    for (auto it = keysyms.crbegin(); it != keysyms.crend(); ++it)
        events.append({*it, released});
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusObjectPath session(m_session);
    // The generation at send time: if a newer session has replaced this one by the time the error
    // arrives, it must not be forgotten.
    const unsigned generation = m_generation;
    QPointer<PortalRemoteDesktop> self(this);
    // One connection's messages arrive in the order sent: the calls need no waiting on.
    // The first key's answer tells whether the session took the chord.
    bool first = true;
    for (const auto &[keysym, state] : events) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, desktopPath, remoteDesktopInterface,
                                                           QStringLiteral("NotifyKeyboardKeysym"));
        call << QVariant::fromValue(session) << QVariantMap() << keysym << state;
        if (!std::exchange(first, false)) {
            bus.asyncCall(call);
            continue;
        }
        // Only the first key is watched; the watcher is a child of this object and deletes itself
        // once it finishes.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [self, generation, chord, refused = std::move(refused), again](QDBusPendingCallWatcher *call) {
                    call->deleteLater();
                    // Success needs nothing further, and a destroyed object has no session left to
                    // clean up.
                    if (!call->isError() || !self)
                        return;
                    qCWarning(lcRemoteDesktop).noquote()
                        << "the remote desktop portal did not take the paste keystroke:" << call->error().message();
                    if (self->m_generation == generation)
                        self->forgetSession();
                    // A retried chord that fails again is given up: refused runs, so each chord is
                    // retried at most once.
                    if (again) {
                        if (refused)
                            refused();
                        return;
                    }
                    // The desktop closed the session before Brisklet heard of it: a new one types the chord.
                    if (self->m_state == State::started)
                        return self->type(chord, refused, true);
                    // If a session is already starting, the chord just waits for it; otherwise one
                    // is started below.
                    self->m_waiting.append({chord, refused, true});
                    if (self->m_state == State::none)
                        self->startSession();
                });
    }
}

void PortalRemoteDesktop::handleClosed(const QDBusMessage &message)
{
    // Only a Closed for the current session path counts; a late signal of an earlier session
    // leaves the new one alone.
    if (message.path() == m_session)
        forgetSession();
}

void PortalRemoteDesktop::request(const QString &method, QList<QVariant> arguments,
                                  std::function<void(uint, QVariantMap)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The Request object's path is known before the call (our unique name and the
    // token), so its Response cannot be missed.
    const QVariantMap options = arguments.last().toMap();
    // Precondition: the last argument is the options map holding handle_token. Example: the unique
    // name :1.42 gives 1_42 and, with token brisklet2, the path
    // /org/freedesktop/portal/desktop/request/1_42/brisklet2.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    auto *pending = new RemoteDesktopRequest(std::move(done), this);
    // Subscribed before the call is sent, so the Response cannot arrive before anyone listens.
    bus.connect(service, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), pending,
                SLOT(respond(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(service, desktopPath, remoteDesktopInterface, method);
    call.setArguments(arguments);
    // The watcher is a child of pending, so it goes when the request is answered or its owner is
    // destroyed.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, pending, [pending, method](QDBusPendingCallWatcher *call) {
        // Only an error is handled here: on success the answer still comes later by the Response
        // signal.
        if (call->isError()) {
            qCWarning(lcRemoteDesktop).noquote()
                << "the desktop's remote desktop portal failed:" << method << call->error().message();
            // Answered as a failure, so the paste is not left hanging.
            pending->respond(2, {});
        }
    });
}

} // namespace brisklet::wayland

#include "portalremotedesktop.moc"
