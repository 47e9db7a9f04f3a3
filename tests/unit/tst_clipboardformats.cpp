// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The file list a copy offers as text/uri-list: which entries become file references.
#include "platform/clipboardformats.h"

#include <QTest>

using namespace brisklet;

class TestClipboardFormats : public QObject {
    Q_OBJECT

private slots:
    void hintMeansSecretUnlessItSaysOtherwise_data();
    void hintMeansSecretUnlessItSaysOtherwise();
    void uriListEndingInANulKeepsItsLastEntry();
    void uriListKeepsTheGoodEntriesAroundABadOne_data();
    void uriListKeepsTheGoodEntriesAroundABadOne();
};

void TestClipboardFormats::hintMeansSecretUnlessItSaysOtherwise_data()
{
    // A password manager marks its copies: anything but a readable "not secret" answer
    // keeps the copy out.
    QTest::addColumn<std::optional<QByteArray>>("hint");
    QTest::addColumn<bool>("secret");
    QTest::newRow("secret") << std::optional<QByteArray>("secret") << true;
    QTest::newRow("secret with a line end") << std::optional<QByteArray>("secret\n") << true;
    QTest::newRow("unanswered, late or refused") << std::optional<QByteArray>() << true;
    QTest::newRow("empty answer") << std::optional<QByteArray>("") << false;
    QTest::newRow("public") << std::optional<QByteArray>("public") << false;
}

void TestClipboardFormats::hintMeansSecretUnlessItSaysOtherwise()
{
    QFETCH(std::optional<QByteArray>, hint);
    QFETCH(bool, secret);
    QCOMPARE(hintMeansSecret(hint), secret);
}

void TestClipboardFormats::uriListEndingInANulKeepsItsLastEntry()
{
    // As PCManFM offers its lists: a single file was never kept, and of two the last
    // was dropped.
    QCOMPARE(parseUriList(QByteArray("file:///tmp/only.txt\0", 21)), QList<QUrl>{QUrl("file:///tmp/only.txt")});
    QCOMPARE(parseUriList(QByteArray("file:///tmp/a.txt\r\nfile:///tmp/b.txt\0", 37)),
             (QList<QUrl>{QUrl("file:///tmp/a.txt"), QUrl("file:///tmp/b.txt")}));
}

void TestClipboardFormats::uriListKeepsTheGoodEntriesAroundABadOne_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("kept");
    // Each entry stands between two good ones; the good ones must always come through.
    QTest::newRow("plain path") << QByteArray("file:///tmp/notes%20draft.txt") << true;
    QTest::newRow("UTF-8 name") << QByteArray("file:///tmp/%C3%A9t%C3%A9.txt") << true;
    QTest::newRow("raw UTF-8 name") << QByteArray("file:///tmp/\xC3\xA9t\xC3\xA9.txt") << true;
    QTest::newRow("encoded NUL") << QByteArray("file:///tmp/a%00b.txt") << false;
    QTest::newRow("raw NUL") << QByteArray("file:///tmp/a\0b.txt", 20) << false;
    QTest::newRow("encoded newline") << QByteArray("file:///tmp/a%0Ab.txt") << false;
    QTest::newRow("encoded carriage return") << QByteArray("file:///tmp/a%0Db.txt") << false;
    QTest::newRow("encoded invalid UTF-8") << QByteArray("file:///tmp/a%FFb.txt") << false;
    QTest::newRow("encoded overlong slash") << QByteArray("file:///tmp/a%C0%AFb.txt") << false;
    QTest::newRow("raw invalid UTF-8") << QByteArray("file:///tmp/a\xFF"
                                                     "b.txt")
                                       << false;
    QTest::newRow("a link") << QByteArray("https://example.org/a.txt") << false;
    // No file on Linux has a name over 255 bytes or a path over 4096: such an entry
    // names nothing, and would become a tile text of any length.
    QTest::newRow("name of 255 bytes") << "file:///tmp/" + QByteArray(255, 'n') << true;
    QTest::newRow("name of 256 bytes") << "file:///tmp/" + QByteArray(256, 'n') << false;
    QTest::newRow("name of 10 MB") << "file:///tmp/" + QByteArray(10 * 1024 * 1024, 'n') << false;
    QByteArray deep = "file://";
    while (deep.size() < 4200)
        deep += "/" + QByteArray(200, 'd');
    QTest::newRow("path over 4096 bytes") << deep << false;
}

void TestClipboardFormats::uriListKeepsTheGoodEntriesAroundABadOne()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, kept);
    const QByteArray list = "file:///tmp/first.txt\r\n" + entry + "\r\nfile:///tmp/last.txt\r\n";
    const QList<QUrl> urls = parseUriList(list);
    QStringList paths;
    for (const QUrl &url : urls)
        paths << url.toLocalFile();
    QCOMPARE(paths.value(0), "/tmp/first.txt");
    QCOMPARE(paths.size(), kept ? 3 : 2);
    QCOMPARE(paths.last(), "/tmp/last.txt");
    if (kept)
        QCOMPARE(urls[1], QUrl::fromEncoded(entry));
}

QTEST_GUILESS_MAIN(TestClipboardFormats)
#include "tst_clipboardformats.moc"
