// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The keys of a paste chord in a Wayland session: the evdev codes sent, the keymap the
// virtual keyboard uploads (compiled here as a compositor and a client compile it), and
// the trigger the shortcut portal is asked for.
#include "platform/wayland/portalglobalshortcut.h"
#include "platform/wayland/waylandinput.h"

#include <QTest>

#include <xkbcommon/xkbcommon.h>

using namespace brisklet::wayland;

class TestWaylandKeys : public QObject {
    Q_OBJECT

private slots:
    void keymapTypesTheChord_data();
    void keymapTypesTheChord();
    void keyWithoutPlaceIsRefused();
    void portalTrigger_data();
    void portalTrigger();
};

void TestWaylandKeys::keymapTypesTheChord_data()
{
    QTest::addColumn<QString>("chord");
    QTest::addColumn<QString>("keysym"); // what the key types
    QTest::addColumn<QStringList>("modifiers");
    QTest::newRow("Ctrl+V") << "Ctrl+V"
                            << "v" << QStringList{"Control"};
    QTest::newRow("Ctrl+Shift+V") << "Ctrl+Shift+V"
                                  << "v" << QStringList{"Control", "Shift"};
    QTest::newRow("Shift+Insert") << "Shift+Ins"
                                  << "Insert" << QStringList{"Shift"};
    QTest::newRow("Meta+Alt+Q") << "Meta+Alt+Q"
                                << "q" << QStringList{"Mod1", "Mod4"};
}

void TestWaylandKeys::keymapTypesTheChord()
{
    QFETCH(QString, chord);
    QFETCH(QString, keysym);
    QFETCH(QStringList, modifiers);
    const QKeyCombination combination = QKeySequence(chord)[0];
    const std::optional<PasteKeys> keys = pasteKeys(combination);
    QVERIFY(keys);
    QCOMPARE(keys->modifiers.size(), modifiers.size());

    // The keymap, compiled: each code sent (evdev + 8) types what the chord means, and
    // the modifier mask sent is the one its modifier keys set.
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    QVERIFY(context);
    const QByteArray text = pasteKeymap(combination);
    xkb_keymap *keymap =
        xkb_keymap_new_from_string(context, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    QVERIFY2(keymap, text.constData());
    xkb_state *state = xkb_state_new(keymap);
    for (const std::uint32_t code : keys->modifiers)
        xkb_state_update_key(state, code + 8, XKB_KEY_DOWN);
    xkb_mod_mask_t expected = 0;
    for (const QString &name : modifiers)
        expected |= 1u << xkb_keymap_mod_get_index(keymap, name.toLatin1().constData());
    QCOMPARE(xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED), expected);
    QCOMPARE(keys->modifierMask, expected);
    const xkb_keysym_t *symbols = nullptr;
    QCOMPARE(xkb_keymap_key_get_syms_by_level(keymap, keys->key + 8, 0, 0, &symbols), 1);
    QCOMPARE(symbols[0], xkb_keysym_from_name(keysym.toLatin1().constData(), XKB_KEYSYM_NO_FLAGS));
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

void TestWaylandKeys::keyWithoutPlaceIsRefused()
{
    QVERIFY(!pasteKeys(QKeyCombination(Qt::ControlModifier, Qt::Key_F35)));
}

void TestWaylandKeys::portalTrigger_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("letter") << "Ctrl+Alt+B"
                            << "CTRL+ALT+b";
    QTest::newRow("function key") << "Meta+Shift+F12"
                                  << "SHIFT+LOGO+F12";
    QTest::newRow("none") << QString() << QString();
}

void TestWaylandKeys::portalTrigger()
{
    QFETCH(QString, sequence);
    QFETCH(QString, trigger);
    QCOMPARE(PortalGlobalShortcut::trigger(QKeySequence(sequence)), trigger);
}

QTEST_GUILESS_MAIN(TestWaylandKeys)
#include "tst_waylandkeys.moc"
