// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The panel in a Wayland session, where it is an Xwayland window and the compositor
// decides who has the keyboard: on a headless sway, KWin and mutter, with a native
// Wayland text field focused, a person's pointer (the compositor's own input protocols)
// opens the panel at the top centre, its keys move the selection and pin the item
// (seen in the database), Escape folds it and what is typed next lands in the field;
// Right, Right, Return pastes the third item into the field (sway, KWin); the pointer
// leaving for the native window folds it too.
#include "integration/storetestsupport.h"
#include "waylandtestsession.h"
#include "xsession.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace brisklet::test;

namespace {

const QSize collapsedSize(188, 34);
const QSize expandedSize(1048, 144);

} // namespace

class TestWaylandPanelEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void keysReachThePanelAndGoBack_data();
    void keysReachThePanelAndGoBack();

private:
    // Sends one line to the input driver and waits for its answer.
    bool drive(const QByteArray &command);
    // The size of the panel's window as the X server has it; empty when it is not mapped.
    QSize panelSize();
    bool waitForPanel(const QSize &size, int timeout = eventually)
    {
        if (QTest::qWaitFor([&] { return panelSize() == size; }, timeout))
            return true;
        qWarning() << "the panel is" << panelSize() << "not" << size;
        return false;
    }

    std::unique_ptr<WaylandTestSession> m_session;
    QProcess *m_driver = nullptr;
    QByteArray m_driverOutput;
};

bool TestWaylandPanelEndToEnd::drive(const QByteArray &command)
{
    m_driverOutput.clear();
    m_driver->write(command + '\n');
    const bool answered = QTest::qWaitFor(
        [&] {
            m_driverOutput += m_driver->readAllStandardOutput();
            return m_driverOutput.contains('\n');
        },
        eventually);
    if (!answered || !m_driverOutput.startsWith("ok")) {
        qWarning() << "the input driver did not do" << command << ':' << m_driverOutput
                   << m_driver->readAllStandardError();
        return false;
    }
    return true;
}

QSize TestWaylandPanelEndToEnd::panelSize()
{
    // xwininfo -tree: `0x... "Brisklet": ("brisklet" "Brisklet")  1048x144+436+0  +436+0`
    static const QRegularExpression line(
        QStringLiteral("\"Brisklet\": \\(\"brisklet\" \"Brisklet\"\\)\\s+(\\d+)x(\\d+)\\+"));
    const QString tree = QString::fromUtf8(m_session->output("xwininfo", {"-root", "-tree"}));
    const QRegularExpressionMatch match = line.match(tree);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

void TestWaylandPanelEndToEnd::keysReachThePanelAndGoBack_data()
{
    QTest::addColumn<WaylandTestSession::Compositor>("compositor");
    // mutter's remote desktop moves no pointer without a screen-cast stream: the panel
    // opens from the command line there, as a keyboard shortcut would open it.
    QTest::addColumn<bool>("hasPointer");
    // KWin tells Xwayland of the pointer leaving an active X window for a native one
    // only now and then: the panel's fold on leave is not asked of it here.
    QTest::addColumn<bool>("foldsOnLeave");
    // mutter offers no keyboard to a program without the desktop's consent: Brisklet tells
    // the user to press the keys there (tst_waylandpaste_e2e).
    QTest::addColumn<bool>("pastes");
    QTest::newRow("sway") << WaylandTestSession::Compositor::sway << true << true << true;
    QTest::newRow("KWin") << WaylandTestSession::Compositor::kwin << true << false << true;
    QTest::newRow("mutter") << WaylandTestSession::Compositor::mutter << false << false << false;
}

void TestWaylandPanelEndToEnd::keysReachThePanelAndGoBack()
{
    QFETCH(WaylandTestSession::Compositor, compositor);
    QFETCH(bool, hasPointer);
    QFETCH(bool, foldsOnLeave);
    QFETCH(bool, pastes);
    m_session = std::make_unique<WaylandTestSession>(compositor, QStringList{WAYLAND_INPUT_DRIVER, BRISKLET_BINARY});
    auto done = qScopeGuard([this] { m_session.reset(); });
    QVERIFY2(m_session->isValid(), "the compositor did not start");
    m_driver = compositor == WaylandTestSession::Compositor::mutter
                   ? &m_session->start("/usr/bin/python3", {MUTTER_KEYBOARD})
                   : &m_session->start(WAYLAND_INPUT_DRIVER, {});
    QVERIFY(QTest::qWaitFor([&] { return m_driver->canReadLine(); }, eventually));
    const QByteArray ready = m_driver->readLine();
    QVERIFY2(ready.startsWith("ready"), ready.constData());

    // The native text field, focused.
    QProcessEnvironment fieldEnv = m_session->environment();
    fieldEnv.insert("QT_QPA_PLATFORM", "wayland");
    QProcess &field = m_session->start(PASTE_TARGET_BINARY, {}, fieldEnv);
    QByteArray typed;
    connect(&field, &QProcess::readyReadStandardOutput, this, [&] { typed += field.readAllStandardOutput(); });
    QVERIFY(QTest::qWaitFor([&] { return typed.contains("shown\n"); }, eventually));
    // What the field shows now (its last "text: " line).
    const auto fieldText = [&] {
        const qsizetype at = typed.lastIndexOf("text: ");
        return at < 0 ? QByteArray() : typed.mid(at + 6, typed.indexOf('\n', at) - at - 6);
    };
    if (hasPointer)
        QVERIFY(drive("move 960 600"));
    // The compositor focuses the field a moment after it is shown.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     if (!fieldText().isEmpty())
                         return true;
                     QTest::qWait(300);
                     return drive("type a") && QTest::qWaitFor([&] { return !fieldText().isEmpty(); }, 200);
                 },
                 eventually),
             "the field does not have the keys");
    const QByteArray before = fieldText();

    const QString data = m_session->makeDirectory("data");
    QProcessEnvironment env = m_session->environment();
    env.insert("BRISKLET_DATA_DIR", data);
    env.insert("BRISKLET_CONFIG_DIR", m_session->makeDirectory("config"));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    QProcess &brisklet = m_session->start(BRISKLET_BINARY, {}, env);
    QByteArray errors;
    connect(&brisklet, &QProcess::readyReadStandardError, this, [&] { errors += brisklet.readAllStandardError(); });
    QVERIFY2(waitForPanel(collapsedSize), errors.constData());
    for (const char *text : {"one", "two", "three", "four"}) {
        QCOMPARE(m_session->run("wl-copy", {QString::fromLatin1(text)}), 0);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return RawDatabase(data + "/brisklet.sqlite")
                           .scalar("SELECT count(*) FROM clipboard_items WHERE text_content = ?", {text})
                           .toInt() == 1;
            },
            eventually));
    }

    // The pointer rests on the top centre (or a command opens the panel): the panel opens
    // and has the keys. The newest
    // item is selected; two to the right is "two".
    if (hasPointer) {
        QVERIFY(drive("move 960 10"));
    } else {
        QProcess &show = m_session->start(BRISKLET_BINARY, {"--show"}, env);
        QVERIFY(show.waitForFinished(eventually));
    }
    QVERIFY2(waitForPanel(expandedSize), errors.constData());
    QVERIFY(drive("key Right"));
    QVERIFY(drive("key Right"));
    QVERIFY(drive("key ctrl+p"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return RawDatabase(data + "/brisklet.sqlite")
                                .column("SELECT text_content FROM clipboard_items WHERE is_pinned = 1") ==
                            QVariantList{"two"};
                 },
                 eventually),
             "the keys did not reach the panel");

    // Escape folds it, and the keys are the field's again.
    QVERIFY(drive("key Escape"));
    QVERIFY(waitForPanel(collapsedSize));
    QVERIFY(drive("type bc"));
    // A probe's "a" that came later than its wait above arrives before "bc", keys
    // being delivered in order: the field holds what it held, such late a's, and "bc".
    const auto afterLateProbes = [&](const QByteArray &text, const QByteArray &tail) {
        if (text.size() < before.size() + tail.size() || !text.startsWith(before) || !text.endsWith(tail))
            return false;
        const QByteArray late = text.mid(before.size(), text.size() - before.size() - tail.size());
        return std::all_of(late.begin(), late.end(), [](char c) { return c == 'a'; });
    };
    QVERIFY2(QTest::qWaitFor([&] { return afterLateProbes(fieldText(), "bc"); }, eventually), typed.constData());
    QByteArray expected = fieldText();

    // Opened by the shortcut's command, Right, Right, Return pastes the third item into the
    // field, which has the keys again afterwards. The pinned "two" leads the list now:
    // the third item is "three".
    if (pastes) {
        QProcess &show = m_session->start(BRISKLET_BINARY, {"--show"}, env);
        QVERIFY(show.waitForFinished(eventually));
        QVERIFY2(waitForPanel(expandedSize), errors.constData());
        QVERIFY(drive("key Right"));
        QVERIFY(drive("key Right"));
        QVERIFY(drive("key Return"));
        QVERIFY(waitForPanel(collapsedSize));
        expected += "three";
        QVERIFY2(QTest::qWaitFor([&] { return fieldText() == expected; }, eventually), typed.constData());
        QVERIFY(drive("type e"));
        expected += "e";
        QVERIFY2(QTest::qWaitFor([&] { return fieldText() == expected; }, eventually), typed.constData());
    }

    // Opened again, it folds when the pointer leaves for the native window, which has
    // the keys again.
    if (foldsOnLeave) {
        QVERIFY(drive("move 960 600"));
        QVERIFY(drive("move 950 12"));
        QVERIFY(waitForPanel(expandedSize));
        QVERIFY(drive("move 960 25")); // across the page, as a hand goes
        QVERIFY(drive("move 960 600"));
        QVERIFY2(waitForPanel(collapsedSize), "the panel stays open after the pointer left");
        QVERIFY(drive("type d"));
        expected += "d";
        QVERIFY2(QTest::qWaitFor([&] { return fieldText() == expected; }, eventually), typed.constData());
    }

    errors += brisklet.readAllStandardError();
    const QStringList unexpected = unexpectedWarnings(errors);
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    field.disconnect(this);
    brisklet.disconnect(this);
}

QTEST_MAIN(TestWaylandPanelEndToEnd)
#include "tst_waylandpanel_e2e.moc"
