// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// One Brisklet per display: every way of writing one display gives one instance key.
#include "app/singleinstance.h"

#include <QtTest>

using namespace brisklet;

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void displayKey_data();
    void displayKey();
    void sameDisplayWrittenTwoWaysIsOneInstance();
};

void TestSingleInstance::displayKey_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("key");
    QTest::newRow("display") << ":0"
                             << ":0";
    QTest::newRow("with screen") << ":0.0"
                                 << ":0";
    QTest::newRow("other screen") << ":1.2"
                                  << ":1";
    QTest::newRow("unix socket") << "unix:0.1"
                                 << ":0";
    QTest::newRow("remote host kept") << "localhost:10.0"
                                      << "localhost:10";
    QTest::newRow("IPv6 host") << "::1:3.0"
                               << "::1:3";
    QTest::newRow("unset") << ""
                           << "";
}

void TestSingleInstance::displayKey()
{
    QFETCH(QString, display);
    QFETCH(QString, key);
    QCOMPARE(SingleInstance::displayKey(display), key);
}

void TestSingleInstance::sameDisplayWrittenTwoWaysIsOneInstance()
{
    qputenv("DISPLAY", ":7");
    const QString plain = SingleInstance::serverName();
    qputenv("DISPLAY", ":7.0");
    QCOMPARE(SingleInstance::serverName(), plain);
    qputenv("DISPLAY", ":8");
    QVERIFY(SingleInstance::serverName() != plain);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
