// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The clipboard path each desktop's compositor gets, on a headless KWin (data control)
// and a headless mutter (no data control: X11 through Xwayland, which GNOME keeps in
// step with Wayland copies): a wl-copy is recorded either way.
#include "integration/storetestsupport.h"
#include "waylandtestsession.h"
#include "xsession.h"

#include <QTest>

using namespace brisklet::test;

class TestDesktopsEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void copiesAreRecorded_data();
    void copiesAreRecorded();
};

void TestDesktopsEndToEnd::copiesAreRecorded_data()
{
    QTest::addColumn<WaylandTestSession::Compositor>("compositor");
    QTest::addColumn<QString>("path");   // as the log says it
    QTest::addColumn<QString>("doctor"); // a line of `brisklet --doctor`
    QTest::addColumn<QString>("source"); // the recorded source of a wl-copy
    QTest::addColumn<QString>("input");  // the paste keystroke's path, as the log says it
    // The paste line of `brisklet --doctor`, for a brisklet its desktop file names.
    QTest::addColumn<QString>("doctorPaste");
    QTest::newRow("KWin") << WaylandTestSession::Compositor::kwin
                          << "brisklet.clipboard: Wayland data control: KWin offers zwlr_data_control_manager_v1"
                          << "Clipboard: Wayland data control (zwlr_data_control_manager_v1)"
                          << "Wayland application"
                          // No desktop file lets KWin show this program its fake input.
                          << "brisklet.input: no paste keystroke into Wayland windows: KWin offers no way; XTEST "
                             "reaches X11 windows"
                          << "Paste: into every window, Wayland and X11, through KWin's fake input";
    QTest::newRow("mutter") << WaylandTestSession::Compositor::mutter
                            << "brisklet.clipboard: X11 through Xwayland: GNOME Shell (mutter) offers no data-control "
                               "protocol"
                            << "GNOME on Wayland offers no clipboard access to applications; Brisklet reads it "
                               "through Xwayland"
                            << QString()
                            << "brisklet.input: no paste keystroke into Wayland windows: GNOME Shell (mutter) offers "
                               "no way; XTEST reaches X11 windows"
                            << "Paste: not into Wayland windows (the item goes on the clipboard and Brisklet says "
                               "\"Copied — press Ctrl+V to paste\"); into X11 (Xwayland) windows through XTEST";
}

void TestDesktopsEndToEnd::copiesAreRecorded()
{
    QFETCH(WaylandTestSession::Compositor, compositor);
    QFETCH(QString, path);
    QFETCH(QString, doctor);
    QFETCH(QString, source);
    QFETCH(QString, input);
    QFETCH(QString, doctorPaste);
    WaylandTestSession session(compositor, {QStringLiteral(BRISKLET_BINARY)});
    QVERIFY2(session.isValid(), "the compositor did not start");
    const QString data = session.makeDirectory("data");
    QProcessEnvironment env = session.environment();
    env.insert("BRISKLET_DATA_DIR", data);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");

    QProcess &report = session.start(BRISKLET_BINARY, {"--doctor"}, env);
    QVERIFY(report.waitForFinished(20000));
    const QString said = QString::fromUtf8(report.readAllStandardOutput());
    QVERIFY2(said.contains(doctor), qPrintable(said));
    QVERIFY2(said.contains(doctorPaste), qPrintable(said));
    qInfo().noquote() << said;

    QProcess &brisklet = session.start(BRISKLET_CAPTURE_BINARY, {}, env);
    QByteArray output;
    connect(&brisklet, &QProcess::readyReadStandardOutput, this, [&] { output += brisklet.readAllStandardOutput(); });
    QVERIFY(QTest::qWaitFor([&] { return output.contains("ready\n"); }, 10000));
    QCOMPARE(session.run("wl-copy", {"copied in a Wayland session"}), 0);
    QVERIFY(QTest::qWaitFor([&] { return output.contains("captured text"); }, 5000));
    RawDatabase db(data + "/brisklet.sqlite");
    const auto rows =
        db.rows("SELECT source_app FROM clipboard_items WHERE text_content = 'copied in a Wayland session'");
    QCOMPARE(rows.size(), 1);
    if (!source.isEmpty())
        QCOMPARE(rows[0][0].toString(), source);

    const QByteArray errors = brisklet.readAllStandardError();
    QVERIFY2(errors.contains(path.toUtf8()), errors.constData());
    QVERIFY2(errors.contains(input.toUtf8()), errors.constData());
    const QStringList unexpected = unexpectedWarnings(errors);
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    brisklet.disconnect(this);
}

QTEST_MAIN(TestDesktopsEndToEnd)
#include "tst_desktops_e2e.moc"
