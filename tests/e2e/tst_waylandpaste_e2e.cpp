// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The paste keystroke in Wayland sessions: on a headless sway (virtual keyboard) and a
// headless KWin (fake input) Brisklet's Wayland input back end types the paste chords
// into a native Wayland text field, which then holds exactly the clipboard's text; on a
// headless mutter, which offers no keystrokes to applications, the user is told to press
// the keys.
#include "waylandtestsession.h"

#include <QTest>

using namespace brisklet::test;

namespace {

// Owns org.freedesktop.Notifications on the session bus and prints each summary.
const char *const notificationServer = R"py(
from gi.repository import Gio, GLib
xml = """<node><interface name="org.freedesktop.Notifications"><method name="Notify">
<arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
</method></interface></node>"""
def call(connection, sender, path, interface, method, parameters, invocation):
    print("summary:", parameters.unpack()[3], flush=True)
    invocation.return_value(GLib.Variant("(u)", (1,)))
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/org/freedesktop/Notifications", Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0], call, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications", 0, lambda *a: print("owned", flush=True), None)
GLib.MainLoop().run()
)py";

// Reads a process's output line by line as it comes.
struct Lines {
    explicit Lines(QProcess &process) : process(process) {}
    bool waitFor(const QString &line, int ms = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                while (process.canReadLine())
                    seen << QString::fromUtf8(process.readLine()).trimmed();
                return seen.contains(line);
            },
            ms);
    }
    QProcess &process;
    QStringList seen;
};

} // namespace

class TestWaylandPasteEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void chordsReachNativeField_data();
    void chordsReachNativeField();
    void withoutPathTheUserIsTold();
};

void TestWaylandPasteEndToEnd::chordsReachNativeField_data()
{
    QTest::addColumn<WaylandTestSession::Compositor>("compositor");
    QTest::addColumn<QString>("path");
    QTest::newRow("sway") << WaylandTestSession::Compositor::sway << "path: virtual keyboard";
    QTest::newRow("KWin") << WaylandTestSession::Compositor::kwin << "path: fake input";
}

void TestWaylandPasteEndToEnd::chordsReachNativeField()
{
    QFETCH(WaylandTestSession::Compositor, compositor);
    QFETCH(QString, path);
    WaylandTestSession session(compositor, {QStringLiteral(WAYLAND_PASTE_KEYSTROKE)});
    QVERIFY2(session.isValid(), "the compositor did not start");

    QProcessEnvironment native = session.environment();
    native.insert("QT_QPA_PLATFORM", "wayland");
    QProcess &target = session.start(PASTE_TARGET_BINARY, {}, native);
    Lines field(target);
    QVERIFY(field.waitFor("shown"));
    // A text a stray key would change: spaces, capitals and a 'v'.
    const QString text = "Valve seventy Vivid";
    QCOMPARE(session.run("wl-copy", {text}), 0);

    QProcess &input = session.start(WAYLAND_PASTE_KEYSTROKE, {}, native);
    Lines said(input);
    QVERIFY2(said.waitFor(path), qPrintable(said.seen.join('\n') + input.readAllStandardError()));
    // The field takes the focus once it has drawn; a keystroke before that goes nowhere.
    QVERIFY(QTest::qWaitFor(
        [&] {
            input.write("Ctrl+V\n");
            return said.waitFor("sent") && field.waitFor("text: " + text, 500);
        },
        10000));
    QCOMPARE(field.seen.filter("text: ").first(), "text: " + text);

    // Shift+Insert, another key and modifier (and another keymap for the virtual keyboard).
    said.seen.clear();
    input.write("Shift+Ins\n");
    QVERIFY(said.waitFor("sent"));
    QVERIFY2(field.waitFor("text: " + text + text), qPrintable(field.seen.join('\n')));
    QCOMPARE(field.seen.filter("text: ").size(), 2);
    QVERIFY2(input.readAllStandardError().isEmpty(), "the back end warned");
}

void TestWaylandPasteEndToEnd::withoutPathTheUserIsTold()
{
    WaylandTestSession session(WaylandTestSession::Compositor::mutter);
    QVERIFY2(session.isValid(), "mutter did not start");
    QProcess &server = session.start("/usr/bin/python3", {"-c", QString::fromLatin1(notificationServer)});
    Lines notifications(server);
    QVERIFY(notifications.waitFor("owned"));

    QProcess &input = session.start(WAYLAND_PASTE_KEYSTROKE, {});
    Lines said(input);
    QVERIFY(said.waitFor("path: none"));
    input.write("Ctrl+V\n");
    QVERIFY(said.waitFor("sent"));
    QVERIFY2(notifications.waitFor("summary: Copied — press Ctrl+V to paste"),
             qPrintable(notifications.seen.join('\n')));
}

QTEST_MAIN(TestWaylandPasteEndToEnd)
#include "tst_waylandpaste_e2e.moc"
