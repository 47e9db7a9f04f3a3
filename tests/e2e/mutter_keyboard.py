# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Brisklet developers
# Test helper: the keys of a person at a GNOME (mutter) Wayland desktop, through mutter's
# remote-desktop interface on the session bus; the same commands and answers as
# wayland_input_driver ("key NAME", "key ctrl+NAME", "type TEXT"; "ok" or "error: ...").
# A remote-desktop session moves the pointer only with a screen-cast stream: "move" is
# refused.
import sys
import time

from gi.repository import Gio, GLib

KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53,
           "Down": 0xFF54, "space": 0x20}
CONTROL = 0xFFE3


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1 and "a" <= name <= "z":
        return ord(name)
    return None


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    name = "org.gnome.Mutter.RemoteDesktop"
    path = None
    for _ in range(100):  # mutter takes its bus name a moment after its socket
        try:
            desktop = Gio.DBusProxy.new_sync(bus, 0, None, name, "/org/gnome/Mutter/RemoteDesktop", name, None)
            path = desktop.call_sync("CreateSession", None, 0, -1, None).unpack()[0]
            break
        except GLib.Error:
            time.sleep(0.1)
    if path is None:
        print("error: no remote-desktop session", flush=True)
        return 1
    session = Gio.DBusProxy.new_sync(bus, 0, None, name, path, name + ".Session", None)
    session.call_sync("Start", None, 0, -1, None)

    def press(symbol, pressed):
        session.call_sync("NotifyKeyboardKeysym", GLib.Variant("(ub)", (symbol, pressed)), 0, -1, None)

    print("ready mutter", flush=True)
    for line in sys.stdin:
        command, _, argument = line.rstrip("\n").partition(" ")
        if command == "key":
            held = []
            if argument.startswith("ctrl+"):
                held, argument = [CONTROL], argument[5:]
            keys = [keysym(argument)]
        elif command == "type":
            held, keys = [], [keysym("space" if letter == " " else letter) for letter in argument]
        else:
            print("error: mutter's remote desktop cannot do " + command, flush=True)
            continue
        if None in keys:
            print("error: no key in " + argument, flush=True)
            continue
        for symbol in held:
            press(symbol, True)
        for symbol in keys:
            press(symbol, True)
            press(symbol, False)
        for symbol in held:
            press(symbol, False)
        print("ok", flush=True)
    return 0


sys.exit(main())
