// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/imageencoding.h"
#include "platform/pasteboard.h"

namespace brisklet::test {

// A pasteboard driven by hand: `copy` plays another application's copy, writes are
// recorded, and reads are counted.
class FakePasteboard final : public Pasteboard {
public:
    struct Content {
        QList<QUrl> fileURLs{};
        QImage image{};
        // Bytes offered as an image file (a PNG, a JPEG), taken as the back ends take them.
        QByteArray imageBytes{};
        std::optional<QString> text{};
        bool concealed = false;
        std::optional<CopyingProgram> program{};
    };

    // Whether the pasteboard promises to announce every change.
    bool notifies = false;

    void copy(Content content, bool announce = true)
    {
        m_content = std::move(content);
        ++m_changeCount;
        if (announce)
            emit contentChanged();
    }

    bool notifiesChanges() const override { return notifies; }
    qint64 changeCount() const override { return m_changeCount; }
    QList<QUrl> readFileURLs() const override
    {
        ++reads;
        return m_content.fileURLs;
    }
    CopiedImage readImage() const override
    {
        ++reads;
        if (!m_content.imageBytes.isEmpty())
            return receiveCopiedImage(m_content.imageBytes);
        if (m_content.image.isNull())
            return {};
        return {.image = m_content.image, .png = encodeLosslessPNG(m_content.image), .size = m_content.image.size()};
    }
    std::optional<CopiedImage> readFilePreview() const override { return std::nullopt; }
    std::optional<QString> readString() const override
    {
        ++reads;
        return m_content.text;
    }
    bool isConcealed() const override { return m_content.concealed; }
    std::optional<CopyingProgram> copyingProgram() const override { return m_content.program; }
    void setConcealingPrograms(const QStringList &names) override { concealingPrograms = names; }
    QStringList concealingPrograms;

    qint64 clear() override { return write({}); }
    qint64 writeString(const QString &text) override { return write({.text = text}); }
    qint64 writeFileURLs(const QList<QUrl> &urls) override { return write({.fileURLs = urls}); }
    qint64 writeImage(const QImage &image) override { return write({.image = image}); }

    void keepAlive(qint64 changeCount, KeptContent content) override { kept.append({changeCount, std::move(content)}); }
    // What the primary selection was given: the clipboard's text at each copy.
    void copyToPrimarySelection() override { primarySelection.append(m_content.text.value_or(QString())); }
    QStringList primarySelection;

    const Content &content() const { return m_content; }
    QList<Content> writes;
    QList<std::pair<qint64, KeptContent>> kept; // what the capture asked to keep alive
    mutable int reads = 0;

private:
    qint64 write(Content content)
    {
        writes.append(content);
        m_content = std::move(content);
        return ++m_changeCount;
    }

    Content m_content;
    qint64 m_changeCount = 1;
};

} // namespace brisklet::test
