// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// When the hover preview shows and goes, driven through the manual scheduler, and where
// its window is placed.
#include "fakes/fakeapplicationdirectory.h"
#include "model/clipboarditemlistmodel.h"
#include "modelharness.h"
#include "ui/clipboardstrip.h"
#include "ui/hoverpreview.h"

#include <QTest>

using namespace brisklet;
using namespace brisklet::test;
using namespace std::chrono_literals;

// The scheduler in Harness only moves time on advance(), so each delay can be checked to the
// millisecond.
class TestHoverPreview : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void restingShowsThePreview();
    void movingOnRestartsTheDelay();
    void leavingDismissesUnlessOnThePreview();
    void anotherTileTakesOverAtOnce();
    void settingsAndMultiSelectionKeepItAway();
    void placement_data();
    void placement();

private:
    std::unique_ptr<Harness> m_harness;
    // Not reset between tests, so it outlives each test's item model, which is built on it.
    FakeApplicationDirectory m_applications;
    std::unique_ptr<ClipboardItemListModel> m_items;
    std::unique_ptr<ClipboardStrip> m_strip;
    std::unique_ptr<HoverPreview> m_preview;
};

void TestHoverPreview::init()
{
    m_harness = std::make_unique<Harness>();
    ClipboardStore &store = m_harness->fixture.store();
    // "a" is created one second after "b" and is placed first in the strip: its tile is at x 18
    // and b's at x 164.
    QVERIFY(store.insertItem(textItem("b", "second", 1'700'000'000'000)));
    QVERIFY(store.insertItem(textItem("a", "first", 1'700'000'001'000)));
    ClipboardPanelModel &model = m_harness->start();
    m_items = std::make_unique<ClipboardItemListModel>(model, m_applications, m_harness->clock);
    m_strip = std::make_unique<ClipboardStrip>(model, *m_items);
    // The manual scheduler times both the show and the dismiss delays.
    m_preview = std::make_unique<HoverPreview>(model, *m_strip, m_harness->scheduler);
}

void TestHoverPreview::cleanup()
{
    // Released in the reverse order of init, each object before those it was built from.
    m_preview.reset();
    m_strip.reset();
    m_items.reset();
    m_harness.reset();
}

void TestHoverPreview::restingShowsThePreview()
{
    m_preview->hoverStart("a");
    QCOMPARE(m_preview->candidateID(), "a");
    QCOMPARE(m_preview->anchor(), QRectF(18, 5, 136, 74));
    // The show delay is 350 ms: still pending at 349, shown at 350.
    m_harness->scheduler.advance(349ms);
    QVERIFY(m_preview->itemID().isEmpty()); // pending
    m_harness->scheduler.advance(1ms);
    QCOMPARE(m_preview->itemID(), "a"); // shown
    // Moving over the same tile keeps it.
    m_preview->hoverStart("a");
    QCOMPARE(m_preview->itemID(), "a");
    // The preview stays shown while the pointer remains on its tile.
    m_harness->scheduler.advance(1000ms);
    QCOMPARE(m_preview->itemID(), "a");
}

void TestHoverPreview::movingOnRestartsTheDelay()
{
    m_preview->hoverStart("a");
    m_harness->scheduler.advance(200ms);
    m_preview->hoverEnd("a");
    m_preview->hoverStart("b");
    m_harness->scheduler.advance(200ms);
    QVERIFY(m_preview->itemID().isEmpty()); // 400 ms in all, but not on one tile
    m_preview->hoverStart("b");             // a move within the tile starts the wait again
    m_harness->scheduler.advance(349ms);
    QVERIFY(m_preview->itemID().isEmpty());
    m_harness->scheduler.advance(1ms);
    QCOMPARE(m_preview->itemID(), "b");
}

void TestHoverPreview::leavingDismissesUnlessOnThePreview()
{
    m_preview->hoverStart("a");
    // "a" is shown after the full 350 ms.
    m_harness->scheduler.advance(350ms);
    m_preview->hoverEnd("a"); // dismissing
    // 200 ms is within the 300 ms dismissal delay, so moving onto the preview keeps it.
    m_harness->scheduler.advance(200ms);
    m_preview->previewHover(true); // onto the preview in time: shown
    m_harness->scheduler.advance(1000ms);
    QCOMPARE(m_preview->itemID(), "a");
    QCOMPARE(m_preview->candidateID(), "a");
    m_preview->previewHover(false); // off the preview: dismissing
    m_harness->scheduler.advance(299ms);
    QCOMPARE(m_preview->itemID(), "a");
    // Dismissal completes exactly 300 ms after leaving the preview.
    m_harness->scheduler.advance(1ms);
    QVERIFY(m_preview->itemID().isEmpty()); // idle
    QVERIFY(m_preview->candidateID().isEmpty());
    // Once idle, no anchor remains.
    QVERIFY(!m_preview->anchor());
}

void TestHoverPreview::anotherTileTakesOverAtOnce()
{
    m_preview->hoverStart("a");
    m_harness->scheduler.advance(350ms);
    m_preview->hoverEnd("a");
    m_preview->hoverStart("b");
    QVERIFY(m_preview->itemID().isEmpty()); // the old preview closes at once
    // 300 ms is the dismissal delay that "a" started, so the timer it left behind has already
    // fired by now.
    m_harness->scheduler.advance(300ms);    // the old dismissal does not touch the new candidate
    QCOMPARE(m_preview->candidateID(), "b");
    // 350 ms after hovering "b", its own show delay ends.
    m_harness->scheduler.advance(50ms);
    QCOMPARE(m_preview->itemID(), "b");
    QCOMPARE(m_preview->anchor(), QRectF(164, 5, 136, 74));
    m_preview->clear(); // a scroll, a click, a row change
    QVERIFY(m_preview->itemID().isEmpty());
    m_harness->scheduler.advance(1000ms);
    QVERIFY(m_preview->itemID().isEmpty());
}

void TestHoverPreview::settingsAndMultiSelectionKeepItAway()
{
    ClipboardPanelModel &model = *m_harness->model;
    m_preview->hoverStart("a");
    // Multi-select cancels a pending preview.
    model.setMultiSelectActive(true); // turned on while pending
    m_harness->scheduler.advance(350ms);
    QVERIFY(m_preview->itemID().isEmpty());
    m_preview->hoverStart("a");
    // While multi-select is on, no candidate is even taken.
    QVERIFY(m_preview->candidateID().isEmpty());
    model.setMultiSelectActive(false);
    model.setShowingSettings(true);
    m_preview->hoverStart("a");
    m_harness->scheduler.advance(350ms);
    QVERIFY(m_preview->itemID().isEmpty());
    model.setShowingSettings(false);
    m_preview->hoverStart("gone"); // no such tile
    // An ID with no tile in the strip is refused.
    QVERIFY(m_preview->candidateID().isEmpty());
}

void TestHoverPreview::placement_data()
{
    QTest::addColumn<QRectF>("tile");
    QTest::addColumn<bool>("image");
    QTest::addColumn<QPointF>("origin");
    // Tile centre 968 = 900 + 136/2. A text preview is 286 wide, so x = 968 - 143. y = 49 + 74 +
    // 8, 8 px below the tile.
    QTest::newRow("centred below") << QRectF(900, 49, 136, 74) << false << QPointF(968 - 143, 131);
    // Centred, an image preview would start at 43 - 153, so it is clamped to the 8 px margin.
    QTest::newRow("left edge") << QRectF(2, 49, 82, 74) << true << QPointF(8, 131);
    // Clamped so the right edge stays 8 px inside the 1920 px screen.
    QTest::newRow("right edge") << QRectF(1850, 49, 136, 74) << false << QPointF(1920 - 286 - 8, 131);
    // Below would need 1000 + 74 + 8 + 210 = 1292 > 1080, so the image preview, 210 high, goes 8
    // px above the tile.
    QTest::newRow("no room below: above") << QRectF(900, 1000, 136, 74) << true << QPointF(968 - 153, 1000 - 8 - 210);
}

void TestHoverPreview::placement()
{
    QFETCH(QRectF, tile);
    QFETCH(bool, image);
    QFETCH(QPointF, origin);
    // Placement is a free function of tile, preview size and screen, so it is tested without any
    // window.
    QCOMPARE(hoverPreviewOrigin(tile, hoverPreviewSize(image), QRectF(0, 0, 1920, 1080)), origin);
}

// Unlike the store test, this uses a full application object.
QTEST_MAIN(TestHoverPreview)
#include "tst_hoverpreview.moc"
