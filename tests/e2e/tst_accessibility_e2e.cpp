// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The real brisklet on Xvfb, read the way a screen reader reads it: over AT-SPI, on a
// private accessibility bus with its own registry, with the keyboard driven by xdotool.
#include <atspi/atspi.h> // before Qt: GLib's headers use names Qt defines as macros

#include "integration/storetestsupport.h"
#include "tiedprocess.h"
#include "xsession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <memory>
#include <numeric>

using namespace brisklet::test;

namespace {

// The panel's expected X geometry, compared exactly with what panelGeometry reads. Both rectangles
// are centred on x 960: 866 + 188 / 2 = 960 and 436 + 1048 / 2 = 960.
const QRect collapsed(866, 0, 188, 34);
const QRect expanded(436, 0, 1048, 144);

// Turns a GLib-allocated UTF-8 string into a QString and frees the original, so each AT-SPI getter
// that hands over ownership is wrapped once. A null result gives an empty string.
QString take(gchar *text)
{
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// One object of the tree as it was read, with its children.
struct Node {
    // Holds its own GObject reference, released by g_object_unref when the last copy of the Node
    // goes. That lets press() act on the object after the tree was read.
    std::shared_ptr<AtspiAccessible> object;
    QString role; // as AT-SPI names it: "list item", "push button"
    QString name;
    QString description;
    // Only the six states listed in read(), by their short labels.
    QStringList states;
    QList<Node> children;

    bool has(const QString &state) const { return states.contains(state); }
    // Every node below this one (itself included) that `matches`, in tree order.
    QList<const Node *> findAll(const std::function<bool(const Node &)> &matches) const
    {
        QList<const Node *> found;
        if (matches(*this))
            found << this;
        for (const Node &child : children)
            found += child.findAll(matches);
        return found;
    }
    // The first match in tree order, or nullptr when nothing has this role and name.
    const Node *find(const QString &role, const QString &name) const
    {
        const auto found = findAll([&](const Node &n) { return n.role == role && n.name == name; });
        return found.isEmpty() ? nullptr : found.first();
    }
    // Indents two spaces per level, one line per node, e.g. `  [list item] "Link: debian.org"
    // (copied at ...) <selected,focused>`.
    QString dump(int depth = 0) const
    {
        QString text = QString(2 * depth, ' ') + '[' + role + "] \"" + name + '"';
        if (!description.isEmpty())
            text += " (" + description + ')';
        text += " <" + states.join(',') + ">\n";
        for (const Node &child : children)
            text += child.dump(depth + 1);
        return text;
    }
};

// Reads the whole subtree in one pass. The caller keeps and releases its own reference to
// `object`, so the Node takes another one.
Node read(AtspiAccessible *object, int depth = 0)
{
    Node node;
    node.object.reset(static_cast<AtspiAccessible *>(g_object_ref(object)), g_object_unref);
    GError *error = nullptr;
    node.role = take(atspi_accessible_get_role_name(object, &error));
    // GLib expects the error pointer to be null before each call. Clearing it after every getter
    // keeps the next call from writing over a set error.
    g_clear_error(&error);
    node.name = take(atspi_accessible_get_name(object, &error));
    g_clear_error(&error);
    node.description = take(atspi_accessible_get_description(object, &error));
    g_clear_error(&error);
    if (AtspiStateSet *set = atspi_accessible_get_state_set(object)) {
        static const std::pair<AtspiStateType, const char *> watched[] = {
            {ATSPI_STATE_FOCUSED, "focused"},     {ATSPI_STATE_SELECTED, "selected"},
            {ATSPI_STATE_FOCUSABLE, "focusable"}, {ATSPI_STATE_SELECTABLE, "selectable"},
            {ATSPI_STATE_SHOWING, "showing"},     {ATSPI_STATE_ENABLED, "enabled"}};
        for (const auto &[state, label] : watched)
            if (atspi_state_set_contains(set, state))
                node.states << QString::fromLatin1(label);
        g_object_unref(set);
    }
    // Below 40 levels no children are asked for, so the recursion ends even on a very deep or
    // looping tree.
    const int count = depth < 40 ? atspi_accessible_get_child_count(object, &error) : 0;
    g_clear_error(&error);
    for (int i = 0; i < count; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, &error)) {
            node.children << read(child, depth + 1);
            // read() took its own reference, so the one returned by get_child_at_index is dropped
            // here.
            g_object_unref(child);
        }
        g_clear_error(&error);
    }
    return node;
}

// What a screen reader hears about focus: the object:state-changed:focused events.
struct FocusEvent {
    QString name;
    bool focused = false;
};

// Listener callback, registered with m_focusEvents as `data`. detail1 is 1 when the source gained
// focus and 0 when it lost it. The event is freed here once its name is copied.
void recordFocusEvent(AtspiEvent *event, void *data)
{
    GError *error = nullptr;
    static_cast<QList<FocusEvent> *>(data)->append(
        {take(atspi_accessible_get_name(event->source, &error)), event->detail1 == 1});
    g_clear_error(&error);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// The strip's tiles, in the order of the list.
QList<const Node *> tiles(const Node &app)
{
    // Empty when the "Clipboard history" list is absent, as it is while a search matches nothing
    // or the settings page is shown.
    const Node *list = app.find("list", "Clipboard history");
    return list ? list->findAll([](const Node &n) { return n.role == "list item"; }) : QList<const Node *>();
}

} // namespace

class TestAccessibilityEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stripIsAListOfNamedTiles();
    void rightMovesSelectionAndFocus();
    void pinnedTileSaysSo();
    void searchFieldIsNamedAndSaysNoMatches();
    void settingsPageReplacesTheRow();

private:
    // The tree of the running brisklet as it is now.
    Node application();
    // Waits until `condition` holds for the tree; fails with the tree printed.
    bool waitForTree(const std::function<bool(const Node &)> &condition, int timeout = 5000);
    // Presses a control the way a screen reader does: through its first action.
    void press(const QString &role, const QString &name);
    // Parses `xwininfo -root -tree` for windows named Brisklet. Example: `"Brisklet": ("brisklet"
    // "Brisklet")  1048x144+436+0` gives QRect(436, 0, 1048, 144), which equals `expanded`.
    // Windows narrower than `collapsed` are skipped. With no match the result is a null QRect,
    // which equals neither expected rectangle.
    QRect panelGeometry();
    bool waitForPanel(const QRect &geometry, int timeout = 5000);
    int xdotool(const QStringList &arguments) { return m_session->run("xdotool", arguments); }
    int storedItems();
    void copy(const QString &type, const QByteArray &content);

    // Fields shared by the test slots. m_brisklet points at a process the session started;
    // m_lastTree is the tree the latest waitForTree read.
    std::unique_ptr<XSession> m_session;
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcessEnvironment m_env;
    QProcess *m_brisklet = nullptr;
    AtspiEventListener *m_listener = nullptr;
    QList<FocusEvent> m_focusEvents;
    Node m_lastTree;
};

void TestAccessibilityEndToEnd::initTestCase()
{
    m_session = std::make_unique<XSession>(true);
    QVERIFY(m_session->isValid());

    // A session bus with the accessibility bus's launcher on it, and the registry on
    // that bus, as a desktop session starts them.
    startTied(m_bus, "dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    // With --print-address=1 the daemon's first line of output is the bus address, so one readLine
    // is enough.
    QVERIFY(m_bus.waitForReadyRead(5000));
    const QString sessionAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, "session-probe");
    QVERIFY(session.isConnected());
    QVERIFY(QDir().mkpath(m_dir.filePath("runtime")));
    // The launcher's runtime directory is made owner-only before the launcher starts.
    QFile::setPermissions(m_dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment busEnv = m_session->environment();
    busEnv.insert("DBUS_SESSION_BUS_ADDRESS", sessionAddress);
    busEnv.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime")); // where the launcher puts its socket
    m_session->start("/usr/libexec/at-spi-bus-launcher", {}, busEnv);
    // The launcher owns org.a11y.Bus once it is ready, and only then can GetAddress answer with
    // the accessibility bus address.
    QVERIFY(QTest::qWaitFor([&] { return session.interface()->isServiceRegistered("org.a11y.Bus"); }, 10000));
    const QDBusMessage reply =
        session.call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    const QString address = reply.arguments().value(0).toString();
    busEnv.insert("AT_SPI_BUS_ADDRESS", address);
    // The registry needs AT_SPI_BUS_ADDRESS to join the private accessibility bus rather than look
    // one up.
    m_session->start("/usr/libexec/at-spi2-registryd", {}, busEnv);
    QDBusConnection bus = QDBusConnection::connectToBus(address, "a11y-probe");
    QVERIFY(bus.isConnected());
    QVERIFY(QTest::qWaitFor([&] { return bus.interface()->isServiceRegistered("org.a11y.atspi.Registry"); }, 10000));

    m_env = m_session->environment();
    m_env.insert("BRISKLET_DATA_DIR", m_dir.filePath("data"));
    m_env.insert("BRISKLET_CONFIG_DIR", m_dir.filePath("config"));
    m_env.insert("XDG_DATA_HOME", m_dir.filePath("xdg"));
    m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // Qt finds the accessibility bus through the session bus; it shows its tree without
    // waiting for a screen reader to say it runs.
    m_env.insert("DBUS_SESSION_BUS_ADDRESS", sessionAddress);
    m_env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QDir().mkpath(m_dir.filePath("config"));
    // A stored interval of one_week is what settingsPageReplacesTheRow later expects the picker to
    // describe as "One Week".
    QSettings(m_dir.filePath("config/Brisklet.conf"), QSettings::IniFormat)
        .setValue("settings.autoCleanupInterval", "one_week");
    // The pointer is placed at 960,700 before Brisklet starts, below both panel rectangles, which
    // end at y 34 and y 144.
    xdotool({"mousemove", "960", "700"});
    m_brisklet = &m_session->start(BRISKLET_BINARY, {}, m_env);
    QVERIFY(waitForPanel(collapsed, 10000));

    // This process is the screen reader. It starts once Brisklet is on the bus, as it
    // learns of applications at its start; Brisklet sends events once anyone listens.
    qputenv("AT_SPI_BUS_ADDRESS", address.toUtf8());
    QVERIFY(atspi_init() == 0);
    m_listener = atspi_event_listener_new(recordFocusEvent, &m_focusEvents, nullptr);
    GError *error = nullptr;
    QVERIFY(atspi_event_listener_register(m_listener, "object:state-changed:focused", &error));
    // application() returns a Node with a null object until a desktop child with Brisklet's
    // process id appears.
    QVERIFY(QTest::qWaitFor([&] { return application().object != nullptr; }, 10000));

    // The history, oldest first: two files, a plain picture, a picture with words, a
    // link and a note.
    QFile report(m_dir.filePath("report.pdf")), notes(m_dir.filePath("notes.txt"));
    QVERIFY(report.open(QIODevice::WriteOnly) && notes.open(QIODevice::WriteOnly));
    // A text/uri-list of two file URLs, each ending in CRLF. The files exist but stay empty.
    copy("text/uri-list", (QUrl::fromLocalFile(report.fileName()).toEncoded() + "\r\n" +
                           QUrl::fromLocalFile(notes.fileName()).toEncoded() + "\r\n"));
    // Each copy waits for the stored count to grow before the next, so the five items are stored
    // one at a time in this order.
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 1; }, 10000));
    copy("image/png", m_session->output("convert", {"-size", "300x100", "xc:#3060c0", "png24:-"}));
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 2; }, 10000));
    copy("image/png", m_session->output("convert", {"-size", "640x160", "xc:white", "-fill", "black", "-pointsize",
                                                    "64", "-annotate", "+30+105", "INVOICE 2026", "png24:-"}));
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 3; }, 10000));
    // The words in the picture are found after it is stored. stripIsAListOfNamedTiles needs them
    // in the tile's name, hence the longer wait for image_text.
    QVERIFY(QTest::qWaitFor(
        [&] {
            RawDatabase db(m_dir.filePath("data/brisklet.sqlite"));
            return db.scalar("SELECT count(*) FROM clipboard_items WHERE image_text LIKE '%INVOICE%'").toInt() == 1;
        },
        20000));
    copy("text/plain", "https://www.debian.org/");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 4; }, 10000));
    copy("text/plain", "Call the dentist at 10:30");
    QVERIFY(QTest::qWaitFor([&] { return storedItems() == 5; }, 10000));

    // A second invocation with --show expands the running panel, which then takes the expanded
    // geometry.
    QCOMPARE(m_session->run(BRISKLET_BINARY, {"--show"}, {}, m_env), 0);
    QVERIFY(waitForPanel(expanded));
    xdotool({"mousemove", "445", "135"}); // on the page, clear of the tiles
}

void TestAccessibilityEndToEnd::cleanupTestCase()
{
    QByteArray errors;
    // m_brisklet comes from the session, so its standard error is read before the session is
    // reset.
    if (m_brisklet)
        errors = m_brisklet->readAllStandardError();
    if (m_listener) {
        atspi_event_listener_deregister(m_listener, "object:state-changed:focused", nullptr);
        g_object_unref(m_listener);
    }
    m_session.reset();
    QDBusConnection::disconnectFromBus("a11y-probe");
    QDBusConnection::disconnectFromBus("session-probe");
    m_bus.kill();
    m_bus.waitForFinished();
    // The test fails if any of Brisklet's warnings remain after unexpectedWarnings.
    const QStringList unexpected = unexpectedWarnings(errors);
    QVERIFY2(unexpected.isEmpty(), qPrintable("brisklet warned:\n" + unexpected.join('\n')));
}

void TestAccessibilityEndToEnd::copy(const QString &type, const QByteArray &content)
{
    QVERIFY(!content.isEmpty());
    // xclip reads `content` from standard input and offers it as `type` on the CLIPBOARD
    // selection. An empty content is rejected first.
    QCOMPARE(m_session->run("xclip", {"-selection", "clipboard", "-t", type}, content), 0);
}

int TestAccessibilityEndToEnd::storedItems()
{
    // Opens the database afresh on each call and counts only rows not marked deleted.
    RawDatabase db(m_dir.filePath("data/brisklet.sqlite"));
    return db.scalar("SELECT count(*) FROM clipboard_items WHERE is_deleted = 0").toInt();
}

QRect TestAccessibilityEndToEnd::panelGeometry()
{
    const QString tree = QString::fromUtf8(m_session->output("xwininfo", {"-root", "-tree"}));
    static const QRegularExpression line(R"("Brisklet": \("brisklet" "Brisklet"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    auto matches = line.globalMatch(tree);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const QRect geometry(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                             match.captured(2).toInt());
        if (geometry.width() >= collapsed.width())
            return geometry;
    }
    return {};
}

bool TestAccessibilityEndToEnd::waitForPanel(const QRect &geometry, int timeout)
{
    return QTest::qWaitFor([&] { return panelGeometry() == geometry; }, timeout);
}

Node TestAccessibilityEndToEnd::application()
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    // With caching off and the application's cache cleared, each read asks Brisklet again, so
    // states such as focused and selected are current.
    atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE); // states change under us
    GError *error = nullptr;
    Node found;
    const int count = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int i = 0; i < count && !found.object; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!app)
            continue;
        // Picks the application by process id, not by name. The loop stops at the first match.
        if (atspi_accessible_get_process_id(app, &error) == uint(m_brisklet->processId())) {
            atspi_accessible_clear_cache(app);
            found = read(app);
        }
        g_clear_error(&error);
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

bool TestAccessibilityEndToEnd::waitForTree(const std::function<bool(const Node &)> &condition, int timeout)
{
    // Every tree read is kept in m_lastTree. On success the caller can inspect the very tree that
    // met the condition; on timeout it is printed.
    const bool met = QTest::qWaitFor([&] { return condition(m_lastTree = application()); }, timeout);
    if (!met)
        qWarning().noquote() << "The tree was:\n" << m_lastTree.dump();
    return met;
}

void TestAccessibilityEndToEnd::press(const QString &role, const QString &name)
{
    const Node app = application();
    const Node *control = app.find(role, name);
    // A QVERIFY in this helper returns from press() only. It marks the test failed, and the caller
    // goes on.
    QVERIFY2(control, qPrintable(name + " is not in the tree:\n" + app.dump()));
    AtspiAction *action = atspi_accessible_get_action_iface(control->object.get());
    QVERIFY(action);
    GError *error = nullptr;
    QStringList names;
    bool done = false;
    const int count = atspi_action_get_n_actions(action, &error);
    for (int i = 0; i < count && !done; ++i) {
        names << take(atspi_action_get_action_name(action, i, &error));
        // Only the action named "Press" is run. The names of all actions seen are gathered for the
        // failure message.
        if (names.last() == "Press")
            done = atspi_action_do_action(action, i, &error);
    }
    g_clear_error(&error);
    g_object_unref(action);
    QVERIFY2(done, qPrintable(name + " offers " + names.join(", ")));
}

// The slots run in declaration order and share one Brisklet. Later ones rely on this state: the
// selection moved to the link, the link pinned, then a search typed.
void TestAccessibilityEndToEnd::stripIsAListOfNamedTiles()
{
    // Newest first; a picture is named by the words read in it, files by their names.
    QStringList names;
    QVERIFY(waitForTree([&](const Node &app) {
        names.clear();
        for (const Node *tile : tiles(app))
            names << tile->name;
        return names.size() == 5;
    }));
    QCOMPARE(names[0], "Text: Call the dentist at 10:30");
    QCOMPARE(names[1], "Link: debian.org");
    QVERIFY2(names[2].startsWith("Image: ") && names[2].contains("INVOICE"), qPrintable(names[2]));
    QCOMPARE(names[3], "Image: 300 by 100 pixels");
    QCOMPARE(names[4], "2 files: report.pdf, notes.txt");

    // tiles(m_lastTree) is the tree that had five tiles above, so indexes 0 and 1 exist.
    const QList<const Node *> shown = tiles(m_lastTree);
    QVERIFY2(shown[0]->description.contains("copied at "), qPrintable(shown[0]->description));
    // The newest item is selected, and with the keyboard on the panel it has the focus.
    QVERIFY2(shown[0]->has("selected") && shown[0]->has("focused"), qPrintable(m_lastTree.dump()));
    QVERIFY(!shown[1]->has("selected") && !shown[1]->has("focused"));
    QVERIFY(shown[1]->has("selectable") && shown[1]->has("focusable"));

    // The row's buttons are named; nothing of the settings page is in the tree.
    QVERIFY(m_lastTree.find("push button", "Pin Item"));
    QVERIFY(m_lastTree.find("push button", "Settings"));
    QVERIFY(m_lastTree.find("push button", "Show two clipboard rows"));
    for (const QString &name : QStringList{"Auto Cleanup", "Close Settings", "Deduplicate Entries", "Clear History"})
        QVERIFY2(m_lastTree.findAll([&](const Node &n) { return n.name == name; }).isEmpty(),
                 qPrintable(name + " is in the tree:\n" + m_lastTree.dump()));
}

void TestAccessibilityEndToEnd::rightMovesSelectionAndFocus()
{
    // Cleared so that only focus events that follow this key press count.
    m_focusEvents.clear();
    xdotool({"key", "Right"});
    QVERIFY(waitForTree([](const Node &app) {
        const auto shown = tiles(app);
        return shown.size() == 5 && shown[1]->has("selected") && shown[1]->has("focused") &&
               !shown[0]->has("selected") && !shown[0]->has("focused");
    }));
    // The event a screen reader announces the new item on.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     // The focus events reach recordFocusEvent only while the GLib main context is
                     // iterated. This drains every pending event without blocking on each wait.
                     while (g_main_context_iteration(nullptr, FALSE)) {
                     }
                     return std::any_of(m_focusEvents.begin(), m_focusEvents.end(),
                                        [](const FocusEvent &e) { return e.focused && e.name == "Link: debian.org"; });
                 },
                 5000),
             qPrintable(std::accumulate(m_focusEvents.begin(), m_focusEvents.end(), QString("focus events:"),
                                        [](const QString &all, const FocusEvent &e) {
                                            return all + ' ' + e.name + '=' + QString::number(e.focused);
                                        })));
}

void TestAccessibilityEndToEnd::pinnedTileSaysSo()
{
    // Pins the selected tile, which is the link after rightMovesSelectionAndFocus.
    press("push button", "Pin Item");
    QVERIFY(waitForTree([](const Node &app) {
        // Exactly one selected tile: the pinned link keeps the selection, and its description
        // gains the "Pinned, " prefix.
        const auto selected = app.findAll([](const Node &n) { return n.role == "list item" && n.has("selected"); });
        return selected.size() == 1 && selected[0]->name == "Link: debian.org" &&
               selected[0]->description.startsWith("Pinned, ") && app.find("push button", "Unpin Item");
    }));
}

void TestAccessibilityEndToEnd::searchFieldIsNamedAndSaysNoMatches()
{
    press("push button", "Search");
    QVERIFY(waitForTree([](const Node &app) { return app.find("text", "Search clipboard history"); }));
    // The four letters are typed 40 ms apart. None of the five stored items contains them, so the
    // search matches nothing.
    xdotool({"type", "--delay", "40", "zzzq"});
    // The strip gives way to a status that says why it is empty; the field, which has
    // the keyboard, says it too.
    QVERIFY(waitForTree([](const Node &app) {
        const Node *field = app.find("text", "Search clipboard history");
        return field && field->description == "No matches" && app.find("status bar", "No matches") &&
               !app.find("list", "Clipboard history");
    }));
}

void TestAccessibilityEndToEnd::settingsPageReplacesTheRow()
{
    // A further invocation with --settings opens the settings page in the running instance.
    QCOMPARE(m_session->run(BRISKLET_BINARY, {"--settings"}, {}, m_env), 0);
    QVERIFY(waitForTree([](const Node &app) {
        const Node *picker = app.find("push button", "Auto Cleanup");
        return picker && picker->description == "One Week" && app.find("push button", "Close Settings");
    }));
    // Every control of the history row, the search and the strip is gone from the tree that showed
    // the settings page.
    for (const QString &name : QStringList{"Clipboard history", "Search", "Search clipboard history", "Pin Item",
                                           "Settings", "Show two clipboard rows"})
        QVERIFY2(m_lastTree.findAll([&](const Node &n) { return n.name == name; }).isEmpty(),
                 qPrintable(name + " is in the tree:\n" + m_lastTree.dump()));
}

// The test runs without a Qt GUI application. qWaitFor processes Qt events, and the GLib context
// is iterated by hand in rightMovesSelectionAndFocus.
QTEST_GUILESS_MAIN(TestAccessibilityEndToEnd)
#include "tst_accessibility_e2e.moc"
