// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/input.h"

#include <QKeySequence>
#include <QStringList>

namespace brisklet::test {

class FakeInputSynthesizer final : public InputSynthesizer {
public:
    void postPasteKeystroke(QKeyCombination chord) override
    {
        events.append(QKeySequence(chord).toString(QKeySequence::PortableText));
    }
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
    QStringList guidance() const override { return lines; }
    bool granted = false;
    QStringList lines{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    mutable int checks = 0;
    int settingsOpened = 0;
};

} // namespace brisklet::test
