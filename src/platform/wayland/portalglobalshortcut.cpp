// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "portalglobalshortcut.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QPointer>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcShortcut, "brisklet.wayland", QtWarningMsg)

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString shortcutId = QStringLiteral("openBrisklet");

// One shortcut of BindShortcuts: its id and its properties, a (sa{sv}).
struct PortalShortcut {
    // The key BindShortcuts and Deactivated use: shortcutId.
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

// Marshals as a D-Bus struct, the (sa{sv}) element of BindShortcuts' a(sa{sv}).
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// One Request of the portal: its Response goes to `done`, once.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    // `done` is called at most once, by respond.
    PortalRequest(std::function<void(uint, QVariantMap)> done, QObject *parent)
        : QObject(parent)
        , m_done(std::move(done))
    {
    }

public slots:
    void respond(uint response, const QVariantMap &results)
    {
        // std::exchange empties m_done before the call, so a second Response, or one raised from
        // within `done`, does nothing.
        if (m_done)
            std::exchange(m_done, nullptr)(response, results);
        // The request deletes itself once answered; `done` must not rely on it afterwards.
        deleteLater();
    }

private:
    std::function<void(uint, QVariantMap)> m_done;
};

} // namespace

// Needed for qDBusRegisterMetaType and QVariant::fromValue on these types.
Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(PortalShortcuts)

namespace brisklet::wayland {

bool PortalGlobalShortcut::isAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, desktopPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    // Blocks up to 2000 ms; an error reply (no such interface, no portal) or a timeout gives
    // false.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString PortalGlobalShortcut::trigger(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return QString();
    // Only the first key of a multi-key sequence is used.
    const QKeyCombination combination = sequence[0];
    QStringList parts;
    // Modifiers always in this order: Ctrl+Alt+B gives "CTRL+ALT+b", Meta+F12 gives "LOGO+F12".
    for (const auto &[modifier, name] : {std::pair{Qt::ControlModifier, "CTRL"}, std::pair{Qt::AltModifier, "ALT"},
                                         std::pair{Qt::ShiftModifier, "SHIFT"}, std::pair{Qt::MetaModifier, "LOGO"}}) {
        if (combination.keyboardModifiers().testFlag(modifier))
            parts << QLatin1String(name);
    }
    // The key by its keysym name: letters lower-case, the rest as Qt names them (F12, Space...).
    QString key = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    if (key.size() == 1)
        key = key.toLower();
    parts << key;
    return parts.join(QLatin1Char('+'));
}

PortalGlobalShortcut::PortalGlobalShortcut()
{
    // Registered before any BindShortcuts argument is marshalled.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    // Deactivated is received for every session of this client; handleDeactivated keeps only the
    // current session's.
    if (!QDBusConnection::sessionBus().connect(service, desktopPath, shortcutsInterface, QStringLiteral("Deactivated"),
                                               this, SLOT(handleDeactivated(QDBusMessage))))
        qCWarning(lcShortcut) << "cannot listen to the desktop's shortcut portal";
}

PortalGlobalShortcut::~PortalGlobalShortcut()
{
    closeSession();
}

void PortalGlobalShortcut::closeSession()
{
    if (m_session.isEmpty())
        return;
    // Not waited for; m_session is cleared at once, so a late Deactivated from the old session no
    // longer matches.
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        service, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    m_session.clear();
}

GlobalShortcut::Grab PortalGlobalShortcut::setShortcut(const QKeySequence &sequence, std::function<void()> activated)
{
    const QString trigger = PortalGlobalShortcut::trigger(sequence);
    // Bumped before anything else so the answers to any earlier setShortcut are ignored.
    ++m_generation;
    // A session binds its shortcuts once: another combination takes a new session.
    closeSession();
    m_trigger = trigger;
    // An empty sequence leaves no callback and no session: the shortcut is off.
    m_activated = trigger.isEmpty() ? std::function<void()>() : std::move(activated);
    if (trigger.isEmpty())
        return Grab::Set;
    const unsigned generation = m_generation;
    QPointer<PortalGlobalShortcut> self(this);
    // Both tokens take the same counter value: with m_tokens at 0, both are "brisklet1".
    const QVariantMap options{{QStringLiteral("handle_token"), QStringLiteral("brisklet%1").arg(++m_tokens)},
                              {QStringLiteral("session_handle_token"), QStringLiteral("brisklet%1").arg(m_tokens)}};
    request(QStringLiteral("CreateSession"), {options}, [self, generation](uint response, const QVariantMap &results) {
        // The object is gone or a newer setShortcut has run: this session's answer is moot.
        if (!self || generation != self->m_generation)
            return;
        if (response != 0) {
            qCWarning(lcShortcut) << "the desktop's shortcut portal refused a session";
            return;
        }
        // A string by the portal's word; an object path from some.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // Stored before BindShortcuts so that a Deactivated for this session already matches.
        self->m_session =
            handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
        const PortalShortcuts shortcuts{{shortcutId,
                                         {{QStringLiteral("description"), QStringLiteral("Show Brisklet")},
                                          {QStringLiteral("preferred_trigger"), self->m_trigger}}}};
        // A fresh token, so this Request's path differs from CreateSession's.
        const QVariantMap bindOptions{
            {QStringLiteral("handle_token"), QStringLiteral("brisklet%1").arg(++self->m_tokens)}};
        // Arguments: the session, the shortcuts, an empty parent window, the options; request
        // reads handle_token from the last one.
        self->request(QStringLiteral("BindShortcuts"),
                      {QVariant::fromValue(QDBusObjectPath(self->m_session)), QVariant::fromValue(shortcuts), QString(),
                       bindOptions},
                      [self, generation](uint response, const QVariantMap &) {
                          if (self && generation == self->m_generation && response != 0)
                              qCWarning(lcShortcut) << "the desktop did not bind Brisklet's shortcut";
                      });
    });
    return Grab::Set;
}

void PortalGlobalShortcut::request(const QString &method, QList<QVariant> arguments,
                                   std::function<void(uint, QVariantMap)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The Request object's path is known before the call (our unique name and the
    // token), so its Response cannot be missed.
    const QVariantMap options = arguments.last().toMap();
    // The bus's unique name without its ':' and with '_' for '.': ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    // Parented to this object, so pending requests go with the shortcut; otherwise it is deleted
    // on Response or on call error.
    auto *pending = new PortalRequest(std::move(done), this);
    // Subscribed before the call is sent, so a Response that comes quickly is still received.
    bus.connect(service, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), pending,
                SLOT(respond(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(service, desktopPath, shortcutsInterface, method);
    call.setArguments(arguments);
    // The watcher is the request's child and is freed with it.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, pending, [pending, method](QDBusPendingCallWatcher *call) {
        // A successful call only returns the Request's path; the answer still comes by Response,
        // so nothing is done here.
        if (call->isError()) {
            qCWarning(lcShortcut).noquote()
                << "the desktop's shortcut portal failed:" << method << call->error().message();
            pending->deleteLater();
        }
    });
}

void PortalGlobalShortcut::handleDeactivated(const QDBusMessage &message)
{
    // Deactivated (session, shortcut id, timestamp, options) is the key's release: the
    // shortcut acts on key-up.
    const QList<QVariant> arguments = message.arguments();
    // Fewer than two arguments carry no session and shortcut id to match.
    if (arguments.size() < 2)
        return;
    const QString session = arguments.at(0).value<QDBusObjectPath>().path();
    // m_activated is empty when the shortcut is off, so the key then does nothing.
    if (session == m_session && arguments.at(1).toString() == shortcutId && m_activated)
        m_activated();
}

} // namespace brisklet::wayland

#include "portalglobalshortcut.moc"
