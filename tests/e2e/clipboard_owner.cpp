// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Test helper that owns the X11 clipboard in ways real applications do:
//   clipboard_owner secret TEXT   offers TEXT marked as a password manager's secret
//   clipboard_owner silent        takes the clipboard and never answers a request
// Prints "owning" once it owns the clipboard, then runs until killed.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>
#include <unistd.h>
#include <xcb/xcb.h>

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "silent") == 0) {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
        xcb_set_selection_owner(c, window, atom->atom, XCB_CURRENT_TIME);
        free(atom);
        xcb_flush(c);
        std::printf("owning\n");
        std::fflush(stdout);
        for (;;)
            pause(); // requests pile up unanswered
    }
    if (argc < 3 || qstrcmp(argv[1], "secret") != 0)
        return 2;
    QGuiApplication app(argc, argv);
    auto *data = new QMimeData;
    data->setText(QString::fromLocal8Bit(argv[2]));
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    std::printf("owning\n");
    std::fflush(stdout);
    return app.exec();
}
