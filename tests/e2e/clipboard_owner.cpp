// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Test helper that owns the X11 clipboard in ways real applications do:
//   clipboard_owner secret TEXT   offers TEXT marked as a password manager's secret
//   clipboard_owner silent        takes the clipboard and never answers a request
//   clipboard_owner slow-hint TEXT   offers TEXT and a password manager's hint, and
//                                    answers the hint only after 1.5 s
//   clipboard_owner refused-hint TEXT   offers TEXT and the hint, and refuses the hint
//   clipboard_owner marked-secret TEXT   offers TEXT and the hint "secret", at once
//   clipboard_owner clears TEXT   offers TEXT, and clears the clipboard (owner None) for
//                                 each line on its standard input, printing "cleared"
//   clipboard_owner storm N       sets the clipboard to "storm 1" ... "storm N", 100 times a
//                                 second, then to "storm over", and prints "over"
//   clipboard_owner incr N        offers a text of N parts of 4096 bytes (part i is the letter
//                                 'a' + i % 26 repeated), always sent incrementally, a part
//                                 30 ms after it is asked for; prints "incr" when a
//                                 transfer starts and "sent" when its last part went
//   clipboard_owner incr-stall N  likewise, but sends the first part only, then nothing
//   clipboard_owner jpeg FILE     offers FILE's bytes as image/jpeg, sent whole at once
//   clipboard_owner many-formats N TEXT   offers TEXT, its TARGETS listing N more atom ids
//                                 after UTF8_STRING, none of which the server knows
//   clipboard_owner integer-text N   offers UTF8_STRING, and answers it with N 32-bit
//                                 INTEGERs
// Prints "owning" once it owns the clipboard, then runs until killed; the serving modes
// also print "served <target>" or "refused <target>" for every request they answer.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

// An owner written on bare XCB, so that it can answer late or refuse.
enum class Serving { slowHint, refusedHint, secret, clearsOnInput, jpeg, manyFormats, integerText };

// `text` is the text offered, or for jpeg the picture's bytes; `extraFormats` unknown
// atom ids follow the formats of manyFormats.
int serve(const QByteArray &text, Serving mode, uint32_t extraFormats = 0)
{
    const bool slowHint = mode == Serving::slowHint;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t hint = intern(c, "x-kde-passwordManagerHint");
    const xcb_atom_t jpeg = intern(c, "image/jpeg");
    // Like every careful owner, it takes the clipboard at a known server time and
    // refuses requests made before it: those were meant for the previous owner.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    xcb_timestamp_t since = XCB_CURRENT_TIME;
    while (since == XCB_CURRENT_TIME) {
        xcb_generic_event_t *event = xcb_wait_for_event(c);
        if (!event)
            return 1;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            since = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
        free(event);
    }
    xcb_set_selection_owner(c, window, clipboard, since);
    xcb_flush(c);
    std::printf("owning\n");
    std::fflush(stdout);
    for (;;) {
        // A line on standard input clears the clipboard (owner None) while running on.
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event && xcb_connection_has_error(c))
            return 1;
        if (!event) {
            poll(fds, mode == Serving::clearsOnInput ? 2 : 1, -1);
            if (fds[1].revents) {
                char line[64];
                if (!fgets(line, sizeof line, stdin))
                    return 0;
                xcb_set_selection_owner(c, XCB_NONE, clipboard, XCB_CURRENT_TIME);
                xcb_flush(c);
                std::printf("cleared\n");
                std::fflush(stdout);
            }
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            xcb_atom_t property = request->property;
            const char *name = "other";
            if (request->time != XCB_CURRENT_TIME && request->time < since) {
                property = XCB_NONE;
                name = "stale request";
            } else if (request->target == targets && mode == Serving::jpeg) {
                const xcb_atom_t offered[] = {targets, jpeg};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 2,
                                    offered);
                name = "TARGETS";
            } else if (request->target == targets && mode == Serving::manyFormats) {
                std::vector<xcb_atom_t> offered{targets, utf8};
                for (uint32_t i = 0; i < extraFormats; ++i)
                    offered.push_back(0x1000000 + i);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                    uint32_t(offered.size()), offered.data());
                name = "TARGETS";
            } else if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, utf8, hint};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                    mode == Serving::clearsOnInput || mode == Serving::integerText ? 2 : 3, offered);
                name = "TARGETS";
            } else if (request->target == jpeg && mode == Serving::jpeg) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, jpeg, 8,
                                    uint32_t(text.size()), text.constData());
                name = "image/jpeg";
            } else if (request->target == utf8 && mode == Serving::integerText) {
                const std::vector<uint32_t> numbers(extraFormats, 0x7fff7fff);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_INTEGER, 32,
                                    uint32_t(numbers.size()), numbers.data());
                name = "UTF8_STRING";
            } else if (request->target == utf8 && mode != Serving::jpeg) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, utf8, 8,
                                    uint32_t(text.size()), text.constData());
                name = "UTF8_STRING";
            } else if (request->target == hint && (slowHint || mode == Serving::secret)) {
                if (slowHint)
                    usleep(1500 * 1000);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_STRING, 8, 6,
                                    "secret");
                name = "x-kde-passwordManagerHint";
            } else {
                property = XCB_NONE; // refused
                name = request->target == hint ? "x-kde-passwordManagerHint" : "other";
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = property;
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
            xcb_flush(c);
            std::printf("%s %s\n", property == XCB_NONE ? "refused" : "served", name);
            std::fflush(stdout);
        }
        free(event);
    }
    return 0;
}

// A slow owner of a large text: every transfer is incremental (INCR), each part sent a
// while after the requestor deleted the last, as from a busy application.
int serveIncrementally(int parts, bool stall)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t incr = intern(c, "INCR");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("owning\n");
    std::fflush(stdout);
    constexpr int partBytes = 4096;
    constexpr int partDelayMs = 30;
    // The transfer under way: where it goes, the next part and when it is due.
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    int next = 0;
    bool asked = false;
    int dueIn = -1;
    for (;;) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event && xcb_connection_has_error(c))
            return 1;
        if (!event) {
            pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
            if (poll(&fd, 1, asked ? dueIn : -1) > 0)
                continue;
            if (!asked)
                continue;
            // The part that is due: the next slice, or the empty one that ends it.
            asked = false;
            const int length = next < parts ? partBytes : 0;
            const QByteArray part(length, char('a' + next % 26));
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, utf8, 8, uint32_t(length),
                                part.constData());
            xcb_flush(c);
            if (++next > parts) {
                std::printf("sent\n");
                std::fflush(stdout);
            }
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            xcb_atom_t answered = request->property;
            if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, utf8};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answered, XCB_ATOM_ATOM, 32, 2,
                                    offered);
            } else if (request->target == utf8) {
                // Hear when the requestor deletes each part, then announce the size.
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &mask);
                const uint32_t size = uint32_t(parts * partBytes);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answered, incr, 32, 1, &size);
                requestor = request->requestor;
                property = answered;
                next = 0;
                asked = false;
                std::printf("incr\n");
                std::fflush(stdout);
            } else {
                answered = XCB_NONE;
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = answered;
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
            xcb_flush(c);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
            // The requestor took the last part: the next is due after a while.
            if (notify->window == requestor && notify->atom == property && notify->state == XCB_PROPERTY_DELETE &&
                next <= parts && !(stall && next >= 1)) {
                asked = true;
                dueIn = partDelayMs;
            }
        }
        free(event);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && (qstrcmp(argv[1], "incr") == 0 || qstrcmp(argv[1], "incr-stall") == 0))
        return serveIncrementally(QByteArray(argv[2]).toInt(), qstrcmp(argv[1], "incr-stall") == 0);
    if (argc >= 3 && qstrcmp(argv[1], "jpeg") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        return serve(file.readAll(), Serving::jpeg);
    }
    if (argc >= 3 && qstrcmp(argv[1], "integer-text") == 0)
        return serve({}, Serving::integerText, uint32_t(QByteArray(argv[2]).toUInt()));
    if (argc >= 4 && qstrcmp(argv[1], "many-formats") == 0)
        return serve(argv[3], Serving::manyFormats, uint32_t(QByteArray(argv[2]).toUInt()));
    if (argc >= 3 && qstrcmp(argv[1], "slow-hint") == 0)
        return serve(argv[2], Serving::slowHint);
    if (argc >= 3 && qstrcmp(argv[1], "refused-hint") == 0)
        return serve(argv[2], Serving::refusedHint);
    if (argc >= 3 && qstrcmp(argv[1], "marked-secret") == 0)
        return serve(argv[2], Serving::secret);
    if (argc >= 3 && qstrcmp(argv[1], "clears") == 0)
        return serve(argv[2], Serving::clearsOnInput);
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
    if (argc >= 3 && qstrcmp(argv[1], "storm") == 0) {
        QGuiApplication app(argc, argv);
        const int total = QByteArray(argv[2]).toInt();
        int done = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &app, [&] {
            auto *data = new QMimeData;
            if (++done <= total) {
                data->setText(QStringLiteral("storm %1").arg(done));
            } else {
                data->setText(QStringLiteral("storm over"));
                timer.stop();
                std::printf("over\n");
                std::fflush(stdout);
            }
            QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        });
        timer.start(10);
        std::printf("owning\n");
        std::fflush(stdout);
        return app.exec();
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
