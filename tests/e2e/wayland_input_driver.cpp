// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Test helper: the hands of a person at a Wayland desktop. It moves the pointer and
// presses keys through the compositor's own input protocols, so every window, native or
// Xwayland, gets them as it would get a person's: zwlr_virtual_pointer_v1 and
// zwp_virtual_keyboard_v1 (wlroots compositors such as sway), or
// org_kde_kwin_fake_input (KWin, which shows it only to programs its desktop file names).
//
// Commands on standard input, one a line, each answered "ok" once the compositor has
// taken it (or "error: ..."):
//   move X Y        the pointer to X,Y of the 1920x1080 output
//   key NAME        press and release a key: Right, Left, Escape, Return or a letter;
//                   ctrl+NAME holds Control around it
//   type TEXT       press and release each letter of TEXT (a-z and space)
// It prints "ready NAME" once it has its devices (NAME: wlroots or kde), "error: ..." and
// exits 1 when the compositor offers neither.
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The protocols' requests, as the compositors number them (the message tables
// wayland-scanner would write; no protocol file for these is packaged).
const wl_interface *noTypes[8] = {};

const wl_message virtualPointerRequests[] = {
    {"motion", "uff", noTypes},   {"motion_absolute", "uuuuu", noTypes},
    {"button", "uuu", noTypes},   {"axis", "uuf", noTypes},
    {"frame", "", noTypes},       {"axis_source", "u", noTypes},
    {"axis_stop", "uu", noTypes}, {"axis_discrete", "uufi", noTypes},
    {"destroy", "", noTypes},
};
const wl_interface virtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, virtualPointerRequests, 0, nullptr};
const wl_interface *createVirtualPointerTypes[] = {&wl_seat_interface, &virtualPointerInterface};
const wl_message virtualPointerManagerRequests[] = {
    {"create_virtual_pointer", "?on", createVirtualPointerTypes},
    {"destroy", "", noTypes},
};
const wl_interface virtualPointerManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2,
                                                     virtualPointerManagerRequests,     0, nullptr};

const wl_message virtualKeyboardRequests[] = {
    {"keymap", "uhu", noTypes},
    {"key", "uuu", noTypes},
    {"modifiers", "uuuu", noTypes},
    {"destroy", "", noTypes},
};
const wl_interface virtualKeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, virtualKeyboardRequests, 0, nullptr};
const wl_interface *createVirtualKeyboardTypes[] = {&wl_seat_interface, &virtualKeyboardInterface};
const wl_message virtualKeyboardManagerRequests[] = {
    {"create_virtual_keyboard", "on", createVirtualKeyboardTypes},
};
const wl_interface virtualKeyboardManagerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1,
                                                      virtualKeyboardManagerRequests,    0, nullptr};

const wl_message fakeInputRequests[] = {
    {"authenticate", "ss", noTypes},  {"pointer_motion", "ff", noTypes},
    {"button", "uu", noTypes},        {"axis", "uf", noTypes},
    {"touch_down", "2uff", noTypes},  {"touch_motion", "2uff", noTypes},
    {"touch_up", "2u", noTypes},      {"touch_cancel", "2", noTypes},
    {"touch_frame", "2", noTypes},    {"pointer_motion_absolute", "3ff", noTypes},
    {"keyboard_key", "4uu", noTypes},
};
const wl_interface fakeInputInterface = {"org_kde_kwin_fake_input", 4, 11, fakeInputRequests, 0, nullptr};

enum VirtualPointer : uint32_t { motionAbsolute = 1, frame = 4 };
enum VirtualKeyboard : uint32_t { keymap = 0, key = 1 };
enum FakeInput : uint32_t { authenticate = 0, pointerMotionAbsolute = 9, keyboardKey = 10 };

constexpr uint32_t outputWidth = 1920;
constexpr uint32_t outputHeight = 1080;

// Linux input key codes (US layout).
const std::map<std::string, uint32_t> &keyCodes()
{
    static const std::map<std::string, uint32_t> codes = {
        {"Escape", 1}, {"Return", 28}, {"Left", 105}, {"Right", 106}, {"Up", 103}, {"Down", 108}, {"space", 57},
        {"a", 30},     {"b", 48},      {"c", 46},     {"d", 32},      {"e", 18},   {"f", 33},     {"g", 34},
        {"h", 35},     {"i", 23},      {"j", 36},     {"k", 37},      {"l", 38},   {"m", 50},     {"n", 49},
        {"o", 24},     {"p", 25},      {"q", 16},     {"r", 19},      {"s", 31},   {"t", 20},     {"u", 22},
        {"v", 47},     {"w", 17},      {"x", 45},     {"y", 21},      {"z", 44},
    };
    return codes;
}

uint32_t now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return uint32_t(time.tv_sec * 1000 + time.tv_nsec / 1000000);
}

struct Globals {
    wl_seat *seat = nullptr;
    wl_proxy *pointerManager = nullptr;
    wl_proxy *keyboardManager = nullptr;
    wl_proxy *fakeInput = nullptr;
};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto *globals = static_cast<Globals *>(data);
    const auto bind = [&](const wl_interface *type, uint32_t most) {
        return static_cast<wl_proxy *>(wl_registry_bind(registry, name, type, std::min(version, most)));
    };
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = reinterpret_cast<wl_seat *>(bind(&wl_seat_interface, 1));
    else if (std::strcmp(interface, virtualPointerManagerInterface.name) == 0)
        globals->pointerManager = bind(&virtualPointerManagerInterface, 1);
    else if (std::strcmp(interface, virtualKeyboardManagerInterface.name) == 0)
        globals->keyboardManager = bind(&virtualKeyboardManagerInterface, 1);
    else if (std::strcmp(interface, fakeInputInterface.name) == 0)
        globals->fakeInput = bind(&fakeInputInterface, 4);
}

void globalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

class Hands {
public:
    virtual ~Hands() = default;
    virtual void move(uint32_t x, uint32_t y) = 0;
    virtual void key(uint32_t code, bool pressed) = 0;
};

class WlrootsHands final : public Hands {
public:
    WlrootsHands(wl_proxy *pointer, wl_proxy *keyboard) : m_pointer(pointer), m_keyboard(keyboard) {}
    // The keyboard types nothing before it has a keymap: the default US one.
    bool sendKeymap()
    {
        xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap *map = context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
        char *text = map ? xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
        bool sent = false;
        if (text) {
            const size_t size = std::strlen(text) + 1;
            const int fd = memfd_create("keymap", MFD_CLOEXEC);
            if (fd >= 0 && write(fd, text, size) == ssize_t(size)) {
                wl_proxy_marshal(m_keyboard, keymap, uint32_t(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1), fd, uint32_t(size));
                sent = true;
            }
            if (fd >= 0)
                close(fd);
            free(text);
        }
        xkb_keymap_unref(map);
        xkb_context_unref(context);
        return sent;
    }
    void move(uint32_t x, uint32_t y) override
    {
        wl_proxy_marshal(m_pointer, motionAbsolute, now(), x, y, outputWidth, outputHeight);
        wl_proxy_marshal(m_pointer, frame);
    }
    void key(uint32_t code, bool pressed) override
    {
        wl_proxy_marshal(m_keyboard, VirtualKeyboard::key, now(), code, uint32_t(pressed));
    }

private:
    wl_proxy *m_pointer;
    wl_proxy *m_keyboard;
};

class KdeHands final : public Hands {
public:
    explicit KdeHands(wl_proxy *fakeInput) : m_fakeInput(fakeInput)
    {
        wl_proxy_marshal(m_fakeInput, authenticate, "Brisklet tests", "drives the desktop in end-to-end tests");
    }
    void move(uint32_t x, uint32_t y) override
    {
        wl_proxy_marshal(m_fakeInput, pointerMotionAbsolute, wl_fixed_from_int(int(x)), wl_fixed_from_int(int(y)));
    }
    void key(uint32_t code, bool pressed) override
    {
        wl_proxy_marshal(m_fakeInput, keyboardKey, code, uint32_t(pressed));
    }

private:
    wl_proxy *m_fakeInput;
};

void reply(const std::string &text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        reply("error: no Wayland display");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);

    std::unique_ptr<Hands> hands;
    std::string name;
    if (globals.pointerManager && globals.keyboardManager && globals.seat) {
        auto *pointer =
            wl_proxy_marshal_constructor(globals.pointerManager, 0, &virtualPointerInterface, globals.seat, nullptr);
        auto *keyboard =
            wl_proxy_marshal_constructor(globals.keyboardManager, 0, &virtualKeyboardInterface, globals.seat, nullptr);
        auto wlroots = std::make_unique<WlrootsHands>(pointer, keyboard);
        if (!wlroots->sendKeymap()) {
            reply("error: no keymap");
            return 1;
        }
        hands = std::move(wlroots);
        name = "wlroots";
    } else if (globals.fakeInput) {
        hands = std::make_unique<KdeHands>(globals.fakeInput);
        name = "kde";
    } else {
        reply("error: the compositor offers no input protocol to this program");
        return 1;
    }
    if (wl_display_roundtrip(display) < 0) {
        reply("error: the compositor refused the input devices");
        return 1;
    }
    reply("ready " + name);

    std::string line;
    while (std::getline(std::cin, line)) {
        const size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (command == "move") {
            unsigned x = 0, y = 0;
            if (std::sscanf(argument.c_str(), "%u %u", &x, &y) != 2) {
                reply("error: move X Y");
                continue;
            }
            hands->move(x, y);
        } else if (command == "key" || command == "type") {
            std::string unknown;
            const auto tap = [&](const std::string &key) {
                const auto code = keyCodes().find(key);
                if (code == keyCodes().end()) {
                    unknown = key;
                    return;
                }
                hands->key(code->second, true);
                hands->key(code->second, false);
            };
            if (command == "key" && argument.rfind("ctrl+", 0) == 0) {
                constexpr uint32_t control = 29;
                hands->key(control, true);
                tap(argument.substr(5));
                hands->key(control, false);
            } else if (command == "key") {
                tap(argument);
            } else {
                for (char letter : argument)
                    tap(letter == ' ' ? std::string("space") : std::string(1, letter));
            }
            if (!unknown.empty()) {
                reply("error: no key " + unknown);
                continue;
            }
        } else {
            reply("error: unknown command " + command);
            continue;
        }
        if (wl_display_roundtrip(display) < 0) {
            reply("error: the compositor closed the connection");
            return 1;
        }
        reply("ok");
    }
    wl_display_disconnect(display);
    return 0;
}
