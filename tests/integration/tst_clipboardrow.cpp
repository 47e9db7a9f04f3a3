// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The clipboard row as a person meets it: the real QML scene over a real history,
// driven with mouse and wheel events in a window.
#include "fakes/fakeapplicationdirectory.h"
#include "fakes/fakeglobalshortcut.h"
#include "model/clipboarditemlistmodel.h"
#include "modelharness.h"
#include "ui/clipboardstrip.h"
#include "ui/fileicons.h"
#include "ui/shortcutrecorder.h"
#include "ui/tileimages.h"

#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace brisklet;
using namespace brisklet::test;

namespace {

// What the page asks of its owner (a tile double-click reaches the overlay's paste),
// counted.
class PageRequests final : public QObject {
    Q_OBJECT
public slots:
    // Connected in show to the root object's primaryAction signal, so each count here is one paste
    // the page asked its owner for, such as a tile double-click.
    void performPaste() { ++pastes; }
    // Connected in show to the root object's checkForUpdates signal; settingsRowsWriteTheModel
    // expects exactly one call after pressing "Check Now".
    void checkForUpdates() { ++updateChecks; }

public:
    // Starts at zero for every test, because show makes a fresh PageRequests each time.
    int pastes = 0;
    int updateChecks = 0;
};

// Test rows build entries by brace initialisation in field order: id, type, text, size, thumbnail,
// pinned, files. Reordering these fields would silently change every seeded row.
struct Entry {
    QString id;
    ClipboardItemType type = ClipboardItemType::text;
    QString text;
    // seed also uses this size for the thumbnail picture it writes, so an entry with thumbnail set
    // needs a valid size.
    QSize size{};           // image pixels; invalid when unknown
    bool thumbnail = false; // a thumbnail file is stored
    bool pinned = false;
    QList<QUrl> files{};
};

} // namespace

// Each test seeds the store first and then calls show. The QML scene reads the history only when
// it starts, so entries seeded after show would not be in the first layout.
class TestClipboardRow : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function; every test starts from a fresh harness.
    void init();
    // Runs after each test function and takes the objects down in an order that keeps the QML
    // scene from outliving what it points at.
    void cleanup();
    void tilesSitInTheSlotsTheLayoutComputes();
    void eachTypeGetsItsBody_data();
    void eachTypeGetsItsBody();
    void pinBadgeGivesWayToTheCheckMark();
    void controlPressTogglesMultiSelection();
    void plainClicksSelectAndDoubleClickPastes();
    void emptySpacePansAndTheWheelScrollsSideways();
    void overflowBadgeCountsHiddenTiles();
    void onlyTilesNearTheViewAreMade();
    void withoutInputAccessPressesPassThrough();
    void searchOpensTypesAndFolds();
    void emptyStatesSayWhy_data();
    void emptyStatesSayWhy();
    void settingsRowsWriteTheModel();
    void draggingATileOffersItsContent();

private:
    // Must run before show; the entries are listed newest first.
    void seed(const QList<Entry> &entries);
    // Builds the models, the strip and the view over the seeded store, then waits until the strip
    // has been laid out.
    void show();
    // Searches by objectName through the visual item tree from the root object, so popups outside
    // that tree are not found.
    QQuickItem *find(const QString &name) const;
    QPoint centreOf(const QString &name) const;
    QQuickItem *strip() const { return find(QStringLiteral("strip")); }
    // angle is the wheel's angleDelta in eighths of a degree (120 per notch). pixel is the
    // pixelDelta a touchpad sends, and it stays empty for a plain wheel.
    void wheel(QPoint angle, QPoint pixel = {});

    std::unique_ptr<Harness> m_harness;
    std::unique_ptr<FakeApplicationDirectory> m_applications;
    // A plain member that lives across test functions, unlike the objects held through unique_ptr;
    // show calls its own reset instead of making a new one.
    FakeGlobalShortcut m_keyboard;
    std::unique_ptr<ShortcutRecorder> m_recorder;
    std::unique_ptr<ClipboardItemListModel> m_items;
    std::unique_ptr<ClipboardStrip> m_strip;
    std::unique_ptr<PageRequests> m_paste;
    // Declared last but reset first in cleanup, because the QML scene holds raw pointers to the
    // strip, items model, panel model and recorder.
    std::unique_ptr<QQuickView> m_view;
};

void TestClipboardRow::init()
{
    // Input access is granted by default. withoutInputAccessPressesPassThrough turns it off before
    // calling show.
    m_harness = std::make_unique<Harness>();
    m_harness->permission.granted = true;
}

// Images still loading when the window goes would be cut off mid-read.
static bool isLoadingImages(QQuickItem *item)
{
    // Matching the shared base class by name covers each image element built on it, not just one
    // QML type.
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2) // Image.Loading
        return true;
    const QList<QQuickItem *> children = item->childItems();
    // Recurses through the whole subtree; any_of stops at the first image still loading.
    return std::any_of(children.begin(), children.end(), isLoadingImages);
}

void TestClipboardRow::cleanup()
{
    // Tests that fail before show have no view or root object, so the wait is skipped for them.
    if (m_view && m_view->rootObject())
        QTRY_VERIFY(!isLoadingImages(m_view->rootObject()));
    // The view goes first, while the strip and models it was given are still alive.
    m_view.reset();
    // Pictures decoded for tiles that are gone still come back through the event queue.
    QCoreApplication::sendPostedEvents();
    // The remaining objects go in reverse order of dependency: the strip and list model before the
    // harness that owns the panel model and store they use.
    m_strip.reset();
    m_items.reset();
    m_paste.reset();
    m_recorder.reset();
    m_applications.reset();
    m_harness.reset();
}

void TestClipboardRow::seed(const QList<Entry> &entries)
{
    // Writes straight into the fixture's store, before the harness starts the panel model in show.
    ClipboardStore &store = m_harness->fixture.store();
    // Each entry's timestamp is one second after the one inserted before it.
    qint64 time = 1'700'000'000'000;
    // Inserting from the last entry to the first gives the first entry the latest time, so it
    // comes first in the row and is the one selected when the row opens.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) { // the first entry is the newest
        const Entry &entry = entries[i];
        // The helper is picked by type only to get a base item; the fields set below then override
        // type, size, files and the thumbnail.
        ClipboardItem item = entry.type == ClipboardItemType::image ? imageItem(entry.id, entry.id, time)
                                                                    : textItem(entry.id, entry.text, time);
        item.type = entry.type;
        // An invalid QSize, as in text rows, leaves width and height unset rather than storing
        // zero or minus one.
        item.width = entry.size.isValid() ? std::optional(entry.size.width()) : std::nullopt;
        item.height = entry.size.isValid() ? std::optional(entry.size.height()) : std::nullopt;
        item.fileURLs = entry.files;
        // File items carry only URLs, so the text the helper put in is dropped.
        if (entry.type == ClipboardItemType::file)
            item.textContent.reset();
        if (entry.thumbnail) {
            // Stored relative to the fixture directory; the picture itself is written at that full
            // path just below.
            item.thumbnailPath = QStringLiteral("Thumbnails/%1.png").arg(entry.id);
            QDir().mkpath(m_harness->fixture.directory() + "/Thumbnails");
            testImage(entry.size.width(), entry.size.height())
                .save(m_harness->fixture.directory() + "/" + *item.thumbnailPath);
        } else if (entry.type == ClipboardItemType::image) {
            // An image without a thumbnail file must not point at one, which is what makes
            // eachTypeGetsItsBody expect the glyph body.
            item.thumbnailPath.reset();
        }
        // QVERIFY inside a helper only returns from seed; the calling test goes on, so a failed
        // insert shows up as a failure followed by later checks against a shorter history.
        QVERIFY(store.insertItem(item));
        if (entry.pinned)
            QVERIFY(store.setItemPinned(entry.id, true, QDateTime::currentDateTime()));
        time += 1000;
    }
}

void TestClipboardRow::show()
{
    // start hands back the panel model over the seeded store; every other object below is built on
    // it.
    ClipboardPanelModel &model = m_harness->start();
    model.refreshAccessibilityAccess();
    m_applications = std::make_unique<FakeApplicationDirectory>();
    // The list model needs the panel model, the fake application directory and the harness clock,
    // and the strip needs the list model, so the order here cannot change.
    m_items = std::make_unique<ClipboardItemListModel>(model, *m_applications, m_harness->clock);
    m_strip = std::make_unique<ClipboardStrip>(model, *m_items);
    m_paste = std::make_unique<PageRequests>();
    m_keyboard.reset();
    // Records into the harness settings through the fake global shortcut; the empty callback means
    // nothing else is told when a recording ends.
    m_recorder = std::make_unique<ShortcutRecorder>(m_harness->settings, m_keyboard, [] {});
    m_view = std::make_unique<QQuickView>();
    // Image providers have to be registered before setSource, or tiles created while the scene
    // loads would fail to resolve their icon and picture URLs.
    m_view->engine()->addImageProvider(QLatin1String(FileIconProvider::providerName), new FileIconProvider);
    m_view->engine()->addImageProvider(QLatin1String(TileImageProvider::providerName), new TileImageProvider);
    // Initial properties are set before setSource so the root object has them when it is first
    // created, not after its bindings have already run once.
    m_view->setInitialProperties({{"items", QVariant::fromValue<QObject *>(m_items.get())},
                                  {"panelModel", QVariant::fromValue<QObject *>(&model)},
                                  {"strip", QVariant::fromValue<QObject *>(m_strip.get())},
                                  {"shortcutRecorder", QVariant::fromValue<QObject *>(m_recorder.get())}});
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setSource(QUrl("qrc:/Brisklet/ContentView.qml"));
    // On a load error the QML errors are printed as the failure message.
    QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(QDebug::toString(m_view->errors())));
    // The string SIGNAL and SLOT form is needed because the root object's signals are declared in
    // QML; connect returns false if the names do not match.
    QVERIFY(connect(m_view->rootObject(), SIGNAL(primaryAction()), m_paste.get(), SLOT(performPaste())));
    QVERIFY(connect(m_view->rootObject(), SIGNAL(checkForUpdates()), m_paste.get(), SLOT(checkForUpdates())));
    // 144 pixels high for one row of tiles and 228 for two. The 84 extra pixels match the vertical
    // step between rows in tilesSitInTheSlotsTheLayoutComputes (89 minus 5).
    m_view->resize(1040, model.settings()->usesTwoRowClipboardLayout() ? 228 : 144);
    m_view->rootObject()->setProperty("isExpanded", true);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // A width greater than zero shows the strip has been laid out, so slot positions can be read.
    QTRY_VERIFY(strip() && strip()->width() > 0);
}

// Repeated tiles are items of the strip without a QObject parent: walk the item tree.
static QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    // Pre-order depth-first search: a parent is checked before its children, and the first match
    // in child order wins.
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

QQuickItem *TestClipboardRow::find(const QString &name) const
{
    return findItem(m_view->rootObject(), name);
}

QPoint TestClipboardRow::centreOf(const QString &name) const
{
    QQuickItem *item = find(name);
    // Returns (-1, -1) when the item is absent, so a click sent there lands outside the window
    // instead of on some other item.
    return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint(-1, -1);
}

void TestClipboardRow::wheel(QPoint angle, QPoint pixel)
{
    // Always aimed at the strip's centre, so the strip gets the wheel event whatever its position
    // in the page.
    const QPointF at = centreOf(QStringLiteral("strip"));
    QWheelEvent event(at, m_view->mapToGlobal(at), pixel, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    // Sent straight to the window rather than queued, so contentX can be compared as soon as this
    // returns.
    QCoreApplication::sendEvent(m_view.get(), &event);
}

void TestClipboardRow::tilesSitInTheSlotsTheLayoutComputes()
{
    // Three tiles with different shapes: a wide image, a tall image and text.
    seed({{"landscape", ClipboardItemType::image, {}, QSize(300, 100), true},
          {"portrait", ClipboardItemType::image, {}, QSize(100, 300), true},
          {"note", ClipboardItemType::text, "a note"}});
    show();
    struct Slot {
        QString id;
        qreal x, width;
    };
    // Slots follow each other with a 10 point gap: 18 plus 136 plus 10 gives 164, and 164 plus 82
    // plus 10 gives 256. The tall image gets a narrower tile than the text and the wide image.
    for (const Slot &slot : {Slot{"landscape", 18, 136}, Slot{"portrait", 164, 82}, Slot{"note", 256, 136}}) {
        QQuickItem *item = find("slot:" + slot.id);
        QVERIFY2(item, qPrintable(slot.id));
        // QTRY because slot positions may still be settling after the view is shown.
        QTRY_COMPARE(item->x(), slot.x);
        QCOMPARE(item->y(), 5.0);
        QCOMPARE(find("tile:" + slot.id)->width(), slot.width);
    }

    // Two rows: the first column holds two tiles, the third sits alone on the top row.
    m_harness->model->settings()->set_usesTwoRowClipboardLayout(true);
    // The second row sits 84 points below the first (5 to 89), in the same column as the landscape
    // tile.
    QTRY_COMPARE(find("slot:portrait")->y(), 89.0);
    QTRY_COMPARE(find("slot:portrait")->x(), 18.0);
    QTRY_COMPARE(find("slot:note")->x(), 164.0);
    QCOMPARE(find("slot:note")->y(), 5.0);
    QCOMPARE(find("slot:portrait")->width(), 136.0); // a column is as wide as its widest slot
    QCOMPARE(find("tile:portrait")->width(), 82.0);  // the portrait tile keeps its own width
}

void TestClipboardRow::eachTypeGetsItsBody_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("cropsLeft");
    const QList<QUrl> folder{QUrl::fromLocalFile("/tmp/Projects/")};
    const QList<QUrl> document{QUrl::fromLocalFile("/tmp/notes.txt")};
    // Each row names the body element expected inside the tile and whether a picture body crops
    // from the left.
    QTest::newRow("text") << Entry{"x", ClipboardItemType::text, "hello"} << "textBody" << false;
    QTest::newRow("code") << Entry{"x", ClipboardItemType::code, "int main() {}"} << "textBody" << false;
    QTest::newRow("link") << Entry{"x", ClipboardItemType::url, "https://www.example.org/a"} << "linkBody" << false;
    QTest::newRow("image with thumbnail")
        << Entry{"x", ClipboardItemType::image, {}, QSize(2000, 1000), true} << "pictureBody" << false;
    // A 4:1 image is cropped from the left, while the 2:1 image above it is not.
    QTest::newRow("panorama, left crop") << Entry{"x", ClipboardItemType::image, {}, QSize(4000, 1000), true}
                                         << "pictureBody" << true;
    QTest::newRow("portrait past its own threshold")
        << Entry{"x", ClipboardItemType::image, {}, QSize(300, 400), true} << "pictureBody" << false;
    QTest::newRow("image without thumbnail")
        << Entry{"x", ClipboardItemType::image, {}, QSize(20, 10), false} << "glyphBody" << false;
    // The trailing slash marks the URL as a folder; the test reads the same slash to choose
    // between the folder symbol and the file icon.
    QTest::newRow("folder") << Entry{"x", ClipboardItemType::file, {}, {}, false, false, folder} << "fileBody" << false;
    QTest::newRow("document") << Entry{"x", ClipboardItemType::file, {}, {}, false, false, document} << "fileBody"
                              << false;
}

void TestClipboardRow::eachTypeGetsItsBody()
{
    QFETCH(Entry, entry);
    QFETCH(QString, body);
    QFETCH(bool, cropsLeft);
    seed({entry});
    show();
    QQuickItem *tile = find("tile:x");
    QVERIFY(tile);
    // The body may appear only after the tile finishes loading, hence the retry before the plain
    // lookup below.
    QTRY_VERIFY(findItem(tile, body));
    QQuickItem *shown = findItem(tile, body);
    if (body == "pictureBody") {
        QCOMPARE(shown->property("cropsLeft").toBool(), cropsLeft);
        // QTRY, because the picture is decoded by the tile image provider after the tile exists.
        QTRY_VERIFY(shown->property("isLoaded").toBool()); // decoded by the provider
    }
    if (body == "linkBody")
        QCOMPARE(findItem(shown, "linkHost")->property("text").toString(), "example.org");
    if (body == "fileBody") {
        QCOMPARE(findItem(shown, "folderSymbol")->isVisible(), entry.files.first().path().endsWith('/'));
        QCOMPARE(findItem(shown, "fileIcon")->isVisible(), !entry.files.first().path().endsWith('/'));
    }
}

void TestClipboardRow::pinBadgeGivesWayToTheCheckMark()
{
    seed({{"pinned", ClipboardItemType::text, "keep me", {}, false, true}, {"plain", ClipboardItemType::text, "x"}});
    show();
    QQuickItem *pinned = find("tile:pinned");
    // A mark that does not show is not made at all.
    const auto badge = [](QQuickItem *tile, const char *name) {
        // Treats an absent mark and a hidden mark alike, so the test does not depend on which one
        // the scene does.
        const QQuickItem *mark = findItem(tile, name);
        return mark && mark->isVisible();
    };
    QVERIFY(badge(pinned, "pinBadge"));
    QVERIFY(!badge(pinned, "multiSelectIndicator"));
    QVERIFY(!badge(find("tile:plain"), "pinBadge"));
    // Turning on multi-selection in the model alone makes every tile show the indicator, and the
    // pinned tile's pin badge hides.
    m_harness->model->setMultiSelectActive(true);
    QVERIFY(!badge(pinned, "pinBadge"));
    QVERIFY(badge(pinned, "multiSelectIndicator"));
    QVERIFY(badge(find("tile:plain"), "multiSelectIndicator"));
}

void TestClipboardRow::controlPressTogglesMultiSelection()
{
    seed({{"a", ClipboardItemType::text, "a"},
          {"b", ClipboardItemType::text, "b"},
          {"c", ClipboardItemType::text, "c"}});
    show();
    ClipboardPanelModel &model = *m_harness->model;
    // The first, newest entry is selected when the row opens.
    QCOMPARE(model.property("selectedItemID").toString(), "a");
    // A Control-click both turns multi-selection on and adds the tile.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::ControlModifier, centreOf("tile:b"));
    QVERIFY(model.isMultiSelectActive());
    QCOMPARE(model.property("multiSelectedItemIDs").toStringList(), QStringList{"b"});
    QCOMPARE(model.property("selectedItemID").toString(), "a"); // the press was taken: the tile's click did not select
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::ControlModifier, centreOf("tile:c"));
    QCOMPARE(model.multiSelectedItemIDs(), (QSet<QString>{"b", "c"}));
    // Control-clicking an already chosen tile removes it again, leaving only c.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::ControlModifier, centreOf("tile:b"));
    QCOMPARE(model.property("multiSelectedItemIDs").toStringList(), QStringList{"c"});
    // While multi-selecting, the overflow badge's word reads "selected" instead of its usual
    // "more".
    QTRY_COMPARE(findItem(find("overflowBadge"), "overflowWord")->property("text").toString(), "selected");
    // A plain click ends the multi-selection and selects the one tile, as in a file manager.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("tile:b"));
    QVERIFY(model.multiSelectedItemIDs().isEmpty());
    QVERIFY(!model.isMultiSelectActive());
    QCOMPARE(model.property("selectedItemID").toString(), "b");
}

void TestClipboardRow::plainClicksSelectAndDoubleClickPastes()
{
    seed({{"a", ClipboardItemType::text, "a"}, {"b", ClipboardItemType::text, "b"}});
    show();
    // A single click selects and does not paste.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("tile:b"));
    QCOMPARE(m_harness->model->property("selectedItemID").toString(), "b");
    QVERIFY(!m_harness->model->isMultiSelectActive());
    QCOMPARE(m_paste->pastes, 0);
    // The double-click selects a and pastes once, even though its first press would already have
    // selected a.
    QTest::mouseDClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("tile:a"));
    QCOMPARE(m_harness->model->property("selectedItemID").toString(), "a");
    QCOMPARE(m_paste->pastes, 1);
}

void TestClipboardRow::emptySpacePansAndTheWheelScrollsSideways()
{
    QList<Entry> entries;
    // Twenty text tiles make the content far wider than the 1040 point window, so the strip has
    // room to scroll.
    for (int i = 0; i < 20; ++i)
        entries.append({QStringLiteral("t%1").arg(i), ClipboardItemType::text, QStringLiteral("text %1").arg(i)});
    seed(entries);
    show();
    QQuickItem *flick = strip();
    QCOMPARE(flick->property("contentX").toReal(), 0.0);
    // The largest contentX: content width minus the strip's visible width.
    const qreal maximum = m_strip->contentWidth() - flick->width();

    // The gap between the first two tiles, dragged 40 points to the left.
    const QPoint gap = flick->mapToScene(QPointF(18 + 136 + 5, 40)).toPoint();
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, gap);
    // Four moves of 10 points each give the 40 point pan checked next.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(m_view.get(), gap - QPoint(10 * step, 0));
    QCOMPARE(flick->property("contentX").toReal(), 40.0);
    // Released below the strip: the pan ends, later moves do nothing.
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(gap.x() - 40, 140));
    QTest::mouseMove(m_view.get(), gap - QPoint(80, 0));
    QCOMPARE(flick->property("contentX").toReal(), 40.0);

    struct Turn {
        QPoint angle, pixel;
        qreal expected;
    };
    // Each turn starts from the previous result: one notch is 18 points, so 40 goes to 58 and back
    // to 40. A pixel delta of 30 wins over the angle and gives 70, and a sideways notch adds 18
    // more to reach 88. Forty notches back clamp at 0, and 400 notches on clamp at the maximum.
    const Turn turns[] = {
        {{0, -120}, {}, 58},            // a wheel notch towards the user: 18 points on
        {{0, 120}, {}, 40},             // and back
        {{0, -240}, {0, -30}, 70},      // a touchpad moves by its pixels
        {{-120, 0}, {}, 88},            // sideways wheels move sideways
        {{0, 120 * 40}, {}, 0},         // never before the start
        {{0, -120 * 400}, {}, maximum}, // nor past the end
    };
    for (const Turn &turn : turns) {
        wheel(turn.angle, turn.pixel);
        QCOMPARE(flick->property("contentX").toReal(), turn.expected);
    }
}

void TestClipboardRow::overflowBadgeCountsHiddenTiles()
{
    QList<Entry> entries;
    // Twelve tiles are enough that some lie past the right edge when the row opens.
    for (int i = 0; i < 12; ++i)
        entries.append({QStringLiteral("t%1").arg(i), ClipboardItemType::text, QStringLiteral("text %1").arg(i)});
    seed(entries);
    show();
    QQuickItem *badge = find("overflowBadge");
    // The expected count is asked of the strip itself at the shown width, so the badge is checked
    // against that rather than a fixed number.
    const int expected = m_strip->overflowCount(strip()->width(), 0);
    QVERIFY(expected > 0);
    QTRY_VERIFY(badge->isVisible());
    QCOMPARE(findItem(badge, "overflowNumber")->property("text").toString(), "+" + QString::number(expected));
    QCOMPARE(findItem(badge, "overflowWord")->property("text").toString(), "more");
    // One hundred notches is far past the end, so the scroll clamps there.
    wheel({0, -120 * 100});
    QTRY_VERIFY(!badge->isVisible()); // scrolled to the end: nothing hidden beyond it
}

void TestClipboardRow::onlyTilesNearTheViewAreMade()
{
    QList<Entry> entries;
    // Forty items, far more than fit in one screen plus a margin.
    for (int i = 0; i < 40; ++i)
        entries.append({QStringLiteral("t%1").arg(i), ClipboardItemType::text, QStringLiteral("text %1").arg(i)});
    seed(entries);
    show();
    // Opening makes the slots and tiles of the first screen and a margin, not one per
    // item listed.
    QTRY_VERIFY(find("tile:t6"));
    QVERIFY(!find("slot:t30"));
    QVERIFY(!find("tile:t39"));
    // The far end of the strip gets its tiles once it is scrolled to; those made before
    // stay.
    wheel({0, -120 * 400});
    QTRY_VERIFY(find("tile:t39"));
    QVERIFY(findItem(find("tile:t39"), "textBody"));
    // Tiles made near the start are kept after scrolling away from them.
    QVERIFY(find("tile:t6"));
    // A new list (a search) starts again from its near end: an item it keeps far along
    // loses its slot.
    m_harness->model->setSearchText(QStringLiteral("text 3"));
    // "text 3" matches t3 and t30 to t39: one plus ten gives 11.
    QTRY_COMPARE(m_strip->itemCount(), 11); // t3 and t30 to t39
    // t39 is now the last of 11 items, far along the new list, so its slot is removed.
    QTRY_VERIFY(!find("slot:t39"));
    QVERIFY(find("tile:t3") && find("tile:t30"));
}

void TestClipboardRow::withoutInputAccessPressesPassThrough()
{
    // Must be set before show, which reads the access state through refreshAccessibilityAccess.
    m_harness->permission.granted = false;
    seed({{"a", ClipboardItemType::text, "a"}, {"b", ClipboardItemType::text, "b"}});
    show();
    // The access card comes first; the tiles follow it.
    QQuickItem *card = find("accessCard");
    QVERIFY(card && card->isVisible());
    // The card takes the place of the first slot at 18, and the first slot follows it after the
    // same 10 point gap used between tiles.
    QCOMPARE(card->x(), 18.0);
    // The card says what this desktop's permission says is missing.
    QCOMPARE(card->property("guidance").toStringList(), m_harness->permission.lines);
    QTRY_COMPARE(find("slot:a")->x(), 18 + card->width() + 10);
    // No tiles are counted as hidden while the access card is shown.
    QVERIFY(!find("overflowBadge")->isVisible());
    wheel({0, -120 * 100}); // the wheel still moves along, to reach the tiles
    QCOMPARE(strip()->property("contentX").toReal(), strip()->property("contentWidth").toReal() - strip()->width());
    // Without access, Control-click does not start multi-selection; the press passes through to
    // the tile, which selects it.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::ControlModifier, centreOf("tile:b"));
    QVERIFY(!m_harness->model->isMultiSelectActive());
    QCOMPARE(m_harness->model->property("selectedItemID").toString(), "b"); // the tile's own click selected it
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("openSettingsButton"));
    // The button reaches the harness permission fake, which counts the call.
    QCOMPARE(m_harness->permission.settingsOpened, 1);
}

void TestClipboardRow::searchOpensTypesAndFolds()
{
    seed({{"a", ClipboardItemType::text, "alpha"}, {"b", ClipboardItemType::text, "beta"}});
    show();
    QQuickItem *control = find("searchControl");
    QQuickItem *field = find("searchField");
    // 56 points folded and 200 open.
    QCOMPARE(control->width(), 56.0);
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("searchButton"));
    QTRY_COMPARE(control->width(), 200.0);
    QVERIFY(field->hasActiveFocus());
    // The typed keys reach the field because it already has active focus; the model's search text
    // follows each key.
    for (const char key : {'b', 'e', 't'})
        QTest::keyClick(m_view.get(), key);
    QCOMPARE(m_harness->model->searchText(), "bet");
    QTRY_VERIFY(!find("slot:a"));
    QVERIFY(find("slot:b"));
    // Losing the keyboard with a search in progress keeps the field open.
    field->setFocus(false);
    // A fixed wait, not QTRY, because the check is that the width does not change.
    QTest::qWait(300);
    QCOMPARE(control->width(), 200.0);
    // With nothing typed it folds back.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("searchButton"));
    QTRY_VERIFY(field->hasActiveFocus());
    // Three backspaces remove the three typed letters.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(m_view.get(), Qt::Key_Backspace);
    QCOMPARE(m_harness->model->searchText(), "");
    field->setFocus(false);
    // The fold happens only once focus leaves the field with the search empty.
    QTRY_COMPARE(control->width(), 56.0);
}

void TestClipboardRow::emptyStatesSayWhy_data()
{
    QTest::addColumn<bool>("hasItems");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // A search of only spaces gives the same message as an empty history, and only a real search
    // with no hits says "No matches".
    QTest::newRow("empty history") << false << ""
                                   << "Your clipboard is empty"
                                   << "Copy something to see it here.";
    QTest::newRow("blank search") << false << "   "
                                  << "Your clipboard is empty"
                                  << "Copy something to see it here.";
    QTest::newRow("no match") << true << "zebra"
                              << "No matches"
                              << "Try a different search or filter.";
}

void TestClipboardRow::emptyStatesSayWhy()
{
    QFETCH(bool, hasItems);
    QFETCH(QString, search);
    QFETCH(QString, title);
    QFETCH(QString, message);
    // The rows without items show the scene over an empty store.
    if (hasItems)
        seed({{"a", ClipboardItemType::text, "alpha"}});
    show();
    m_harness->model->setSearchText(search);
    QTRY_VERIFY(find("emptyState")->isVisible());
    QCOMPARE(find("emptyTitle")->property("text").toString(), title);
    QCOMPARE(find("emptyMessage")->property("text").toString(), message);
    // The strip is hidden whenever an empty state shows.
    QVERIFY(!strip()->isVisible());
}

void TestClipboardRow::draggingATileOffersItsContent()
{
    seed({{"a", ClipboardItemType::text, "first"}, {"b", ClipboardItemType::text, "dragged text"}});
    show();
    int started = 0;
    QString offered;
    QString title;
    // Both hooks are replaced before any drag, so the drag here runs through these lambdas and no
    // platform drag ever starts.
    m_strip->onDragStarted = [&] { ++started; };
    // The mime data is owned by the lambda and dropped when it returns; only its text and the
    // title are kept for checking.
    m_strip->execDrag = [&](std::unique_ptr<QMimeData> data, const QString &dragTitle) {
        offered = data->text();
        title = dragTitle;
    };
    const QPoint from = centreOf("tile:b");
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, from);
    // Five downward moves of 6 points, 30 in all, move the pointer far enough from the press to
    // start a drag.
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(m_view.get(), from + QPoint(0, 6 * step));
    QTRY_COMPARE(offered, "dragged text");
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 30));
    QCOMPARE(started, 1);
    QCOMPARE(title, "dragged text");
    // The press that started the drag also selected the tile, and the drag did not paste.
    QCOMPARE(m_harness->model->property("selectedItemID").toString(), "b");
    QCOMPARE(m_paste->pastes, 0);
}

void TestClipboardRow::settingsRowsWriteTheModel()
{
    seed({{"pinned", ClipboardItemType::text, "keep", {}, false, true}, {"a", ClipboardItemType::text, "alpha"}});
    show();
    ClipboardPanelModel &model = *m_harness->model;
    // The settings page needs the taller window set below; the one-row height would not fit it.
    model.setShowingSettings(true);
    m_view->resize(1040, 680); // the window's settings size
    QTRY_COMPARE(m_view->rootObject()->height(), 680.0);
    QTRY_VERIFY(find("settingsView") && find("settingsView")->isVisible());
    // Popup menus live in the window's overlay, beside the page.
    const auto findAnywhere = [&](const QString &name) { return findItem(m_view->contentItem(), name); };

    // Duplicate removal is on by default, so one click turns it off.
    QVERIFY(model.settings()->deduplicateEntries());
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("switch:Deduplicate Entries"));
    QVERIFY(!model.settings()->deduplicateEntries());
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("autoCleanupMenu"));
    QTRY_VERIFY(findAnywhere("menuItem:One Day") && findAnywhere("menuItem:One Day")->isVisible());
    QQuickItem *oneDay = findAnywhere("menuItem:One Day");
    // Walks up the parent chain, because the fade and scale animate the popup, not the menu item
    // itself.
    const auto shownFully = [](QQuickItem *item) { // the menu has faded in and stopped moving
        for (; item; item = item->parentItem())
            if (item->opacity() < 1 || item->scale() != 1)
                return false;
        return true;
    };
    // Clicking before the menu settles could miss the item while it is still moving.
    QTRY_VERIFY(shownFully(oneDay));
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier,
                      oneDay->mapToScene(QPointF(oneDay->width() / 2, oneDay->height() / 2)).toPoint());
    // The menu's "One Day" is stored as the key "one_day".
    QCOMPARE(model.settings()->autoCleanupInterval(), "one_day");

    // The shortcut row records through the recorder and shows the combination.
    const auto shortcutText = [&] { return find("shortcutText")->property("text").toString(); };
    QCOMPARE(shortcutText(), "Record Shortcut");
    // Clicking the row starts recording in the recorder given to the scene.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("shortcutRecorder"));
    QVERIFY(m_recorder->isRecording());
    QCOMPARE(shortcutText(), "Type a shortcut…");
    // The key press goes to the recorder directly, and the row's text shows what it recorded.
    m_recorder->handleKeyPress(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(shortcutText(), "Ctrl+Alt+K");
    QVERIFY(find("shortcutClear")->isVisible());

    // The update rows: the switch writes the setting, "Check Now" asks the controller.
    QVERIFY(!model.settings()->automaticallyChecksForUpdates());
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("switch:Check for Updates Automatically"));
    QVERIFY(model.settings()->automaticallyChecksForUpdates());
    // The "Check Now" press reaches the test through the checkForUpdates connection made in show.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("action:Check Now"));
    QCOMPARE(m_paste->updateChecks, 1);
    // Flushes the settings to disk so the separate reader below sees every change.
    m_harness->settings.sync();
    // What the next start reads back from the file.
    const QSettings file(m_harness->settings.fileName(), QSettings::IniFormat);
    QCOMPARE(file.value("settings.deduplicateEntries").toString(), "false");
    QCOMPARE(file.value("settings.autoCleanupInterval").toString(), "one_day");
    QCOMPARE(file.value("settings.automaticallyChecksForUpdates").toString(), "true");
    QCOMPARE(file.value("shortcuts/openBrisklet").toString(), "Ctrl+Alt+K");

    // Leaving the page in the middle of a recording gives the combination back.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf("shortcutRecorder"));
    QVERIFY(m_recorder->isRecording());
    // While recording, the fake global shortcut holds no combination.
    QVERIFY(m_keyboard.held.isEmpty());
    // Leaving the settings page ends the recording and registers the recorded combination again.
    model.setShowingSettings(false);
    QTRY_VERIFY(!find("settingsView"));
    QVERIFY(!m_recorder->isRecording());
    QCOMPARE(m_keyboard.held, QKeySequence("Ctrl+Alt+K"));
}

// QTEST_MAIN provides main and runs every private slot. The moc include after it is needed because
// PageRequests and the test class both declare Q_OBJECT inside this source file.
QTEST_MAIN(TestClipboardRow)
#include "tst_clipboardrow.moc"
