// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Recording the global shortcut: what is accepted, how it reads, what is refused, and
// that the old combination stays quiet while keys are recorded.
#include "ui/shortcutrecorder.h"

#include "../fakes/fakeglobalshortcut.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace brisklet;
using namespace brisklet::test;

// Each test gets a fresh settings file, a fake global-shortcut service and an activation counter,
// so nothing one test stores or grabs is seen by the next.
class TestShortcutRecorder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void combinationsReadTheLinuxWay_data();
    void combinationsReadTheLinuxWay();
    void refusedKeysKeepRecording_data();
    void refusedKeysKeepRecording();
    void aTakenCombinationIsNotStored();
    void escapeCancelsAndTheOldCombinationReturns();
    void backspaceAndClearRemoveTheShortcut();
    void theOldCombinationIsQuietWhileRecording();
    void modifiersHeldSoFarAreShown();

private:
    std::unique_ptr<ShortcutRecorder> makeRecorder();
    QString stored() const;

    std::unique_ptr<QTemporaryDir> m_directory;
    std::unique_ptr<QSettings> m_settings;
    FakeGlobalShortcut m_keyboard;
    // Raised by the callback that makeRecorder hands each recorder, so it counts how often a held
    // combination fired.
    int m_activations = 0;
};

// A new temporary directory per test keeps a combination stored by one test out of the next test's
// start.
void TestShortcutRecorder::init()
{
    m_directory = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_directory->filePath("brisklet.conf"), QSettings::IniFormat);
    m_keyboard.reset();
    m_activations = 0;
}

void TestShortcutRecorder::cleanup()
{
    // The settings object goes first, while its file's directory still exists.
    m_settings.reset();
    m_directory.reset();
}

// grabStored runs before the recorder is returned, so every test starts with the stored
// combination already held, as at a real start; the quiet-while-recording and cancel tests depend
// on that.
std::unique_ptr<ShortcutRecorder> TestShortcutRecorder::makeRecorder()
{
    auto recorder = std::make_unique<ShortcutRecorder>(*m_settings, m_keyboard, [this] { ++m_activations; });
    recorder->grabStored();
    return recorder;
}

QString TestShortcutRecorder::stored() const
{
    // Without the sync the second QSettings below could read the file before this object's writes
    // reached it.
    m_settings->sync();
    // Read back the way the next start does.
    return QSettings(m_settings->fileName(), QSettings::IniFormat).value("shortcuts/openBrisklet").toString();
}

void TestShortcutRecorder::combinationsReadTheLinuxWay_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::newRow("ctrl+alt+letter") << int(Qt::Key_B) << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl+Alt+B";
    QTest::newRow("super+letter") << int(Qt::Key_V) << int(Qt::MetaModifier) << "Meta+V";
    QTest::newRow("ctrl+shift+digit") << int(Qt::Key_1) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << "Ctrl+Shift+1";
    QTest::newRow("alt+space") << int(Qt::Key_Space) << int(Qt::AltModifier) << "Alt+Space";
    QTest::newRow("a function key alone") << int(Qt::Key_F9) << int(Qt::NoModifier) << "F9";
    // The keypad flag must not show: Ctrl with KeypadModifier on K still reads "Ctrl+K".
    QTest::newRow("keypad flag dropped") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::KeypadModifier) << "Ctrl+K";
}

// An accepted combination must end recording, leave no message, emit changed, be held by the fake
// and stored; a second recorder built on the same file must grab it again, and one press must fire
// the callback exactly once.
void TestShortcutRecorder::combinationsReadTheLinuxWay()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    auto recorder = makeRecorder();
    QSignalSpy changed(recorder.get(), &ShortcutRecorder::changed);
    recorder->startRecording();
    QVERIFY(recorder->handleKeyPress(key, Qt::KeyboardModifiers(modifiers)));
    QVERIFY(!recorder->isRecording());
    QCOMPARE(recorder->shortcutText(), text);
    QCOMPARE(recorder->message(), QString());
    QVERIFY(!changed.isEmpty());
    // Grabbed at once, stored, and read back by the next start.
    QCOMPARE(m_keyboard.held.toString(), text);
    QCOMPARE(stored(), text);
    // Clearing the fake first makes the next check prove that the new recorder grabbed the
    // combination, not that the old grab lingered.
    m_keyboard.reset();
    auto next = makeRecorder();
    QCOMPARE(next->shortcutText(), text);
    QCOMPARE(m_keyboard.held.toString(), text);
    m_keyboard.press(QKeySequence(text));
    QCOMPARE(m_activations, 1);
}

// Refused: a key with no modifier, Shift alone as the modifier, and Return alone.
void TestShortcutRecorder::refusedKeysKeepRecording_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("a bare letter") << int(Qt::Key_K) << int(Qt::NoModifier);
    QTest::newRow("shift is not enough") << int(Qt::Key_K) << int(Qt::ShiftModifier);
    QTest::newRow("a bare digit") << int(Qt::Key_7) << int(Qt::NoModifier);
    QTest::newRow("return alone") << int(Qt::Key_Return) << int(Qt::NoModifier);
}

// A refused key is still consumed (handleKeyPress returns true), but recording goes on with a
// message, and neither the shown nor the stored combination changes from Ctrl+Alt+B.
void TestShortcutRecorder::refusedKeysKeepRecording()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    m_settings->setValue("shortcuts/openBrisklet", "Ctrl+Alt+B");
    auto recorder = makeRecorder();
    recorder->startRecording();
    QVERIFY(recorder->handleKeyPress(key, Qt::KeyboardModifiers(modifiers)));
    QVERIFY(recorder->isRecording());
    QVERIFY(!recorder->message().isEmpty());
    QCOMPARE(recorder->shortcutText(), "Ctrl+Alt+B");
    QCOMPARE(stored(), "Ctrl+Alt+B");
    // A good combination afterwards is taken and clears the message.
    QVERIFY(recorder->handleKeyPress(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier));
    QCOMPARE(recorder->shortcutText(), "Ctrl+Alt+J");
    QCOMPARE(recorder->message(), QString());
}

// The fake reports Ctrl+Alt+T as taken, so grabbing it fails: recording continues with a message
// naming it, nothing is stored, and cancelling keeps the message while Ctrl+Alt+B is held again.
void TestShortcutRecorder::aTakenCombinationIsNotStored()
{
    m_settings->setValue("shortcuts/openBrisklet", "Ctrl+Alt+B");
    m_keyboard.taken = {QKeySequence("Ctrl+Alt+T")};
    auto recorder = makeRecorder();
    recorder->startRecording();
    QVERIFY(recorder->handleKeyPress(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier));
    QVERIFY(recorder->isRecording());
    QCOMPARE(recorder->message(), "Ctrl+Alt+T is used by another application.");
    QCOMPARE(stored(), "Ctrl+Alt+B");
    recorder->cancelRecording();
    QCOMPARE(recorder->message(), "Ctrl+Alt+T is used by another application.");
    QCOMPARE(m_keyboard.held, QKeySequence("Ctrl+Alt+B"));
}

// Escape is consumed and ends recording without change: the old combination is held again and
// stays stored.
void TestShortcutRecorder::escapeCancelsAndTheOldCombinationReturns()
{
    m_settings->setValue("shortcuts/openBrisklet", "Ctrl+Alt+B");
    auto recorder = makeRecorder();
    recorder->startRecording();
    QVERIFY(recorder->handleKeyPress(Qt::Key_Escape, Qt::NoModifier));
    QVERIFY(!recorder->isRecording());
    QCOMPARE(m_keyboard.held, QKeySequence("Ctrl+Alt+B"));
    QCOMPARE(stored(), "Ctrl+Alt+B");
    // Keys outside a recording are not the recorder's.
    QVERIFY(!recorder->handleKeyPress(Qt::Key_Escape, Qt::NoModifier));
    QVERIFY(!recorder->handleKeyPress(Qt::Key_K, Qt::ControlModifier));
}

void TestShortcutRecorder::backspaceAndClearRemoveTheShortcut()
{
    for (const bool byKey : {true, false}) {
        // Stored again on each pass because the previous pass removed it.
        m_settings->setValue("shortcuts/openBrisklet", "Ctrl+Alt+B");
        auto recorder = makeRecorder();
        if (byKey) {
            recorder->startRecording();
            QVERIFY(recorder->handleKeyPress(Qt::Key_Backspace, Qt::NoModifier));
        } else {
            recorder->clearShortcut();
        }
        QVERIFY(!recorder->isRecording());
        QCOMPARE(recorder->shortcutText(), QString());
        QVERIFY(m_keyboard.held.isEmpty());
        QCOMPARE(stored(), QString());
    }
}

// Pressing the held combination fires once before recording, not at all during it (the count stays
// 1), and fires again after the same combination is recorded (count 2).
void TestShortcutRecorder::theOldCombinationIsQuietWhileRecording()
{
    m_settings->setValue("shortcuts/openBrisklet", "Ctrl+Alt+B");
    auto recorder = makeRecorder();
    m_keyboard.press(QKeySequence("Ctrl+Alt+B"));
    QCOMPARE(m_activations, 1);
    recorder->startRecording();
    m_keyboard.press(QKeySequence("Ctrl+Alt+B"));
    QCOMPARE(m_activations, 1);
    // ...and the same combination can be recorded again.
    QVERIFY(recorder->handleKeyPress(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier));
    m_keyboard.press(QKeySequence("Ctrl+Alt+B"));
    QCOMPARE(m_activations, 2);
}

// Modifier keys pressed alone keep recording and build pendingText with a trailing "+", and
// nothing is grabbed until a full combination arrives.
void TestShortcutRecorder::modifiersHeldSoFarAreShown()
{
    auto recorder = makeRecorder();
    recorder->startRecording();
    // The modifiers flag is still empty here, yet "Ctrl+" is shown: the pressed modifier key
    // itself counts.
    QVERIFY(recorder->handleKeyPress(Qt::Key_Control, Qt::NoModifier));
    QCOMPARE(recorder->pendingText(), "Ctrl+");
    QVERIFY(recorder->handleKeyPress(Qt::Key_Alt, Qt::ControlModifier));
    QCOMPARE(recorder->pendingText(), "Ctrl+Alt+");
    // The flags still include Control on its release, yet it is dropped: the released key is taken
    // out.
    QVERIFY(recorder->handleKeyRelease(Qt::Key_Control, Qt::ControlModifier | Qt::AltModifier));
    QCOMPARE(recorder->pendingText(), "Alt+");
    QVERIFY(recorder->isRecording());
    QVERIFY(m_keyboard.held.isEmpty());
}

QTEST_GUILESS_MAIN(TestShortcutRecorder)
#include "tst_shortcutrecorder.moc"
