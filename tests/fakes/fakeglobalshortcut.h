// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/globalshortcut.h"

#include <QList>

namespace brisklet::test {

// A keyboard where the test decides which combinations other programs hold; `press`
// plays the user pressing whatever is grabbed.
class FakeGlobalShortcut final : public GlobalShortcut {
public:
    Grab setShortcut(const QKeySequence &sequence, std::function<void()> activated) override
    {
        held = QKeySequence();
        m_activated = {};
        if (sequence.isEmpty())
            return Grab::Set;
        if (taken.contains(sequence))
            return Grab::Taken;
        held = sequence;
        m_activated = std::move(activated);
        return Grab::Set;
    }
    // The user presses `sequence` anywhere on the desktop.
    void press(const QKeySequence &sequence)
    {
        if (!held.isEmpty() && sequence == held && m_activated)
            m_activated();
    }

    // A fresh desktop: nothing grabbed, nothing taken.
    void reset()
    {
        held = QKeySequence();
        taken.clear();
        m_activated = {};
    }

    QKeySequence held;
    QList<QKeySequence> taken;

private:
    std::function<void()> m_activated;
};

} // namespace brisklet::test
