// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <Qt>

namespace brisklet::x11 {

// The X keysym of a Qt key on a US layout (letters lower-case); NoSymbol (0) for a key
// that has none here.
unsigned long keysymFor(Qt::Key key);

} // namespace brisklet::x11
