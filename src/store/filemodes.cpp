// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "filemodes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brisklet {

bool restrictToOwner(const QString &path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    // Opened without following a link, then changed through the descriptor: the file
    // checked is the file changed.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    const bool shared = ok && !S_ISDIR(info.st_mode) && info.st_nlink > 1;
    if (ok && !shared && (info.st_mode & 077) != 0 && (info.st_mode & 07777) != mode)
        ok = ::fchmod(fd, mode) == 0;
    ::close(fd);
    return ok;
}

} // namespace brisklet
