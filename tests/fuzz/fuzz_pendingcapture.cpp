// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// A pending record is read at the next start from a file anything may have damaged: a
// crash mid-write, a full disk, another program. The input is written as a record and
// read back; what is read must be one whole copy or a reason there is none.
#include "fuzzsupport.h"
#include "model/pendingcapture.h"
#include "store/clipboarditem.h"

#include <QFile>
#include <QTemporaryDir>

using namespace brisklet;

namespace {

QString recordPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::startApplication((*argv)[0]);
    // Removed when the process exits; a crash leaves it behind, the record that crashed in it.
    static QTemporaryDir directory;
    fuzz::require(directory.isValid(), "a temporary folder for the record");
    recordPath = directory.filePath(QStringLiteral("000000000001-record.capture"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    {
        QFile file(recordPath);
        fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                          file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size),
                      "the record is written");
    }
    // A copy may be 64 MB, as by default.
    constexpr qint64 maximumBytes = 64 * 1024 * 1024;
    QString error;
    const std::optional<CopiedContent> content = readPendingCapture(recordPath, maximumBytes, &error);
    if (!content) {
        fuzz::require(!error.isEmpty(), "a record not read has a reason");
        return 0;
    }
    // Its id names the files it gets in the history's folders.
    fuzz::require(isItemId(content->item.id), "a copy read back has an item id");
    if (content->text)
        fuzz::require(content->text->size() <= maximumBytes, "a text read back is no longer than a copy may be");
    fuzz::require(content->fileURLs.size() <= 1000, "at most the references a list keeps");
    const bool files = !content->fileURLs.isEmpty();
    const bool image = !content->image.isNull();
    const bool text = content->text.has_value();
    fuzz::require(int(files) + int(image) + int(text) == 1, "a record holds one kind of content");
    if (image && !content->image.image.isNull())
        fuzz::require(content->image.image.size() == content->image.size, "the pixels are of the stated size");
    return 0;
}
