// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QQuickImageProvider>

namespace brisklet {

// "image://fileicons/<icon name>": the desktop icon theme's picture of a file type
// (the name comes from the MIME database), else its generic family's
// ("text-x-generic" for "text-x-csrc"), else Brisklet's own document picture.
class FileIconProvider final : public QQuickImageProvider {
public:
    static constexpr const char *providerName = "fileicons";
    FileIconProvider();
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace brisklet
