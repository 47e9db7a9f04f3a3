// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "model/contentclassification.h"

#include <QCryptographicHash>
#include <QTest>

using namespace brisklet;

class TestContentClassification : public QObject {
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void hashOfPlainTextIsTheDocumentedInput();
    void equalHashes_data();
    void equalHashes();
};

// Each row pairs a text with the type classifyText must give it. Only an http or https scheme, in
// any letter case, makes a link; ftp, mailto and a bare host stay text. Any line break makes code
// and outweighs a link. Markers such as "let", "SELECT", "=>", a brace or a closing tag make code
// only in the letter case shown.
void TestContentClassification::classify_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ClipboardItemType>("type");
    const auto url = ClipboardItemType::url;
    const auto code = ClipboardItemType::code;
    const auto text = ClipboardItemType::text;
    QTest::newRow("https link") << "https://example.com/a?b=1" << url;
    QTest::newRow("scheme in capitals") << "HTTPS://EXAMPLE.COM" << url;
    QTest::newRow("http link") << "http://localhost:8080/" << url;
    QTest::newRow("ftp") << "ftp://example.com/file" << text;
    QTest::newRow("mailto") << "mailto:me@example.com" << text;
    QTest::newRow("host without scheme") << "example.com" << text;
    QTest::newRow("two lines") << "hello\nworld" << code;
    QTest::newRow("CRLF") << "a\r\nb" << code;
    // QChar 0x2028 is the Unicode line separator; it counts as a line break just like LF.
    QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b" << code;
    // QChar 0x85 is the Unicode next-line character, also taken as a line break.
    QTest::newRow("next line") << QString("a") + QChar(0x85) + "b" << code;
    // The marker is found inside ordinary prose, so a sentence containing lower-case "let" becomes
    // code.
    QTest::newRow("marker let") << "Please let me know" << code;
    QTest::newRow("markers are case-sensitive") << "Let me know" << text;
    QTest::newRow("lower-case select") << "select * from t" << text;
    QTest::newRow("SELECT") << "SELECT * FROM t" << code;
    QTest::newRow("arrow") << "a => b" << code;
    QTest::newRow("brace") << "set {x}" << code;
    QTest::newRow("closing tag") << "</div>" << code;
    QTest::newRow("plain") << "Remember the milk" << text;
    // The line break decides the type even though the text starts with a link scheme.
    QTest::newRow("link with a line break is code") << "https://a.example\nx" << code;
}

void TestContentClassification::classify()
{
    QFETCH(QString, text);
    QFETCH(ClipboardItemType, type);
    QCOMPARE(classifyText(text), type);
}

// The expected digests are built by hand from the documented input, so any change to field order
// or separators shows here.
void TestContentClassification::hashOfPlainTextIsTheDocumentedInput()
{
    ClipboardItem item;
    item.type = ClipboardItemType::text;
    item.textContent = "abc";
    // The fields are type, text, width, height, size, file URLs and the second argument, joined by
    // "::". Here the last five are empty and leave only their separators, which gives ten colons
    // after "abc".
    const QByteArray input = "text::abc::::::::::";
    QCOMPARE(makeContentHash(item, QString()),
             QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex()));

    ClipboardItem file;
    file.type = ClipboardItemType::file;
    file.textContent = "b.txt, a.png";
    file.width = 640;
    file.height = 480;
    file.sizeBytes = 1234;
    // The URLs contain "/x/.." and a doubled slash on purpose. The expected input shows them
    // cleaned to /tmp/b.txt and /tmp/a.png, sorted, joined by "|", and followed by the second
    // argument "feed".
    file.fileURLs = {QUrl::fromLocalFile("/tmp/x/../b.txt"), QUrl::fromLocalFile("/tmp//a.png")};
    const QByteArray fileInput = "file::b.txt, a.png::640::480::1234::file:///tmp/a.png|file:///tmp/b.txt::feed";
    QCOMPARE(makeContentHash(file, "feed"),
             QString::fromLatin1(QCryptographicHash::hash(fileInput, QCryptographicHash::Sha256).toHex()));

    // A long text is hashed in pieces; the digest is that of the whole input, also
    // where a CR LF or a surrogate pair meets the end of a piece (a quarter megabyte).
    // A surrogate without its other half is encoded as the whole input's UTF-8 encodes
    // it, wherever it falls.
    const qsizetype piece = 256 * 1024;
    // The smiley is one code point stored as the surrogate pair high, low, so it can be split
    // across a piece boundary.
    const QString smiley = QString::fromUtf16(u"\U0001F600");
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    // With piece − 1 letters, the CR or the smiley's high half is the last unit of the first piece
    // and its partner opens the next. The other texts place lone surrogates at the start, the
    // middle and the end.
    for (const QString &text :
         {QString(piece - 1, u'a') + "\r\nb", QString(piece - 1, u'a') + smiley + "\r\n",
          " \n" + QString(piece * 2 + 5, u'x') + "\r\n\r\n" + smiley + " \t", QString("a") + high + "b",
          QString(low) + "b" + high, QString("a") + high + "\r\n" + low, QString(piece - 1, u'a') + high + "b"}) {
        ClipboardItem long_;
        long_.type = ClipboardItemType::code;
        // The expected input treats the whole text as one string: CR LF becomes LF, outer white
        // space is trimmed, and it is encoded as UTF-8 in a single call.
        const QByteArray longInput =
            "code::" + trimmedWhitespaceAndNewlines(QString(text).replace("\r\n", "\n")).toUtf8() + "::::::::::";
        // The text comes as the third argument while the item's textContent stays empty, so the
        // digest covers only that argument.
        QCOMPARE(makeContentHash(long_, QString(), text),
                 QString::fromLatin1(QCryptographicHash::hash(longInput, QCryptographicHash::Sha256).toHex()));
    }
}

// Surrounding white space and CR LF are normalised before hashing; inner spacing and letter case
// are kept, so those rows hash apart.
void TestContentClassification::equalHashes_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("equal");
    QTest::newRow("surrounding white space") << "  hello \n"
                                             << "hello" << true;
    QTest::newRow("CRLF against LF") << "a\r\nb"
                                     << "a\nb" << true;
    QTest::newRow("inner space differs") << "a b"
                                         << "a  b" << false;
    QTest::newRow("case differs") << "Hello"
                                  << "hello" << false;
}

void TestContentClassification::equalHashes()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, equal);
    // Both items keep the default type, so only their texts differ.
    ClipboardItem a;
    a.textContent = first;
    ClipboardItem b;
    b.textContent = second;
    QCOMPARE(makeContentHash(a, {}) == makeContentHash(b, {}), equal);

    // File references in another order hash alike.
    ClipboardItem files1;
    files1.type = ClipboardItemType::file;
    files1.fileURLs = {QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b")};
    // files2 holds the same URLs in reverse order. Because the URLs are sorted before hashing,
    // both digests match.
    ClipboardItem files2 = files1;
    std::reverse(files2.fileURLs.begin(), files2.fileURLs.end());
    QCOMPARE(makeContentHash(files1, {}), makeContentHash(files2, {}));
}

QTEST_GUILESS_MAIN(TestContentClassification)
#include "tst_contentclassification.moc"
