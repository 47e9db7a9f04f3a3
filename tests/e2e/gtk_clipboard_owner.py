#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Brisklet developers
# A GTK 3 window that copies its first argument, as any GTK editor does (GTK offers
# it as UTF8_STRING and, with CR LF line ends, as text/plain), each time a line comes
# on its standard input; prints "shown" and "copied", and exits when its input closes.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

window = Gtk.Window(title="GTK clipboard owner")
window.add(Gtk.Label(label="copies its argument"))
window.set_default_size(320, 120)
window.connect("destroy", Gtk.main_quit)


def shown(*_):
    print("shown", flush=True)


def command(source, condition):
    line = sys.stdin.readline()
    if not line:
        Gtk.main_quit()
        return False
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.argv[1], -1)
    print("copied", flush=True)
    return True


window.connect("map-event", shown)
window.show_all()
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, command)
Gtk.main()
