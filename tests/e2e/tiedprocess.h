// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QProcess>

namespace brisklet::test {

// The processes a test session starts (display servers, window managers, compositors,
// Brisklet, helpers) must not outlive the test, however it ends. A session's destructor
// stops them when the test returns; these cover the ends where no destructor runs.
//
// startTied() starts `process` (its environment and channels already set) so that
//  - the kernel kills it (SIGKILL) the moment the test process dies, of anything;
//  - it and what it started (its children, theirs, ...) are killed when the test
//    process aborts (QTest's function timeout ends in qFatal, hence abort), is asked to
//    end (SIGTERM, SIGINT, SIGHUP, SIGQUIT), exits without ending it, or is ended by a
//    sanitizer's report.
// It stays in the test's process group and session: programs under test look at who
// started a copy through them.
void startTied(QProcess &process, const QString &program, const QStringList &arguments);

// Stops a tied process: SIGTERM, and when it has not ended after `graceMs` milliseconds,
// SIGKILL to it and what it started. Returns at once when the process is not running.
void endTied(QProcess &process, int graceMs);

} // namespace brisklet::test
