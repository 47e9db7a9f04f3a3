// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QUrl>

#include <optional>

namespace brisklet {

// The one reference of a copied file list that may give the item its preview: the
// first that is not a directory and whose extension names an image format.
std::optional<QUrl> previewCandidate(const QList<QUrl> &urls);

// An image file loaded (its orientation applied) and encoded by encodeLosslessPNG;
// a null image when the file cannot be read as an image.
struct PreparedImage {
    QImage image;
    QByteArray png;
};
PreparedImage prepareImageFile(const QString &path);

} // namespace brisklet
