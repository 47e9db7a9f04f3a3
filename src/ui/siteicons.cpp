// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/siteicons.h"

#include "model/presentationtext.h"
#include "platform/imageencoding.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickImageProvider>
#include <QUrlQuery>

namespace brisklet {

Q_LOGGING_CATEGORY(lcSiteIcons, "brisklet.siteicons")

namespace {

class SiteIconProvider final : public QQuickImageProvider {
public:
    explicit SiteIconProvider(std::shared_ptr<SiteIcons::Shelf> shelf)
        : QQuickImageProvider(QQuickImageProvider::Image)
        , m_shelf(std::move(shelf))
    {
    }
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        QImage image = m_shelf->icon(QUrl::fromPercentEncoding(id.toUtf8()));
        if (!image.isNull() && requestedSize.isValid())
            image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (size)
            *size = image.size();
        return image;
    }

private:
    // The engine may outlive the window's icons by a little: the shelf lives on.
    std::shared_ptr<SiteIcons::Shelf> m_shelf;
};

QString withoutWww(QString host)
{
    return host.remove(QStringLiteral("www."));
}

} // namespace

SiteIcons::SiteIcons(const QUrl &endpoint, QObject *parent) : QObject(parent)
{
    const bool usable = endpoint.isValid() && !endpoint.host().isEmpty() &&
                        (endpoint.scheme() == QLatin1String("https") || endpoint.scheme() == QLatin1String("http"));
    if (!endpoint.isEmpty() && !usable)
        qCWarning(lcSiteIcons) << "the site-icon endpoint" << endpoint.toString() << "is not an http(s) address";
    if (usable) {
        m_endpoint = endpoint;
        m_network = new QNetworkAccessManager(this);
        m_network->setTransferTimeout(int(transferTimeout.count()));
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
}

SiteIcons::~SiteIcons() = default;

QString SiteIcons::domainFor(const QString &urlString, const QString &fallbackHost)
{
    const QString host = presentation::linkHost(urlString);
    return host.isEmpty() ? withoutWww(fallbackHost) : host;
}

QUrl SiteIcons::iconAddress(const QUrl &endpoint, const QString &domain)
{
    if (endpoint.isEmpty() || domain.isEmpty())
        return {};
    QUrl address = endpoint;
    QString path = address.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    address.setPath(path + QStringLiteral("/s2/favicons"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("domain"), domain);
    query.addQueryItem(QStringLiteral("sz"), QStringLiteral("64"));
    address.setQuery(query);
    return address;
}

QString SiteIcons::source(const QString &domain)
{
    if (domain.isEmpty() || !m_network)
        return {};
    const auto state = m_states.constFind(domain);
    if (state == m_states.cend()) {
        fetch(domain);
        return {};
    }
    if (*state != State::ready)
        return {};
    return QStringLiteral("image://%1/%2")
        .arg(QLatin1String(providerName), QString::fromLatin1(QUrl::toPercentEncoding(domain)));
}

void SiteIcons::fetch(const QString &domain)
{
    m_states.insert(domain, State::fetching);
    QNetworkRequest request(iconAddress(m_endpoint, domain));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);
    // A service that answers without end is cut off: an icon is small.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maximumIconBytes || total > maximumIconBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, domain] {
        reply->deleteLater();
        QImage image;
        if (reply->error() == QNetworkReply::NoError)
            image = decodeImage(reply->read(maximumIconBytes));
        else
            qCDebug(lcSiteIcons) << "no icon for" << domain << reply->errorString();
        if (image.isNull()) {
            m_states.insert(domain, State::failed);
            return;
        }
        {
            QMutexLocker locker(&m_shelf->lock);
            m_shelf->icons.insert(domain, image.width() > 64 || image.height() > 64
                                              ? image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                              : image);
        }
        m_states.insert(domain, State::ready);
        ++m_revision;
        emit revisionChanged();
    });
}

QImage SiteIcons::Shelf::icon(const QString &domain)
{
    QMutexLocker locker(&lock);
    return icons.value(domain);
}

QImage SiteIcons::icon(const QString &domain) const
{
    return m_shelf->icon(domain);
}

QQuickImageProvider *SiteIcons::createImageProvider()
{
    return new SiteIconProvider(m_shelf);
}

} // namespace brisklet
