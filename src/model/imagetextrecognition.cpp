// Recognising the words of captured images so that search finds them.
#include "model/clipboardpanelmodel.h"
#include "platform/textrecognizer.h"

#include <QPointer>

namespace brisklet {

void ClipboardPanelModel::startImageTextRecognitionIfNeeded(const ClipboardItem &item)
{
    if (item.imageTextStatus == ClipboardImageTextStatus::completed)
        return;
    const std::optional<QUrl> imageFile = imageFileURL(item);
    if (!imageFile)
        return;
    auto cancelled = std::make_shared<bool>(false);
    m_imageTextRecognitionTasks.append(cancelled);
    m_scheduler.after(std::chrono::milliseconds(0), [self = QPointer(this), item, url = *imageFile, cancelled] {
        if (self && !*cancelled)
            self->runImageTextRecognition(item, url, cancelled);
    });
}

void ClipboardPanelModel::cancelImageTextRecognitionTasks()
{
    for (const std::shared_ptr<bool> &cancelled : std::as_const(m_imageTextRecognitionTasks))
        *cancelled = true;
}

void ClipboardPanelModel::writeImageTextStatus(const ClipboardItem &item, ClipboardImageTextStatus status)
{
    // The item's earlier text and revision stay; errors are not reported.
    (void)m_store.updateItemImageText(item.id, item.imageText, status, m_clock.now(),
                                      item.imageTextRecognitionRevision);
}

void ClipboardPanelModel::refreshAfterRecognition(const QString &itemID)
{
    refreshItems(m_selectedItemID.value_or(itemID));
}

void ClipboardPanelModel::runImageTextRecognition(const ClipboardItem &item, const QUrl &imageFile,
                                                  const std::shared_ptr<bool> &cancelled)
{
    if (!m_store.updateItemImageText(item.id, item.imageText, ClipboardImageTextStatus::pending,
                                     m_clock.now(), item.imageTextRecognitionRevision)) {
        writeImageTextStatus(item, ClipboardImageTextStatus::failed);
        refreshAfterRecognition(item.id);
        return;
    }
    m_imageTextRecognizer.recognizeText(
        imageFile, [self = QPointer(this), item, cancelled](std::optional<ImageTextRecognitionResult> result) {
            if (!self)
                return;
            if (result) {
                if (*cancelled)
                    return; // a cancelled success writes nothing
                if (!self->m_store.updateItemImageText(item.id, result->text, ClipboardImageTextStatus::completed,
                                                       self->m_clock.now(), result->recognitionRevision))
                    self->writeImageTextStatus(item, ClipboardImageTextStatus::failed);
            } else {
                self->writeImageTextStatus(item, ClipboardImageTextStatus::failed);
            }
            self->refreshAfterRecognition(item.id);
        });
}

} // namespace brisklet
