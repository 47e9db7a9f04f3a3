// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The real brisklet program on Xvfb with openbox and xcompmgr, driven like a person
// would: the pointer, the keyboard, xclip, and a Qt text field to paste into.
#include "integration/storetestsupport.h"
#include "xsession.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

using namespace brisklet::test;

namespace {
const QRect collapsed(866, 0, 188, 34);
const QRect expanded(436, 0, 1048, 144);
} // namespace

class TestAppEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hoverExpandsAndLeavingCollapses();
    void showCommandHoldsThePanelOpen();
    void returnPastesIntoTheFocusedField();
    void controlClickedPairPastesAsOneText();
    void recordedShortcutOpensThePanel();

private:
    QRect panelGeometry();
    bool waitForPanel(const QRect &geometry, int timeout = 5000);
    int xdotool(const QStringList &arguments) { return m_session->run("xdotool", arguments); }
    void copy(const QByteArray &text) { QCOMPARE(m_session->run("xclip", {"-selection", "clipboard"}, text), 0); }
    int brisklet(const QStringList &arguments) { return m_session->run(BRISKLET_BINARY, arguments, {}, m_env); }
    QProcess &startTarget();
    int storedItems();

    std::unique_ptr<XSession> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
    QByteArray m_typed;
    QProcess *m_brisklet = nullptr;
};

void TestAppEndToEnd::init()
{
    m_session = std::make_unique<XSession>(true);
    QVERIFY(m_session->isValid());
    m_dir = std::make_unique<QTemporaryDir>();
    m_env = m_session->environment();
    m_env.insert("BRISKLET_DATA_DIR", m_dir->filePath("data"));
    m_env.insert("BRISKLET_CONFIG_DIR", m_dir->filePath("config"));
    m_env.insert("XDG_DATA_HOME", m_dir->filePath("xdg"));
    m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    m_typed.clear();
    xdotool({"mousemove", "960", "700"});
    m_env.insert("QT_LOGGING_RULES", "brisklet.*=true");
    m_brisklet = &m_session->start(BRISKLET_BINARY, {}, m_env);
    QVERIFY(waitForPanel(collapsed, 10000));
}

void TestAppEndToEnd::cleanup()
{
    if (QTest::currentTestFailed() && m_brisklet)
        std::fprintf(stderr, "brisklet said:\n%s\n", m_brisklet->readAllStandardError().constData());
    m_session.reset();
}

QRect TestAppEndToEnd::panelGeometry()
{
    QProcess probe;
    probe.setProcessEnvironment(m_session->environment());
    probe.start("xwininfo", {"-root", "-tree"});
    probe.waitForFinished(3000);
    // e.g.  0x60000c "Brisklet": ("brisklet" "Brisklet")  188x34+866+0  +866+0
    static const QRegularExpression line(R"("Brisklet": \("brisklet" "Brisklet"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    const auto match = line.match(QString::fromUtf8(probe.readAllStandardOutput()));
    if (!match.hasMatch())
        return {};
    return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                 match.captured(2).toInt());
}

bool TestAppEndToEnd::waitForPanel(const QRect &geometry, int timeout)
{
    return QTest::qWaitFor([&] { return panelGeometry() == geometry; }, timeout);
}

QProcess &TestAppEndToEnd::startTarget()
{
    QProcess &target = m_session->start(PASTE_TARGET_BINARY, {});
    connect(&target, &QProcess::readyReadStandardOutput, this, [&] { m_typed += target.readAllStandardOutput(); });
    if (!QTest::qWaitFor([&] { return m_typed.contains("shown"); }, 10000))
        qWarning("the text field did not show");
    QTest::qWait(300); // let the window manager give it the focus
    return target;
}

int TestAppEndToEnd::storedItems()
{
    RawDatabase db(m_dir->filePath("data/brisklet.sqlite"));
    return db.scalar("SELECT count(*) FROM clipboard_items WHERE is_deleted = 0").toInt();
}

void TestAppEndToEnd::hoverExpandsAndLeavingCollapses()
{
    xdotool({"mousemove", "700", "5"}); // along the top edge, beside the strip
    QTest::qWait(300);
    QCOMPARE(panelGeometry(), collapsed);
    xdotool({"mousemove", "960", "10"});
    QVERIFY(waitForPanel(expanded));
    xdotool({"mousemove", "960", "600"});
    QVERIFY(waitForPanel(collapsed));
}

void TestAppEndToEnd::showCommandHoldsThePanelOpen()
{
    QCOMPARE(brisklet({"--show"}), 0); // handed to the running Brisklet
    QVERIFY(waitForPanel(expanded));
    QTest::qWait(2500);
    QCOMPARE(panelGeometry(), expanded);             // the command's grace: 3.5 s
    xdotool({"mousemove_relative", "--", "5", "5"}); // a real move the global monitor sees
    QVERIFY(waitForPanel(collapsed, 4000));
}

void TestAppEndToEnd::returnPastesIntoTheFocusedField()
{
    copy("hello");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 1; }, 10000));
    startTarget();
    QCOMPARE(brisklet({"--show"}), 0);
    QVERIFY(waitForPanel(expanded));
    xdotool({"key", "Return"});
    QVERIFY2(QTest::qWaitFor([&] { return m_typed.contains("text: hello"); }, 5000), m_typed.constData());
    QVERIFY(waitForPanel(collapsed));
    QTest::qWait(1500); // several polls
    QCOMPARE(storedItems(), 1);
}

void TestAppEndToEnd::controlClickedPairPastesAsOneText()
{
    copy("alpha");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 1; }, 10000)); // each copy its own item
    copy("beta");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 2; }, 10000));
    startTarget();
    QCOMPARE(brisklet({"--show"}), 0);
    QVERIFY(waitForPanel(expanded));
    // Tiles are 150 wide from x = 452, 10 apart; hold Ctrl over both, paste with Return.
    xdotool({"mousemove", "527", "80", "keydown", "ctrl", "click", "1", "mousemove", "687", "80", "click", "1", "key",
             "Return", "keyup", "ctrl"});
    QVERIFY2(QTest::qWaitFor([&] { return m_typed.contains("alpha") && m_typed.contains("beta"); }, 5000),
             m_typed.constData());
    QTest::qWait(1500);
    QCOMPARE(storedItems(), 2);
}

void TestAppEndToEnd::recordedShortcutOpensThePanel()
{
    // A fresh Brisklet that reads a recorded combination.
    m_session.reset();
    m_session = std::make_unique<XSession>(true);
    QVERIFY(m_session->isValid());
    QDir().mkpath(m_dir->filePath("config2"));
    QSettings settings(m_dir->filePath("config2/Brisklet.conf"), QSettings::IniFormat);
    settings.setValue("shortcuts/openBrisklet", "Ctrl+Alt+B");
    settings.sync();
    QProcessEnvironment env = m_env;
    env.insert("DISPLAY", m_session->display());
    env.insert("BRISKLET_CONFIG_DIR", m_dir->filePath("config2"));
    xdotool({"mousemove", "960", "700"});
    m_brisklet = &m_session->start(BRISKLET_BINARY, {}, env);
    QVERIFY(waitForPanel(collapsed, 10000));
    xdotool({"key", "ctrl+alt+b"});
    QVERIFY(waitForPanel(expanded));
}

QTEST_GUILESS_MAIN(TestAppEndToEnd)
#include "tst_app_e2e.moc"
