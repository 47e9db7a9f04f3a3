// Times the history store on realistic databases: the plain queries on the schema
// before the listing and search indexes ("reference") and the indexed paths ("new"),
// side by side, plus the writes on both.
//
// Usage: store_bench [--rows=10000,100000] [google benchmark flags]
// Databases are generated once into $BRISKLET_BENCH_DATA (default ./bench-data).
#include "store/clipboardstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>

using namespace brisklet;

namespace {

constexpr int pinnedPercent = 5;
// Planted words with a known share of rows, spread over the whole history.
const QString rareWord = QStringLiteral("quorvexil");      // 10 rows
const QString midWord = QStringLiteral("zephyrinth");      // 0.4 % of rows
const QString commonWord = QStringLiteral("the");           // most phrases
const QString twoCharacters = QStringLiteral("qu");
const QString noMatch = QStringLiteral("xqzvkjwp");

class TextGenerator {
public:
    explicit TextGenerator(quint32 seed) : m_random(seed)
    {
        static const char *english[] = {
            "the", "of", "and", "to", "in", "is", "you", "that", "it", "for", "on", "with", "as",
            "error", "file", "server", "meeting", "password", "invoice", "address", "build", "test",
            "release", "notes", "please", "review", "thanks", "tomorrow", "deadline", "report"};
        for (const char *w : english)
            m_words << QString::fromLatin1(w);
        while (m_words.size() < 30000) {
            QString w;
            for (int n = m_random.bounded(3, 10); n > 0; --n)
                w += QChar('a' + m_random.bounded(26));
            m_words << w;
        }
        // Zipf weights, cumulative, for picking words by rank.
        double total = 0;
        for (int i = 0; i < m_words.size(); ++i)
            m_cumulative.push_back(total += 1.0 / (i + 1));
    }

    QString word()
    {
        const double r = m_random.generateDouble() * m_cumulative.back();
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

    QRandomGenerator &random() { return m_random; }

private:
    QRandomGenerator m_random;
    QStringList m_words;
    std::vector<double> m_cumulative;
};

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

void exec(sqlite3 *db, const char *sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

QString dataDirectory()
{
    const QString dir = qEnvironmentVariable("BRISKLET_BENCH_DATA", QStringLiteral("bench-data"));
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString databasePath(int rows, const char *variant)
{
    return QStringLiteral("%1/%2-%3/brisklet.sqlite").arg(dataDirectory()).arg(rows).arg(variant);
}

// Builds "<rows>-new" with the current schema and "<rows>-reference" with the schema as
// it was before the listing and search indexes, holding the same rows.
void generate(int rows)
{
    const QString current = databasePath(rows, "new");
    const QString reference = databasePath(rows, "reference");
    if (QFile::exists(current) && QFile::exists(reference))
        return;
    std::fprintf(stderr, "generating %d rows...\n", rows);
    QDir(QFileInfo(current).absolutePath()).removeRecursively();
    QDir(QFileInfo(reference).absolutePath()).removeRecursively();
    ClipboardStore::open(QUrl::fromLocalFile(current)).value().reset();

    sqlite3 *db = nullptr;
    check(sqlite3_open(current.toUtf8().constData(), &db), db);
    exec(db, "PRAGMA synchronous = OFF; BEGIN");
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO clipboard_items (id, created_at, type, source_app, text_content, "
                             "content_hash, is_pinned, pinned_at, image_text, image_text_status) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          db);
    TextGenerator generator(7);
    QRandomGenerator &random = generator.random();
    static const char *apps[] = {"org.gnome.Terminal", "firefox", "code", "org.kde.kate",
                                 "chromium", "slack", "org.gnome.Nautilus", "thunderbird"};
    const qint64 start = 1600000000;
    const int midEvery = 250; // 0.4 %
    for (int i = 0; i < rows; ++i) {
        const bool image = random.bounded(100) < 3;
        QString text = generator.text();
        if (i % midEvery == 0)
            text += QStringLiteral(" ") + midWord;
        if (i % std::max(1, rows / 10) == 5)
            text += QStringLiteral(" ") + rareWord;
        const bool pinned = random.bounded(100) < pinnedPercent;
        const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
        const QByteArray app = apps[random.bounded(8)];
        const QByteArray body = text.toUtf8();
        const QByteArray hash = QByteArray::number(i);
        sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, start + i * 30LL);
        sqlite3_bind_text(insert, 3, image ? "image" : "text", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, app.constData(), -1, SQLITE_TRANSIENT);
        if (image) {
            sqlite3_bind_null(insert, 5);
            sqlite3_bind_text(insert, 9, body.constData(), int(body.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 10, "completed", -1, SQLITE_STATIC);
        } else {
            sqlite3_bind_text(insert, 5, body.constData(), int(body.size()), SQLITE_TRANSIENT);
            sqlite3_bind_null(insert, 9);
            sqlite3_bind_text(insert, 10, "not_requested", -1, SQLITE_STATIC);
        }
        sqlite3_bind_text(insert, 6, hash.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, pinned);
        if (pinned)
            sqlite3_bind_int64(insert, 8, start + i * 30LL + random.bounded(100000));
        else
            sqlite3_bind_null(insert, 8);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT; ANALYZE");
    sqlite3_close(db);

    QDir().mkpath(QFileInfo(reference).absolutePath());
    QFile::copy(current, reference);
    check(sqlite3_open(reference.toUtf8().constData(), &db), db);
    // The ledger keeps its fifth entry, so the store opens this copy as it is.
    exec(db, "DROP TRIGGER clipboard_search_insert; DROP TRIGGER clipboard_search_delete; "
             "DROP TRIGGER clipboard_search_update; DROP TABLE clipboard_search; "
             "DROP INDEX idx_clipboard_list_order; DROP INDEX idx_clipboard_image_path; "
             "DROP INDEX idx_clipboard_thumbnail_path; ANALYZE; VACUUM");
    sqlite3_close(db);
}

struct Variant {
    const char *name;
    bool indexed;
};
constexpr Variant variants[] = {{"reference", false}, {"new", true}};

std::unique_ptr<ClipboardStore> openStore(int rows, const Variant &variant)
{
    return ClipboardStore::open(QUrl::fromLocalFile(databasePath(rows, variant.name))).value();
}

void listBenchmark(benchmark::State &state, int rows, Variant variant, QString query)
{
    auto store = openStore(rows, variant);
    qsizetype found = 0;
    for (auto _ : state) {
        auto items = query.isNull() ? store->recentItems(100)
                     : variant.indexed ? store->searchItems(query, 100)
                                       : store->referenceSearchItems(query, 100);
        found = items.value().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

void coldOpenBenchmark(benchmark::State &state, int rows, Variant variant)
{
    for (auto _ : state) {
        auto store = openStore(rows, variant);
        benchmark::DoNotOptimize(store->recentItems(100).value().size());
    }
}

// Writes go to a scratch copy so the generated databases stay as they are.
std::unique_ptr<ClipboardStore> openScratch(int rows, const Variant &variant)
{
    const QString scratch = QStringLiteral("%1/scratch-%2").arg(dataDirectory()).arg(variant.name);
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    QFile::copy(databasePath(rows, variant.name), scratch + QStringLiteral("/brisklet.sqlite"));
    return ClipboardStore::open(QUrl::fromLocalFile(scratch + QStringLiteral("/brisklet.sqlite"))).value();
}

NewClipboardItem newText(const QString &text, qint64 createdAt)
{
    NewClipboardItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.createdAt = createdAt;
    item.textContent = text;
    item.contentHash = item.id;
    return item;
}

void insertBenchmark(benchmark::State &state, int rows, Variant variant, int textBytes, bool duplicate)
{
    auto store = openScratch(rows, variant);
    TextGenerator generator(11);
    QString text = generator.words(std::max(3, textBytes / 6));
    text.truncate(textBytes);
    const NewClipboardItem existing = newText(text, 2000000000);
    store->insertItem(existing).value();
    qint64 now = 2000000001;
    std::vector<double> durations;
    for (auto _ : state) {
        NewClipboardItem item = newText(text, ++now);
        if (duplicate)
            item.contentHash = existing.contentHash;
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store->insertItem(item).value().id);
        durations.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    std::nth_element(durations.begin(), durations.begin() + durations.size() / 2, durations.end());
    state.counters["median_ms"] = durations[durations.size() / 2];
}

void clearBenchmark(benchmark::State &state, int rows, Variant variant, bool ageOut)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto store = openScratch(rows, variant);
        state.ResumeTiming();
        if (ageOut)
            store->deleteUnpinnedItems(1600000000 + rows * 15LL).value(); // the older half
        else
            store->clearItems(true).value();
    }
}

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
    for (const int rows : counts) {
        generate(rows);
        const std::pair<const char *, QString> lists[] = {
            {"recent", QString()},          {"search/rare", rareWord},
            {"search/common", commonWord},  {"search/0.4%", midWord},
            {"search/2-chars", twoCharacters}, {"search/no-match", noMatch}};
        for (const auto &[name, query] : lists) {
            for (const Variant &variant : variants) {
                benchmark::RegisterBenchmark(
                    QStringLiteral("%1/%2/%3").arg(name).arg(rows).arg(variant.name).toUtf8().constData(),
                    listBenchmark, rows, variant, query)
                    ->Unit(benchmark::kMillisecond);
            }
        }
        for (const Variant &variant : variants) {
            const auto label = [&](const char *what) {
                return QStringLiteral("%1/%2/%3").arg(what).arg(rows).arg(variant.name).toUtf8();
            };
            benchmark::RegisterBenchmark(label("cold-open+recent").constData(), coldOpenBenchmark, rows, variant)
                ->Unit(benchmark::kMillisecond)->Iterations(5);
            benchmark::RegisterBenchmark(label("insert/short").constData(), insertBenchmark, rows, variant, 40, false)
                ->Unit(benchmark::kMillisecond)->Iterations(200);
            benchmark::RegisterBenchmark(label("insert/30KB").constData(), insertBenchmark, rows, variant, 30000, false)
                ->Unit(benchmark::kMillisecond)->Iterations(50);
            benchmark::RegisterBenchmark(label("insert/live-duplicate").constData(), insertBenchmark, rows, variant, 40, true)
                ->Unit(benchmark::kMillisecond)->Iterations(200);
            if (rows <= 100000) {
                benchmark::RegisterBenchmark(label("clearItems(keepingPinned)").constData(), clearBenchmark, rows, variant, false)
                    ->Unit(benchmark::kMillisecond)->Iterations(2);
                benchmark::RegisterBenchmark(label("deleteUnpinnedItems(half)").constData(), clearBenchmark, rows, variant, true)
                    ->Unit(benchmark::kMillisecond)->Iterations(2);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
