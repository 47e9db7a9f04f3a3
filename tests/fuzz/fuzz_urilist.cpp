// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// A copied file list (text/uri-list) is whatever the copying program wrote. What comes
// out must be local files whose paths a list of paths can carry.
#include "fuzzsupport.h"
#include "platform/clipboardformats.h"

#include <QFileInfo>

using namespace brisklet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    for (const QUrl &url : parseUriList(fuzz::bytesOf(data, size))) {
        fuzz::require(url.isValid() && url.isLocalFile(), "a file list holds file URLs only");
        const QString path = url.toLocalFile();
        fuzz::require(!path.isEmpty(), "a file reference names a path");
        fuzz::require(!path.contains(QChar(u'\0')) && !path.contains(u'\n') && !path.contains(u'\r'),
                      "a path holds no NUL and no line break");
        fuzz::require(!QFileInfo(path).isDir() || path.endsWith(u'/'), "a directory's path ends in '/'");
    }
    return 0;
}
