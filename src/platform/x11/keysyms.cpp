// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "keysyms.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace brisklet::x11 {

unsigned long keysymFor(Qt::Key key)
{
    // Both ranges are consecutive, so an offset maps them: Qt::Key_V is Key_A + 21, giving XK_a +
    // 21, which is XK_v; digits and F1 to F24 work the same way.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    // X names Page Up and Page Down Prior and Next.
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Comma: return XK_comma;
    case Qt::Key_Period: return XK_period;
    case Qt::Key_Semicolon: return XK_semicolon;
    case Qt::Key_Slash: return XK_slash;
    case Qt::Key_Backslash: return XK_backslash;
    case Qt::Key_Minus: return XK_minus;
    case Qt::Key_Equal: return XK_equal;
    // Every key without an entry gives NoSymbol, which is 0, so callers can test the result
    // against zero.
    default: return NoSymbol;
    }
}

} // namespace brisklet::x11
