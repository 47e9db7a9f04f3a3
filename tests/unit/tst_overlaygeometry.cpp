// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "overlay/overlaygeometry.h"

#include <QTest>

using namespace brisklet;
using namespace brisklet::overlaygeometry;

class TestOverlayGeometry : public QObject {
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void originsAreFlooredSizesKeepFractions();
};

void TestOverlayGeometry::sizes_data()
{
    QTest::addColumn<QRectF>("screenFrame");
    QTest::addColumn<qreal>("notchGap"); // 0: no notch
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("twoRows");
    QTest::addColumn<QRectF>("collapsed");
    QTest::addColumn<QSizeF>("expanded");
    // Each expected collapsed rect is centred on its screen: with no notch it is 188 wide, so on
    // 1920 its x is (1920 - 188) / 2 = 866, and on the second screen it is 1920 + (2560 - 188) / 2
    // = 3106 with y following the frame's top of 200.
    const QRectF hd(0, 0, 1920, 1080);
    QTest::newRow("no notch") << hd << 0.0 << false << false << QRectF(866, 0, 188, 34) << QSizeF(1048, 144);
    QTest::newRow("two rows") << hd << 0.0 << false << true << QRectF(866, 0, 188, 34) << QSizeF(1048, 228);
    QTest::newRow("settings") << hd << 0.0 << true << true << QRectF(866, 0, 188, 34) << QSizeF(1048, 680);
    // With a notch the collapsed rect takes the gap's width instead: 200 wide at (1920 - 200) / 2
    // = 860, or 150 wide at (1920 - 150) / 2 = 885.
    QTest::newRow("gap 200") << hd << 200.0 << false << false << QRectF(860, 0, 200, 34) << QSizeF(1060, 144);
    QTest::newRow("gap 150") << hd << 150.0 << false << false << QRectF(885, 0, 150, 34) << QSizeF(1040, 144);
    // The narrow screen expects an expanded width of 972, below the 1048 of wider screens, and the
    // short screen a settings height of 666 instead of 680, so both sizes shrink to fit a smaller
    // screen.
    QTest::newRow("narrow screen") << QRectF(0, 0, 1000, 800) << 0.0 << false << false << QRectF(406, 0, 188, 34)
                                   << QSizeF(972, 144);
    QTest::newRow("short screen") << QRectF(0, 0, 1280, 690) << 0.0 << true << false << QRectF(546, 0, 188, 34)
                                  << QSizeF(1048, 666);
    QTest::newRow("second screen") << QRectF(1920, 200, 2560, 1440) << 0.0 << false << false
                                   << QRectF(3106, 200, 188, 34) << QSizeF(1048, 144);
}

void TestOverlayGeometry::sizes()
{
    QFETCH(QRectF, screenFrame);
    QFETCH(qreal, notchGap);
    QFETCH(bool, settings);
    QFETCH(bool, twoRows);
    QFETCH(QRectF, collapsed);
    QFETCH(QSizeF, expanded);
    // The two empty auxiliary areas stand for a screen without a notch.
    ScreenGeometry screen{screenFrame, {}, {}};
    if (notchGap > 0) {
        const qreal middle = screenFrame.center().x();
        // The notch is the hole between two 32-high areas around the frame's centre: for a gap of
        // 200 on 1920 the left area spans 0 to 860 and the right one 1060 to 1920.
        screen.auxiliaryTopLeftArea = QRectF(screenFrame.left(), 0, middle - notchGap / 2 - screenFrame.left(), 32);
        screen.auxiliaryTopRightArea =
            QRectF(middle + notchGap / 2, 0, screenFrame.right() - middle - notchGap / 2, 32);
    }
    QCOMPARE(collapsedNotchRect(screen), collapsed);
    QCOMPARE(expandedSize(screen, settings, twoRows), expanded);
}

void TestOverlayGeometry::originsAreFlooredSizesKeepFractions()
{
    // Centring 100.5 in 1001 gives x = 450.25, and the frame's top is 0.5; both are floored to 450
    // and 0, while the width and height keep their fractions.
    const ScreenGeometry screen{QRectF(0, 0.5, 1001, 800), {}, {}};
    QCOMPARE(panelFrame(QSizeF(100.5, 33.25), screen), QRectF(450, 0, 100.5, 33.25));
}

QTEST_GUILESS_MAIN(TestOverlayGeometry)
#include "tst_overlaygeometry.moc"
