// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QKeySequence>

#include <functional>

namespace brisklet {

// A key combination that works whatever application has the keyboard.
class GlobalShortcut {
public:
    GlobalShortcut() = default;
    virtual ~GlobalShortcut() = default;
    GlobalShortcut(const GlobalShortcut &) = delete;
    GlobalShortcut &operator=(const GlobalShortcut &) = delete;

    // Replaces the combination (an empty one removes it); `activated` runs on the main
    // thread when the combination's key is released. False when it cannot be had
    // (another program holds it, or the key is unknown).
    virtual bool setShortcut(const QKeySequence &sequence, std::function<void()> activated) = 0;
};

} // namespace brisklet
