// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QQuickImageProvider;

namespace brisklet {

// The icons of the sites that copied links point to, fetched from the site-icon service
// the user configured (`siteIcons/endpoint`). There is none by default: asking a
// service for an icon tells it the domain of every copied link, so nothing leaves the
// machine until the user names one. Each domain is asked for once per run; a failure
// is kept too, and the tile shows its letter.
class SiteIcons final : public QObject {
    Q_OBJECT
    // Grows whenever an icon arrives, so QML bindings ask for their source again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    static constexpr const char *endpointKey = "siteIcons/endpoint";
    static constexpr const char *providerName = "siteicons";
    static constexpr std::chrono::milliseconds transferTimeout{4000};
    static constexpr qint64 maximumIconBytes = 512 * 1024;

    // `endpoint` is the service's address, e.g. "https://icons.example.org"; an empty or
    // unusable one (not http or https) turns icons off.
    explicit SiteIcons(const QUrl &endpoint, QObject *parent = nullptr);
    ~SiteIcons() override;

    // The domain a link's icon is asked for: the link's host, else `fallbackHost`,
    // without any "www."; empty when there is neither.
    Q_INVOKABLE static QString domainFor(const QString &urlString, const QString &fallbackHost);
    // `<endpoint>/s2/favicons?domain=<domain>&sz=64`; empty without an endpoint.
    static QUrl iconAddress(const QUrl &endpoint, const QString &domain);

    // The image source of the domain's icon once it has arrived ("image://siteicons/…"),
    // else empty; the first call for a domain starts its fetch.
    Q_INVOKABLE QString source(const QString &domain);
    int revision() const { return m_revision; }

    // The provider QML loads the icons through; the engine owns it. Safe to use from
    // the engine's loader threads.
    QQuickImageProvider *createImageProvider();
    QImage icon(const QString &domain) const;

    // The icons that arrived, shared with the image provider: the engine's loader
    // threads may ask it for an icon while this object is being destroyed.
    struct Shelf {
        QMutex lock;
        QHash<QString, QImage> icons;
        QImage icon(const QString &domain);
    };

signals:
    void revisionChanged();

private:
    enum class State { fetching, ready, failed };
    void fetch(const QString &domain);

    QUrl m_endpoint;
    QNetworkAccessManager *m_network = nullptr;
    QHash<QString, State> m_states;
    std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
    int m_revision = 0;
};

} // namespace brisklet
