// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The expand/collapse state machine with a fake panel, pointer and screen, and time
// moved by hand.
#include "overlayharness.h"

#include <QtTest>

using namespace brisklet;
using namespace brisklet::test;
using namespace std::chrono_literals;

namespace {

// 1920 x 1080 screen: the notch rectangle is (866, 0, 188, 34); the expanded strip
// (436, 0, 1048, 144).
const QPointF onNotch(960, 10);
const QPointF alongTopEdge(700, 5);
const QPointF farAway(960, 700);
const QPointF justBelowStrip(960, 150); // within 10 of the strip
const QPointF belowStrip(960, 160);     // more than 10 away

} // namespace

class TestOverlayController : public QObject {
    Q_OBJECT

private slots:
    void hoverExpandsOnlyInsideTheNotch();
    void leavingCollapsesAfterTheDelayUnlessNearby_data();
    void leavingCollapsesAfterTheDelayUnlessNearby();
    void hoverPreviewCountsAsPanel();
    void movementElsewhereCollapsesAtOnce();
    void commandGraceHoldsThenEnds();
    void clickElsewhereEndsTheCommandGrace();
    void rowLayoutGraceIgnoresChecksButNotClicks();
    void settingsCollapseSuppressesHoverUntilPointerLeaves();
    void dragCollapsesAfter16ms();
    void desktopSwitchCollapsesWithoutAnimation();
    void settingsCommandWhileExpandedDoesNotReexpand();
    void pasteReactivatesTargetReplaysClickThenPastes();
    void pasteKeystrokeFollowsTheTargetWindow_data();
    void pasteKeystrokeFollowsTheTargetWindow();
    void pasteWithoutClickOrSelection();
    void multiPasteDeliversQueuedBatchLater();
    void noScreenChangesNothing();
    void teardownStopsEverything();
};

void TestOverlayController::hoverExpandsOnlyInsideTheNotch()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    QCOMPARE(h.panel.frame(), QRectF(866, 0, 188, 34));
    h.hoverAt(alongTopEdge);
    QVERIFY(!controller.isExpanded());
    h.hoverAt(onNotch);
    QVERIFY(controller.isExpanded());
    QVERIFY(h.panel.contentExpanded);
    QCOMPARE(h.panel.frame(), QRectF(436, 0, 1048, 144));
    QCOMPARE(h.panel.moves.last().animation, std::optional(320ms));
    QCOMPARE(h.panel.madeKey, 1);
    // The page is made knowing the size it grows to; the collapsing panel drops it first.
    QCOMPARE(h.panel.frameWhenContentChanged, QRectF(436, 0, 1048, 144));
    controller.setExpanded(false, true, false);
    QVERIFY(!h.panel.contentExpanded);
    QCOMPARE(h.panel.frameWhenContentChanged, QRectF(436, 0, 1048, 144));
}

void TestOverlayController::leavingCollapsesAfterTheDelayUnlessNearby_data()
{
    QTest::addColumn<QPointF>("stop");
    QTest::addColumn<bool>("collapses");
    QTest::newRow("within the margin") << justBelowStrip << false;
    QTest::newRow("farther away") << belowStrip << true;
}

void TestOverlayController::leavingCollapsesAfterTheDelayUnlessNearby()
{
    QFETCH(QPointF, stop);
    QFETCH(bool, collapses);
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.expandByHover();
    h.pointer.position = stop;
    controller.scheduleCollapse();
    h.scheduler.advance(139ms);
    QVERIFY(controller.isExpanded());
    h.scheduler.advance(1ms);
    QCOMPARE(controller.isExpanded(), !collapses);
    if (collapses) {
        QCOMPARE(h.panel.frame(), QRectF(866, 0, 188, 34));
        QCOMPARE(h.panel.moves.last().animation, std::optional(220ms));
    }
}

void TestOverlayController::hoverPreviewCountsAsPanel()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.expandByHover();
    controller.updateHoverPreviewFrame(QRectF(900, 150, 300, 300));
    h.pointer.position = QPointF(1000, 455); // 5 below the preview
    controller.scheduleCollapse();
    h.scheduler.advance(319ms);
    h.scheduler.advance(1ms);
    QVERIFY(controller.isExpanded());
    h.pointer.position = QPointF(1000, 470);
    controller.scheduleCollapse();
    h.scheduler.advance(140ms);
    QVERIFY(controller.isExpanded()); // the preview's delay is 320 ms
    h.scheduler.advance(180ms);
    QVERIFY(!controller.isExpanded());
    QCOMPARE(controller.hoverPreviewFrame(), std::nullopt);
}

void TestOverlayController::movementElsewhereCollapsesAtOnce()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.expandByHover();
    h.moveElsewhere(justBelowStrip);
    QVERIFY(controller.isExpanded());
    h.moveElsewhere(farAway, GlobalMouseEvent::Type::leftMouseDragged);
    QVERIFY(!controller.isExpanded());
}

void TestOverlayController::commandGraceHoldsThenEnds()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.pointer.position = farAway;
    controller.showPanelFromCommand();
    QVERIFY(controller.isExpanded());
    QVERIFY(controller.isShortcutActivationCollapseGraceActive());
    h.moveElsewhere(farAway);
    h.scheduler.advance(3000ms);
    QVERIFY(controller.isExpanded());
    h.scheduler.advance(500ms);
    QVERIFY(!controller.isExpanded());
    QCOMPARE(h.panel.moves.last().animation, std::optional(220ms));
}

void TestOverlayController::clickElsewhereEndsTheCommandGrace()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.pointer.position = farAway;
    controller.showPanelFromCommand();
    h.scheduler.advance(1000ms);
    h.moveElsewhere(farAway, GlobalMouseEvent::Type::leftMouseDown);
    QVERIFY(!controller.isExpanded());
    QVERIFY(!controller.isShortcutActivationCollapseGraceActive());
}

void TestOverlayController::rowLayoutGraceIgnoresChecksButNotClicks()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.expandByHover();
    h.model->setUsesTwoRowClipboardLayout(true);
    h.scheduler.advance(0ms);
    QCOMPARE(h.panel.frame(), QRectF(436, 0, 1048, 228));
    QCOMPARE(h.panel.moves.last().animation, std::nullopt);
    QVERIFY(controller.isRowLayoutCollapseGraceActive());
    h.moveElsewhere(farAway);
    controller.scheduleCollapse();
    h.scheduler.advance(1900ms);
    QVERIFY(controller.isExpanded());
    h.moveElsewhere(farAway, GlobalMouseEvent::Type::leftMouseDown);
    QVERIFY(!controller.isExpanded());
    QVERIFY(!controller.isRowLayoutCollapseGraceActive());

    // Without a click the grace ends by itself and the check collapses.
    h.expandByHover();
    h.model->setUsesTwoRowClipboardLayout(false);
    h.scheduler.advance(0ms);
    h.pointer.position = farAway;
    h.scheduler.advance(1999ms);
    QVERIFY(controller.isExpanded());
    h.scheduler.advance(1ms);
    QVERIFY(!controller.isExpanded());
}

void TestOverlayController::settingsCollapseSuppressesHoverUntilPointerLeaves()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.expandByHover();
    h.model->setShowingSettings(true);
    h.scheduler.advance(0ms);
    QCOMPARE(h.panel.frame().height(), 680.0);
    h.moveElsewhere(farAway);
    QVERIFY(!controller.isExpanded());
    QVERIFY(h.model->isShowingSettings()); // collapsing keeps the page

    h.hoverAt(onNotch);
    QVERIFY(!controller.isExpanded());
    h.scheduler.advance(500ms);
    h.hoverAt(onNotch);
    QVERIFY(!controller.isExpanded()); // not before the pointer has left
    h.hoverAt(QPointF(960, 40));       // 6 below the notch: still in the forgiving zone
    QVERIFY(controller.requiresPointerExitBeforeHoverExpansion());
    h.moveElsewhere(QPointF(960, 60));
    QVERIFY(!controller.requiresPointerExitBeforeHoverExpansion());
    h.hoverAt(onNotch);
    QVERIFY(controller.isExpanded());
    QVERIFY(!h.model->isShowingSettings()); // hover shows the strip
    QCOMPARE(h.panel.frame().height(), 144.0);
}

void TestOverlayController::dragCollapsesAfter16ms()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.expandByHover();
    controller.handleClipboardDragStarted();
    h.pointer.position = farAway;
    controller.scheduleCollapse(); // ignored while dragging
    h.scheduler.advance(15ms);
    QVERIFY(controller.isExpanded());
    h.scheduler.advance(1ms);
    QVERIFY(!controller.isExpanded());
    QCOMPARE(h.panel.moves.last().animation, std::nullopt);
    QVERIFY(!controller.isDraggingClipboardItem());

    h.expandByHover();
    controller.handleClipboardDragStarted();
    controller.handleMouseReleased(); // released over the panel: no collapse
    h.scheduler.advance(100ms);
    QVERIFY(controller.isExpanded());
    QVERIFY(!controller.isDraggingClipboardItem());
}

void TestOverlayController::desktopSwitchCollapsesWithoutAnimation()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.expandByHover();
    h.workspace.switchDesktop();
    QVERIFY(controller.isExpanded()); // the reaction runs on the next turn
    h.scheduler.advance(0ms);
    QVERIFY(!controller.isExpanded());
    QCOMPARE(h.panel.moves.last().animation, std::nullopt);
}

void TestOverlayController::settingsCommandWhileExpandedDoesNotReexpand()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.expandByHover();
    const qsizetype moves = h.panel.moves.size();
    controller.showSettingsFromCommand();
    h.scheduler.advance(0ms);
    QVERIFY(h.model->isShowingSettings());
    QCOMPARE(h.panel.moves.size(), moves + 1);
    QCOMPARE(h.panel.moves.last().animation, std::nullopt); // a relayout, not an expansion
    QCOMPARE(h.panel.frame(), QRectF(436, 0, 1048, 680));
    controller.showPanelFromCommand();
    h.scheduler.advance(0ms);
    QVERIFY(!h.model->isShowingSettings());
    QCOMPARE(h.panel.frame().height(), 144.0);
}

void TestOverlayController::pasteReactivatesTargetReplaysClickThenPastes()
{
    OverlayHarness h;
    h.workspace.activeWindow = 0x2a;
    h.copy({.text = "to paste"});
    auto &controller = h.startOverlay();
    h.moveElsewhere(QPointF(300, 500), GlobalMouseEvent::Type::leftMouseDown); // the user's click
    h.moveElsewhere(QPointF(900, 20), GlobalMouseEvent::Type::leftMouseDown);  // on the panel: not kept
    QCOMPARE(controller.lastExternalClickLocation(), QPointF(300, 500));
    h.expandByHover();
    h.workspace.activeWindow.reset(); // the panel has the keyboard now
    controller.performPaste();
    QVERIFY(!controller.isExpanded());
    QCOMPARE(h.panel.moves.last().animation, std::optional(220ms));
    QCOMPARE(h.workspace.activated, QList<quint64>{0x2a});
    QCOMPARE(h.pasteboard.writes.size(), 1);
    QVERIFY(h.input.events.isEmpty());
    h.scheduler.advance(79ms);
    QVERIFY(h.input.events.isEmpty());
    h.scheduler.advance(1ms);
    QCOMPARE(h.input.events, QStringList{"click 300,500"});
    h.scheduler.advance(35ms);
    QCOMPARE(h.input.events, (QStringList{"click 300,500", "Ctrl+V"}));
    h.scheduler.advance(1000ms);
    QCOMPARE(h.input.events.size(), 2);
    QCOMPARE(h.items().size(), 1); // our own write is not captured again
}

void TestOverlayController::pasteKeystrokeFollowsTheTargetWindow_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("configured"); // the [pasteKeys] entry for the class, if any
    QTest::addColumn<QString>("keystroke");
    QTest::addColumn<bool>("primary"); // the primary selection holds the text too
    QTest::newRow("editor") << "Mousepad" << QString() << "Ctrl+V" << false;
    QTest::newRow("unknown window") << QString() << QString() << "Ctrl+V" << false;
    QTest::newRow("xterm") << "XTerm" << QString() << "Shift+Ins" << true;
    QTest::newRow("urxvt") << "URxvt" << QString() << "Shift+Ins" << true;
    QTest::newRow("vte terminal") << "Xfce4-terminal" << QString() << "Ctrl+Shift+V" << false;
    QTest::newRow("gnome terminal") << "Gnome-terminal" << QString() << "Ctrl+Shift+V" << false;
    QTest::newRow("kitty") << "kitty" << QString() << "Ctrl+Shift+V" << false;
    QTest::newRow("configured class") << "Emacs"
                                      << "Shift+Insert"
                                      << "Shift+Ins" << true;
    QTest::newRow("configured over shipped") << "XTerm"
                                             << "Ctrl+Shift+V"
                                             << "Ctrl+Shift+V" << false;
    QTest::newRow("configured nonsense") << "kitty"
                                         << "Ctrl+Wibble"
                                         << "Ctrl+Shift+V" << false;
}

void TestOverlayController::pasteKeystrokeFollowsTheTargetWindow()
{
    QFETCH(QString, windowClass);
    QFETCH(QString, configured);
    QFETCH(QString, keystroke);
    QFETCH(bool, primary);
    OverlayHarness h;
    if (!configured.isEmpty()) {
        h.settings.setValue("pasteKeys/" + windowClass, configured);
        if (configured == "Ctrl+Wibble")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[pasteKeys\\] kitty names no keystroke"));
    }
    h.workspace.activeWindow = 0x2a;
    h.workspace.windowClasses[0x2a] = windowClass;
    h.copy({.text = "to paste"});
    auto &controller = h.startOverlay();
    h.expandByHover();
    h.workspace.activeWindow.reset(); // the panel has the keyboard now
    controller.performPaste();
    h.scheduler.advance(200ms);
    QCOMPARE(h.input.events, QStringList{keystroke});
    QCOMPARE(h.pasteboard.primarySelection, primary ? QStringList{"to paste"} : QStringList{});
}

void TestOverlayController::pasteWithoutClickOrSelection()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.expandByHover();
    controller.performPaste(); // nothing to paste: the panel stays
    QVERIFY(controller.isExpanded());
    h.scheduler.advance(1000ms);
    QVERIFY(h.input.events.isEmpty());

    h.copy({.text = "now there is"});
    h.expandByHover();
    controller.performPaste();
    h.scheduler.advance(200ms);
    QCOMPARE(h.input.events, QStringList{"Ctrl+V"});
}

void TestOverlayController::multiPasteDeliversQueuedBatchLater()
{
    OverlayHarness h;
    auto &controller = h.startOverlay();
    h.copy({.text = "first"});
    h.copy({.fileURLs = {QUrl::fromLocalFile("/tmp/a.txt")}});
    h.expandByHover();
    h.model->setMultiSelectActive(true);
    for (const ClipboardItem &item : h.model->items())
        h.model->toggleMultiSelection(item.id);
    controller.performPaste();
    QCOMPARE(h.pasteboard.writes.size(), 1);
    QCOMPARE(h.pasteboard.writes[0].text, QString("first"));
    h.scheduler.advance(199ms);
    QCOMPARE(h.pasteboard.writes.size(), 1);
    h.scheduler.advance(1ms);
    QCOMPARE(h.pasteboard.writes.size(), 2);
    QCOMPARE(h.pasteboard.writes[1].fileURLs.size(), 1);
    QCOMPARE(h.input.pasteKeystrokes(), 1);
    h.scheduler.advance(35ms);
    QCOMPARE(h.input.pasteKeystrokes(), 2);
    h.scheduler.advance(2000ms);
    QCOMPARE(h.items().size(), 2); // neither batch came back as an item
    QVERIFY(h.model->pendingPasteBatches().isEmpty());
}

void TestOverlayController::noScreenChangesNothing()
{
    OverlayHarness h;
    h.screens.screen.reset();
    auto &controller = h.startOverlay();
    QVERIFY(h.panel.moves.isEmpty()); // no panel without a screen
    controller.showPanelFromCommand();
    QVERIFY(!controller.isExpanded());
}

void TestOverlayController::teardownStopsEverything()
{
    OverlayHarness h;
    h.startOverlay();
    h.expandByHover();
    h.controller->scheduleCollapse();
    QVERIFY(h.pointer.isObserved());
    h.controller.reset();
    QVERIFY(!h.pointer.isObserved());
    h.scheduler.advance(10s); // pending checks find the controller gone
}

QTEST_GUILESS_MAIN(TestOverlayController)
#include "tst_overlaycontroller.moc"
