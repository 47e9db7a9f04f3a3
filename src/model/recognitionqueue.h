// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/scheduler.h"
#include "store/clipboarditem.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace brisklet {

class ClipboardStore;
class ImageTextRecognizing;

// Recognises the words of captured images so that search finds them: marks the item
// pending, hands the image to the recogniser and writes its text, or `failed`.
class RecognitionQueue final : public QObject {
    Q_OBJECT

public:
    RecognitionQueue(ClipboardStore &store, ImageTextRecognizing &recognizer, Scheduler &scheduler, Clock &clock,
                     QObject *parent = nullptr);
    ~RecognitionQueue() override;

    // Recognises the item's image file unless its text is recognised already.
    void startIfNeeded(const ClipboardItem &item, const std::optional<QUrl> &imageFile);
    // Recognitions not finished yet write nothing more (a failed one still writes
    // `failed`).
    void cancelAll();
    // Recognitions started and not finished.
    qsizetype taskCount() const { return m_tasks.size(); }

signals:
    // The item's recognition status or text was written (or could not be).
    void itemUpdated(const QString &itemID);

private:
    void run(const ClipboardItem &item, const QUrl &imageFile, const std::shared_ptr<bool> &cancelled);
    void writeStatus(const ClipboardItem &item, ClipboardImageTextStatus status);
    void finish(const std::shared_ptr<bool> &task, const QString &itemID);

    ClipboardStore &m_store;
    ImageTextRecognizing &m_recognizer;
    Scheduler &m_scheduler;
    Clock &m_clock;
    QList<std::shared_ptr<bool>> m_tasks; // each task's cancellation flag
};

} // namespace brisklet
