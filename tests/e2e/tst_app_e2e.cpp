// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The real brisklet program on Xvfb with openbox and xcompmgr, driven like a person
// would: the pointer, the keyboard, xclip, and a Qt text field to paste into.
#include "integration/storetestsupport.h"
#include "tiedprocess.h"
#include "xsession.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace brisklet::test;

namespace {
const QRect collapsed(866, 0, 188, 34);
const QRect expanded(436, 0, 1048, 144);
const QRect settingsPage(436, 0, 1048, 680);
// On the settings page (window at 436, 0): the first switch, the close button, the
// shortcut field and "Check Now".
const QPoint deduplicateSwitch(1299, 187);
const QPoint closeSettings(1292, 90);
const QPoint shortcutField(1250, 323);
const QPoint checkNow(1252, 580);
// The strip's top left on screen: the page's padding (16), the search control's slot
// (56) and the row's spacing (10) from the left; 36 from the top, centred in the 100
// points above the bottom padding.
const QPoint stripOrigin(436 + 16 + 56 + 10, 36 + (144 - 36 - 8 - 84) / 2);
// The strip's box without tiles: white at 2 % over black.
bool isStripBackground(QColor c)
{
    return c.red() < 10 && c.green() < 10 && c.blue() < 10;
}
QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}
} // namespace

class TestAppEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hoverExpandsAndLeavingCollapses();
    void showCommandHoldsThePanelOpen();
    void returnPastesIntoTheFocusedField();
    void controlClickedPairPastesAsOneText();
    void pasteArrivesInTerminals_data();
    void pasteArrivesInTerminals();
    void gtkEditorsLinesPasteIntoAQtEditorAsTheyWere();
    void multiSelectionOutlivesLettingGoOfCtrl();
    void keysOnTheSettingsPagePasteNothing();
    void stripShowsEachTileInItsSlot();
    void wheelNotchScrollsTheStrip();
    void draggedTilesDropIntoAnotherApplication();
    void restingOnATileOpensItsPreview();
    void searchLeavesTheMatchesOrSaysNoMatches();
    void emptyHistorySaysSo();
    void accessCardWithoutXtest();
    void recordedShortcutOpensThePanel();
    void settingsPageChangesLast();
    void brokenInstanceDoesNotBlockAWorkingOne();
    void failuresAreShownAsDesktopNotifications();

private:
    QRect panelGeometry();
    bool waitForPanel(const QRect &geometry, int timeout = eventually);
    int xdotool(const QStringList &arguments) { return m_session->run("xdotool", arguments); }
    void copy(const QByteArray &text) { QCOMPARE(m_session->run("xclip", {"-selection", "clipboard"}, text), 0); }
    int brisklet(const QStringList &arguments) { return m_session->run(BRISKLET_BINARY, arguments, {}, m_env); }
    QProcess &startTarget();
    void startBrisklet(const QProcessEnvironment &env);
    // Copies a text and waits until it is stored: every clipboard change before it has
    // been handled by then.
    void copyAndWaitForStored(const QByteArray &text);
    int storedItems();
    QImage screen() { return QImage::fromData(m_session->output("import", {"-window", "root", "png:-"})); }
    // The panel open by command, the pointer resting on it away from every tile.
    void openPanel();
    void copyFile(const QString &mime, const QByteArray &content);
    // The words on screen in `area`, read by Brisklet's own recogniser.
    QString readText(const QRect &area);
    QRect previewGeometry();

    std::unique_ptr<XSession> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
    QByteArray m_typed;
    QProcess *m_brisklet = nullptr;
    QByteArray m_errors;          // what brisklet printed on its error stream
    QStringList m_expectedErrors; // patterns of lines a test provokes on purpose
};

void TestAppEndToEnd::init()
{
    m_session = std::make_unique<XSession>(true);
    QVERIFY(m_session->isValid());
    m_dir = std::make_unique<QTemporaryDir>();
    m_env = m_session->environment();
    m_env.insert("BRISKLET_DATA_DIR", m_dir->filePath("data"));
    m_env.insert("BRISKLET_CONFIG_DIR", m_dir->filePath("config"));
    m_env.insert("XDG_DATA_HOME", m_dir->filePath("xdg"));
    m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    m_typed.clear();
    m_expectedErrors.clear();
    xdotool({"mousemove", "960", "700"});
    startBrisklet(m_env);
    QVERIFY(waitForPanel(collapsed, 10000));
}

void TestAppEndToEnd::startBrisklet(const QProcessEnvironment &env)
{
    m_errors.clear();
    m_brisklet = &m_session->start(BRISKLET_BINARY, {}, env);
    QProcess *brisklet = m_brisklet;
    connect(brisklet, &QProcess::readyReadStandardError, this, [this, brisklet] {
        if (brisklet == m_brisklet)
            m_errors += brisklet->readAllStandardError();
    });
}

void TestAppEndToEnd::cleanup()
{
    // Brisklet quits before its warnings are read: the ones it gives while its panel
    // and model go away count too, as do the last ones still in the pipe.
    if (m_brisklet && m_brisklet->state() == QProcess::Running) {
        m_brisklet->terminate();
        m_brisklet->waitForFinished(5000);
    }
    if (m_brisklet)
        m_errors += m_brisklet->readAllStandardError();
    const QStringList unexpected = unexpectedWarnings(m_errors, m_expectedErrors);
    m_session.reset();
    m_brisklet = nullptr;
    // A warning nobody expected fails the test that provoked it.
    if (!QTest::currentTestFailed())
        QVERIFY2(unexpected.isEmpty(), qPrintable("brisklet warned:\n" + unexpected.join('\n')));
    else if (!m_errors.isEmpty())
        std::fprintf(stderr, "brisklet said:\n%s\n", m_errors.constData());
}

QRect TestAppEndToEnd::panelGeometry()
{
    QProcess probe;
    probe.setProcessEnvironment(m_session->environment());
    probe.start("xwininfo", {"-root", "-tree"});
    probe.waitForFinished(3000);
    // e.g.  0x60000c "Brisklet": ("brisklet" "Brisklet")  188x34+866+0  +866+0
    static const QRegularExpression line(R"("Brisklet": \("brisklet" "Brisklet"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    // Brisklet's other windows (the drag image Qt keeps after a drag) are smaller than
    // the panel's collapsed cap.
    auto matches = line.globalMatch(QString::fromUtf8(probe.readAllStandardOutput()));
    while (matches.hasNext()) {
        const auto match = matches.next();
        const QRect geometry(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                             match.captured(2).toInt());
        if (geometry.width() >= collapsed.width())
            return geometry;
    }
    return {};
}

bool TestAppEndToEnd::waitForPanel(const QRect &geometry, int timeout)
{
    return QTest::qWaitFor([&] { return panelGeometry() == geometry; }, timeout);
}

QProcess &TestAppEndToEnd::startTarget()
{
    QProcess &target = m_session->start(PASTE_TARGET_BINARY, {});
    connect(&target, &QProcess::readyReadStandardOutput, this, [&] { m_typed += target.readAllStandardOutput(); });
    if (!QTest::qWaitFor([&] { return m_typed.contains("shown"); }, 10000))
        qWarning("the text field did not show");
    if (!QTest::qWaitFor([&] { return m_session->activeWindowClass() == "paste_target"; }, 5000))
        qWarning("the text field did not get the focus");
    return target;
}

void TestAppEndToEnd::copyAndWaitForStored(const QByteArray &text)
{
    copy(text);
    QVERIFY(QTest::qWaitFor(
        [&] {
            RawDatabase db(m_dir->filePath("data/brisklet.sqlite"));
            return db.scalar("SELECT count(*) FROM clipboard_items WHERE text_content = ?", {QString::fromUtf8(text)})
                       .toInt() == 1;
        },
        eventually));
}

int TestAppEndToEnd::storedItems()
{
    RawDatabase db(m_dir->filePath("data/brisklet.sqlite"));
    return db.scalar("SELECT count(*) FROM clipboard_items WHERE is_deleted = 0").toInt();
}

void TestAppEndToEnd::hoverExpandsAndLeavingCollapses()
{
    xdotool({"mousemove", "700", "5"});                                          // along the top edge, beside the strip
    QVERIFY(!QTest::qWaitFor([&] { return panelGeometry() == expanded; }, 300)); // stays collapsed throughout
    xdotool({"mousemove", "960", "10"});
    QVERIFY(waitForPanel(expanded));
    xdotool({"mousemove", "960", "600"});
    QVERIFY(waitForPanel(collapsed));
}

void TestAppEndToEnd::showCommandHoldsThePanelOpen()
{
    QCOMPARE(brisklet({"--show"}), 0); // handed to the running Brisklet
    QVERIFY(waitForPanel(expanded));
    // Opened from the keyboard, it stays open while it has the keyboard: past the
    // command's grace (3.5 s), whatever the pointer does elsewhere.
    xdotool({"mousemove_relative", "--", "5", "5"}); // a real move the global monitor sees
    QVERIFY(!QTest::qWaitFor([&] { return panelGeometry() != expanded; }, 4000));
    xdotool({"mousemove_relative", "--", "5", "5"});
    QVERIFY(!QTest::qWaitFor([&] { return panelGeometry() != expanded; }, 300));
    xdotool({"key", "Escape"});
    QVERIFY(waitForPanel(collapsed));
}

void TestAppEndToEnd::returnPastesIntoTheFocusedField()
{
    copy("hello");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 1; }, 10000));
    startTarget();
    QCOMPARE(brisklet({"--show"}), 0);
    QVERIFY(waitForPanel(expanded));
    xdotool({"key", "Return"});
    QVERIFY2(QTest::qWaitFor([&] { return m_typed.contains("text: hello"); }, 5000), m_typed.constData());
    QVERIFY(waitForPanel(collapsed));
    // Once a later copy is stored, Brisklet has seen its own paste go by.
    copyAndWaitForStored("after the paste");
    QCOMPARE(storedItems(), 2);
}

void TestAppEndToEnd::controlClickedPairPastesAsOneText()
{
    copy("alpha");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 1; }, 10000)); // each copy its own item
    copy("beta");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 2; }, 10000));
    startTarget();
    QCOMPARE(brisklet({"--show"}), 0);
    QVERIFY(waitForPanel(expanded));
    // The first two tiles' centres (136 wide from x = 537, 10 apart; rows from y = 49);
    // hold Ctrl over both, paste with Return.
    xdotool({"mousemove", "605", "86", "keydown", "ctrl", "sleep", "0.3", "click", "1",      "sleep", "0.3",
             "mousemove", "751", "86", "sleep",   "0.1",  "click", "1",   "key",   "Return", "keyup", "ctrl"});
    QVERIFY2(QTest::qWaitFor([&] { return m_typed.contains("alpha") && m_typed.contains("beta"); }, 5000),
             m_typed.constData());
    // The joined text our paste wrote is not captured as a new item.
    copyAndWaitForStored("after the paste");
    QCOMPARE(storedItems(), 3);
}

void TestAppEndToEnd::pasteArrivesInTerminals_data()
{
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QStringList>("arguments"); // up to the command it runs
    QTest::addColumn<QString>("windowClass");
    // xterm pastes the primary selection with Shift+Insert; a VTE terminal the
    // clipboard with Ctrl+Shift+V. Ctrl+V would type a control character in both.
    QTest::newRow("xterm") << "xterm" << QStringList{"-e"} << "XTerm";
    QTest::newRow("vte terminal") << "xfce4-terminal" << QStringList{"--disable-server", "-x"} << "Xfce4-terminal";
}

void TestAppEndToEnd::pasteArrivesInTerminals()
{
    QFETCH(QString, terminal);
    QFETCH(QStringList, arguments);
    QFETCH(QString, windowClass);
    const QByteArray text = "pasted into a terminal";
    copyAndWaitForStored(text);
    // The terminal runs a program that keeps what it reads, a character at a time.
    const QString typed = m_dir->filePath("typed");
    m_session->start(
        terminal,
        arguments +
            QStringList{
                "sh", "-c",
                QString("stty -icanon; head -c %1 > '%2.part'; mv '%2.part' '%2'").arg(text.size()).arg(typed)});
    QVERIFY(QTest::qWaitFor([&] { return m_session->activeWindowClass() == windowClass; }, 15000));
    QCOMPARE(brisklet({"--show"}), 0);
    QVERIFY(waitForPanel(expanded));
    xdotool({"key", "Return"});
    QFile file(typed);
    QVERIFY(QTest::qWaitFor([&] { return file.exists(); }, 5000));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), text);
}

void TestAppEndToEnd::gtkEditorsLinesPasteIntoAQtEditorAsTheyWere()
{
    // Two lines copied in a GTK editor (which offers them with CR LF as text/plain)...
    const QString source = m_dir->filePath("source.txt");
    const QString target = m_dir->filePath("target.txt");
    for (const auto &[path, content] :
         {std::pair{source, QByteArray("first line\nsecond line\n")}, std::pair{target, QByteArray()}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    m_session->start("mousepad", {source});
    QVERIFY(QTest::qWaitFor([&] { return m_session->activeWindowClass() == "Mousepad"; }, 15000));
    xdotool({"key", "ctrl+a", "ctrl+c"});
    QVERIFY(QTest::qWaitFor(
        [&] {
            RawDatabase db(m_dir->filePath("data/brisklet.sqlite"));
            return db.scalar("SELECT count(*) FROM clipboard_items WHERE text_content LIKE 'first line%'").toInt() == 1;
        },
        10000));
    RawDatabase db(m_dir->filePath("data/brisklet.sqlite"));
    QCOMPARE(db.scalar("SELECT text_content FROM clipboard_items WHERE text_content LIKE 'first line%'").toString(),
             "first line\nsecond line");
    // ...and pasted by Brisklet into a Qt editor are saved there with the same line feeds.
    m_session->start("featherpad", {target});
    QVERIFY(QTest::qWaitFor([&] { return m_session->activeWindowClass() == "FeatherPad"; }, 15000));
    QCOMPARE(brisklet({"--show"}), 0);
    QVERIFY(waitForPanel(expanded));
    xdotool({"key", "Return"});
    QVERIFY(waitForPanel(collapsed));
    QByteArray saved;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     xdotool({"key", "ctrl+s"});
                     QFile file(target);
                     saved = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                     return !saved.isEmpty();
                 },
                 5000),
             saved.constData());
    QCOMPARE(saved, "first line\nsecond line\n"); // FeatherPad ends a saved file with a line feed
}

void TestAppEndToEnd::multiSelectionOutlivesLettingGoOfCtrl()
{
    // Ctrl+click two tiles, let go of Ctrl, then Return: both are pasted, as in a file
    // manager, where letting go of Ctrl keeps what it picked.
    copy("alpha");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 1; }, 10000));
    copy("beta");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 2; }, 10000));
    startTarget();
    QCOMPARE(brisklet({"--show"}), 0);
    QVERIFY(waitForPanel(expanded));
    xdotool({"mousemove", "605", "86",        "keydown", "ctrl",  "sleep", "0.3", "click", "1",
             "sleep",     "0.3", "mousemove", "751",     "86",    "sleep", "0.1", "click", "1",
             "sleep",     "0.1", "keyup",     "ctrl",    "sleep", "0.3",   "key", "Return"});
    QVERIFY2(QTest::qWaitFor([&] { return m_typed.contains("beta") && m_typed.contains("alpha"); }, 5000),
             m_typed.constData());
}

void TestAppEndToEnd::keysOnTheSettingsPagePasteNothing()
{
    copy("alpha");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 1; }, 10000));
    copyAndWaitForStored("beta");
    startTarget();
    QCOMPARE(brisklet({"--settings"}), 0);
    QVERIFY(waitForPanel(settingsPage));
    xdotool({"mousemove", "445", "135"}); // resting on the panel, clear of its controls: it stays open
    // Return and Space act on the page; nothing is pasted and the page stays.
    xdotool({"key", "Return", "key", "space"});
    QVERIFY(!QTest::qWaitFor([&] { return m_typed.contains("text:") || panelGeometry() != settingsPage; }, 1500));
    // Escape goes back to the strip, where Alt+2 pastes the second tile.
    xdotool({"key", "Escape"});
    QVERIFY(waitForPanel(expanded));
    xdotool({"key", "alt+2"});
    QVERIFY2(QTest::qWaitFor([&] { return m_typed.contains("text: alpha"); }, 5000), m_typed.constData());
    QVERIFY(!m_typed.contains("beta"));
}

void TestAppEndToEnd::openPanel()
{
    QCOMPARE(brisklet({"--show"}), 0);
    QVERIFY(waitForPanel(expanded));
    xdotool({"mousemove", "445", "135"}); // the page's bottom-left corner, clear of the tiles
}

QString TestAppEndToEnd::readText(const QRect &area)
{
    const QString path = m_dir->filePath("screen-text.png");
    // Twice the size: the recogniser reads small interface text better.
    screen().copy(area).scaled(area.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path);
    QProcess recognizer;
    recognizer.start(BRISKLET_RECOGNIZER, {path});
    recognizer.waitForFinished(30000);
    const QByteArray output = recognizer.readAllStandardOutput();
    return QString::fromUtf8(output.mid(output.indexOf('\n') + 1)).simplified();
}

QRect TestAppEndToEnd::previewGeometry()
{
    const QByteArray tree = m_session->output("xwininfo", {"-root", "-tree"});
    static const QRegularExpression line(R"("Brisklet preview": \([^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    const auto match = line.match(QString::fromUtf8(tree));
    if (!match.hasMatch())
        return {};
    return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                 match.captured(2).toInt());
}

void TestAppEndToEnd::restingOnATileOpensItsPreview()
{
    copyAndWaitForStored("a text worth a closer look");
    openPanel();
    const int middle = stripOrigin.y() + 5 + 37;
    const int centre = stripOrigin.x() + 18 + 68;
    xdotool({"mousemove", QString::number(centre - 4), QString::number(middle), "mousemove", QString::number(centre),
             QString::number(middle)});
    // Centred below the tile, 8 points from it: 286 x 118 for a text.
    const QRect expected(centre - 143, stripOrigin.y() + 5 + 74 + 8, 286, 118);
    QVERIFY2(QTest::qWaitFor([&] { return previewGeometry() == expected; }, 5000),
             qPrintable(QDebug::toString(previewGeometry())));
    // Onto the preview: it stays, and so does the panel under it.
    xdotool({"mousemove", QString::number(expected.center().x()), QString::number(expected.center().y())});
    QRect preview, panel;
    QVERIFY2(!QTest::qWaitFor(
                 [&] {
                     preview = previewGeometry();
                     panel = panelGeometry();
                     return preview.isNull() || panel != expanded;
                 },
                 1500),
             qPrintable(QDebug::toString(preview) + QDebug::toString(panel)));
    // Away from both: the preview goes, then the panel.
    xdotool({"mousemove", "960", "700"});
    QVERIFY(QTest::qWaitFor([&] { return previewGeometry().isNull(); }, 5000));
    QVERIFY(waitForPanel(collapsed));
}

void TestAppEndToEnd::searchLeavesTheMatchesOrSaysNoMatches()
{
    copyAndWaitForStored("apple pie");
    copyAndWaitForStored("banana bread");
    copyAndWaitForStored("cherry tart");
    openPanel();
    // The magnifier at the row's start; the field takes the typing at once.
    xdotool({"mousemove", "480", QString::number(stripOrigin.y() + 42), "click", "1"});
    xdotool({"type", "--delay", "60", "banana"});
    xdotool({"mousemove", "445", "135"});
    // The strip now starts after the 200-point field: one tile, then nothing.
    const QPoint origin(436 + 16 + 200 + 10, stripOrigin.y());
    const int middle = origin.y() + 5 + 37;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QImage shot = screen();
            return !isStripBackground(shot.pixelColor(origin.x() + 30, middle)) &&
                   isStripBackground(shot.pixelColor(origin.x() + 232, middle));
        },
        5000));
    QVERIFY(readText(QRect(origin.x(), origin.y(), 400, 84)).contains("banana"));
    xdotool({"type", "--delay", "60", "zzz"});
    QVERIFY(QTest::qWaitFor([&] { return readText(QRect(origin.x(), origin.y(), 500, 84)).contains("No matches"); },
                            10000));
}

void TestAppEndToEnd::emptyHistorySaysSo()
{
    openPanel();
    QString text;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     text = readText(QRect(stripOrigin.x(), stripOrigin.y(), 500, 84));
                     return text.contains("Your clipboard is empty");
                 },
                 10000),
             qPrintable(text));
}

void TestAppEndToEnd::accessCardWithoutXtest()
{
    // A server that cannot take synthetic input: Brisklet cannot paste for the user.
    m_brisklet = nullptr;
    m_session = std::make_unique<XSession>(true, QStringList{"-extension", "XTEST"});
    QVERIFY(m_session->isValid());
    m_env = m_session->environment();
    m_env.insert("BRISKLET_DATA_DIR", m_dir->filePath("data"));
    m_env.insert("BRISKLET_CONFIG_DIR", m_dir->filePath("config"));
    m_env.insert("XDG_DATA_HOME", m_dir->filePath("xdg"));
    m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    startBrisklet(m_env);
    QVERIFY(waitForPanel(collapsed, 10000));
    QCOMPARE(brisklet({"--show"}), 0); // no pointer to move here: xdotool needs XTEST
    QVERIFY(waitForPanel(expanded));
    QString text;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     text = readText(QRect(stripOrigin.x(), stripOrigin.y(), 900, 84));
                     return text.contains("Brisklet needs access");
                 },
                 10000),
             qPrintable(text));
    // The yellow button read on its own: dark text on yellow confuses a wider reading.
    QVERIFY2(readText(QRect(866, 61, 180, 50)).contains("Open Settings"), qPrintable(text));
}

void TestAppEndToEnd::copyFile(const QString &mime, const QByteArray &content)
{
    QCOMPARE(m_session->run("xclip", {"-selection", "clipboard", "-t", mime}, content), 0);
}

void TestAppEndToEnd::stripShowsEachTileInItsSlot()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    solid({300, 100}, Qt::red).save(&buffer, "PNG");
    copyFile("image/png", png);
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 1; }, eventually));
    png.clear();
    buffer.seek(0);
    solid({100, 300}, Qt::green).save(&buffer, "PNG");
    copyFile("image/png", png);
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 2; }, eventually));
    copyAndWaitForStored("for (auto &tile : strip) { draw(tile); }");
    copyAndWaitForStored("https://www.debian.org/");
    copyAndWaitForStored("a plain note");
    openPanel();

    // Newest first: note, link, code (136 each), the portrait (82), the landscape.
    struct Slot {
        int minX, maxX;
    };
    const Slot note{18, 154}, portrait{456, 538}, landscape{548, 684};
    const int middle = stripOrigin.y() + 5 + 37;
    const auto at = [&](const QImage &image, int stripX) { return image.pixelColor(stripOrigin.x() + stripX, middle); };
    // Colours inside the slots, the strip's own background in the gaps around the narrow
    // slot and before the first tile (beyond the focused tile's glow). Tiles that have
    // just appeared may still be sliding in: wait for the settled picture.
    QImage shot;
    const auto settled = [&] {
        shot = screen();
        const QColor portraitMiddle = at(shot, (portrait.minX + portrait.maxX) / 2);
        const QColor landscapeMiddle = at(shot, (landscape.minX + landscape.maxX) / 2);
        return portraitMiddle.green() > 150 && portraitMiddle.red() < 60 && landscapeMiddle.red() > 150 &&
               landscapeMiddle.green() < 60 && isStripBackground(at(shot, portrait.minX - 5)) &&
               at(shot, portrait.maxX - 4).green() > 150 && isStripBackground(at(shot, portrait.maxX + 5)) &&
               isStripBackground(at(shot, note.minX - 12)) && !isStripBackground(at(shot, note.minX + 6));
    };
    QVERIFY2(QTest::qWaitFor(settled, eventually), qPrintable(at(shot, portrait.minX - 5).name()));

    // Ctrl+click marks two tiles: their check marks turn yellow; the third's stays dark.
    const auto mark = [&](const QImage &image, int maxX) {
        // The circle's upper part: its middle is the check itself.
        return image.pixelColor(stripOrigin.x() + maxX - 6 - 11, stripOrigin.y() + 5 + 6 + 11 - 7);
    };
    // At a person's pace: Ctrl goes down, then each click a moment later.
    xdotool({"mousemove", QString::number(stripOrigin.x() + 86), QString::number(middle), "keydown", "ctrl", "sleep",
             "0.3", "click", "1", "sleep", "0.3", "mousemove", QString::number(stripOrigin.x() + 232),
             QString::number(middle), "sleep", "0.1", "click", "1"});
    QVERIFY(QTest::qWaitFor(
        [&] {
            shot = screen();
            const QColor first = mark(shot, 154), second = mark(shot, 300);
            return first.red() > 180 && first.blue() < 80 && second.red() > 180 && second.blue() < 80;
        },
        eventually));
    QVERIFY(mark(shot, 446).red() < 60); // the code tile: an empty ring
    xdotool({"keyup", "ctrl"});
}

void TestAppEndToEnd::wheelNotchScrollsTheStrip()
{
    for (int i = 0; i < 9; ++i)
        copyAndWaitForStored("overflowing text " + QByteArray::number(i));
    openPanel();
    const int middle = stripOrigin.y() + 5 + 37;
    // Where the gap after the second tile begins (the first, focused, tile glows into
    // its own gap).
    const auto firstGap = [&](const QImage &image) {
        for (int x = stripOrigin.x() + 200; x < stripOrigin.x() + 500; ++x)
            if (isStripBackground(image.pixelColor(x, middle)))
                return x - stripOrigin.x();
        return -1;
    };
    int before = -1;
    QVERIFY2(QTest::qWaitFor([&] { return (before = firstGap(screen())) == 300; }, 5000),
             qPrintable(QString::number(before)));
    xdotool({"mousemove", QString::number(stripOrigin.x() + 150), QString::number(middle + 30), "click", "5",
             "mousemove", "445", "135"}); // off the tiles again: a hovered tile glows into the gaps
    int after = -1;
    QVERIFY2(QTest::qWaitFor([&] { return (after = firstGap(screen())) == 300 - 18; }, 5000),
             qPrintable(QString::number(after)));
}

void TestAppEndToEnd::draggedTilesDropIntoAnotherApplication()
{
    copyFile("text/uri-list", "file:///etc/hostname\r\n");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 1; }, eventually));
    copyAndWaitForStored("dragged words");
    startTarget();
    const int middle = stripOrigin.y() + 5 + 37;
    const auto drag = [&](int stripX) {
        openPanel();
        QStringList steps{"mousemove", QString::number(stripOrigin.x() + stripX), QString::number(middle), "mousedown",
                          "1"};
        // Small steps first (the drag starts), then across to the field, then a rest.
        for (int i = 1; i <= 4; ++i)
            steps << "mousemove" << QString::number(stripOrigin.x() + stripX) << QString::number(middle + 4 * i)
                  << "sleep"
                  << "0.05";
        for (int i = 1; i <= 10; ++i)
            steps << "mousemove"
                  << QString::number(stripOrigin.x() + stripX + (500 - stripOrigin.x() - stripX) * i / 10)
                  << QString::number(middle + (520 - middle) * i / 10) << "sleep"
                  << "0.05";
        const qsizetype entered = m_typed.count("drag entered");
        xdotool(steps);
        // A busy Brisklet starts the drag after it has handled the moves above, and then
        // waits for the next: the pointer goes on moving a pixel to and fro until the field
        // is told of the drag, and lets go only then.
        int nudges = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (m_typed.count("drag entered") > entered)
                    return true;
                xdotool({"mousemove_relative", "--", ++nudges % 2 ? "1" : "-1", "0"});
                return QTest::qWaitFor([&] { return m_typed.count("drag entered") > entered; }, 200);
            },
            eventually));
        xdotool({"sleep", "0.3", "mouseup", "1"});
    };
    drag(86); // the text tile
    QVERIFY2(QTest::qWaitFor([&] { return m_typed.contains("text: dragged words"); }, eventually), m_typed.constData());
    QVERIFY2(waitForPanel(collapsed), qPrintable(QDebug::toString(panelGeometry())));
    drag(232); // the file tile
    QVERIFY2(QTest::qWaitFor([&] { return m_typed.contains("uris: file:///etc/hostname"); }, eventually),
             m_typed.constData());
    // Neither drag was taken for a copy.
    copyAndWaitForStored("after the drags");
    QCOMPARE(storedItems(), 3);
}

void TestAppEndToEnd::recordedShortcutOpensThePanel()
{
    // A fresh Brisklet that reads a recorded combination.
    m_session.reset();
    m_session = std::make_unique<XSession>(true);
    QVERIFY(m_session->isValid());
    QDir().mkpath(m_dir->filePath("config2"));
    QSettings settings(m_dir->filePath("config2/Brisklet.conf"), QSettings::IniFormat);
    settings.setValue("shortcuts/openBrisklet", "Ctrl+Alt+B");
    settings.sync();
    QProcessEnvironment env = m_env;
    env.insert("DISPLAY", m_session->display());
    env.insert("BRISKLET_CONFIG_DIR", m_dir->filePath("config2"));
    xdotool({"mousemove", "960", "700"});
    startBrisklet(env);
    QVERIFY(waitForPanel(collapsed, 10000));
    xdotool({"key", "ctrl+alt+b"});
    QVERIFY(waitForPanel(expanded));
}

// A small HTTP service on loopback that answers every request with an update feed.
class FeedServer : public QObject {
public:
    explicit FeedServer(const QByteArray &feed) : m_feed(feed)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                                  QByteArray::number(m_feed.size()) + "\r\nConnection: close\r\n\r\n" + m_feed);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_feed;
};

void TestAppEndToEnd::settingsPageChangesLast()
{
    const auto click = [&](QPoint at) {
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(150); // a person's pace: the hover reaches the control first
        xdotool({"click", "1"});
    };
    const auto switchIsOn = [&](QPoint at) {
        const QColor track = screen().pixelColor(at.x() - 14, at.y()); // the knob is right when on
        return track.blue() > track.red() + 100;
    };

    // Deduplicate Entries off, the page closed, Brisklet restarted: still off.
    QCOMPARE(brisklet({"--settings"}), 0);
    QVERIFY(waitForPanel(settingsPage));
    QTRY_VERIFY(switchIsOn(deduplicateSwitch));
    click(deduplicateSwitch);
    QTRY_VERIFY(!switchIsOn(deduplicateSwitch));
    click(closeSettings);
    QVERIFY(waitForPanel(expanded));
    // SIGTERM, as a session that ends sends it, quits in order as the Quit command does.
    m_brisklet->terminate();
    QVERIFY(m_brisklet->waitForFinished(10000));
    QCOMPARE(m_brisklet->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_brisklet->exitCode(), 0);
    const QSettings written(m_dir->filePath("config/Brisklet.conf"), QSettings::IniFormat);
    QCOMPARE(written.value("settings.deduplicateEntries").toString(), "false");

    FeedServer feed("<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                    "<channel><title>Brisklet</title><item><title>Brisklet 7.4.2</title>"
                    "<link>https://brisklet.example/7.4.2</link><enclosure url=\"https://brisklet.example/7.4.2.deb\" "
                    "sparkle:version=\"7.4.2\" sparkle:shortVersionString=\"7.4.2\"/></item></channel></rss>");
    {
        QSettings settings(m_dir->filePath("config/Brisklet.conf"), QSettings::IniFormat);
        settings.setValue("updates/feedURL", feed.url());
    }
    m_expectedErrors << "^brisklet.updates: ";
    xdotool({"mousemove", "960", "700"});
    startBrisklet(m_env);
    QVERIFY(waitForPanel(collapsed, 10000));
    QCOMPARE(brisklet({"--settings"}), 0);
    QVERIFY(waitForPanel(settingsPage));
    QTest::qWait(400);
    QVERIFY(!switchIsOn(deduplicateSwitch));

    // Ctrl+Alt+K recorded on the page opens the panel from anywhere.
    click(shortcutField);
    xdotool({"key", "ctrl+alt+k"});
    QTRY_COMPARE(QSettings(m_dir->filePath("config/Brisklet.conf"), QSettings::IniFormat)
                     .value("shortcuts/openBrisklet")
                     .toString(),
                 "Ctrl+Alt+K");

    // "Check Now": the panel collapses, then the dialog names the new version.
    click(checkNow);
    QVERIFY(waitForPanel(collapsed));
    const auto dialogGeometry = [&] {
        const QByteArray tree = m_session->output("xwininfo", {"-root", "-tree"});
        static const QRegularExpression line(
            R"("Brisklet Software Update": \([^)]*\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))");
        const auto match = line.match(QString::fromUtf8(tree));
        return match.hasMatch() ? QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                                        match.captured(2).toInt())
                                : QRect();
    };
    QVERIFY(QTest::qWaitFor([&] { return dialogGeometry().isValid(); }, 10000));
    QTest::qWait(500); // placed by the window manager and drawn
    const QString said = readText(dialogGeometry());
    QVERIFY2(said.contains("Brisklet 7.4.2 is available"), qPrintable(said));
    QCOMPARE(panelGeometry(), collapsed);
    // The log tells the same story in order: collapse, then the alert.
    m_errors += m_brisklet->readAllStandardError();
    const qsizetype collapsing = m_errors.indexOf("An update alert will show; collapsing the panel");
    QVERIFY(collapsing >= 0);
    QVERIFY(m_errors.indexOf("The update alert was shown") > collapsing);

    xdotool({"mousemove", "960", "700"});
    QTest::qWait(300);
    xdotool({"key", "ctrl+alt+k"});
    QVERIFY(waitForPanel(expanded));
}

void TestAppEndToEnd::brokenInstanceDoesNotBlockAWorkingOne()
{
    // A Brisklet whose history cannot be opened (here the database is a directory)
    // keeps running without a panel; once the file is mended, starting Brisklet again
    // hands the command to it, and it opens the history and shows it.
    m_session.reset();
    m_session = std::make_unique<XSession>(true);
    QVERIFY(m_session->isValid());
    QProcessEnvironment env = m_env;
    env.insert("DISPLAY", m_session->display());
    env.insert("BRISKLET_DATA_DIR", m_dir->filePath("broken"));
    QVERIFY(QDir().mkpath(m_dir->filePath("broken/brisklet.sqlite")));
    xdotool({"mousemove", "960", "700"});
    startBrisklet(env);
    QVERIFY(QTest::qWaitFor([&] { return m_errors.contains("no history store"); }, 10000));
    m_errors.clear(); // that warning was the point

    QVERIFY(QDir(m_dir->filePath("broken/brisklet.sqlite")).removeRecursively());
    QCOMPARE(m_session->run(BRISKLET_BINARY, {"--show"}, {}, env), 0);
    QVERIFY(waitForPanel(expanded, 10000));
    QCOMPARE(m_brisklet->state(), QProcess::Running);
}

namespace {

// The session's notification server, as a desktop runs one: it records every Notify.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<QStringList> received; // summary, body

public slots:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        received << QStringList{summary, body};
        return uint(received.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint) {}
};

} // namespace

void TestAppEndToEnd::failuresAreShownAsDesktopNotifications()
{
    // A private session bus with a notification server on it.
    QProcess bus;
    startTied(bus, "dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QDBusConnection connection = QDBusConnection::connectToBus(address, "notification-server");
    QVERIFY(connection.isConnected());
    NotificationServer server;
    QVERIFY(connection.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    QVERIFY(connection.registerService("org.freedesktop.Notifications"));

    m_session.reset();
    m_session = std::make_unique<XSession>(true);
    QVERIFY(m_session->isValid());
    QProcessEnvironment env = m_env;
    env.insert("DISPLAY", m_session->display());
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);

    // A history that cannot be opened (the database is a directory).
    env.insert("BRISKLET_DATA_DIR", m_dir->filePath("broken"));
    QVERIFY(QDir().mkpath(m_dir->filePath("broken/brisklet.sqlite")));
    startBrisklet(env);
    QVERIFY(QTest::qWaitFor([&] { return !server.received.isEmpty(); }, 10000));
    QCOMPARE(server.received[0][0], "Brisklet cannot open your clipboard history");
    QVERIFY2(server.received[0][1].contains("brisklet.sqlite"), qPrintable(server.received[0][1]));
    // Later starts are answered by it: each exits at once, and it says again why it
    // has no history.
    for (const QStringList &arguments : {QStringList{"--show"}, QStringList{}}) {
        QCOMPARE(m_session->run(BRISKLET_BINARY, arguments, {}, env), 0);
        QVERIFY(QTest::qWaitFor([&] { return server.received.size() == 2; }, 10000));
        QCOMPARE(server.received[1][0], "Brisklet cannot open your clipboard history");
        server.received.removeLast();
    }
    m_brisklet->kill();
    m_brisklet->waitForFinished();
    m_errors.clear(); // its warning was the point

    // Copies that cannot be kept (image files cannot be written: "Images" is a file):
    // logged each time, shown once while the cause stays, and its end is told when a
    // copy is kept again.
    env.insert("BRISKLET_DATA_DIR", m_dir->filePath("full"));
    QVERIFY(QDir().mkpath(m_dir->filePath("full")));
    QFile blocker(m_dir->filePath("full/Images"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    server.received.clear();
    startBrisklet(env);
    QVERIFY(waitForPanel(collapsed, 10000));
    QImage image(64, 48, QImage::Format_RGB32);
    int copied = 0;
    for (const QColor &color : {QColor(Qt::red), QColor(Qt::blue)}) {
        image.fill(color);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QCOMPARE(m_session->run("xclip", {"-selection", "clipboard", "-t", "image/png", "-i"}, png), 0);
        // Each copy is read before the next replaces it.
        ++copied;
        QVERIFY(QTest::qWaitFor([&] { return m_errors.count("A copied image could not be stored") == copied; }, 10000));
    }
    copy("text still kept");
    QVERIFY(QTest::qWaitFor(
        [&] {
            RawDatabase db(m_dir->filePath("full/brisklet.sqlite"));
            return db.scalar("SELECT count(*) FROM clipboard_items WHERE text_content = 'text still kept'").toInt() ==
                   1;
        },
        10000));
    QVERIFY(QTest::qWaitFor([&] { return m_errors.count("A copied image could not be stored") == 2; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return server.received.size() == 2; }, 10000));
    QCOMPARE(server.received[0][0], "Brisklet could not keep a copy");
    QCOMPARE(server.received[1][0], "Brisklet keeps your copies again");
    m_errors.clear();
    bus.kill();
    bus.waitForFinished();
}

QTEST_GUILESS_MAIN(TestAppEndToEnd)
#include "tst_app_e2e.moc"
