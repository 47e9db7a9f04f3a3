// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "platform/appcast.h"

#include <QHostAddress>
#include <QXmlStreamReader>

namespace brisklet::appcast {

namespace {

enum class PartType { Number, Text, Separator };

struct Part {
    PartType type;
    QStringView text;
};

PartType typeOf(QChar c)
{
    if (c.isDigit())
        return PartType::Number;
    if (c.isLetter())
        return PartType::Text;
    return PartType::Separator;
}

QList<Part> partsOf(QStringView version)
{
    QList<Part> parts;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= version.size(); ++i) {
        const PartType type = typeOf(version[start]);
        // Each separator is a part of its own; letters and digits run on.
        if (i == version.size() || type == PartType::Separator || typeOf(version[i]) != type) {
            parts.append({type, version.mid(start, i - start)});
            start = i;
        }
    }
    return parts;
}

int compareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

QString elementText(QXmlStreamReader &reader)
{
    return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QList<Part> left = partsOf(QStringView(a).trimmed());
    const QList<Part> right = partsOf(QStringView(b).trimmed());
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const Part &l = left[i];
        const Part &r = right[i];
        if (l.type == r.type) {
            if (l.type == PartType::Number) {
                if (const int order = compareNumbers(l.text, r.text))
                    return order;
            } else if (l.type == PartType::Text) {
                if (const int order = sign(l.text.compare(r.text)))
                    return order;
            }
            continue;
        }
        // A letter part against anything else is a pre-release, so older.
        if (l.type == PartType::Text)
            return -1;
        if (r.type == PartType::Text)
            return 1;
        // A number against a separator: the number goes on where the other stopped.
        return l.type == PartType::Number ? 1 : -1;
    }
    if (left.size() == right.size())
        return 0;
    // The longer version is newer unless what it adds begins with letters (1.0b1 < 1.0).
    const QList<Part> &longer = left.size() > right.size() ? left : right;
    const int longerIsNewer = left.size() > right.size() ? 1 : -1;
    for (qsizetype i = common; i < longer.size(); ++i) {
        if (longer[i].type == PartType::Text)
            return -longerIsNewer;
        if (longer[i].type == PartType::Number)
            return longerIsNewer;
    }
    return 0; // only separators added ("1.0." and "1.0")
}

ParseResult parse(const QByteArray &document)
{
    if (document.size() > maximumFeedBytes)
        return {std::nullopt, QStringLiteral("the feed is larger than %1 KiB").arg(maximumFeedBytes / 1024)};
    QXmlStreamReader reader(document);
    Appcast feed;
    bool sawChannel = false;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Feeds have no use for a document type; refusing it refuses every entity
            // it could declare, expanding or external.
            return {std::nullopt, QStringLiteral("the feed declares a document type")};
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::StartElement: {
            if (++depth > maximumDepth)
                return {std::nullopt, QStringLiteral("the feed is nested too deeply")};
            if (depth == 1 && reader.name() != QLatin1String("rss"))
                return {std::nullopt, QStringLiteral("the document is not an RSS feed")};
            if (reader.name() == QLatin1String("channel") && reader.namespaceUri().isEmpty())
                sawChannel = true;
            if (reader.name() != QLatin1String("item") || !reader.namespaceUri().isEmpty())
                break;
            if (feed.items.size() >= maximumItems)
                return {std::nullopt, QStringLiteral("the feed has more than %1 items").arg(maximumItems)};
            AppcastItem item;
            const int itemDepth = depth;
            while (!reader.atEnd() && !reader.hasError()) {
                const QXmlStreamReader::TokenType token = reader.readNext();
                if (token == QXmlStreamReader::EndElement && --depth < itemDepth)
                    break;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (++depth > maximumDepth)
                    return {std::nullopt, QStringLiteral("the feed is nested too deeply")};
                const bool ours = reader.namespaceUri() == QLatin1String(namespaceUri);
                const bool plain = reader.namespaceUri().isEmpty();
                const QStringView name = reader.name();
                if (plain && name == QLatin1String("enclosure")) {
                    const QXmlStreamAttributes attributes = reader.attributes();
                    item.fileUrl = QUrl(attributes.value(QLatin1String("url")).toString().trimmed());
                    const QStringView version = attributes.value(QLatin1String(namespaceUri), QLatin1String("version"));
                    const QStringView shown =
                        attributes.value(QLatin1String(namespaceUri), QLatin1String("shortVersionString"));
                    if (item.version.isEmpty())
                        item.version = version.trimmed().toString();
                    if (item.displayVersion.isEmpty())
                        item.displayVersion = shown.trimmed().toString();
                    continue; // its end element comes next and closes it
                }
                QString *field = nullptr;
                if (plain && name == QLatin1String("title"))
                    field = &item.title;
                else if (ours && name == QLatin1String("version"))
                    field = &item.version;
                else if (ours && name == QLatin1String("shortVersionString"))
                    field = &item.displayVersion;
                if (field) {
                    *field = elementText(reader);
                    --depth; // reading the text consumed the end element
                } else if (plain && name == QLatin1String("link")) {
                    item.pageUrl = QUrl(elementText(reader));
                    --depth;
                }
            }
            if (reader.hasError())
                break;
            if (item.version.size() > maximumVersionLength || item.displayVersion.size() > maximumVersionLength)
                return {std::nullopt,
                        QStringLiteral("the feed gives a version longer than %1 characters").arg(maximumVersionLength)};
            if (item.version.isEmpty())
                break; // a release without a version cannot be compared: not an update
            if (item.displayVersion.isEmpty())
                item.displayVersion = item.version;
            feed.items.append(item);
            break;
        }
        default: break;
        }
    }
    if (reader.hasError())
        return {std::nullopt,
                reader.error() == QXmlStreamReader::PrematureEndOfDocumentError
                    ? QStringLiteral("the feed is not well-formed: it ends early")
                    : QStringLiteral("the feed is not well-formed: line %1 is not XML").arg(reader.lineNumber())};
    if (!sawChannel)
        return {std::nullopt, QStringLiteral("the feed has no channel")};
    return {feed, {}};
}

std::optional<AppcastItem> newestUpdate(const Appcast &feed, const QString &currentVersion)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem &item : feed.items) {
        if (compareVersions(item.version, currentVersion) > 0 &&
            (!newest || compareVersions(item.version, newest->version) > 0))
            newest = item;
    }
    return newest;
}

bool isAllowedFeedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

QUrl downloadPage(const AppcastItem &item)
{
    for (const QUrl &candidate : {item.pageUrl, item.fileUrl}) {
        if (candidate.isValid() && !candidate.host().isEmpty() &&
            (candidate.scheme() == QLatin1String("https") || candidate.scheme() == QLatin1String("http")))
            return candidate;
    }
    return {};
}

AppcastItem withTrustedLinks(AppcastItem item, const QUrl &feedUrl)
{
    if (feedUrl.scheme() == QLatin1String("https")) {
        for (QUrl *link : {&item.pageUrl, &item.fileUrl}) {
            if (link->scheme() != QLatin1String("https"))
                *link = QUrl();
        }
    }
    return item;
}

} // namespace brisklet::appcast
