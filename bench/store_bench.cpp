// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// Times the history store on databases as Brisklet leaves them: created by the store,
// filled through its triggers, with no planner statistics ("no-stats", what every user
// has), and for comparison the same rows with statistics gathered when the table was
// small and with fresh ones. Lists and searches run on all three side by side; opening,
// writes and clean-ups on the first.
//
// Usage: store_bench [--rows=10000,100000] [google benchmark flags]
//        store_bench --generate --rows=N   (only the history without statistics, then exit)
// Databases are generated once into $BRISKLET_BENCH_DATA (default ./bench-data).
#include "store/clipboardstore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>

using namespace brisklet;

namespace {

constexpr int pinnedPercent = 5;
// Planted words with a known share of rows, spread over the whole history.
const QString rareWord = QStringLiteral("quorvexil"); // 10 rows
// Every 250th row gets this word appended (i % 250 == 0), so a 10000-row history has 40 of them:
// rows 0, 250, 500 and so on.
const QString midWord = QStringLiteral("zephyrinth"); // 0.4 % of rows
const QString commonWord = QStringLiteral("the");     // most phrases
// A query shorter than the three characters of a trigram.
const QString twoCharacters = QStringLiteral("qu");
const QString noMatch = QStringLiteral("xqzvkjwp");

// Makes random clipboard texts from a seeded QRandomGenerator, so the same seed gives the same
// sequence of texts each run.
class TextGenerator {
public:
    explicit TextGenerator(quint32 seed) : m_random(seed)
    {
        // These 30 real words take the top ranks and so the heaviest Zipf weights; the random
        // words fill the long tail.
        static const char *english[] = {
            "the",   "of",   "and",     "to",    "in",     "is",     "you",     "that",     "it",       "for",
            "on",    "with", "as",      "error", "file",   "server", "meeting", "password", "invoice",  "address",
            "build", "test", "release", "notes", "please", "review", "thanks",  "tomorrow", "deadline", "report"};
        for (const char *w : english)
            m_words << QString::fromLatin1(w);
        // Random lowercase words of 3 to 9 letters (the upper bound of bounded is exclusive) fill
        // the list up to 30000 ranks.
        while (m_words.size() < 30000) {
            QString w;
            for (int n = m_random.bounded(3, 10); n > 0; --n)
                w += QChar('a' + m_random.bounded(26));
            m_words << w;
        }
        // Zipf weights, cumulative, for picking words by rank.
        double total = 0;
        // Rank i weighs 1/(i+1): "the" adds 1, "of" 0.5, "and" 1/3, so the cumulative list starts
        // 1, 1.5, 1.83.
        for (int i = 0; i < m_words.size(); ++i)
            m_cumulative.push_back(total += 1.0 / (i + 1));
    }

    QString word()
    {
        const double r = m_random.generateDouble() * m_cumulative.back();
        // lower_bound finds the first cumulative weight not below r: r = 0.7 picks "the" (1.0),
        // while r = 1.2 picks "of" (1.5).
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), r);
        return m_words[int(it - m_cumulative.begin())];
    }

    QString words(int count, const char *separator = " ")
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << word();
        return list.join(QLatin1String(separator));
    }

    // Short phrases, code, links, paragraphs and now and then a 10-50 KB text.
    QString text()
    {
        // Of 1000 draws, 600 are phrases of 3 to 15 words, 150 are code, 150 are links, 99 are
        // paragraphs of 50 to 199 words, and only 999 gives the large text.
        const int kind = m_random.bounded(1000);
        if (kind < 600)
            return words(m_random.bounded(3, 16));
        if (kind < 750) {
            QString code;
            for (int line = m_random.bounded(2, 14); line > 0; --line)
                code += QStringLiteral("    const %1 = %2(%3, %4);\n")
                            .arg(word(), word(), word(), QString::number(m_random.bounded(1000)));
            return QStringLiteral("function %1() {\n%2    return %3;\n}").arg(word(), code, word());
        }
        if (kind < 900)
            return QStringLiteral("https://www.%1.com/%2/%3?id=%4")
                .arg(word(), word(), word(), QString::number(m_random.bounded(100000)));
        if (kind < 999)
            return words(m_random.bounded(50, 200));
        return words(m_random.bounded(1700, 8500)); // ~10-50 KB
    }

    // fillRows draws the image and app choices from this same stream, between the texts, so the
    // rows depend on the order of calls as well as on the seed.
    QRandomGenerator &random() { return m_random; }

private:
    QRandomGenerator m_random;
    QStringList m_words;
    std::vector<double> m_cumulative;
};

// SQLITE_DONE and SQLITE_ROW count as success because sqlite3_step returns them; any other code
// ends the program through qFatal with the connection's message.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

void exec(sqlite3 *db, const char *sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

// Creates the directory on every call; the relative default is resolved against the working
// directory.
QString dataDirectory()
{
    const QString dir = qEnvironmentVariable("BRISKLET_BENCH_DATA", QStringLiteral("bench-data"));
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString databasePath(int rows, const char *variant)
{
    // For example 10000 rows and "no-stats" give <data>/10000-no-stats/brisklet.sqlite; each
    // database sits in a directory of its own.
    return QStringLiteral("%1/%2-%3/brisklet.sqlite").arg(dataDirectory()).arg(rows).arg(variant);
}

// The planner statistics a history may hold. Brisklet never gathers any, so "none" is
// what users have; the other two show that the pinned plans do not depend on them.
struct Variant {
    // Used both in the database's directory name and in the benchmark names.
    const char *name;
};
constexpr Variant none{"no-stats"};
constexpr Variant smallStats{"stats-when-small"};
constexpr Variant freshStats{"fresh-stats"};
constexpr Variant variants[] = {none, smallStats, freshStats};

// Adds rows [from, to) the way captures leave them: texts of every kind, one row per
// content hash (SHA-256 hex), a handful of pinned items, the oldest tenth cleared,
// 3 % images with their paths (the files themselves are not written).
void fillRows(sqlite3 *db, TextGenerator &generator, int from, int to, int rows)
{
    sqlite3_stmt *insert = nullptr;
    // Prepared once for the whole range and reset after each row.
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO clipboard_items (id, created_at, type, source_app, text_content, "
                             "content_hash, is_pinned, pinned_at, is_deleted, image_path, thumbnail_path, "
                             "image_text, image_text_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          db);
    QRandomGenerator &random = generator.random();
    static const char *apps[] = {"org.gnome.Terminal", "firefox",    "code", "org.kde.kate", "chromium", "slack",
                                 "org.gnome.Nautilus", "thunderbird"};
    // created_at is start + i * 30, so rows grow older toward i = 0 in steps of 30.
    const qint64 start = 1600000000;
    const int midEvery = 250; // 0.4 %
    // With 10000 rows this is 500, and rows 7, 507, ..., 9507 are pinned: 20 rows once rows / 20
    // exceeds 7.
    const int pinEvery = std::max(1, rows / 20);
    for (int i = from; i < to; ++i) {
        const bool image = random.bounded(100) < 3;
        QString text = generator.text();
        if (i % midEvery == 0)
            text += QStringLiteral(" ") + midWord;
        // For 10000 rows this is rows 5, 1005, ..., 9005, ten in all; row 5 also falls in the
        // cleared tenth below.
        if (i % std::max(1, rows / 10) == 5)
            text += QStringLiteral(" ") + rareWord;
        const bool pinned = i % pinEvery == 7;
        // The first tenth by index is marked deleted unless pinned: for 10000 rows that is rows 0
        // to 999 except row 7.
        const bool cleared = !pinned && i < rows / 10;
        const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
        const QByteArray app = apps[random.bounded(8)];
        const QByteArray body = text.toUtf8();
        // Hashing the index in with the body keeps hashes distinct even when two generated texts
        // are equal.
        const QByteArray hash =
            QCryptographicHash::hash(body + QByteArray::number(i), QCryptographicHash::Sha256).toHex();
        const QByteArray imagePath = "Images/" + id + ".png";
        const QByteArray thumbnailPath = "Thumbnails/" + id + ".jpg";
        sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, start + i * 30LL);
        sqlite3_bind_text(insert, 3, image ? "image" : "text", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, app.constData(), -1, SQLITE_TRANSIENT);
        // Image rows keep their text in image_text with status "completed" and leave text_content
        // null; text rows are the reverse.
        if (image) {
            sqlite3_bind_null(insert, 5);
            sqlite3_bind_text(insert, 12, body.constData(), int(body.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 13, "completed", -1, SQLITE_STATIC);
        } else {
            sqlite3_bind_text(insert, 5, body.constData(), int(body.size()), SQLITE_TRANSIENT);
            sqlite3_bind_null(insert, 12);
            sqlite3_bind_text(insert, 13, "not_requested", -1, SQLITE_STATIC);
        }
        sqlite3_bind_text(insert, 6, hash.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, pinned);
        if (pinned)
            sqlite3_bind_int64(insert, 8, start + rows * 30LL + i);
        else
            sqlite3_bind_null(insert, 8);
        sqlite3_bind_int(insert, 9, cleared);
        // Cleared images get no paths, like captured images whose files have gone.
        if (image && !cleared) {
            sqlite3_bind_text(insert, 10, imagePath.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 11, thumbnailPath.constData(), -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert, 10);
            sqlite3_bind_null(insert, 11);
        }
        check(sqlite3_step(insert), db);
        // Every parameter is bound again for each row, so no value from an earlier row carries
        // over after the reset.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// Builds the three databases of a size: the store creates each (schema, triggers, the
// trigram index), rows go in through the same triggers, and only the statistics differ.
void generatePlain(int rows)
{
    const QString first = databasePath(rows, none.name);
    sqlite3 *db = nullptr;
    // Only the no-stats file is built here; a file already on disk is reused as it is.
    if (!QFile::exists(first)) {
        std::fprintf(stderr, "generating %d rows...\n", rows);
        // Removes whatever is left of a half-built directory before the store creates the file
        // anew.
        QDir(QFileInfo(first).absolutePath()).removeRecursively();
        // The store is opened only to create its schema and triggers, then destroyed at once, so
        // the raw connection below writes through those triggers.
        ClipboardStore::open(QUrl::fromLocalFile(first)).value().reset();
        check(sqlite3_open(first.toUtf8().constData(), &db), db);
        // Only speeds up writing the file; its content is the same.
        exec(db, "PRAGMA synchronous = OFF; PRAGMA cache_size = -400000; BEGIN");
        // The fixed seed makes every regeneration write the same texts, types and apps; only the
        // UUIDs differ.
        TextGenerator generator(7);
        fillRows(db, generator, 0, rows, rows);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
}

void generate(int rows)
{
    generatePlain(rows);
    const QString first = databasePath(rows, none.name);
    sqlite3 *db = nullptr;
    // Leaves the copy open in db; each caller closes it. QFile::copy does not overwrite, so the
    // directory is removed first.
    const auto copyOfFirst = [&](const Variant &variant) {
        const QString path = databasePath(rows, variant.name);
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::copy(first, path);
        check(sqlite3_open(path.toUtf8().constData(), &db), db);
    };
    if (!QFile::exists(databasePath(rows, freshStats.name))) {
        copyOfFirst(freshStats);
        // Gathers statistics over the full history.
        exec(db, "ANALYZE");
        sqlite3_close(db);
    }
    if (!QFile::exists(databasePath(rows, smallStats.name))) {
        // Statistics gathered when the history held three rows, over the full history.
        const QString tiny = QStringLiteral("%1/tiny/brisklet.sqlite").arg(dataDirectory());
        QDir(QFileInfo(tiny).absolutePath()).removeRecursively();
        ClipboardStore::open(QUrl::fromLocalFile(tiny)).value().reset();
        check(sqlite3_open(tiny.toUtf8().constData(), &db), db);
        // Same seed as the full history, so these three rows match its first three; passing rows
        // keeps the same pin and clear rules, which for 10000 rows marks all three cleared and
        // none pinned.
        TextGenerator few(7);
        fillRows(db, few, 0, 3, rows);
        exec(db, "ANALYZE");
        sqlite3_close(db);
        copyOfFirst(smallStats);
        // ANALYZE on one table creates sqlite_stat1 in the copy if it is missing; its rows are
        // then replaced by the three-row history's statistics.
        exec(db, QStringLiteral("ANALYZE migration_ledger; DELETE FROM sqlite_stat1; "
                                "ATTACH '%1' AS tiny; INSERT INTO main.sqlite_stat1 SELECT * FROM tiny.sqlite_stat1; "
                                "DETACH tiny")
                     .arg(tiny)
                     .toUtf8()
                     .constData());
        sqlite3_close(db);
    }
}

std::unique_ptr<ClipboardStore> openStore(int rows, const Variant &variant)
{
    // A new store connection on each call.
    return ClipboardStore::open(QUrl::fromLocalFile(databasePath(rows, variant.name))).value();
}

// A null query lists the 100 most recent items; any other query searches with the same limit.
void listBenchmark(benchmark::State &state, int rows, Variant variant, QString query)
{
    auto store = openStore(rows, variant);
    qsizetype found = 0;
    for (auto _ : state) {
        auto items = query.isNull() ? store->recentItems(100) : store->searchItems(query, 100);
        found = items.value().size();
        benchmark::DoNotOptimize(found);
    }
    // The count from the last iteration, reported next to the timings.
    state.counters["found"] = double(found);
}

// A new connection each time, as at start-up; the file is in the OS cache.
void openBenchmark(benchmark::State &state, int rows, Variant variant)
{
    // main sets five iterations, each opening and listing once.
    for (auto _ : state) {
        auto store = openStore(rows, variant);
        benchmark::DoNotOptimize(store->recentItems(100).value().size());
    }
}

// Writes go to a scratch copy so the generated databases stay as they are.
std::unique_ptr<ClipboardStore> openScratch(int rows, const Variant &variant)
{
    // Wiped and copied afresh on every call, so each call starts from the generated database.
    const QString scratch = QStringLiteral("%1/scratch-%2").arg(dataDirectory()).arg(variant.name);
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    QFile::copy(databasePath(rows, variant.name), scratch + QStringLiteral("/brisklet.sqlite"));
    return ClipboardStore::open(QUrl::fromLocalFile(scratch + QStringLiteral("/brisklet.sqlite"))).value();
}

ClipboardItem newText(const QString &text, qint64 createdAt)
{
    ClipboardItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.createdAt = createdAt;
    item.textContent = text;
    // The hash covers the text and the new id, so items with the same text still get different
    // hashes.
    item.contentHash =
        QString::fromLatin1(QCryptographicHash::hash((text + item.id).toUtf8(), QCryptographicHash::Sha256).toHex());
    return item;
}

void insertBenchmark(benchmark::State &state, int rows, Variant variant, int textBytes, bool duplicate)
{
    auto store = openScratch(rows, variant);
    TextGenerator generator(11);
    // About six characters per word; truncate only shortens, so 40 gives max(3, 6) = 6 words cut
    // to 40 characters at most.
    QString text = generator.words(std::max(3, textBytes / 6));
    text.truncate(textBytes);
    // Inserted before timing starts; 2000000000 lies after every generated created_at, so the new
    // items are always the newest.
    const ClipboardItem existing = newText(text, 2000000000);
    store->insertItem(existing).value();
    qint64 now = 2000000001;
    std::vector<double> durations;
    for (auto _ : state) {
        ClipboardItem item = newText(text, ++now);
        if (duplicate)
            item.contentHash = existing.contentHash;
        // Only the insert is timed here, not building the item.
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store->insertItem(item).value().id);
        durations.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    // The middle element after a partial sort: with 200 iterations, the 101st smallest time.
    std::nth_element(durations.begin(), durations.begin() + durations.size() / 2, durations.end());
    state.counters["median_ms"] = durations[durations.size() / 2];
}

// The clear as the user waits for it, and then (untimed, as refill_ms) the search
// index made again in the steps the running program takes.
void clearBenchmark(benchmark::State &state, int rows, Variant variant, bool ageOut)
{
    std::vector<double> refills;
    for (auto _ : state) {
        state.PauseTiming();
        // Copying the scratch database is kept out of the timing.
        auto store = openScratch(rows, variant);
        state.ResumeTiming();
        if (ageOut)
            store->deleteUnpinnedItems(1600000000 + rows * 15LL).value(); // the older half
        else
            store->clearItems(true).value();
        state.PauseTiming();
        const auto started = std::chrono::steady_clock::now();
        // Repeats steps of refillStepRows rows until refillSearchIndex returns false.
        while (store->refillSearchIndex(ClipboardStore::refillStepRows).value()) {
        }
        refills.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        state.ResumeTiming();
    }
    // Mean refill time over the iterations.
    state.counters["refill_ms"] = std::accumulate(refills.begin(), refills.end(), 0.0) / refills.size();
}

// Reads the first --rows= argument, for example "--rows=1000,5000" gives {1000, 5000}, and removes
// it from argv so google benchmark never sees it.
std::vector<int> rowCounts(int &argc, char **argv)
{
    std::vector<int> counts{10000, 100000};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!arg.startsWith(QLatin1String("--rows=")))
            continue;
        counts.clear();
        for (const QString &n : arg.mid(7).split(QLatin1Char(',')))
            counts.push_back(n.toInt());
        // Shifts the later arguments down one place; the decremented argc hides the leftover last
        // slot.
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        break;
    }
    return counts;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<int> counts = rowCounts(argc, argv);
    // Builds only the no-stats histories, without the statistics copies, and runs no benchmarks.
    if (QCoreApplication::arguments().contains(QStringLiteral("--generate"))) {
        for (const int rows : counts)
            generatePlain(rows);
        return 0;
    }
    for (const int rows : counts) {
        // Every file must exist before the benchmarks that open them are registered.
        generate(rows);
        const std::pair<const char *, QString> lists[] = {
            {"recent", QString()},    {"search/rare", rareWord},         {"search/common", commonWord},
            {"search/0.4%", midWord}, {"search/2-chars", twoCharacters}, {"search/no-match", noMatch}};
        for (const auto &[name, query] : lists) {
            for (const Variant &variant : variants) {
                // Six lists times three variants: 18 list benchmarks per size.
                benchmark::RegisterBenchmark(
                    QStringLiteral("%1/%2/%3").arg(name).arg(rows).arg(variant.name).toUtf8().constData(),
                    listBenchmark, rows, variant, query)
                    ->Unit(benchmark::kMillisecond);
            }
        }
        for (const Variant &variant : variants) {
            benchmark::RegisterBenchmark(
                QStringLiteral("open+recent/%1/%2").arg(rows).arg(variant.name).toUtf8().constData(), openBenchmark,
                rows, variant)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
        // Writes and clean-ups are named and run for the no-stats history only.
        const auto label = [&](const char *what) {
            return QStringLiteral("%1/%2/%3").arg(what).arg(rows).arg(none.name).toUtf8();
        };
        benchmark::RegisterBenchmark(label("insert/short").constData(), insertBenchmark, rows, none, 40, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(200);
        benchmark::RegisterBenchmark(label("insert/30KB").constData(), insertBenchmark, rows, none, 30000, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(50);
        benchmark::RegisterBenchmark(label("insert/live-duplicate").constData(), insertBenchmark, rows, none, 40, true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(200);
        // Each clear iteration copies the whole database, so the clears are registered only up to
        // 100000 rows.
        if (rows <= 100000) {
            benchmark::RegisterBenchmark(label("clearItems(keepingPinned)").constData(), clearBenchmark, rows, none,
                                         false)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
            benchmark::RegisterBenchmark(label("deleteUnpinnedItems(half)").constData(), clearBenchmark, rows, none,
                                         true)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
    }
    // Runs after registration with --rows already gone from argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
