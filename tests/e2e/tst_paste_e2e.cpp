// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// A paste on a real X server: the model writes the selected item to the clipboard and
// Ctrl+V is typed through XTEST into a focused Qt text field.
#include "fakes/fakerecognizer.h"
#include "integration/storetestsupport.h"
#include "model/clipboardpanelmodel.h"
#include "platform/qtscheduler.h"
#include "platform/x11/x11input.h"
#include "platform/x11/x11pasteboard.h"
#include "platform/x11/x11workspace.h"
#include "xsession.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTest>

using namespace brisklet;
using namespace brisklet::test;

namespace {
XSession *session = nullptr;
}

class TestPasteEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void pasteTypesTheItemIntoTheFocusedField();
};

void TestPasteEndToEnd::pasteTypesTheItemIntoTheFocusedField()
{
    StoreFixture fixture;
    fixture.open();
    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath("Brisklet.conf"), QSettings::IniFormat);
    x11::X11Pasteboard pasteboard;
    x11::X11Workspace workspace;
    x11::X11InputSynthesizer input;
    x11::X11InputPermission permission;
    QtScheduler scheduler;
    SystemClock clock;
    QVERIFY(pasteboard.isWatching());
    QVERIFY(permission.isGranted()); // Xvfb offers XTEST
    // The item comes from a real copy, so a recapture of our own paste would meet a
    // real content hash.
    QCOMPARE(session->run("xclip", {"-selection", "clipboard"}, "pasted by Brisklet"), 0);
    QVERIFY(QTest::qWaitFor([&] { return pasteboard.changeCount() > 0; }, 5000));

    QProcess &target = session->start(PASTE_TARGET_BINARY, {});
    QByteArray typed;
    connect(&target, &QProcess::readyReadStandardOutput, this, [&] { typed += target.readAllStandardOutput(); });
    QVERIFY(QTest::qWaitFor([&] { return typed.contains("shown"); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return workspace.frontmostApplicationId() == QString("paste_target"); }, 5000));

    FakeRecognizer recognizer;
    ClipboardPanelModel model(
        {fixture.store(), pasteboard, workspace, settings, scheduler, clock, input, permission, recognizer});
    QTRY_COMPARE(model.items().size(), 1); // captured at start (the list is read off the main thread)
    int captures = 0;
    connect(&model, &ClipboardPanelModel::itemCaptured, this, [&] { ++captures; });
    QVERIFY(model.copySelectedItemToPasteboard());
    model.postPasteKeystroke(workspace.windowClass(*workspace.activeForeignWindow()));
    QVERIFY(QTest::qWaitFor([&] { return typed.contains("text: pasted by Brisklet"); }, 5000));

    // The poll saw our own change go by and captured nothing.
    QVERIFY(QTest::qWaitFor([&] { return model.pasteboardChangeCount() == pasteboard.changeCount(); }, 5000));
    QCOMPARE(model.ignoredPasteboardChangeCount(), std::nullopt);
    QCOMPARE(captures, 0);
    QCOMPARE(fixture.store().recentItems(10).value().size(), 1);
    QTRY_COMPARE(model.items().first().lastUsedAt.has_value(), true);

    // Another program's copy right after our own write is its own, and is kept:
    // ownership is told by the owner window's client, never by who owned it last.
    QVERIFY(model.copySelectedItemToPasteboard());
    QCOMPARE(session->run("xclip", {"-selection", "clipboard"}, "copied right after"), 0);
    QVERIFY(QTest::qWaitFor([&] { return captures == 1; }, 5000));
    QTRY_COMPARE(model.items().first().textContent, QString("copied right after"));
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
    QGuiApplication app(argc, argv);
    TestPasteEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_paste_e2e.moc"
