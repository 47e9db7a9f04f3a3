// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/input.h"

#include <QStringList>

namespace brisklet::test {

class FakeInputSynthesizer final : public InputSynthesizer {
public:
    void postPasteKeystroke() override { events.append("Ctrl+V"); }
    int pasteKeystrokes() const { return int(events.count("Ctrl+V")); }
    QStringList events;
};

// Permission the test grants or revokes by hand; counts checks and settings openings.
class FakeInputPermission final : public InputPermission {
public:
    bool isGranted() const override
    {
        ++checks;
        return granted;
    }
    void openSettings() override { ++settingsOpened; }
    bool granted = false;
    mutable int checks = 0;
    int settingsOpened = 0;
};

} // namespace brisklet::test
