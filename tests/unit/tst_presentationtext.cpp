// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "fakes/fakeapplicationdirectory.h"
#include "model/presentationtext.h"

#include <QTemporaryDir>
#include <QTest>

using namespace brisklet;
using namespace brisklet::presentation;
using namespace brisklet::test;

namespace {

// All times are measured from this fixed local moment at 15:00, so relative timestamps and the
// expected texts don't depend on the clock.
const QDateTime now(QDate(2026, 12, 12), QTime(15, 0), Qt::LocalTime);

// Makes an item of the given type with optional text, created at now, so timestamps read as copied
// at 15:00 unless a test changes createdAt.
ClipboardItem textLike(ClipboardItemType type, std::optional<QString> text)
{
    ClipboardItem item;
    item.type = type;
    item.textContent = std::move(text);
    item.createdAt = now.toSecsSinceEpoch();
    return item;
}

} // namespace

// Registers ClipboardItem so spokenNames_data can hold whole items in a column.
Q_DECLARE_METATYPE(brisklet::ClipboardItem)

class TestPresentationText : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests; the US English default locale fixes the times, numbers and month
    // names in the expected strings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void lines_data();
    void lines();
    void largeTextShowsItsStartOnly();
    void imageOfKnownSize();
    void fileCopiedYesterday();
    void fileListsSayHowManyFiles_data();
    void fileListsSayHowManyFiles();
    void relativeTimestamps();
    void byteCounts_data();
    void byteCounts();
    void desktopEntriesNameApplications();
    void spokenNames_data();
    void spokenNames();
};

void TestPresentationText::lines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("subtitle");
    // The type column holds ints, so the enum values are converted once here.
    const int text = int(ClipboardItemType::text), url = int(ClipboardItemType::url),
              code = int(ClipboardItemType::code);
    // The title is the first non-blank line; the preview joins the lines with spaces, dropping the
    // leading blank ones; plain text's subtitle is its kind name.
    QTest::newRow("blank lines first") << text << QVariant("\n\n  \nhello world\nsecond") << "hello world"
                                       << "hello world second"
                                       << "Text";
    // A 200-character line makes an 80-character title while the preview keeps all 200.
    QTest::newRow("long line cut at 80") << text << QVariant(QString(200, 'x')) << QString(80, 'x') << QString(200, 'x')
                                         << "Text";
    // The title keeps the tab because it only takes the first line, but the preview turns both tab
    // and newline into spaces.
    QTest::newRow("tabs and newlines become spaces") << text << QVariant("a\tb\nc") << "a\tb"
                                                     << "a b c"
                                                     << "Text";
    // Text that is absent or only white space falls back to "Text" for title, preview and
    // subtitle.
    QTest::newRow("white space only") << text << QVariant("  \n ") << "Text"
                                      << "Text"
                                      << "Text";
    QTest::newRow("absent text") << text << QVariant() << "Text"
                                 << "Text"
                                 << "Text";
    QTest::newRow("www host") << url << QVariant("https://www.example.com/a") << "https://www.example.com/a"
                              << "https://www.example.com/a"
                              << "example.com";
    QTest::newRow("link without host") << url << QVariant("mailto:me@example.com") << "mailto:me@example.com"
                                       << "mailto:me@example.com"
                                       << "Link";
    // Code keeps each newline as one space and its indentation as it is: the blank line and the
    // four spaces give six spaces after the brace. The subtitle is the next non-blank line,
    // indentation kept.
    QTest::newRow("code keeps indentation") << code << QVariant("func a() {\n\n    return 1\n}") << "func a() {"
                                            << "func a() {      return 1 }"
                                            << "    return 1";
    // One-line code has no second line, so its subtitle is the source application's name;
    // "com.example.code-pad" has no entry in the fake directory and is shown as "Code Pad".
    QTest::newRow("one-line code: app name from id") << code << QVariant("let x = 1") << "let x = 1"
                                                     << "let x = 1"
                                                     << "Code Pad";
    // This row's tag contains "desktop", so lines() gives it the source org.gnome.TextEditor,
    // which the fake directory names "Text Editor".
    QTest::newRow("one-line code: desktop entry") << code << QVariant("const y = 2") << "const y = 2"
                                                  << "const y = 2"
                                                  << "Text Editor";
}

void TestPresentationText::lines()
{
    QFETCH(int, type);
    QFETCH(QVariant, text);
    QFETCH(QString, title);
    QFETCH(QString, preview);
    QFETCH(QString, subtitle);
    // An invalid QVariant stands for absent text and becomes nullopt.
    ClipboardItem item =
        textLike(ClipboardItemType(type), text.isValid() ? std::optional(text.toString()) : std::nullopt);
    item.sourceApp =
        QString(QTest::currentDataTag()).contains("desktop") ? "org.gnome.TextEditor" : "com.example.code-pad";
    FakeApplicationDirectory applications;
    applications.names.insert("org.gnome.TextEditor", "Text Editor");
    QCOMPARE(presentation::title(item), title);
    QCOMPARE(previewText(item), preview);
    QCOMPARE(presentation::subtitle(item, applications), subtitle);
    // Text-like items have neither a metadata nor a timestamp line.
    QCOMPARE(metadataLine(item), std::nullopt);
    QCOMPARE(timestampLine(item, now), std::nullopt);
}

void TestPresentationText::largeTextShowsItsStartOnly()
{
    // A 20 MB text: the tile shows its first line and a bounded start, the preview
    // window (fullText) all of it.
    QString text = QStringLiteral("  \n  First line of the log\nsecond line\n");
    // About ten million characters at two bytes each in UTF-16 make the 20 MB.
    text += QString(10 * 1024 * 1024, QLatin1Char('x'));
    ClipboardItem item = textLike(ClipboardItemType::code, text);
    item.sourceApp = "com.example.code-pad";
    FakeApplicationDirectory applications;
    // Title and detail skip the leading blank line and take the first and second lines of text,
    // trimmed.
    QCOMPARE(presentation::title(item), QString("First line of the log"));
    QCOMPARE(detailLine(item, applications), QString("second line"));
    const QString preview = previewText(item);
    QVERIFY(preview.startsWith("First line of the log second line xxx"));
    // The preview is cut to exactly previewTextLength characters however long the text is, while
    // fullText keeps every character.
    QCOMPARE(preview.size(), previewTextLength);
    QCOMPARE(fullText(item).size(), text.size());
}

void TestPresentationText::imageOfKnownSize()
{
    FakeApplicationDirectory applications;
    ClipboardItem image = textLike(ClipboardItemType::image, std::nullopt);
    image.width = 1920;
    image.height = 1080;
    image.sizeBytes = 2400000;
    // The title uses the multiplication sign, the panel metadata a plain x; 2400000 bytes shows as
    // 2.4 MB, counted in thousands.
    QCOMPARE(title(image), QString("Image 1920\u00D71080"));
    QCOMPARE(subtitle(image, applications), "2.4 MB");
    QCOMPARE(previewPanelMetadata(image, applications, now), "1920 x 1080");
    // fullText puts the size on a second line; previewText joins the same parts with a space.
    QCOMPARE(fullText(image), QString("1920 px wide \u2022 1080 px tall\n2.4 MB"));
    QCOMPARE(previewText(image), QString("1920 px wide \u2022 1080 px tall 2.4 MB"));

    // Without width, height or size every line falls back to "Image", and fullText is empty.
    ClipboardItem unknown = textLike(ClipboardItemType::image, std::nullopt);
    QCOMPARE(title(unknown), "Image");
    QCOMPARE(subtitle(unknown, applications), "Image");
    QCOMPARE(previewPanelMetadata(unknown, applications, now), "Image");
    QCOMPARE(fullText(unknown), "");
    QCOMPARE(previewText(unknown), "Image");
}

void TestPresentationText::fileCopiedYesterday()
{
    FakeApplicationDirectory applications;
    ClipboardItem folder = textLike(ClipboardItemType::file, "Photos");
    // The trailing slash makes the URL a folder, so the metadata line says "Folder".
    folder.fileURLs = {QUrl::fromLocalFile("/home/me/Photos/")};
    // One day before now reads as "Yesterday"; the panel metadata joins kind and time with a
    // bullet, and previewPanelText puts that under the title.
    folder.createdAt = now.addDays(-1).toSecsSinceEpoch();
    QCOMPARE(title(folder), "Photos");
    QCOMPARE(metadataLine(folder), QString("Folder"));
    QCOMPARE(timestampLine(folder, now), QString("Yesterday"));
    QCOMPARE(previewPanelMetadata(folder, applications, now), QString("Folder \u2022 Yesterday"));
    QCOMPARE(previewText(folder), "Photos");
    QCOMPARE(subtitle(folder, applications), "Folder");
    QCOMPARE(previewPanelText(folder, now), QString("Photos\nFolder \u2022 Yesterday"));

    // A file item with neither text nor URLs is shown as "File" and has no metadata line.
    ClipboardItem nothing = textLike(ClipboardItemType::file, std::nullopt);
    QCOMPARE(title(nothing), "File");
    QCOMPARE(subtitle(nothing, applications), "File");
    QCOMPARE(metadataLine(nothing), std::nullopt);

    ClipboardItem sized = textLike(ClipboardItemType::file, "a.txt");
    sized.fileURLs = {QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")};
    sized.sizeBytes = 12345;
    // fullText lists each local path on its own line.
    QCOMPARE(fullText(sized), QString("/tmp/a.txt\n/tmp/b.txt"));
}

void TestPresentationText::fileListsSayHowManyFiles_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<std::optional<qint64>>("sizeBytes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("details"); // the tile's line under the name, and the subtitle
    // One file shows only its size; more URLs show their count first, and 12345 bytes shows as 12
    // KB.
    QTest::newRow("one file") << QStringList{"/tmp/a.txt"} << std::optional<qint64>(12345) << "a.txt"
                              << "12 KB";
    QTest::newRow("two files") << QStringList{"/tmp/a.txt", "/tmp/b.txt"} << std::optional<qint64>(12345) << "a.txt"
                               << "2 files \u2022 12 KB";
    // Folders count as files here: two files and a folder make "3 files", and the title is the
    // first URL's name, the folder's.
    QTest::newRow("files and a folder") << QStringList{"/tmp/Photos/", "/tmp/a.txt", "/tmp/b.txt"}
                                        << std::optional<qint64>(3) << "Photos"
                                        << "3 files \u2022 3 bytes";
    // Without a size only the count is shown.
    QTest::newRow("two folders") << QStringList{"/tmp/Photos/", "/tmp/Music/"} << std::optional<qint64>() << "Photos"
                                 << "2 files";
}

void TestPresentationText::fileListsSayHowManyFiles()
{
    QFETCH(QStringList, paths);
    QFETCH(std::optional<qint64>, sizeBytes);
    QFETCH(QString, title);
    QFETCH(QString, details);
    FakeApplicationDirectory applications;
    ClipboardItem item = textLike(ClipboardItemType::file, "listed");
    for (const QString &path : paths)
        item.fileURLs << QUrl::fromLocalFile(path);
    item.sizeBytes = sizeBytes;
    item.createdAt = now.toSecsSinceEpoch();
    QCOMPARE(presentation::title(item), title);
    // The tile's metadata line and the subtitle are the same text, and the panel metadata starts
    // with it.
    QCOMPARE(metadataLine(item), std::optional(details));
    QCOMPARE(subtitle(item, applications), details);
    QVERIFY(previewPanelMetadata(item, applications, now).startsWith(details));
}

// A time earlier the same day shows as the locale's short time, one day back as "Yesterday", and
// an earlier day of the year as month and day.
void TestPresentationText::relativeTimestamps()
{
    const QDateTime morning(now.date(), QTime(9, 5), Qt::LocalTime);
    QCOMPARE(relativeTimestamp(morning.toSecsSinceEpoch(), now), QLocale().toString(QTime(9, 5), QLocale::ShortFormat));
    QCOMPARE(relativeTimestamp(now.addDays(-1).toSecsSinceEpoch(), now), "Yesterday");
    QCOMPARE(relativeTimestamp(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch(), now),
             "Mar 5");
}

void TestPresentationText::byteCounts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Zero is "Zero KB" and one byte is singular; larger counts step by thousands: 12345 is a
    // whole 12 KB, 2400000 keeps one decimal as 2.4 MB, 3000000 drops its zero decimal, and
    // 1234567890 keeps two as 1.23 GB.
    QTest::newRow("zero") << qint64(0) << "Zero KB";
    QTest::newRow("one") << qint64(1) << "1 byte";
    QTest::newRow("bytes") << qint64(456) << "456 bytes";
    QTest::newRow("kilobytes") << qint64(12345) << "12 KB";
    QTest::newRow("megabytes") << qint64(2400000) << "2.4 MB";
    QTest::newRow("whole megabytes") << qint64(3000000) << "3 MB";
    QTest::newRow("gigabytes") << qint64(1234567890) << "1.23 GB";
}

void TestPresentationText::byteCounts()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formattedByteCount(bytes), text);
}

void TestPresentationText::desktopEntriesNameApplications()
{
    // The two temporary folders stand for the user's and the system's data folders, each holding
    // an applications folder of desktop entries.
    QTemporaryDir user;
    QTemporaryDir system;
    const auto write = [](const QString &path, const QByteArray &content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write(system.filePath("applications/org.gnome.TextEditor.desktop"),
          "[Desktop Entry]\nName=Text Editor\nName[de]=Texteditor\nStartupWMClass=gnome-text-editor\n"
          "[Desktop Action new]\nName=New Window\n");
    // The same id in both folders: the user's copy overrides the system's, so the system entry's
    // window class is out of reach too, which is why "Gnome-text-editor" finds nothing.
    write(user.filePath("applications/org.gnome.TextEditor.desktop"), "[Desktop Entry]\nName=My Editor\n");
    // An entry in a subfolder gets its id with the folder joined by a hyphen, kde-kate, and is
    // also found by its window class compared without case.
    write(system.filePath("applications/kde/kate.desktop"), "[Desktop Entry]\nName=Kate\nStartupWMClass=Kate\n");
    // The folders are passed in priority order, the user's first.
    DesktopEntryDirectory directory({user.path(), system.path()});
    QCOMPARE(directory.displayName("org.gnome.TextEditor"), QString("My Editor")); // the user's entry wins
    QCOMPARE(directory.displayName("kde-kate"), QString("Kate"));
    QCOMPARE(directory.displayName("kate"), QString("Kate"));           // by window class, any case
    QCOMPARE(directory.displayName("Gnome-text-editor"), std::nullopt); // the hidden entry's class
    QCOMPARE(directory.displayName("unknown"), std::nullopt);
    FakeApplicationDirectory none;
    // With no entry, a reverse-domain id is turned into a name from its last part:
    // "org.example.my-app" becomes "My App"; an empty id gives no name.
    QCOMPARE(sourceApplicationName(QString("org.example.my-app"), none), QString("My App"));
    QCOMPARE(sourceApplicationName(QString(""), none), std::nullopt);
}

void TestPresentationText::spokenNames_data()
{
    QTest::addColumn<ClipboardItem>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // Items made by textLike are created at now, so most descriptions read "copied at" followed by
    // 15:00 in the locale's short format.
    const QString atThree = QStringLiteral("copied at ") + QLocale().toString(QTime(15, 0), QLocale::ShortFormat);

    ClipboardItem item = textLike(ClipboardItemType::text, "\n  Call the dentist\tat 10:30\n");
    item.sourceApp = "org.gnome.TextEditor";
    // The accessible name is the kind followed by the text with blank lines trimmed and tabs and
    // newlines made spaces; the description adds the source application's name when there is one.
    QTest::newRow("text on one line") << item << "Text: Call the dentist at 10:30"
                                      << "from Text Editor, " + atThree;
    item = textLike(ClipboardItemType::text,
                    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut");
    // The text is cut at the last word that fits in 80 characters: "tempor" ends at character 78,
    // and adding " incididunt" would reach 89, so an ellipsis follows "tempor".
    QTest::newRow("long text cut at a word")
        << item << "Text: Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\u2026"
        << atThree;
    item = textLike(ClipboardItemType::text, QString(100, 'x'));
    // A single word longer than 80 characters is cut at exactly 80.
    QTest::newRow("one long word cut at 80") << item << "Text: " + QString(80, 'x') + "\u2026" << atThree;
    item = textLike(ClipboardItemType::text, "start" + QString(400, ' ') + "end");
    // The "end" lies beyond 400 spaces and is not part of the name; only "start" and an ellipsis
    // are spoken.
    QTest::newRow("text beyond the window read") << item << "Text: start\u2026" << atThree;
    item = textLike(ClipboardItemType::text, " \n ");
    item.isPinned = true;
    item.createdAt = now.addDays(-1).toSecsSinceEpoch();
    // Blank text gives the bare kind; a pinned item's description starts with "Pinned", and one
    // copied a day earlier says "copied yesterday".
    QTest::newRow("blank pinned text of yesterday") << item << "Text"
                                                    << "Pinned, copied yesterday";
    item = textLike(ClipboardItemType::code, "for (auto &tile : strip)\n    draw(tile);");
    item.sourceApp = "com.example.code-pad";
    item.createdAt = QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch();
    // The newline and indentation collapse to one space; an older date reads "copied on" with
    // month and day, and the application name is made from its id.
    QTest::newRow("code from an unknown application") << item << "Code: for (auto &tile : strip) draw(tile);"
                                                      << "from Code Pad, copied on Mar 5";

    item = textLike(ClipboardItemType::url, "https://www.debian.org/releases/");
    QTest::newRow("link says its site") << item << "Link: debian.org" << atThree;
    item = textLike(ClipboardItemType::url, "mailto:me@example.com");
    QTest::newRow("link without a host") << item << "Link: mailto:me@example.com" << atThree;

    item = textLike(ClipboardItemType::image, std::nullopt);
    item.width = 1920;
    item.height = 1080;
    item.imageText = "Quarterly\nreport  2026";
    // An image is named by its recognised words with whitespace collapsed, with no words by its
    // size in words, and with no width just "Image".
    QTest::newRow("image says its words") << item << "Image: Quarterly report 2026" << atThree;
    item.imageText = "";
    QTest::newRow("image without words") << item << "Image: 1920 by 1080 pixels" << atThree;
    item.width.reset();
    QTest::newRow("image of unknown size") << item << "Image" << atThree;

    item = textLike(ClipboardItemType::file, "report.pdf");
    item.fileURLs = {QUrl::fromLocalFile("/home/me/report.pdf"), QUrl::fromLocalFile("/home/me/notes.txt")};
    // File lists are named by count and names: a folder loses its trailing slash, only the first
    // three names are spoken and the rest counted, and a mix of files and folders says "items".
    QTest::newRow("two files") << item << "2 files: report.pdf, notes.txt" << atThree;
    item.fileURLs = {QUrl::fromLocalFile("/a/1.txt"), QUrl::fromLocalFile("/a/2.txt"), QUrl::fromLocalFile("/a/3/"),
                     QUrl::fromLocalFile("/a/4.txt"), QUrl::fromLocalFile("/a/5.txt")};
    QTest::newRow("many files and a folder") << item << "5 items: 1.txt, 2.txt, 3 and 2 more" << atThree;
    item.fileURLs = {QUrl::fromLocalFile("/home/me/Photos/")};
    // A single folder and lists of folders only are called folders; no URLs at all gives "File".
    QTest::newRow("one folder") << item << "Folder: Photos" << atThree;
    item.fileURLs = {QUrl::fromLocalFile("/home/me/a/"), QUrl::fromLocalFile("/home/me/b/")};
    QTest::newRow("two folders") << item << "2 folders: a, b" << atThree;
    item = textLike(ClipboardItemType::file, std::nullopt);
    QTest::newRow("file without a location") << item << "File" << atThree;
}

void TestPresentationText::spokenNames()
{
    QFETCH(ClipboardItem, item);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // The fake directory knows only org.gnome.TextEditor, so other source ids fall back to names
    // made from the id.
    FakeApplicationDirectory applications;
    applications.names.insert("org.gnome.TextEditor", "Text Editor");
    QCOMPARE(accessibleName(item), name);
    QCOMPARE(accessibleDescription(item, applications, now), description);
}

QTEST_GUILESS_MAIN(TestPresentationText)
#include "tst_presentationtext.moc"
