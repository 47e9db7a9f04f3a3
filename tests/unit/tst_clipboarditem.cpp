// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "store/clipboarditem.h"

#include <QTest>

using namespace brisklet;

class TestClipboardItem : public QObject {
    Q_OBJECT

private slots:
    void rawValuesRoundTrip();
    void encodeFileURLsWritesEscapedCompactJson();
    void decodeFileURLs_data();
    void decodeFileURLs();
    void errorDescriptions_data();
    void errorDescriptions();
};

void TestClipboardItem::rawValuesRoundTrip()
{
    QStringList types;
    for (const auto type : allClipboardItemTypes) {
        types << rawValue(type);
        QCOMPARE(clipboardItemTypeFromRaw(rawValue(type)), type);
    }
    QCOMPARE(types, QStringList({"text", "url", "code", "image", "file"}));
    QStringList statuses;
    for (const auto status : allClipboardImageTextStatuses) {
        statuses << rawValue(status);
        QCOMPARE(imageTextStatusFromRaw(rawValue(status)), status);
    }
    QCOMPARE(statuses, QStringList({"not_requested", "pending", "completed", "failed"}));
}

void TestClipboardItem::encodeFileURLsWritesEscapedCompactJson()
{
    QCOMPARE(encodeFileURLs({}), std::nullopt);
    const QList<QUrl> urls{QUrl::fromLocalFile("/home/me/My Notes.txt"), QUrl::fromLocalFile("/home/me/Pictures/")};
    const auto json = encodeFileURLs(urls);
    QCOMPARE(json, QString(R"(["file:\/\/\/home\/me\/My%20Notes.txt","file:\/\/\/home\/me\/Pictures\/"])"));
    QCOMPARE(brisklet::decodeFileURLs(json).value(), urls);
}

void TestClipboardItem::decodeFileURLs_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("NULL") << QString() << true << false << QStringList();
    QTest::newRow("empty array") << "[]" << false << false << QStringList();
    QTest::newRow("unescaped slashes") << R"(["file:///a/b"])" << false << false << QStringList{"file:///a/b"};
    QTest::newRow("order kept") << R"(["file:\/\/\/z","file:\/\/\/a"])" << false << false
                                << QStringList{"file:///z", "file:///a"};
    QTest::newRow("non-URL string skipped")
        << R"(["", "not a url", "file:\/\/\/x"])" << false << false << QStringList{"file:///x"};
    QTest::newRow("not JSON") << "file:///a" << false << true << QStringList();
    QTest::newRow("object") << R"({"a":1})" << false << true << QStringList();
    QTest::newRow("number element") << R"(["file:\/\/\/a", 3])" << false << true << QStringList();
}

void TestClipboardItem::decodeFileURLs()
{
    QFETCH(QString, json);
    QFETCH(bool, isNull);
    QFETCH(bool, fails);
    QFETCH(QStringList, urls);
    const auto decoded = brisklet::decodeFileURLs(isNull ? std::nullopt : std::optional(json));
    QCOMPARE(decoded.ok(), !fails);
    if (fails) {
        QCOMPARE(decoded.error().domain, StoreError::Domain::json);
        return;
    }
    QStringList got;
    for (const QUrl &url : decoded.value())
        got << url.toString();
    QCOMPARE(got, urls);
}

void TestClipboardItem::errorDescriptions_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    QTest::newRow("type") << ClipboardStoreError::invalidClipboardType("Text").description()
                          << "Unsupported clipboard item type 'Text'.";
    QTest::newRow("status") << ClipboardStoreError::invalidImageTextStatus("x").description()
                            << "Unsupported image text recognition status 'x'.";
    QTest::newRow("not found keeps apostrophes")
        << ClipboardStoreError::itemNotFound("it's").description() << "Clipboard item 'it's' was not found.";
    QTest::newRow("no directory") << ClipboardStoreError::applicationSupportDirectoryUnavailable().description()
                                  << "The Application Support directory could not be resolved.";
}

void TestClipboardItem::errorDescriptions()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(description, expected);
}

QTEST_GUILESS_MAIN(TestClipboardItem)
#include "tst_clipboarditem.moc"
