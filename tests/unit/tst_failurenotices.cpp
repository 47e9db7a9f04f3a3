// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// A lasting failure to keep copies is told when it starts, when its cause changes, at
// most every ten minutes while it lasts, and once when it is over.
#include "app/failurenotices.h"

#include <QTest>

using namespace brisklet;

class TestFailureNotices : public QObject {
    Q_OBJECT

private slots:
    void toldWithMeasure_data();
    void toldWithMeasure();
};

void TestFailureNotices::toldWithMeasure_data()
{
    // Events: "fail <minute> <cause>" or "kept"; `told` lists what the user heard.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("same cause repeats after ten minutes")
        << QStringList{"fail 0 full", "fail 1 full", "fail 9 full", "fail 10 full", "fail 15 full", "fail 20 full"}
        << QStringList{"fail 0 full", "fail 10 full", "fail 20 full"};
    QTest::newRow("a new cause is told at once")
        << QStringList{"fail 0 full", "fail 1 read-only", "fail 2 read-only", "fail 3 full"}
        << QStringList{"fail 0 full", "fail 1 read-only", "fail 3 full"};
    QTest::newRow("recovery is told once, a new failure again")
        << QStringList{"fail 0 full", "kept", "kept", "fail 1 full", "fail 2 full"}
        << QStringList{"fail 0 full", "kept", "fail 1 full"};
    QTest::newRow("copies kept without a failure say nothing") << QStringList{"kept", "kept"} << QStringList{};
    QTest::newRow("clock turned back") << QStringList{"fail 30 full", "fail 5 full"}
                                       << QStringList{"fail 30 full", "fail 5 full"};
}

void TestFailureNotices::toldWithMeasure()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, told);
    FailureNotices notices;
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    QStringList heard;
    for (const QString &event : events) {
        const QStringList parts = event.split(' ');
        const bool tell =
            parts[0] == "kept" ? notices.succeeded() : notices.failed(parts[2], start.addSecs(parts[1].toInt() * 60));
        if (tell)
            heard << event;
    }
    QCOMPARE(heard, told);
}

QTEST_GUILESS_MAIN(TestFailureNotices)
#include "tst_failurenotices.moc"
