#pragma once

#include "platform/input.h"

namespace brisklet::test {

class FakeInputSynthesizer final : public InputSynthesizer {
public:
    void postPasteKeystroke() override { ++pasteKeystrokes; }
    int pasteKeystrokes = 0;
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
