// The real Tesseract engine on images the test draws itself.
#include "modelharness.h"
#include "platform/qtscheduler.h"
#include "platform/tesseract/tesseractrecognizer.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QtTest>

using namespace brisklet;
using namespace brisklet::test;

namespace {

QImage drawLines(const QStringList &lines, QColor ink, QColor paper, QSize size = QSize(800, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(ink);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(30, 50 + i * 55, lines[i]);
    return image;
}

} // namespace

class TestTesseract : public QObject {
    Q_OBJECT

private slots:
    void linesComeBackInOrder_data();
    void linesComeBackInOrder();
    void unreadableFileFails();
    void revisionIsTheVersionNumber();
    void capturedScreenshotBecomesSearchable();

private:
    QTemporaryDir m_dir;
    TesseractRecognizer m_recognizer;
};

void TestTesseract::linesComeBackInOrder_data()
{
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("paper");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("white on dark grey") << QColor(Qt::white) << QColor(50, 50, 50);
}

void TestTesseract::linesComeBackInOrder()
{
    QFETCH(QColor, ink);
    QFETCH(QColor, paper);
    const QString path = m_dir.filePath(QString("lines-%1.png").arg(QTest::currentDataTag()));
    QVERIFY(drawLines({"Quarterly revenue report", "Meeting moved to Friday", "Bring the invoices"}, ink, paper)
                .save(path));
    const auto result = m_recognizer.recognizeNow(path);
    QVERIFY(result.has_value());
    QCOMPARE(result->text, QString("Quarterly revenue report\nMeeting moved to Friday\nBring the invoices"));
}

void TestTesseract::unreadableFileFails()
{
    QCOMPARE(m_recognizer.recognizeNow(m_dir.filePath("missing.png")), std::nullopt);
    QFile broken(m_dir.filePath("broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();
    QCOMPARE(m_recognizer.recognizeNow(broken.fileName()), std::nullopt);
}

void TestTesseract::revisionIsTheVersionNumber()
{
    const QStringList version = QString(TESSERACT_VERSION_TEXT).split('.');
    QCOMPARE(TesseractRecognizer::revision(),
             version[0].toInt() * 10000 + version[1].toInt() * 100 + version[2].toInt());
}

void TestTesseract::capturedScreenshotBecomesSearchable()
{
    // The whole road: a copied image is stored, recognised off the main thread, and
    // found by a word that only its pixels hold.
    StoreFixture fixture;
    fixture.open();
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    QtScheduler scheduler;
    SystemClock clock;
    FakeInputSynthesizer input;
    FakeInputPermission permission;
    QSettings settings(m_dir.filePath("Brisklet.conf"), QSettings::IniFormat);
    ClipboardPanelModel model({fixture.store(), pasteboard, workspace, settings, scheduler, clock, input,
                               permission, m_recognizer});
    pasteboard.copy({.image = drawLines({"Error: disk quota exceeded"}, Qt::black, Qt::white, QSize(900, 120))});
    QCOMPARE(model.items().size(), 1);
    QVERIFY(QTest::qWaitFor([&] {
        return model.items().first().imageTextStatus == ClipboardImageTextStatus::completed;
    }, 30000));
    model.setSearchText("quota");
    QCOMPARE(model.items().size(), 1);
    QCOMPARE(model.items().first().imageTextRecognitionRevision, TesseractRecognizer::revision());

    // An image file that is gone by the time recognition runs makes the item fail.
    model.setSearchText(QString());
    pasteboard.copy({.image = drawLines({"second"}, Qt::black, Qt::white)});
    const ClipboardItem second = *model.selectedItem(); // a capture selects its item
    QVERIFY(QFile::remove(model.imageFileURL(second)->toLocalFile()));
    QVERIFY(QTest::qWaitFor([&] {
        for (const ClipboardItem &item : fixture.store().recentItems(10).value()) {
            if (item.id == second.id)
                return item.imageTextStatus == ClipboardImageTextStatus::failed;
        }
        return false;
    }, 30000));
}

QTEST_MAIN(TestTesseract)
#include "tst_tesseract.moc"
