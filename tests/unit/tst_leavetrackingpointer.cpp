// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "platform/leavetrackingpointermonitor.h"

#include <QTest>

using namespace brisklet;

namespace {

// The X server's answer, set by the test.
class ServerPointer final : public PointerMonitor {
public:
    QPointF pointerPosition() const override { return position; }
    void setGlobalMouseHandler(Handler) override {}
    QPointF position;
};

const QRectF panel(866, 0, 188, 34);

} // namespace

class TestLeaveTrackingPointer : public QObject {
    Q_OBJECT

private slots:
    void positionAfterALeave_data();
    void positionAfterALeave();
};

void TestLeaveTrackingPointer::positionAfterALeave_data()
{
    QTest::addColumn<QPointF>("atLeave"); // the server's position when the pointer left
    QTest::addColumn<QPointF>("later");   // the server's position when asked
    QTest::addColumn<bool>("backOver");   // the pointer came back over the panel in between
    QTest::addColumn<QPointF>("told");
    const QPointF inside(960, 10);
    const QPointF nowhere = LeaveTrackingPointerMonitor::nowhere;
    QTest::newRow("left for a window the server does not show") << inside << inside << false << nowhere;
    QTest::newRow("the server follows the pointer again") << inside << QPointF(400, 700) << false << QPointF(400, 700);
    QTest::newRow("back over the panel, not moved") << inside << inside << true << inside;
    QTest::newRow("left for a window the server shows")
        << QPointF(960, 60) << QPointF(960, 60) << false << QPointF(960, 60);
}

void TestLeaveTrackingPointer::positionAfterALeave()
{
    QFETCH(QPointF, atLeave);
    QFETCH(QPointF, later);
    QFETCH(bool, backOver);
    QFETCH(QPointF, told);
    ServerPointer server;
    LeaveTrackingPointerMonitor pointer(server);
    server.position = atLeave;
    QCOMPARE(pointer.pointerPosition(), atLeave);
    pointer.pointerLeft(panel);
    if (backOver)
        pointer.pointerOver();
    server.position = later;
    QCOMPARE(pointer.pointerPosition(), told);
    // Once the server has moved on, its old position is believed again.
    server.position = QPointF(500, 500);
    QCOMPARE(pointer.pointerPosition(), QPointF(500, 500));
    server.position = atLeave;
    QCOMPARE(pointer.pointerPosition(), atLeave);
}

QTEST_GUILESS_MAIN(TestLeaveTrackingPointer)
#include "tst_leavetrackingpointer.moc"
