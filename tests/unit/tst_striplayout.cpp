// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/striplayout.h"

#include <QTest>

using namespace brisklet;
using namespace brisklet::strip;

namespace {

// Only id and type are set; width and height stay empty.
ClipboardItem text(const QString &id)
{
    ClipboardItem item;
    item.id = id;
    item.type = ClipboardItemType::text;
    return item;
}

// Sizes are optional so that an image with an unknown dimension can be laid out.
ClipboardItem image(const QString &id, std::optional<int> width, std::optional<int> height)
{
    ClipboardItem item;
    item.id = id;
    item.type = ClipboardItemType::image;
    item.width = width;
    item.height = height;
    return item;
}

// Left edges in item order, to check placement alone.
QList<double> minXs(const QList<ItemFrame> &frames)
{
    QList<double> xs;
    for (const ItemFrame &frame : frames)
        xs << frame.minX;
    return xs;
}

} // namespace

class TestStripLayout : public QObject {
    Q_OBJECT

private slots:
    void slotWidths_data();
    void slotWidths();
    void oneRowFrames();
    void twoRowsKeepALoneItemOnTheTopRow();
    void overflow_data();
    void overflow();
};

// A slot is 82 wide only for an image-like item that is taller than wide: a portrait image, or a
// file list with a thumbnail and portrait sizes. Square, unknown height, or text carrying sizes
// all keep 136.
void TestStripLayout::slotWidths_data()
{
    QTest::addColumn<ClipboardItem>("item");
    QTest::addColumn<double>("width");
    QTest::newRow("landscape image") << image("a", 300, 100) << 136.0;
    QTest::newRow("portrait image") << image("a", 100, 300) << 82.0;
    QTest::newRow("square image") << image("a", 100, 100) << 136.0;
    QTest::newRow("portrait, height unknown") << image("a", 100, std::nullopt) << 136.0;
    QTest::newRow("text") << text("a") << 136.0;
    ClipboardItem files = text("a");
    files.type = ClipboardItemType::file;
    files.thumbnailPath = "Thumbnails/a.jpg";
    files.width = 30;
    files.height = 90;
    QTest::newRow("file list with a portrait preview is image-like") << files << 82.0;
    ClipboardItem tall = text("a");
    tall.width = 30;
    tall.height = 90;
    QTest::newRow("text with sizes is not image-like") << tall << 136.0;
}

void TestStripLayout::slotWidths()
{
    QFETCH(ClipboardItem, item);
    QFETCH(double, width);
    QCOMPARE(slotWidth(item), width);
}

// One row with a 10 gap: 18+136+10=164, 164+82+10=256, and the last tile ends at 256+136=392;
// every tile spans y 5 to 79.
void TestStripLayout::oneRowFrames()
{
    const auto columns = buildColumns({image("l", 300, 100), image("p", 100, 300), text("t")}, false);
    QCOMPARE(columns.size(), 3);
    QCOMPARE(columns[1].width, 82.0);
    const auto frames = itemFrames(columns, false);
    QCOMPARE(minXs(frames), (QList<double>{18, 164, 256}));
    for (const ItemFrame &frame : frames) {
        QCOMPARE(frame.minY, 5.0);
        QCOMPARE(frame.maxY, 79.0);
    }
    QCOMPARE(frames[2].maxX, 392.0);
}

void TestStripLayout::twoRowsKeepALoneItemOnTheTopRow()
{
    // In two rows, columns pair items in order, so p and l share a column (identity "p|l") and t
    // stands alone on the top row; the lower row starts at 79+10=89.
    const auto columns = buildColumns({image("p", 100, 300), image("l", 300, 100), text("t")}, true);
    QCOMPARE(columns.size(), 2);
    QCOMPARE(columns[0].identity(), "p|l");
    QCOMPARE(columns[0].width, 136.0); // a portrait beside a landscape image takes the wide slot
    QCOMPARE(columns[1].identity(), "t");
    const auto frames = itemFrames(columns, true);
    QCOMPARE(frames, (QList<ItemFrame>{{"p", 18, 154, 5, 79}, {"l", 18, 154, 89, 163}, {"t", 164, 300, 5, 79}}));
}

void TestStripLayout::overflow_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("count");
    // A 900-wide strip's visible edge is 818: tiles end at 154, 300, 446, 592, 738, 884...
    QTest::newRow("no items") << 0 << 0.0 << 0;
    // Five tiles end at 738, within 818.
    QTest::newRow("everything fits") << 5 << 0.0 << 0;
    QTest::newRow("the sixth is partly hidden") << 6 << 0.0 << 1;
    QTest::newRow("ten items") << 10 << 0.0 << 5;
    // Scrolling by 100 moves the edge to 918, so the sixth tile (ending at 884) shows and four
    // stay hidden.
    QTest::newRow("scrolled by 100") << 10 << 100.0 << 4;
    QTest::newRow("a negative offset (bounce) counts as none") << 10 << -40.0 << 5;
}

// Builds n text items in one row and counts the frames that reach past a 900-wide strip's visible
// edge at the given scroll offset.
void TestStripLayout::overflow()
{
    QFETCH(int, items);
    QFETCH(double, offset);
    QFETCH(int, count);
    QList<ClipboardItem> list;
    for (int i = 0; i < items; ++i)
        list << text(QString::number(i));
    QCOMPARE(overflowCount(itemFrames(buildColumns(list, false), false), 900, offset), count);
}

QTEST_GUILESS_MAIN(TestStripLayout)
#include "tst_striplayout.moc"
