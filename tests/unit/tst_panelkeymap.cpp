// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The panel's key map: which binding a key takes where, and the README's copy of it.
#include "ui/panelkeymap.h"

#include <QFile>
#include <QTest>

using namespace brisklet;

Q_DECLARE_METATYPE(brisklet::PanelKeyAction)

class TestPanelKeyMap : public QObject {
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void noKeyMeansTwoThingsInOnePlace();
    void readmeShowsTheKeyMap();
};

void TestPanelKeyMap::lookup_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("context");
    QTest::addColumn<int>("action"); // -1: the key map leaves the key alone
    // The row helper stores modifiers and context as plain ints; lookup() turns them back into
    // flags and a context before calling the key map.
    const auto row = [](const char *name, int key, Qt::KeyboardModifiers modifiers, const QString &text,
                        PanelKeyContext context,
                        int action) { QTest::newRow(name) << key << int(modifiers) << text << int(context) << action; };
    using A = PanelKeyAction;
    // Return and keypad Enter paste from the strip and the search field, but on the settings page
    // or on a row button they activate the focused control instead.
    row("Return pastes from the strip", Qt::Key_Return, Qt::NoModifier, "\r", inStrip, int(A::paste));
    row("keypad Enter pastes", Qt::Key_Enter, Qt::KeypadModifier, "\r", inStrip, int(A::paste));
    row("Return pastes from the search field", Qt::Key_Return, Qt::NoModifier, "\r", inSearch, int(A::paste));
    row("Return on the settings page activates", Qt::Key_Return, Qt::NoModifier, "\r", inSettings,
        int(A::activateFocused));
    row("Return on a row button activates it", Qt::Key_Return, Qt::NoModifier, "\r", inControl,
        int(A::activateFocused));
    // Control and Alt are treated differently here: Ctrl+Return still pastes, while Alt+Return
    // matches no binding.
    row("Ctrl+Return pastes, Ctrl held from the clicks", Qt::Key_Return, Qt::ControlModifier, "\r", inStrip,
        int(A::paste));
    row("Alt+Return pastes nothing", Qt::Key_Return, Qt::AltModifier, "\r", inStrip, -1);
    row("Space previews in the strip", Qt::Key_Space, Qt::NoModifier, " ", inStrip, int(A::togglePreview));
    row("Space types in the search field", Qt::Key_Space, Qt::NoModifier, " ", inSearch, -1);
    // Printable text starts a search from the strip or a control whatever Shift, keypad or group
    // switch is held; in the search field and on the settings page the same keys are left alone,
    // and with Ctrl held, when the text is a control character, no search starts.
    row("a letter starts a search", Qt::Key_Q, Qt::NoModifier, "q", inStrip, int(A::startSearch));
    row("a capital too", Qt::Key_Q, Qt::ShiftModifier, "Q", inStrip, int(A::startSearch));
    row("a keypad digit too", Qt::Key_7, Qt::KeypadModifier, "7", inControl, int(A::startSearch));
    row("AltGr characters too", Qt::Key_At, Qt::GroupSwitchModifier, "@", inStrip, int(A::startSearch));
    row("letters type in the search field", Qt::Key_Q, Qt::NoModifier, "q", inSearch, -1);
    row("letters do nothing on the settings page", Qt::Key_Q, Qt::NoModifier, "q", inSettings, -1);
    row("Ctrl+letter is no search", Qt::Key_K, Qt::ControlModifier, "\x0b", inStrip, -1);
    // Left and Delete go to the text field while it has focus, but Down leaves it for the strip.
    row("Left in the search field moves the caret", Qt::Key_Left, Qt::NoModifier, {}, inSearch, -1);
    row("Left in the strip", Qt::Key_Left, Qt::NoModifier, {}, inStrip, int(A::selectPrevious));
    row("Shift+Right extends", Qt::Key_Right, Qt::ShiftModifier, {}, inStrip, int(A::extendNext));
    row("Down from the search field", Qt::Key_Down, Qt::NoModifier, {}, inSearch, int(A::selectDown));
    row("Delete in the search field deletes text", Qt::Key_Delete, Qt::NoModifier, {}, inSearch, -1);
    row("Delete in the strip", Qt::Key_Delete, Qt::NoModifier, {}, inStrip, int(A::deleteItem));
    row("Ctrl+P", Qt::Key_P, Qt::ControlModifier, "\x10", inSearch, int(A::togglePin));
    // Ctrl+comma opens the settings from the strip but has no binding on the settings page itself.
    row("Ctrl+comma", Qt::Key_Comma, Qt::ControlModifier, ",", inStrip, int(A::openSettings));
    row("Ctrl+comma on the settings page", Qt::Key_Comma, Qt::ControlModifier, ",", inSettings, -1);
    row("Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, {}, inSettings, int(A::focusPrevious));
    row("Shift+F10", Qt::Key_F10, Qt::ShiftModifier, {}, inStrip, int(A::openContextMenu));
    row("Alt+2", Qt::Key_2, Qt::AltModifier, "2", inStrip, int(A::pasteNth));
    row("Escape on the settings page", Qt::Key_Escape, Qt::NoModifier, "\x1b", inSettings, int(A::escape));
}

// A found binding is compared by its action; no binding reads as -1, matching the rows that expect
// the key to be left alone.
void TestPanelKeyMap::lookup()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(int, context);
    QFETCH(int, action);
    const auto binding =
        findPanelKeyBinding(key, Qt::KeyboardModifiers(modifiers), text, PanelKeyContext(unsigned(context)));
    QCOMPARE(binding ? int(binding->action) : -1, action);
}

// Checks every pair of bindings once, with j starting after i: the same key and modifiers may
// appear twice only if their context sets share no bit, so no key means two actions in one
// context.
void TestPanelKeyMap::noKeyMeansTwoThingsInOnePlace()
{
    const QList<PanelKeyBinding> &map = panelKeyMap();
    for (qsizetype i = 0; i < map.size(); ++i) {
        // keys and description are C strings; a nonzero first character means neither is empty,
        // and keys names the failing binding in the message.
        QVERIFY2(map[i].keys[0] && map[i].description[0], map[i].keys);
        for (qsizetype j = i + 1; j < map.size(); ++j) {
            const bool sameKeys = map[i].key == map[j].key && map[i].modifiers == map[j].modifiers;
            QVERIFY2(!sameKeys || !(map[i].contexts & map[j].contexts), map[j].keys);
        }
    }
    // Alt+1 ... Alt+9 paste the first nine places.
    QCOMPARE(findPanelKeyBinding(Qt::Key_9, Qt::AltModifier, "9", inStrip)->argument, 8);
}

// The README holds a copy of panelKeyMapMarkdown() between two marker comments; the test fails
// when they differ and first prints the expected text so it can be copied into the README.
void TestPanelKeyMap::readmeShowsTheKeyMap()
{
    QFile readme(QStringLiteral(BRISKLET_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const QString begin = QStringLiteral("<!-- key map: generated from src/ui/panelkeymap.cpp -->\n");
    const QString end = QStringLiteral("<!-- end of key map -->");
    // indexOf gives -1 for a missing marker, and requiring to > from also catches an end marker
    // placed before the begin marker.
    const qsizetype from = text.indexOf(begin);
    const qsizetype to = text.indexOf(end);
    QVERIFY2(from >= 0 && to > from, "the README has no key map section");
    // The begin marker includes its newline, so the compared text starts on the line after it and
    // runs up to the start of the end marker.
    const QString shown = text.mid(from + begin.size(), to - from - begin.size());
    if (shown != panelKeyMapMarkdown())
        qWarning().noquote() << "The README's key map should read:\n" << panelKeyMapMarkdown();
    QCOMPARE(shown, panelKeyMapMarkdown());
}

QTEST_GUILESS_MAIN(TestPanelKeyMap)
#include "tst_panelkeymap.moc"
