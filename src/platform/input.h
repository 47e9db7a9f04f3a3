// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QKeyCombination>
#include <QStringList>

namespace brisklet {

// Sends synthetic input to whichever window has the keyboard focus.
class InputSynthesizer {
public:
    InputSynthesizer() = default;
    virtual ~InputSynthesizer() = default;
    InputSynthesizer(const InputSynthesizer &) = delete;
    InputSynthesizer &operator=(const InputSynthesizer &) = delete;

    // One press and release of `chord` (the target window's paste keystroke: Ctrl+V,
    // Ctrl+Shift+V, Shift+Insert...); does nothing when synthetic input is not possible
    // or the key has no symbol here.
    virtual void postPasteKeystroke(QKeyCombination chord) = 0;
};

// Whether this process may post synthetic input, and where the user learns to allow it.
class InputPermission {
public:
    InputPermission() = default;
    virtual ~InputPermission() = default;
    InputPermission(const InputPermission &) = delete;
    InputPermission &operator=(const InputPermission &) = delete;

    // True when synthetic input reaches other applications (an X server with XTEST).
    virtual bool isGranted() const = 0;
    // Shows the page that explains how to allow synthetic input; failures are silent.
    virtual void openSettings() = 0;
    // Where to look and what is missing, in three short lines for the access card (the
    // settings page says the rest).
    virtual QStringList guidance() const = 0;
};

} // namespace brisklet
