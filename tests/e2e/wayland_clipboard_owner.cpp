// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Test helper that owns the Wayland clipboard (through data control, as wl-copy does):
//   wayland_clipboard_owner HINT TEXT   offers TEXT and a password manager's hint: HINT is
//                                       the hint's value ("secret", "public"), or "slow"
//                                       (answered "secret" only after 1.5 s) or "refused"
//                                       (its pipe closed unanswered)
//   wayland_clipboard_owner storm N     sets the clipboard to "storm 1" ... "storm N", 100
//                                       times a second, then to "storm over", and prints
//                                       "over"
//   wayland_clipboard_owner offer TYPE [slowly]  offers its standard input's bytes (read
//                                       to the end) as TYPE alone, and prints "offered <ms>"
//                                       with the monotonic clock's time the selection was
//                                       set at; slowly: sends them in 5 parts 60 ms apart,
//                                       printing "sending" before the first; once: in one
//                                       write to the pipe as it was handed over, however
//                                       much of it that takes
// Prints "owning" once the clipboard is its own and "served <type>" for every request it
// answers; runs until its standard input closes (offer: until it is killed).
#include "platform/wayland/datacontrol.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

using namespace brisklet::wayland;
using Clock = std::chrono::steady_clock;

namespace {

struct Owner final : SourceEvents {
    std::string hint;
    std::string offeredType;                             // offer mode: the one type offered
    bool slowly = false;                                 // offer mode: in parts, a while apart
    bool once = false;                                   // offer mode: one write, not retried
    std::map<wl_proxy *, std::string> texts;             // of each source still on offer
    std::vector<std::pair<int, Clock::time_point>> late; // hint answers still due

    void send(wl_proxy *source, const char *mimeType, int fd) override
    {
        const std::string type = mimeType;
        if (!offeredType.empty() && once) {
            // As a program that writes once and never looks at what the write took.
            const std::string &bytes = texts[source];
            (void)!::write(fd, bytes.data(), bytes.size());
        } else if (!offeredType.empty()) {
            // All of it, however the reader's end of the pipe was made.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            const std::string &bytes = texts[source];
            const std::size_t part = slowly ? bytes.size() / 5 + 1 : bytes.size();
            if (slowly)
                std::printf("sending\n");
            for (std::size_t sent = 0; sent < bytes.size();) {
                if (slowly && sent > 0)
                    ::usleep(60 * 1000);
                const ssize_t n = ::write(fd, bytes.data() + sent, std::min(part, bytes.size() - sent));
                if (n <= 0)
                    break;
                sent += std::size_t(n);
            }
        } else if (type == "x-kde-passwordManagerHint") {
            if (hint == "slow") {
                late.emplace_back(fd, Clock::now() + std::chrono::milliseconds(1500));
                return;
            }
            if (hint != "refused")
                (void)!::write(fd, hint.data(), hint.size());
        } else {
            const std::string &text = texts[source];
            (void)!::write(fd, text.data(), text.size());
        }
        ::close(fd);
        std::printf("served %s\n", mimeType);
    }
    void cancelled(wl_proxy *source) override
    {
        texts.erase(source);
        destroyObject(source);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && !(argc == 4 && std::string(argv[1]) == "offer")) {
        std::fprintf(stderr, "usage: wayland_clipboard_owner HINT TEXT\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN); // a reader that gave up is no reason to stop
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct Globals {
        std::vector<std::pair<uint32_t, std::string>> all;
    } globals;
    static const wl_registry_listener listener{
        [](void *data, wl_registry *, uint32_t name, const char *interface, uint32_t) {
            static_cast<Globals *>(data)->all.emplace_back(name, interface);
        },
        [](void *, wl_registry *, uint32_t) {},
    };
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    QStringList names;
    for (const auto &global : globals.all)
        names << QString::fromStdString(global.second);
    const DataControlProtocol *protocol = chooseDataControl(names);
    if (!protocol) {
        std::fprintf(stderr, "no data-control protocol\n");
        return 1;
    }
    wl_proxy *manager = nullptr;
    wl_proxy *seat = nullptr;
    for (const auto &[name, interface] : globals.all) {
        if (!manager && interface == protocol->managerName)
            manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, protocol->manager, protocol->version));
        else if (!seat && interface == "wl_seat")
            seat = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
    wl_proxy *device = getDataDevice(manager, *protocol, seat);
    Owner owner;
    const bool storm = std::string(argv[1]) == "storm";
    const bool offerMode = std::string(argv[1]) == "offer";
    owner.hint = storm || offerMode ? std::string() : argv[1];
    std::string content = offerMode ? std::string() : std::string(argv[2]);
    if (offerMode) {
        owner.offeredType = argv[2];
        owner.slowly = argc == 4 && std::string(argv[3]) == "slowly";
        owner.once = argc == 4 && std::string(argv[3]) == "once";
        char buffer[65536];
        for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
            content.append(buffer, std::size_t(n));
    }
    const auto offer = [&](const std::string &text) {
        wl_proxy *source = createDataSource(manager, *protocol);
        listenToSource(source, &owner);
        owner.texts[source] = text;
        if (offerMode) {
            offerFormat(source, owner.offeredType.c_str());
        } else {
            for (const char *type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"})
                offerFormat(source, type);
        }
        if (!storm && !offerMode)
            offerFormat(source, "x-kde-passwordManagerHint");
        if (offerMode) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("offered %.3f\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
        }
        setSelection(device, source);
        wl_display_flush(display);
    };
    const int storms = storm ? std::atoi(argv[2]) : 0;
    offer(storm ? std::string("storm 1") : content);
    wl_display_roundtrip(display);
    std::printf("owning\n");
    for (int i = 2; i <= storms + 1; ++i) {
        // 100 times a second, serving whoever asks meanwhile.
        const auto next = Clock::now() + std::chrono::milliseconds(10);
        while (Clock::now() < next) {
            pollfd fd{wl_display_get_fd(display), POLLIN, 0};
            if (::poll(&fd, 1, 1) > 0)
                wl_display_dispatch(display);
        }
        offer(i <= storms ? "storm " + std::to_string(i) : std::string("storm over"));
        if (i > storms)
            std::printf("over\n");
    }

    for (;;) {
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {offerMode ? -1 : STDIN_FILENO, POLLIN, 0}};
        int timeout = -1;
        for (const auto &[fd, due] : owner.late)
            timeout = int(std::max<qint64>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count() + 1));
        ::poll(fds, 2, timeout);
        if (fds[1].revents) {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
        if (fds[0].revents && wl_display_dispatch(display) < 0)
            break;
        for (auto it = owner.late.begin(); it != owner.late.end();) {
            if (Clock::now() < it->second) {
                ++it;
                continue;
            }
            (void)!::write(it->first, "secret", 6);
            ::close(it->first);
            std::printf("served x-kde-passwordManagerHint\n");
            it = owner.late.erase(it);
        }
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
