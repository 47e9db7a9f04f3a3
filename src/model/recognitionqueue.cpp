// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "model/recognitionqueue.h"

#include "model/modellogging.h"
#include "platform/textrecognizer.h"
#include "store/clipboardstore.h"

#include <QPointer>

namespace brisklet {

// The store, recogniser, scheduler and clock are held by reference and must outlive the queue.
RecognitionQueue::RecognitionQueue(ClipboardStore &store, ImageTextRecognizing &recognizer, Scheduler &scheduler,
                                   Clock &clock, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_recognizer(recognizer)
    , m_scheduler(scheduler)
    , m_clock(clock)
{
}

RecognitionQueue::~RecognitionQueue()
{
    // Flags every unfinished task so that a late successful callback writes nothing. Callbacks
    // that arrive after the queue itself is gone stop at their QPointer check.
    cancelAll();
}

void RecognitionQueue::startIfNeeded(const ClipboardItem &item, const std::optional<QUrl> &imageFile)
{
    // Nothing is started for text already recognised, for an item without an image file, or when
    // the store cannot be written.
    if (item.imageTextStatus == ClipboardImageTextStatus::completed || !imageFile || m_store.isReadOnly())
        return;
    // The flag is shared by m_tasks and the callbacks, so it lives until the last of them lets go.
    auto cancelled = std::make_shared<bool>(false);
    m_tasks.append(cancelled);
    m_scheduler
        .after(std::chrono::milliseconds(0),
               [self = QPointer(this), item, url = *imageFile, cancelled] {
                   if (!self)
                       return;
                   if (*cancelled) {
                       // A task cancelled before it ran is dropped without writing or signalling.
                       self->m_tasks.removeOne(cancelled); // cancelled before it ran
                       return;
                   }
                   self->run(item, url, cancelled);
               })
        .detach(); // its own flag cancels it
}

void RecognitionQueue::cancelAll()
{
    // Only the flags are set; each task leaves m_tasks when its callback next runs, so taskCount
    // does not drop at once.
    for (const std::shared_ptr<bool> &cancelled : std::as_const(m_tasks))
        *cancelled = true;
}

void RecognitionQueue::writeStatus(const ClipboardItem &item, ClipboardImageTextStatus status)
{
    // The item's earlier text and revision stay.
    if (auto written = m_store.updateItemImageText(item.id, item.imageText, status, m_clock.now(),
                                                   item.imageTextRecognitionRevision);
        !written)
        qCWarning(lcModel) << "a recognition status could not be stored:" << written.error().description();
}

void RecognitionQueue::finish(const std::shared_ptr<bool> &task, const QString &itemID)
{
    m_tasks.removeOne(task);
    emit itemUpdated(itemID);
}

void RecognitionQueue::run(const ClipboardItem &item, const QUrl &imageFile, const std::shared_ptr<bool> &cancelled)
{
    // If even the pending status cannot be written, failed is tried and the task ends without the
    // recogniser being asked.
    if (auto pending = m_store.updateItemImageText(item.id, item.imageText, ClipboardImageTextStatus::pending,
                                                   m_clock.now(), item.imageTextRecognitionRevision);
        !pending) {
        qCWarning(lcModel) << "an image could not be marked for recognition:" << pending.error().description();
        writeStatus(item, ClipboardImageTextStatus::failed);
        finish(cancelled, item.id);
        return;
    }
    m_recognizer.recognizeText(
        imageFile, [self = QPointer(this), item, cancelled](std::optional<ImageTextRecognitionResult> result) {
            if (!self)
                return;
            if (result) {
                // Cancellation is honoured only for a success; a failed recognition below still
                // writes failed.
                if (*cancelled) {
                    self->m_tasks.removeOne(cancelled);
                    return; // a cancelled success writes nothing
                }
                if (auto written =
                        self->m_store.updateItemImageText(item.id, result->text, ClipboardImageTextStatus::completed,
                                                          self->m_clock.now(), result->recognitionRevision);
                    !written) {
                    qCWarning(lcModel) << "recognised text could not be stored:" << written.error().description();
                    // If the text cannot be stored, failed is written with the item's earlier text
                    // kept.
                    self->writeStatus(item, ClipboardImageTextStatus::failed);
                }
            } else {
                self->writeStatus(item, ClipboardImageTextStatus::failed);
            }
            // Every path that reaches here, whether success, failed recognition or store error,
            // ends the task and signals the item.
            self->finish(cancelled, item.id);
        });
}

} // namespace brisklet
