// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace brisklet {

// How every clipboard back end picks what it reads of a copy's formats (X11 targets
// and Wayland MIME types share their names), and which copies are secrets.

// The format a password manager adds to a copy it wants kept out of histories.
inline constexpr char passwordManagerHintFormat[] = "x-kde-passwordManagerHint";

// At a quit, a copy still arriving (a large picture comes in many parts) may go on past
// the quit's budget for reading while its parts keep coming, each within this long of the
// one before, up to the quit's limit for reading.
inline constexpr std::chrono::milliseconds quitPartGrace{250};

// Fail closed: an owner that offers the hint is a password manager, and only a hint
// read as something other than "secret" lets its content in. A hint that could not be
// read (too slow, refused: nullopt) counts as secret.
bool hintMeansSecret(const std::optional<QByteArray> &hint);

// The file references of a text/uri-list: file URLs only, in order, a directory's
// path ending in '/'.
QList<QUrl> parseUriList(const QByteArray &data);

// The image format to read: image/png first, then the first offered one Qt decodes;
// empty when there is none.
QByteArray preferredImageFormat(const QList<QByteArray> &formats);

// The text formats in the order they are read. UTF8_STRING first: it keeps the
// application's own line ends, where GTK gives its text/plain formats CR LF ones
// (which would paste as ^M into a file).
QList<QByteArray> textFormats();
// True for the text formats whose bytes are Latin-1 rather than UTF-8.
bool isLatin1TextFormat(const QByteArray &format);

} // namespace brisklet
