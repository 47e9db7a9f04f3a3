// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// An update feed comes from the network. The input is read as a feed, and its first
// three lines as three version strings: versions must order as a ranking does, or
// "the newest update" would depend on the order of the feed's items.
#include "fuzzsupport.h"
#include "platform/appcast.h"

using namespace brisklet;

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

void checkOrder(const QString &a, const QString &b, const QString &c)
{
    const auto compare = [](const QString &x, const QString &y) { return sign(appcast::compareVersions(x, y)); };
    fuzz::require(compare(a, a) == 0, "a version equals itself");
    fuzz::require(compare(a, b) == -compare(b, a), "swapping two versions swaps their order");
    if (compare(a, b) <= 0 && compare(b, c) <= 0)
        fuzz::require(compare(a, c) <= 0, "versions order transitively");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray document = fuzz::bytesOf(data, size);
    const appcast::ParseResult result = appcast::parse(document);
    fuzz::require(result.feed.has_value() == result.error.isEmpty(), "a feed or the reason there is none");
    if (result.feed) {
        const QList<AppcastItem> &items = result.feed->items;
        fuzz::require(items.size() <= appcast::maximumItems, "at most maximumItems items");
        for (qsizetype i = 0; i < items.size(); ++i) {
            const AppcastItem &item = items[i];
            fuzz::require(!item.version.isEmpty() && item.version.size() <= appcast::maximumVersionLength &&
                              !item.displayVersion.isEmpty() &&
                              item.displayVersion.size() <= appcast::maximumVersionLength,
                          "every item has a version of a sane length");
            if (i >= 2)
                checkOrder(items[i - 2].version, items[i - 1].version, item.version);
        }
        for (const QString &current : {QString(), QStringLiteral("1.0")}) {
            const std::optional<AppcastItem> newest = appcast::newestUpdate(*result.feed, current);
            if (!newest)
                continue;
            fuzz::require(appcast::compareVersions(newest->version, current) > 0, "an update is newer");
            for (const AppcastItem &item : items)
                fuzz::require(appcast::compareVersions(item.version, newest->version) <= 0,
                              "no item is newer than the newest update");
        }
    }

    const QList<QByteArray> lines = document.split('\n');
    if (lines.size() >= 3)
        checkOrder(QString::fromUtf8(lines[0]), QString::fromUtf8(lines[1]), QString::fromUtf8(lines[2]));
    return 0;
}
