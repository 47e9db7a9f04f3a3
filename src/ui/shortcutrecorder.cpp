// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/shortcutrecorder.h"

#include <QLoggingCategory>
#include <QSettings>

namespace brisklet {

Q_LOGGING_CATEGORY(lcShortcut, "brisklet.shortcut", QtWarningMsg)

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return true;
    default: return false;
    }
}

// The modifier a modifier key sets; an event reports it only after its own press.
Qt::KeyboardModifiers modifierOf(int key)
{
    switch (key) {
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return Qt::MetaModifier;
    default: return Qt::NoModifier;
    }
}

constexpr Qt::KeyboardModifiers combinationModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier;

QString modifiersText(Qt::KeyboardModifiers modifiers)
{
    QString text;
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("Meta+");
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    return text;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(QSettings &settings, GlobalShortcut &shortcut, std::function<void()> activated,
                                   QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_shortcut(shortcut)
    , m_activated(std::move(activated))
    , m_sequence(
          QKeySequence::fromString(settings.value(QLatin1String(settingsKey)).toString(), QKeySequence::PortableText))
{
}

ShortcutRecorder::~ShortcutRecorder() = default;

GlobalShortcut::Grab ShortcutRecorder::grabStored()
{
    const GlobalShortcut::Grab grab = m_shortcut.setShortcut(m_sequence, m_activated);
    if (grab != GlobalShortcut::Grab::Set)
        qCWarning(lcShortcut).noquote() << "the shortcut" << shortcutText() << "could not be grabbed"
                                        << (grab == GlobalShortcut::Grab::Taken ? "(another program holds it)" : "");
    return grab;
}

QString ShortcutRecorder::displayText(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

void ShortcutRecorder::startRecording()
{
    if (m_recording)
        return;
    m_recording = true;
    m_pending.clear();
    m_message.clear();
    m_shortcut.setShortcut({}, {}); // the old combination must not fire while keys are recorded
    emit changed();
}

void ShortcutRecorder::cancelRecording()
{
    if (!m_recording)
        return;
    finishRecording();
    grabStored();
}

void ShortcutRecorder::clearShortcut()
{
    m_sequence = QKeySequence();
    m_settings.remove(QLatin1String(settingsKey));
    m_shortcut.setShortcut({}, {});
    m_message.clear();
    if (m_recording)
        finishRecording();
    else
        emit changed();
}

void ShortcutRecorder::finishRecording()
{
    m_recording = false;
    m_pending.clear();
    emit changed();
}

void ShortcutRecorder::setMessage(const QString &message)
{
    m_message = message;
    m_pending.clear();
    emit changed();
}

bool ShortcutRecorder::handleKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_recording)
        return false;
    modifiers &= combinationModifiers;
    if (key == 0 || key == Qt::Key_unknown)
        return true;
    if (isModifierKey(key)) {
        m_pending = modifiersText(modifiers | modifierOf(key));
        emit changed();
        return true;
    }
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        cancelRecording();
        return true;
    }
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        clearShortcut();
        return true;
    }
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !functionKey) {
        // A key alone (or with Shift) is typing, not a shortcut.
        setMessage(tr("Add Ctrl, Alt or Super to the key."));
        return true;
    }
    const QKeySequence sequence(QKeyCombination(modifiers, Qt::Key(key)));
    switch (m_shortcut.setShortcut(sequence, m_activated)) {
    case GlobalShortcut::Grab::Set:
        m_sequence = sequence;
        m_settings.setValue(QLatin1String(settingsKey), sequence.toString(QKeySequence::PortableText));
        m_message.clear();
        finishRecording();
        break;
    case GlobalShortcut::Grab::Taken:
        setMessage(tr("%1 is used by another application.").arg(displayText(sequence)));
        break;
    case GlobalShortcut::Grab::UnknownKey: setMessage(tr("%1 cannot be a shortcut.").arg(displayText(sequence))); break;
    case GlobalShortcut::Grab::Unavailable: setMessage(tr("Shortcuts need an X11 session.")); break;
    }
    return true;
}

bool ShortcutRecorder::handleKeyRelease(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_recording)
        return false;
    if (isModifierKey(key)) {
        m_pending = modifiersText(modifiers & combinationModifiers & ~modifierOf(key));
        emit changed();
    }
    return true;
}

} // namespace brisklet
