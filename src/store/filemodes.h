// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>

#include <sys/types.h>

namespace brisklet {

// The history holds whatever the user copied: nobody but the user may read it. Takes
// away the group's and others' access to the file or directory at `path` (giving it
// `mode`), but never follows a symbolic link and never changes a file that has other
// hard links (their other names may live outside the data directory). False when the
// change was needed and failed.
bool restrictToOwner(const QString &path, mode_t mode);

} // namespace brisklet
