// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The global shortcut through the GlobalShortcuts portal, on a private session bus
// whose portal speaks the portal's D-Bus protocol (requests answered through their
// Request objects, the shortcut's press and release as signals): the session is
// created, "openBrisklet" bound with the recorded key, and only the release opens.
#include "platform/wayland/portalglobalshortcut.h"

#include <QProcess>
#include <QTest>

using namespace brisklet::wayland;

namespace {

const char *const portal = R"py(
from gi.repository import Gio, GLib
xml = """<node><interface name="org.freedesktop.portal.GlobalShortcuts">
<method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
<method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
<arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
<signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
<signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
<property name="version" type="u" access="read"/></interface></node>"""
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
desktop = "/org/freedesktop/portal/desktop"
def handle(kind, sender, token):
    return "%s/%s/%s/%s" % (desktop, kind, sender[1:].replace(".", "_"), token)
def respond(path, results):
    bus.emit_signal(None, path, "org.freedesktop.portal.Request", "Response", GLib.Variant("(ua{sv})", (0, results)))
def emit(name, session, shortcut):
    bus.emit_signal(None, desktop, "org.freedesktop.portal.GlobalShortcuts", name,
                    GLib.Variant("(osta{sv})", (session, shortcut, 0, {})))
def call(connection, sender, path, interface, method, parameters, invocation):
    arguments = parameters.unpack()
    request = handle("request", sender, arguments[-1]["handle_token"])
    invocation.return_value(GLib.Variant("(o)", (request,)))
    if method == "CreateSession":
        session = handle("session", sender, arguments[0]["session_handle_token"])
        respond(request, {"session_handle": GLib.Variant("s", session)})
    elif method == "BindShortcuts":
        session, shortcuts = arguments[0], arguments[1]
        for name, properties in shortcuts:
            print("bound", name, properties["preferred_trigger"], flush=True)
        respond(request, {})
        emit("Activated", session, shortcuts[0][0])
        emit("Activated", session, shortcuts[0][0])  # held: the desktop repeats
        emit("Deactivated", session, shortcuts[0][0])
        emit("Deactivated", "/org/freedesktop/portal/desktop/session/someone/else", shortcuts[0][0])
        print("pressed and released", flush=True)
bus.register_object(desktop, Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0], call,
                    lambda *a: GLib.Variant("u", 1), None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", 0, lambda *a: print("ready", flush=True), None)
GLib.MainLoop().run()
)py";

} // namespace

// The bus and the portal are started once and shared by the single test.
class TestShortcutPortal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void releaseOfBoundKeyOpens();

private:
    // A private dbus-daemon; with --print-address=1 its first output line is the bus address.
    QProcess m_bus;
    QProcess m_portal;
};

// The bus must be up and its address exported before the portal starts, because the script
// connects to the session bus named in the environment it inherits.
void TestShortcutPortal::initTestCase()
{
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY(m_bus.waitForReadyRead(5000));
    // Before the first use of the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
    m_portal.start("/usr/bin/python3", {"-c", QString::fromLatin1(portal)});
    // "ready" is printed only once the portal name is owned, so PortalGlobalShortcut can reach it
    // when the test begins.
    QVERIFY(QTest::qWaitFor([&] { return m_portal.canReadLine(); }, 10000));
    QCOMPARE(m_portal.readLine().trimmed(), "ready");
}

// The portal is killed before the bus it is connected to.
void TestShortcutPortal::cleanupTestCase()
{
    for (QProcess *process : {&m_portal, &m_bus}) {
        process->kill();
        process->waitForFinished();
    }
}

// Ctrl+Alt+B must arrive at the portal as preferred_trigger "CTRL+ALT+b" under the name
// "openBrisklet".
void TestShortcutPortal::releaseOfBoundKeyOpens()
{
    QVERIFY(PortalGlobalShortcut::isAvailable());
    PortalGlobalShortcut shortcut;
    int opened = 0;
    QCOMPARE(shortcut.setShortcut(QKeySequence("Ctrl+Alt+B"), [&] { ++opened; }), brisklet::GlobalShortcut::Grab::Set);
    QByteArrayList said;
    // Collects every portal line until the script reports that its signals were sent, for up to 5
    // s.
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (m_portal.canReadLine())
                said << m_portal.readLine().trimmed();
            return said.contains("pressed and released");
        },
        5000));
    QVERIFY2(said.contains("bound openBrisklet CTRL+ALT+b"), said.join('\n').constData());
    // The press does nothing, the release opens once; another session's release is not ours.
    QTRY_COMPARE(opened, 1);
    // The extra 100 ms gives a late open a chance to show up, whether from the repeated Activated
    // or from the foreign session's Deactivated.
    QTest::qWait(100);
    QCOMPARE(opened, 1);
}

QTEST_GUILESS_MAIN(TestShortcutPortal)
#include "tst_shortcutportal.moc"
