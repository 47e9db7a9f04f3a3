// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Starting with the session through the XDG autostart entry, and the command line that
// answers without starting Brisklet: --help, --version, --autostart and its refusals.
#include "app/startatlogin.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace brisklet;

class TestStartAtLogin : public QObject {
    Q_OBJECT

private slots:
    void init();
    void firstLaunchTurnsItOnOnceAndTheChoiceStays();
    void entryStartsTheProgramCollapsed();
    void commandLine_data();
    void commandLine();

private:
    QString entryText() const;
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestStartAtLogin::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_home->filePath("config").toUtf8());
}

QString TestStartAtLogin::entryText() const
{
    QFile entry(StartAtLogin::entryPath());
    return entry.open(QIODevice::ReadOnly) ? QString::fromUtf8(entry.readAll()) : QString();
}

void TestStartAtLogin::firstLaunchTurnsItOnOnceAndTheChoiceStays()
{
    QSettings settings(m_home->filePath("Brisklet.conf"), QSettings::IniFormat);
    const StartAtLogin autostart(QStringLiteral("/usr/bin/brisklet"));
    QCOMPARE(StartAtLogin::entryPath(), m_home->filePath("config/autostart/com.quorvane.brisklet.desktop"));
    QVERIFY(!autostart.isEnabled());

    autostart.applyFirstLaunchDefault(settings);
    QVERIFY(autostart.isEnabled());

    // Turned off by the user (the tray, or the desktop's own startup settings removing
    // the entry): later launches leave it off.
    QVERIFY(autostart.choose(false, settings));
    QVERIFY(!QFileInfo::exists(StartAtLogin::entryPath()));
    autostart.applyFirstLaunchDefault(settings);
    QVERIFY(!autostart.isEnabled());
    QVERIFY(autostart.choose(true, settings));
    QVERIFY(QFile::remove(StartAtLogin::entryPath()));
    autostart.applyFirstLaunchDefault(settings);
    QVERIFY(!autostart.isEnabled());
}

void TestStartAtLogin::entryStartsTheProgramCollapsed()
{
    // The program alone (no --show: the panel stays collapsed), quoted as the desktop
    // entry format wants, even in a folder with spaces, quotes and dollars.
    const StartAtLogin autostart(QStringLiteral("/opt/my \"apps\"/$HOME/brisklet"));
    QVERIFY(autostart.setEnabled(true));
    const QStringList lines = entryText().split('\n');
    QVERIFY(lines.contains("[Desktop Entry]"));
    QVERIFY(lines.contains("Type=Application"));
    QVERIFY(lines.contains("X-GNOME-Autostart-enabled=true"));
    QVERIFY2(lines.contains(R"(Exec="/opt/my \\"apps\\"/\\$HOME/brisklet")"), qPrintable(entryText()));
}

void TestStartAtLogin::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // standard output or error, as a pattern
    QTest::addColumn<int>("entry");      // -1 untouched, 0 removed, 1 present afterwards
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "^brisklet " BRISKLET_VERSION "\n$" << -1;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--show.*--settings.*--autostart" << -1;
    QTest::newRow("unknown option") << QStringList{"--shwo"} << 2 << "Unknown option 'shwo'" << -1;
    QTest::newRow("stray argument") << QStringList{"now"} << 2 << "Unexpected argument 'now'" << -1;
    QTest::newRow("--autostart on") << QStringList{"--autostart", "on"} << 0 << "^$" << 1;
    QTest::newRow("--autostart off") << QStringList{"--autostart=off"} << 0 << "^$" << 0;
    QTest::newRow("--autostart maybe") << QStringList{"--autostart", "maybe"} << 2 << "on or off" << -1;
}

void TestStartAtLogin::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(int, entry);
    // Present beforehand, so that "removed" and "untouched" differ.
    QVERIFY(StartAtLogin(QStringLiteral("/usr/bin/brisklet")).setEnabled(true));
    QProcess brisklet;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY"); // none of these needs one
    env.insert("BRISKLET_CONFIG_DIR", m_home->filePath("brisklet-config"));
    env.insert("BRISKLET_DATA_DIR", m_home->filePath("data"));
    brisklet.setProcessEnvironment(env);
    brisklet.start(BRISKLET_BINARY, arguments);
    QVERIFY(brisklet.waitForFinished(10000));
    const QString said = QString::fromUtf8(brisklet.readAllStandardOutput() + brisklet.readAllStandardError());
    QCOMPARE(brisklet.exitCode(), exitCode);
    QVERIFY2(QRegularExpression(output, QRegularExpression::DotMatchesEverythingOption).match(said).hasMatch(),
             qPrintable(said));
    QCOMPARE(QFileInfo::exists(StartAtLogin::entryPath()), entry != 0);
    if (entry >= 0) // a choice made on the command line is kept
        QVERIFY(QSettings(m_home->filePath("brisklet-config/Brisklet.conf"), QSettings::IniFormat)
                    .value("settings.startAtLoginDecided")
                    .toBool());
}

QTEST_GUILESS_MAIN(TestStartAtLogin)
#include "tst_startatlogin.moc"
