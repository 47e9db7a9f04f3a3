// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/globalshortcut.h"

#include <QKeySequence>
#include <QObject>

class QSettings;

namespace brisklet {

// The global shortcut that opens Brisklet: kept in the settings, grabbed at launch and
// whenever it is recorded anew. Recording lets go of the current combination, so it
// neither fires nor hides the keys from the recorder, and takes it back on cancel.
class ShortcutRecorder final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString shortcutText READ shortcutText NOTIFY changed)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
    // While recording: the modifiers held so far ("Ctrl+Alt+"), empty before any.
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY changed)
    // Why the last combination was refused; empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    static constexpr const char *settingsKey = "shortcuts/openBrisklet";

    ShortcutRecorder(QSettings &settings, GlobalShortcut &shortcut, std::function<void()> activated,
                     QObject *parent = nullptr);
    ~ShortcutRecorder() override;

    // Grabs the stored combination. Set when there is none.
    GlobalShortcut::Grab grabStored();

    QKeySequence shortcut() const { return m_sequence; }
    QString shortcutText() const { return displayText(m_sequence); }
    bool isRecording() const { return m_recording; }
    QString pendingText() const { return m_pending; }
    QString message() const { return m_message; }

    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void cancelRecording();
    Q_INVOKABLE void clearShortcut();
    // A key pressed while recording; true when the recorder took it.
    bool handleKeyPress(int key, Qt::KeyboardModifiers modifiers);
    bool handleKeyRelease(int key, Qt::KeyboardModifiers modifiers);

    // The usual Linux form of a combination: "Ctrl+Alt+B".
    static QString displayText(const QKeySequence &sequence);

signals:
    void changed();

private:
    void finishRecording();
    void setMessage(const QString &message);

    QSettings &m_settings;
    GlobalShortcut &m_shortcut;
    std::function<void()> m_activated;
    QKeySequence m_sequence;
    bool m_recording = false;
    QString m_pending;
    QString m_message;
};

} // namespace brisklet
