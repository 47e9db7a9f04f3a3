// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The paste keystroke through the RemoteDesktop portal, on a private session bus whose
// portal speaks the portal's D-Bus protocol (requests answered through their Request
// objects, the session closed with its Closed signal): a keyboard-only session restored
// with the stored token, the new token kept, Ctrl+V pressed and released in order; a
// refusal ends in the notice; a closed session is made again at the next paste.
#include "platform/desktopnotifier.h"
#include "platform/wayland/portalremotedesktop.h"
#include "platform/wayland/waylandinput.h"

#include "fakes/fakeinput.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace brisklet;
using namespace brisklet::wayland;

namespace {

// argv[1]: "grant" or "refuse" (the user's answer to Start); the session is closed by
// the desktop after every second key event it takes when argv[2] is "close".
const char *const portal = R"py(
import sys
from gi.repository import Gio, GLib
xml = """<node><interface name="org.freedesktop.portal.RemoteDesktop">
<method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
<method name="SelectDevices"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
<arg type="o" direction="out"/></method>
<method name="Start"><arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
<arg type="o" direction="out"/></method>
<method name="NotifyKeyboardKeysym"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
<arg type="i" direction="in"/><arg type="u" direction="in"/></method>
<property name="version" type="u" access="read"/></interface></node>"""
session_xml = """<node><interface name="org.freedesktop.portal.Session">
<method name="Close"/><signal name="Closed"><arg type="a{sv}"/></signal></interface></node>"""
mode = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
desktop = "/org/freedesktop/portal/desktop"
sessions = {}
started = set()
tokens = [0]
def say(*words):
    print(*words, flush=True)
def handle(kind, sender, token):
    return "%s/%s/%s/%s" % (desktop, kind, sender[1:].replace(".", "_"), token)
def respond(path, response, results):
    bus.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                    GLib.Variant("(ua{sv})", (response, results)))
def close(session):
    started.discard(session)
    bus.unregister_object(sessions.pop(session))
    bus.emit_signal(None, session, "org.freedesktop.portal.Session", "Closed", GLib.Variant("(a{sv})", ({},)))
    say("closed")
def session_call(connection, sender, path, interface, method, parameters, invocation):
    invocation.return_value(None)
    close(path)
def call(connection, sender, path, interface, method, parameters, invocation):
    arguments = parameters.unpack()
    if method == "NotifyKeyboardKeysym":
        session, options, keysym, state = arguments
        if session not in started:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "session not started")
            return
        invocation.return_value(None)
        say("key %x %d" % (keysym, state))
        if mode == "close" and keysym == 0xffe3 and state == 0:
            close(session)
        return
    request = handle("request", sender, arguments[-1]["handle_token"])
    invocation.return_value(GLib.Variant("(o)", (request,)))
    if method == "CreateSession":
        session = handle("session", sender, arguments[0]["session_handle_token"])
        sessions[session] = bus.register_object(session, Gio.DBusNodeInfo.new_for_xml(session_xml).interfaces[0],
                                                session_call, None, None)
        say("create")
        respond(request, 0, {"session_handle": GLib.Variant("s", session)})
    elif method == "SelectDevices":
        options = arguments[1]
        say("select types=%d persist=%d token=%s" % (options.get("types", -1), options.get("persist_mode", -1),
                                                       options.get("restore_token", "")))
        respond(request, 0, {})
    elif method == "Start":
        say("start")
        if mode == "refuse":
            respond(request, 1, {})
        else:
            tokens[0] += 1
            started.add(arguments[0])
            respond(request, 0, {"devices": GLib.Variant("u", 1),
                                 "restore_token": GLib.Variant("s", "token-%d" % tokens[0])})
bus.register_object(desktop, Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0], call,
                    lambda *a: GLib.Variant("u", 2), None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", 0, lambda *a: say("ready"), None)
GLib.MainLoop().run()
)py";

} // namespace

class TestRemoteDesktopPortal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void grantedSessionTypesChordAndKeepsToken();
    void refusalTellsUserToPaste();
    void closedSessionIsMadeAgain();

private:
    void startPortal(const QString &mode);
    // The portal's lines up to and including the `count`th one that starts with `prefix`.
    QByteArrayList readUntil(const QByteArray &prefix, int count = 1);

    QProcess m_bus;
    QProcess m_portal;
    QTemporaryDir m_runtime;
};

void TestRemoteDesktopPortal::initTestCase()
{
    // No compositor to reach: the portal is the only path.
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY(m_bus.waitForReadyRead(5000));
    // Before the first use of the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
}

void TestRemoteDesktopPortal::startPortal(const QString &mode)
{
    m_portal.start("/usr/bin/python3", {"-c", QString::fromLatin1(portal), mode});
    QVERIFY(QTest::qWaitFor([&] { return m_portal.canReadLine(); }, 10000));
    QCOMPARE(m_portal.readLine().trimmed(), "ready");
}

QByteArrayList TestRemoteDesktopPortal::readUntil(const QByteArray &prefix, int count)
{
    QByteArrayList said;
    // The caller compares what was said: a timeout shows as the lines that did come.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            while (m_portal.canReadLine()) {
                said << m_portal.readLine().trimmed();
                if (said.last().startsWith(prefix) && --count == 0)
                    return true;
            }
            return false;
        },
        5000));
    return said;
}

void TestRemoteDesktopPortal::cleanup()
{
    m_portal.kill();
    m_portal.waitForFinished();
}

void TestRemoteDesktopPortal::cleanupTestCase()
{
    m_bus.kill();
    m_bus.waitForFinished();
}

void TestRemoteDesktopPortal::grantedSessionTypesChordAndKeepsToken()
{
    startPortal("grant");
    const uint version = PortalRemoteDesktop::version();
    QCOMPARE(version, 2u);
    QStringList stored;
    PortalRemoteDesktop remote(version, "token-old", [&](const QString &token) { stored << token; });
    int refused = 0;
    remote.paste(QKeyCombination(Qt::ControlModifier, Qt::Key_V), [&] { ++refused; });
    // A second paste while the session starts waits for it too.
    remote.paste(QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert), [&] { ++refused; });
    const QByteArrayList said = readUntil("key ffe1 0");
    QCOMPARE(said,
             (QByteArrayList{"create", "select types=1 persist=2 token=token-old", "start", "key ffe3 1", "key 76 1",
                             "key 76 0", "key ffe3 0", "key ffe1 1", "key ff63 1", "key ff63 0", "key ffe1 0"}));
    QCOMPARE(stored, QStringList{"token-1"});
    QCOMPARE(refused, 0);
    QVERIFY(!remote.wasRefused());

    // The session is kept: the next paste makes no new one.
    remote.paste(QKeyCombination(Qt::ControlModifier, Qt::Key_V), [&] { ++refused; });
    QCOMPARE(readUntil("key ffe3 0"), (QByteArrayList{"key ffe3 1", "key 76 1", "key 76 0", "key ffe3 0"}));
}

void TestRemoteDesktopPortal::refusalTellsUserToPaste()
{
    startPortal("refuse");
    QStringList notices;
    DesktopNotifier notifier([&](const QString &summary, const QString &) { notices << summary; });
    auto fallback = std::make_unique<test::FakeInputSynthesizer>();
    test::FakeInputSynthesizer &xtest = *fallback;
    QString stored;
    auto remote = std::make_unique<PortalRemoteDesktop>(PortalRemoteDesktop::version(), QString(),
                                                        [&](const QString &token) { stored = token; });
    const PortalRemoteDesktop &remoteView = *remote;
    WaylandInputSynthesizer input(std::move(fallback), notifier, std::move(remote));
    QCOMPARE(input.path(), KeystrokePath::remoteDesktop);
    WaylandInputPermission permission(input.path(), "GNOME Shell (mutter)", &remoteView);
    QVERIFY(permission.isGranted());

    input.postPasteKeystroke(QKeyCombination(Qt::ControlModifier, Qt::Key_V));
    QCOMPARE(readUntil("start"), (QByteArrayList{"create", "select types=1 persist=2 token=", "start"}));
    // The item is on the clipboard: the user is told to finish the paste, X11 windows get XTEST.
    QTRY_COMPARE(notices, QStringList{"Copied — press Ctrl+V to paste"});
    QCOMPARE(xtest.events, QStringList{"Ctrl+V"});
    QVERIFY(stored.isEmpty());
    QVERIFY(!permission.isGranted());

    // The next paste asks again rather than failing in silence.
    input.postPasteKeystroke(QKeyCombination(Qt::ControlModifier, Qt::Key_V));
    QVERIFY(readUntil("start").contains("create"));
    QTRY_COMPARE(notices.size(), 2);
}

void TestRemoteDesktopPortal::closedSessionIsMadeAgain()
{
    startPortal("close");
    QStringList stored;
    PortalRemoteDesktop remote(PortalRemoteDesktop::version(), QString(),
                               [&](const QString &token) { stored << token; });
    int refused = 0;
    remote.paste(QKeyCombination(Qt::ControlModifier, Qt::Key_V), [&] { ++refused; });
    QCOMPARE(readUntil("closed").last(), "closed");
    // Whether the Closed signal or the refused key reaches Brisklet first, the paste gets a new session.
    remote.paste(QKeyCombination(Qt::ControlModifier, Qt::Key_V), [&] { ++refused; });
    // A new session, restored with the token the first one brought.
    QCOMPARE(readUntil("key ffe3 0"), (QByteArrayList{"create", "select types=1 persist=2 token=token-1", "start",
                                                      "key ffe3 1", "key 76 1", "key 76 0", "key ffe3 0"}));
    QCOMPARE(stored, (QStringList{"token-1", "token-2"}));
    QCOMPARE(refused, 0);
}

QTEST_GUILESS_MAIN(TestRemoteDesktopPortal)
#include "tst_remotedesktopportal.moc"
