// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Update feeds: how versions order, what a feed yields, and feeds that are broken or
// hostile.
#include "platform/appcast.h"

#include <QTest>

using namespace brisklet;

namespace {

QByteArray feedWith(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Brisklet</title>" +
           items + "</channel></rss>";
}

} // namespace

class TestAppcast : public QObject {
    Q_OBJECT

private slots:
    void versionsOrder_data();
    void versionsOrder();
    void readsItemsInBothPlaces();
    void picksTheNewestNewerItem();
    void unreadableFeeds_data();
    void unreadableFeeds();
    void feedAddresses_data();
    void feedAddresses();
    void downloadPageIsAWebAddress();
    void httpsFeedLinksOnlyToHttps();
};

void TestAppcast::versionsOrder_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::newRow("numbers, not text") << "1.9"
                                       << "1.10";
    QTest::newRow("patch") << "1.0"
                           << "1.0.1";
    QTest::newRow("major") << "0.9.9"
                           << "1.0";
    QTest::newRow("beta before release") << "1.0b2"
                                         << "1.0";
    QTest::newRow("beta numbers") << "1.0b2"
                                  << "1.0b10";
    QTest::newRow("alpha before beta") << "2.0a1"
                                       << "2.0b1";
    QTest::newRow("pre-release before patch") << "1.0rc1"
                                              << "1.0.1";
    QTest::newRow("build numbers") << "99"
                                   << "100";
    QTest::newRow("leading zeros") << "1.02"
                                   << "1.3";
    QTest::newRow("huge parts") << "1.99999999999999999998"
                                << "1.99999999999999999999";
    QTest::newRow("dash pre-release") << "2.0-beta"
                                      << "2.0";
}

void TestAppcast::versionsOrder()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    QCOMPARE(appcast::compareVersions(older, newer), -1);
    QCOMPARE(appcast::compareVersions(newer, older), 1);
    QCOMPARE(appcast::compareVersions(newer, newer), 0);
    QCOMPARE(appcast::compareVersions(" " + older + " ", older), 0);
}

void TestAppcast::readsItemsInBothPlaces()
{
    const appcast::ParseResult result = appcast::parse(feedWith(
        "<item><title>Brisklet 1.2</title><link>https://brisklet.example/1.2</link>"
        "<sparkle:version>120</sparkle:version><sparkle:shortVersionString>1.2</sparkle:shortVersionString>"
        "<description><![CDATA[<p>Notes</p>]]></description>"
        "<enclosure url=\"https://brisklet.example/brisklet-1.2.deb\" length=\"1\" type=\"application/octet-stream\"/>"
        "</item>"
        "<item><title>Brisklet 1.1</title>"
        "<enclosure url=\"https://brisklet.example/brisklet-1.1.deb\" sparkle:version=\"110\" "
        "sparkle:shortVersionString=\"1.1\"/></item>"
        "<item><title>no version</title><enclosure url=\"https://brisklet.example/x.deb\"/></item>"
        "<item><title>only a version</title><sparkle:version>100</sparkle:version></item>"));
    QVERIFY2(result.feed, qPrintable(result.error));
    const QList<AppcastItem> &items = result.feed->items;
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].title, "Brisklet 1.2");
    QCOMPARE(items[0].version, "120");
    QCOMPARE(items[0].displayVersion, "1.2");
    QCOMPARE(items[0].pageUrl, QUrl("https://brisklet.example/1.2"));
    QCOMPARE(items[0].fileUrl, QUrl("https://brisklet.example/brisklet-1.2.deb"));
    QCOMPARE(items[1].version, "110");
    QCOMPARE(items[1].displayVersion, "1.1");
    QCOMPARE(items[1].pageUrl, QUrl());
    QCOMPARE(items[2].displayVersion, "100"); // the version stands in for a missing display version
    QCOMPARE(items[2].fileUrl, QUrl());

    const QByteArray longest(appcast::maximumVersionLength, '9');
    const appcast::ParseResult atTheLimit =
        appcast::parse(feedWith("<item><sparkle:version> " + longest + " </sparkle:version></item>"));
    QVERIFY2(atTheLimit.feed, qPrintable(atTheLimit.error));
    QCOMPARE(atTheLimit.feed->items.value(0).version, QString::fromLatin1(longest));

    const appcast::ParseResult empty = appcast::parse(feedWith(""));
    QVERIFY(empty.feed);
    QVERIFY(empty.feed->items.isEmpty());
}

void TestAppcast::picksTheNewestNewerItem()
{
    Appcast feed;
    for (const char *version : {"0.9", "1.10", "1.2", "1.9"})
        feed.items.append({{}, version, version, {}, {}});
    QCOMPARE(appcast::newestUpdate(feed, "1.1")->version, "1.10");
    QCOMPARE(appcast::newestUpdate(feed, "1.9")->version, "1.10");
    QVERIFY(!appcast::newestUpdate(feed, "1.10"));
    QVERIFY(!appcast::newestUpdate(feed, "2.0"));
    QVERIFY(!appcast::newestUpdate(Appcast{}, "0.1"));
}

void TestAppcast::unreadableFeeds_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << "not well-formed";
    QTest::newRow("truncated") << feedWith("<item><sparkle:version>2</sparkle:version>").left(150) << "not well-formed";
    QTest::newRow("html") << QByteArray("<html><body>Not found</body></html>") << "not an RSS feed";
    QTest::newRow("rss without a channel") << QByteArray("<rss version=\"2.0\"></rss>") << "no channel";
    QTest::newRow("entity expansion")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                      "<rss><channel><item><title>&c;</title><sparkle:version>9</sparkle:version></item>"
                      "</channel></rss>")
        << "document type";
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                      "<rss><channel><item><title>&x;</title></item></channel></rss>")
        << "document type";
    QByteArray deep = "<rss><channel><item>";
    for (int i = 0; i < 10000; ++i)
        deep += "<x>";
    QTest::newRow("deeply nested") << deep << "nested too deeply";
    QByteArray deepOutside = "<rss><channel>";
    for (int i = 0; i < 10000; ++i)
        deepOutside += "<x>";
    QTest::newRow("deeply nested outside items") << deepOutside << "nested too deeply";
    QTest::newRow("huge") << feedWith(QByteArray(appcast::maximumFeedBytes, ' ')) << "larger than";
    QByteArray many;
    for (int i = 0; i <= appcast::maximumItems; ++i)
        many += "<item><sparkle:version>" + QByteArray::number(i) + "</sparkle:version></item>";
    QTest::newRow("too many items") << feedWith(many) << "more than";
    const QByteArray longVersion(appcast::maximumVersionLength + 1, '9');
    QTest::newRow("overlong version") << feedWith("<item><sparkle:version>" + longVersion + "</sparkle:version></item>")
                                      << "longer than";
    QTest::newRow("overlong version attribute")
        << feedWith("<item><enclosure url=\"https://brisklet.example/b.deb\" sparkle:version=\"" + longVersion +
                    "\"/></item>")
        << "longer than";
    QTest::newRow("overlong display version")
        << feedWith("<item><sparkle:version>2</sparkle:version><sparkle:shortVersionString>" + longVersion +
                    "</sparkle:shortVersionString></item>")
        << "longer than";
}

void TestAppcast::unreadableFeeds()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, error);
    const appcast::ParseResult result = appcast::parse(document);
    QVERIFY(!result.feed);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
}

void TestAppcast::feedAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://brisklet.example/appcast.xml" << true;
    QTest::newRow("http") << "http://brisklet.example/appcast.xml" << false;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/appcast.xml" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:8080/appcast.xml" << true;
    QTest::newRow("http localhost") << "http://localhost/appcast.xml" << true;
    QTest::newRow("http lookalike") << "http://127.0.0.1.brisklet.example/appcast.xml" << false;
    QTest::newRow("file") << "file:///tmp/appcast.xml" << false;
    QTest::newRow("ftp") << "ftp://brisklet.example/appcast.xml" << false;
    QTest::newRow("not an address") << "appcast.xml" << false;
}

void TestAppcast::feedAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(appcast::isAllowedFeedUrl(QUrl(url)), allowed);
}

void TestAppcast::downloadPageIsAWebAddress()
{
    AppcastItem item;
    item.pageUrl = QUrl("https://brisklet.example/release");
    item.fileUrl = QUrl("https://brisklet.example/brisklet.deb");
    QCOMPARE(appcast::downloadPage(item), item.pageUrl);
    item.pageUrl = QUrl("javascript:alert(1)");
    QCOMPARE(appcast::downloadPage(item), item.fileUrl);
    item.fileUrl = QUrl("file:///usr/bin/sh");
    QCOMPARE(appcast::downloadPage(item), QUrl());
}

void TestAppcast::httpsFeedLinksOnlyToHttps()
{
    AppcastItem item;
    item.pageUrl = QUrl("http://brisklet.example/release");
    item.fileUrl = QUrl("https://brisklet.example/brisklet.deb");
    const QUrl https("https://brisklet.example/appcast.xml");
    QCOMPARE(appcast::downloadPage(appcast::withTrustedLinks(item, https)), item.fileUrl);
    item.fileUrl = QUrl("http://brisklet.example/brisklet.deb");
    QCOMPARE(appcast::downloadPage(appcast::withTrustedLinks(item, https)), QUrl());
    // A feed on this computer (plain http on loopback) may name plain http pages.
    QCOMPARE(appcast::downloadPage(appcast::withTrustedLinks(item, QUrl("http://127.0.0.1:8080/appcast.xml"))),
             item.pageUrl);
}

QTEST_GUILESS_MAIN(TestAppcast)
#include "tst_appcast.moc"
