// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QDBusMessage>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace brisklet::wayland {

// The keysyms a chord is typed with: the modifiers in the order they go down, then the
// key. nullopt when the key has no keysym here.
std::optional<QList<int>> pasteKeysyms(QKeyCombination chord);

// Paste keystrokes through the desktop's RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop), GNOME's only way for an application to press
// keys. The first paste makes a keyboard-only session: the desktop asks the user once,
// and the restore token it answers with lets later sessions start without asking. The
// session is kept; when the desktop closes it, the next paste makes a new one.
class PortalRemoteDesktop final : public QObject {
    Q_OBJECT

public:
    // The portal's RemoteDesktop version on the session bus; 0 when there is none (asked
    // at most 2 s).
    static uint version();

    // `restoreToken` is the token of the last session, empty when there was none;
    // `storeToken` keeps the one each new session brings.
    PortalRemoteDesktop(uint version, QString restoreToken, std::function<void(const QString &)> storeToken);
    ~PortalRemoteDesktop() override;

    // Types `chord` into the focused window, at once when the session is running, else
    // once it has started. `refused` runs instead when there is no session to be had (the
    // user said no, the portal failed or went away).
    void paste(QKeyCombination chord, std::function<void()> refused);

    // The user (or the desktop) refused the last session asked for.
    bool wasRefused() const { return m_refused; }

public slots:
    // The session's Closed signal (public: QtDBus delivers to public slots only).
    void handleClosed(const QDBusMessage &message);

private:
    struct Waiting {
        QKeyCombination chord;
        std::function<void()> refused;
        bool again = false; // a second try, after the session was found gone
    };
    enum class State { none, starting, started };

    void startSession();
    void sessionFailed(const char *why);
    // Sends the chord's keys; when the session turns out to be gone (closed before its
    // Closed signal arrived), a new one types it, once.
    void type(QKeyCombination chord, std::function<void()> refused, bool again = false);
    void forgetSession();
    // Calls `method` on the portal and hands the answer (0: granted) and its results to
    // `done`, once the portal's Request object responds; a failed call answers 2.
    void request(const QString &method, QList<QVariant> arguments, std::function<void(uint, QVariantMap)> done);

    uint m_version;
    QString m_restoreToken;
    std::function<void(const QString &)> m_storeToken;
    State m_state = State::none;
    QString m_session;
    QList<Waiting> m_waiting;
    bool m_refused = false;
    unsigned m_generation = 0; // a forgotten session's late answers are ignored
    unsigned m_tokens = 0;
};

} // namespace brisklet::wayland
