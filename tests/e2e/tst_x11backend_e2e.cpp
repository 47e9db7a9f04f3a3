// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// The X11 back end on a real server, with Qt scaling the desktop by 2: positions cross
// between device and device-independent pixels in one place, whether synthetic input
// is possible is asked anew each time, and no event waits in a library's queue.
#include "platform/x11/x11input.h"
#include "platform/x11/x11pointermonitor.h"
#include "platform/x11/x11workspace.h"
#include "tiedprocess.h"
#include "xsession.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

using namespace brisklet;
using namespace brisklet::test;

namespace {
XSession *session = nullptr;
}

class TestX11InputEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void pointerPositionIsInIndependentPixels();
    void permissionIsAskedAnew();
    void eventReadDuringAReplyIsHandled();

private:
    QPoint pointerInDevicePixels()
    {
        // e.g. "x:1200 y:700 screen:0 window:123"
        const QString location = QString::fromUtf8(session->output("xdotool", {"getmouselocation"}));
        const auto match = QRegularExpression(R"(x:(\d+) y:(\d+))").match(location);
        return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt()) : QPoint(-1, -1);
    }
};

void TestX11InputEndToEnd::pointerPositionIsInIndependentPixels()
{
    QCOMPARE(session->run("xdotool", {"mousemove", "1000", "500"}), 0);
    x11::X11PointerMonitor monitor;
    QCOMPARE(monitor.pointerPosition(), QPointF(500, 250));
}

void TestX11InputEndToEnd::permissionIsAskedAnew()
{
    // A display that is not there yet: no synthetic input. Once its server runs (with
    // XTEST, as Xvfb has), the same object says yes.
    const QString display = QStringLiteral(":%1").arg(200 + getpid() % 400);
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", display.toLatin1());
    QProcess server;
    bool grantedBefore = true;
    bool grantedAfter = false;
    {
        x11::X11InputPermission permission;
        grantedBefore = permission.isGranted();
        startTied(server, "Xvfb", {display, "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        if (server.waitForStarted(5000))
            grantedAfter = QTest::qWaitFor([&] { return permission.isGranted(); }, 10000);
    } // its connection closes before the server goes
    qputenv("DISPLAY", saved);
    server.terminate();
    server.waitForFinished(3000);
    QVERIFY(!grantedBefore);
    QVERIFY(grantedAfter);
}

void TestX11InputEndToEnd::eventReadDuringAReplyIsHandled()
{
    x11::X11Workspace workspace;
    int switches = 0;
    workspace.setDesktopChangeHandler([&] { ++switches; });
    // A desktop switch reaches the connection's socket while the event loop is not
    // running; a reply wait then reads it into xcb's queue, leaving the socket empty.
    QCOMPARE(session->run("xprop", {"-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set", "_NET_CURRENT_DESKTOP", "3"}),
             0);
    (void)workspace.frontmostApplicationId();
    QVERIFY(QTest::qWaitFor([&] { return switches > 0; }, 3000));
}

int main(int argc, char **argv)
{
    XSession x;
    if (!x.isValid()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    session = &x;
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_SCALE_FACTOR", "2");
    QGuiApplication app(argc, argv);
    TestX11InputEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11backend_e2e.moc"
