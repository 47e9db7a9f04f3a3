// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/input.h"

#include <memory>

namespace brisklet::x11 {

// Ctrl+V through the XTEST extension, on a display connection of its own.
class X11InputSynthesizer final : public InputSynthesizer {
public:
    X11InputSynthesizer();
    ~X11InputSynthesizer() override;
    void postPasteKeystroke() override;
    void clickAt(QPointF position) override;

private:
    struct Display;
    std::unique_ptr<Display> m_display;
};

// Synthetic input is possible when the X server offers XTEST. The settings page is
// Brisklet's own help page about it.
class X11InputPermission final : public InputPermission {
public:
    X11InputPermission();
    bool isGranted() const override { return m_granted; }
    void openSettings() override;

private:
    bool m_granted = false;
};

} // namespace brisklet::x11
