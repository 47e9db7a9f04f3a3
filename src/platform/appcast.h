// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace brisklet {

// One release announced by an update feed.
struct AppcastItem {
    QString title;
    QString version;        // what versions are compared by
    QString displayVersion; // what the user reads; the version when the feed gives none
    QUrl pageUrl;           // the release's page (<link>)
    QUrl fileUrl;           // the file (<enclosure url=...>)
};

// An update feed: RSS 2.0 whose items carry their versions in the appcast namespace,
// as elements of the item or as attributes of its enclosure.
struct Appcast {
    QList<AppcastItem> items;
};

namespace appcast {

inline constexpr const char *namespaceUri = "http://www.andymatuschak.org/xml-namespaces/sparkle";
// Feeds are a few kilobytes; anything near this is not a feed.
inline constexpr qint64 maximumFeedBytes = 1024 * 1024;
inline constexpr int maximumDepth = 32;
inline constexpr int maximumItems = 500;
// Release numbers are a few characters; a longer version or display version is no
// release number, and would be shown and logged whole.
inline constexpr int maximumVersionLength = 64;

struct ParseResult {
    std::optional<Appcast> feed;
    QString error; // set when feed is empty
};

// Reads a feed. Items without a version are skipped. A document type declaration
// (and so any entity of its own), nesting deeper than `maximumDepth`, more than
// `maximumItems` items, a version or display version longer than `maximumVersionLength`
// or a document over `maximumFeedBytes` make the feed unreadable.
ParseResult parse(const QByteArray &document);

// Orders version strings the way release numbers are meant: runs of digits compare as
// numbers (1.10 > 1.9), a missing part is older (1.0 < 1.0.1), and a letter part marks a
// pre-release (1.0b2 < 1.0 < 1.0.1). Negative, zero or positive like strcmp.
int compareVersions(const QString &a, const QString &b);

// The newest item that is newer than `currentVersion`, if any.
std::optional<AppcastItem> newestUpdate(const Appcast &feed, const QString &currentVersion);

// Whether an update feed may be fetched from `url`: https, or plain http to a loopback
// address.
bool isAllowedFeedUrl(const QUrl &url);

// The address "Open Download Page" may hand to the browser: the release page, else the
// file's address, and only http or https ones.
QUrl downloadPage(const AppcastItem &item);
// The item with only the links a feed read from `feedUrl` may send the user to: from an
// https feed, https links alone (a plain http one is dropped).
AppcastItem withTrustedLinks(AppcastItem item, const QUrl &feedUrl);

} // namespace appcast

} // namespace brisklet
