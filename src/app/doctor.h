// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>
#include <QStringList>

#include <QMetaType>

#include <optional>

namespace brisklet {

// What `brisklet --doctor` found out about this session.
struct SessionFacts {
    QString waylandDisplay;              // empty: not a Wayland session
    std::optional<QStringList> globals;  // of the Wayland compositor, when it answered
    QString waylandProblem;              // why it did not
    QString xDisplay;                    // empty: no X display (nor Xwayland)
    bool xReachable = false;             // the X display accepted a connection
    bool xTest = false;                  // it offers XTEST (synthetic keystrokes)
    std::optional<bool> shortcutGrabbed; // a test key grab succeeded; nullopt: not tried
    bool shortcutPortal = false;         // the session bus has the GlobalShortcuts portal
    uint remoteDesktopPortal = 0;        // its RemoteDesktop portal's version; 0: none
};

// The facts of the session Brisklet runs in (environment and displays).
SessionFacts gatherSessionFacts();

// The report, one line per subject, then what is missing and the one thing to do
// about each. Pure: the facts decide it all.
QString doctorReport(const SessionFacts &facts);

} // namespace brisklet
Q_DECLARE_METATYPE(brisklet::SessionFacts)
