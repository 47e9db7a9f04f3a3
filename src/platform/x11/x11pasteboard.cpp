// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "x11pasteboard.h"

#include <xcb/xcb.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include "xcbsupport.h"

namespace brisklet::x11 {

namespace {

// The window that owns CLIPBOARD now, asked on Qt's own connection.
xcb_window_t currentOwner()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return XCB_NONE;
    xcb_connection_t *c = x11->connection();
    const QByteArray name = "CLIPBOARD";
    XcbPointer<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom)
        return XCB_NONE;
    XcbPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    return owner ? owner->owner : XCB_NONE;
}

} // namespace

X11Pasteboard::X11Pasteboard(QObject *parent) : Pasteboard(parent)
{
    QPointer<X11Pasteboard> self(this);
    m_reader = std::make_unique<SelectionReader>([self](ClipboardSnapshot snapshot) {
        // Runs on the reader's thread: hand the snapshot to ours.
        QMetaObject::invokeMethod(
            self.data(),
            [self, snapshot = std::move(snapshot)]() mutable {
                if (self)
                    self->publish(std::move(snapshot));
            },
            Qt::QueuedConnection);
    });
}

X11Pasteboard::~X11Pasteboard() = default;

void X11Pasteboard::publish(ClipboardSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    ++m_changeCount;
    emit contentChanged();
}

qint64 X11Pasteboard::write(QMimeData *data, ClipboardSnapshot written)
{
    m_reader->beginOwnWrite();
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    m_reader->endOwnWrite(currentOwner());
    m_snapshot = std::move(written);
    return ++m_changeCount;
}

qint64 X11Pasteboard::clear()
{
    m_reader->beginOwnWrite();
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    m_reader->endOwnWrite(XCB_NONE);
    m_snapshot = {};
    return ++m_changeCount;
}

qint64 X11Pasteboard::writeString(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    return write(data, {.text = text});
}

qint64 X11Pasteboard::writeFileURLs(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    // File managers paste a copy of the files from this one.
    QByteArray gnome = "copy";
    for (const QUrl &url : urls)
        gnome += '\n' + url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return write(data, {.fileURLs = urls});
}

qint64 X11Pasteboard::writeImage(const QImage &image)
{
    auto *data = new QMimeData;
    data->setImageData(image);
    return write(data, {.image = image, .imagePNG = {}, .filePreview = {}});
}

} // namespace brisklet::x11
