// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The pictures of the strip: site icons from a service on loopback, and stored
// pictures cut to the tile.
#include "ui/siteicons.h"
#include "ui/tileimages.h"

#include <QBuffer>
#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace brisklet;

namespace {

// A tiny HTTP service: a red 64x64 PNG for "example.org", garbage for "broken.test",
// 404 for anything else. It remembers every request line.
class IconService final : public QObject {
public:
    // Listens on a free loopback port; each new connection's socket answers every chunk it reads,
    // and is deleted once the client disconnects.
    IconService()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the loop drains
            // them all.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket is the context object, so this connection goes away when the socket
                // is deleted.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Built from the port the server actually got, since listen() was given no port.
    QUrl endpoint() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    QStringList requests;

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray head = socket->readAll();
        // The request line is everything before the first CRLF. For "GET
        // /s2/favicons?domain=example.org&sz=64 HTTP/1.1", the second space-separated word is the
        // recorded path.
        const QByteArray line = head.left(head.indexOf("\r\n"));
        requests << QString::fromLatin1(line.split(' ').value(1));
        QByteArray body;
        QByteArray status = "404 Not Found";
        // The match is on the whole request line, so the domain may appear anywhere in the query.
        if (line.contains("domain=example.org")) {
            QImage icon(64, 64, QImage::Format_ARGB32);
            icon.fill(Qt::red);
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            icon.save(&buffer, "PNG");
            status = "200 OK";
        } else if (line.contains("domain=broken.test")) {
            body = "<html>not an image</html>";
            status = "200 OK";
        }
        // Content-Length tells the client where the body ends, and the connection is closed after
        // this one reply.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
};

// Waits up to five seconds for the response to finish. It returns a null image on timeout or when
// no texture factory comes back, and it takes ownership of that factory.
QImage imageOf(QQuickImageResponse *response)
{
    QSignalSpy finished(response, &QQuickImageResponse::finished);
    if (!finished.wait(5000))
        return {};
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    return texture ? texture->image() : QImage();
}

} // namespace

class TestStripImages : public QObject {
    Q_OBJECT

private slots:
    void domainsComeFromTheLinkOrItsFallback_data();
    void domainsComeFromTheLinkOrItsFallback();
    void iconsAreAskedForOncePerDomain();
    void withoutAnEndpointNothingIsAsked();
    void tilePicturesAreCutToTheTile();
    void anUnreadablePictureIsTriedAgain();
};

void TestStripImages::domainsComeFromTheLinkOrItsFallback_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("domain");
    QTest::newRow("host without www") << "https://www.example.org/path?q=1"
                                      << ""
                                      << "example.org";
    QTest::newRow("not a link: the fallback") << "just words"
                                              << "www.site.test"
                                              << "site.test";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void TestStripImages::domainsComeFromTheLinkOrItsFallback()
{
    QFETCH(QString, link);
    QFETCH(QString, fallback);
    QFETCH(QString, domain);
    QCOMPARE(SiteIcons::domainFor(link, fallback), domain);
}

void TestStripImages::iconsAreAskedForOncePerDomain()
{
    IconService service;
    SiteIcons icons(service.endpoint());
    QSignalSpy arrived(&icons, &SiteIcons::revisionChanged);
    QVERIFY(icons.source("example.org").isEmpty()); // asked for now, not there yet
    QVERIFY(icons.source("broken.test").isEmpty());
    QVERIFY(icons.source("missing.test").isEmpty());
    QVERIFY(arrived.wait(5000));
    // Retried rather than compared once, because the revision signal can come before all three
    // requests reach the service.
    QTRY_COMPARE(service.requests.size(), 3);
    QCOMPARE(service.requests.first(), "/s2/favicons?domain=example.org&sz=64");
    QCOMPARE(icons.source("example.org"), "image://siteicons/example.org");
    QCOMPARE(icons.icon("example.org").pixelColor(10, 10), QColor(Qt::red));
    // Not an image and not found: the letter stays, and neither is asked for again.
    QTest::qWait(200);
    QVERIFY(icons.source("broken.test").isEmpty());
    QVERIFY(icons.source("missing.test").isEmpty());
    QVERIFY(icons.source("example.org").startsWith("image://"));
    QTest::qWait(200);
    QCOMPARE(service.requests.size(), 3);
}

void TestStripImages::withoutAnEndpointNothingIsAsked()
{
    IconService service;
    // The endpoints tried are an empty URL, a non-HTTP scheme and an unparsable string.
    for (const QUrl &endpoint : {QUrl(), QUrl("ftp://127.0.0.1/"), QUrl("not a url")}) {
        SiteIcons icons(endpoint);
        QVERIFY(icons.source("example.org").isEmpty());
    }
    QTest::qWait(200);
    QVERIFY(service.requests.isEmpty());
    QVERIFY(SiteIcons::iconAddress({}, "example.org").isEmpty());
}

void TestStripImages::tilePicturesAreCutToTheTile()
{
    QTemporaryDir dir;
    // Left half blue, right half yellow: which part a tile shows is plain to see.
    QImage panorama(4000, 1000, QImage::Format_RGB32);
    panorama.fill(Qt::yellow);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 2000; ++x)
            panorama.setPixel(x, y, qRgb(0, 0, 255));
    const QString path = dir.filePath("panorama.png");
    QVERIFY(panorama.save(path));

    // Passing true keeps the left edge, so tile column 120 falls inside blue. The radius of 16
    // leaves the corner pixel transparent.
    const QImage left = TileImageProvider::render(path, true, QSize(136, 74), 16);
    QCOMPARE(left.size(), QSize(136, 74));
    QCOMPARE(left.pixelColor(120, 37), QColor(Qt::blue)); // the left part, at full height
    QCOMPARE(left.pixelColor(0, 0).alpha(), 0);           // corners rounded away

    // Passing false crops the 296-wide scale evenly, leaving columns 80 to 215. Blue reaches tile
    // column 67 and yellow starts at 68, so 20 is blue and 116 is yellow.
    const QImage filled = TileImageProvider::render(path, false, QSize(136, 74), 16);
    QCOMPARE(filled.size(), QSize(136, 74));
    QCOMPARE(filled.pixelColor(20, 37), QColor(Qt::blue)); // the middle, cut evenly
    QCOMPARE(filled.pixelColor(116, 37), QColor(Qt::yellow));
}

void TestStripImages::anUnreadablePictureIsTriedAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("late.png");
    TileImageProvider provider;
    // The id is a mode prefix and a percent-encoded path, so the slashes in the path stay inside
    // one id segment.
    const QString id = "fill/" + QString::fromLatin1(QUrl::toPercentEncoding(path));
    std::unique_ptr<QQuickImageResponse> first(provider.requestImageResponse(id, QSize(136, 74)));
    // The file does not exist yet, so the first request fails with an error string. That failure
    // must not be kept for later requests.
    QVERIFY(imageOf(first.get()).isNull());
    QVERIFY(!first->errorString().isEmpty());

    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(path));
    std::unique_ptr<QQuickImageResponse> second(provider.requestImageResponse(id, QSize(136, 74)));
    QCOMPARE(imageOf(second.get()).pixelColor(68, 37), QColor(Qt::green));
    // Kept from now on: a later tile does not read the file again.
    QVERIFY(QFile::remove(path));
    // The file is gone, yet a full-size image still comes back, showing that the cut picture is
    // kept after the second request.
    std::unique_ptr<QQuickImageResponse> third(provider.requestImageResponse(id, QSize(136, 74)));
    QCOMPARE(imageOf(third.get()).size(), QSize(136, 74));
}

// A class with Q_OBJECT defined in a .cpp needs its moc output included here.
QTEST_MAIN(TestStripImages)
#include "tst_stripimages.moc"
