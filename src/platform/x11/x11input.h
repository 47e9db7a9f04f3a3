// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/input.h"

#include <memory>

namespace brisklet::x11 {

// A connection of Xlib's own, for XTEST.
struct XlibDisplay;

// Paste keystrokes through the XTEST extension, on a display connection of its own.
class X11InputSynthesizer final : public InputSynthesizer {
public:
    X11InputSynthesizer();
    ~X11InputSynthesizer() override;
    void postPasteKeystroke(QKeyCombination chord) override;

private:
    std::unique_ptr<XlibDisplay> m_display;
};

// Synthetic input is possible when the X server offers XTEST. The settings page is
// Brisklet's own help page about it.
class X11InputPermission final : public InputPermission {
public:
    X11InputPermission();
    ~X11InputPermission() override;
    // Asks the X server each time.
    bool isGranted() const override;
    void openSettings() override;
    QStringList guidance() const override;

private:
    std::unique_ptr<XlibDisplay> m_display;
};

} // namespace brisklet::x11
