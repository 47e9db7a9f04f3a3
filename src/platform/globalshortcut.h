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

    enum class Grab {
        Set,        // held (or, for an empty combination, released)
        UnknownKey, // the key has no place on this keyboard or cannot be grabbed
        Taken,      // another program holds the combination
        Unavailable // there is no display to grab it on
    };

    // Replaces the combination (an empty one removes it); `activated` runs on the main
    // thread when the combination's key is released. Unless the result is Set, no
    // combination is held afterwards.
    virtual Grab setShortcut(const QKeySequence &sequence, std::function<void()> activated) = 0;
};

} // namespace brisklet
