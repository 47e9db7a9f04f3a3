// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Copied text is anything at all, and its classification and content hash run on every
// copy. The input is read twice: as UTF-8 (as X11 and Wayland deliver text) and as raw
// UTF-16, where lone surrogates and line breaks outside ASCII can appear. The hash must
// be that of its documented input, however the text is streamed into the digest.
#include "fuzzsupport.h"
#include "model/contentclassification.h"

#include <QCryptographicHash>

#include <cstring>

using namespace brisklet;

namespace {

QString normalised(const QString &text)
{
    return trimmedWhitespaceAndNewlines(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void check(const QString &copied)
{
    const QString text = trimmedWhitespaceAndNewlines(copied);
    if (text.isEmpty())
        return; // the capture drops it before classifying
    ClipboardItem item;
    item.type = classifyText(text);

    const QString streamed = makeContentHash(item, QString(), copied);
    const QByteArray input = (rawValue(item.type) + QStringLiteral("::")).toUtf8() + normalised(copied).toUtf8() +
                             QByteArrayLiteral("::::::::::");
    fuzz::require(streamed == QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex()),
                  "the hash is the digest of type::normalised text::...");
    // The capture trims the text before it hashes it, the hash trims it again.
    fuzz::require(makeContentHash(item, QString(), text) == streamed, "a text hashes as its trimmed self");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    if (size >= 2)
        std::memcpy(utf16.data(), data, size / 2 * 2);
    check(utf16);
    return 0;
}
