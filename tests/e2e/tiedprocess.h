// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QProcess>

namespace brisklet::test {

// The processes a test session starts (display servers, window managers, compositors,
// Brisklet, helpers) must not outlive the test, however it ends. A session's destructor
// stops them when the test returns; these cover the ends where no destructor runs.
//
// startTied() starts `process` (its environment and channels already set) as the leader
// of a process group of its own, so that what it starts in turn can be reached with it:
//  - the kernel kills it (SIGKILL) the moment the test process dies, of anything;
//  - its whole group is killed (SIGKILL) when the test process aborts (QTest's function
//    timeout ends in qFatal, hence abort), is asked to end (SIGTERM, SIGINT, SIGHUP,
//    SIGQUIT), exits without ending it, or is ended by a sanitizer's report.
// A group is forgotten once its leader has ended: its number may then be reused.
void startTied(QProcess &process, const QString &program, const QStringList &arguments);

// Stops a tied process and its group: SIGTERM, then SIGKILL to what is left after
// `graceMs` milliseconds. Returns at once when the process is not running.
void endTied(QProcess &process, int graceMs);

} // namespace brisklet::test
