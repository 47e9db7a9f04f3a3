// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "fakes/fakeoverlay.h"
#include "modelharness.h"
#include "overlay/notchoverlaycontroller.h"

#include <QTest>

namespace brisklet::test {

// The overlay controller over a real model, with a fake panel, pointer and screen
// (1920 x 1080: the notch is (866, 0, 188, 34), the expanded strip (436, 0, 1048, 144)).
// Activating another window takes the keyboard from the panel, as on a real display.
struct OverlayHarness : Harness {
    FakeOverlayPanel panel;
    FakeScreenInfo screens;
    FakePointerMonitor pointer;
    std::unique_ptr<NotchOverlayController> controller;

    NotchOverlayController &startOverlay()
    {
        start();
        controller = std::make_unique<NotchOverlayController>(
            NotchOverlayController::Services{*model, panel, screens, pointer, workspace, scheduler});
        workspace.onActivate = [this](quint64) { panel.hasKeyboard = false; };
        controller->showCollapsedPanel();
        scheduler.advance(std::chrono::milliseconds(0));
        return *controller;
    }
    void hoverAt(QPointF position)
    {
        pointer.position = position;
        controller->handlePointerHover();
    }
    // The pointer moves in another application; the reaction runs on the next turn.
    void moveElsewhere(QPointF position, GlobalMouseEvent::Type type = GlobalMouseEvent::Type::mouseMoved)
    {
        pointer.position = position;
        pointer.send(type);
        scheduler.advance(std::chrono::milliseconds(0));
    }
    void expandByHover()
    {
        hoverAt(QPointF(960, 10)); // on the notch
        QVERIFY(controller->isExpanded());
    }
};

} // namespace brisklet::test
