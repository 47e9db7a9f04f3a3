// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "notchoverlaycontroller.h"

#include "model/clipboardpanelmodel.h"
#include "overlay/overlaypanel.h"
#include "platform/workspace.h"

#include <QPointer>

namespace brisklet {

using namespace overlaygeometry;
using namespace std::chrono_literals;

NotchOverlayController::NotchOverlayController(const Services &services, QObject *parent)
    : QObject(parent)
    , m_model(services.model)
    , m_panel(services.panel)
    , m_screens(services.screens)
    , m_pointer(services.pointer)
    , m_workspace(services.workspace)
    , m_scheduler(services.scheduler)
    , m_paste(services.model, services.panel, services.workspace, services.scheduler)
{
    // Reactions run one turn later, so they see the model's new value.
    nextTurn([](NotchOverlayController &self) { self.handleSettingsPageChange(); });
    connect(&m_model, &ClipboardPanelModel::isShowingSettingsChanged, this,
            [this] { nextTurn([](NotchOverlayController &self) { self.handleSettingsPageChange(); }); });
    connect(m_model.settings(), &PanelSettings::usesTwoRowClipboardLayoutChanged, this,
            [this] { nextTurn([](NotchOverlayController &self) { self.handleRowLayoutChange(); }); });
    m_workspace.setDesktopChangeHandler([self = QPointer(this)] {
        if (self)
            self->nextTurn([](NotchOverlayController &controller) { controller.handleActiveSpaceChange(); });
    });
    m_pointer.setGlobalMouseHandler([self = QPointer(this)](const GlobalMouseEvent &event) {
        if (self)
            self->nextTurn([event](NotchOverlayController &controller) { controller.handleGlobalMouseEvent(event); });
    });
}

NotchOverlayController::~NotchOverlayController()
{
    m_pointer.setGlobalMouseHandler({});
    m_workspace.setDesktopChangeHandler({});
}

ScheduledTask NotchOverlayController::later(std::chrono::milliseconds delay,
                                            std::function<void(NotchOverlayController &)> action)
{
    return m_scheduler.after(delay, [self = QPointer(this), action = std::move(action)] {
        if (self)
            action(*self);
    });
}

void NotchOverlayController::nextTurn(std::function<void(NotchOverlayController &)> action)
{
    later(0ms, std::move(action)).detach();
}

// --- geometry --------------------------------------------------------------------------

std::optional<ScreenGeometry> NotchOverlayController::targetScreen() const
{
    return m_hasPanel ? m_screens.screenAt(m_panel.frame().center()) : m_screens.primaryScreen();
}

std::optional<ScreenGeometry> NotchOverlayController::pointerScreen() const
{
    return m_screens.screenAt(m_pointer.pointerPosition());
}

void NotchOverlayController::moveToScreen(const ScreenGeometry &screen)
{
    if (!m_hasPanel)
        return;
    if (const std::optional<ScreenGeometry> current = targetScreen(); current && current->frame == screen.frame)
        return;
    m_panel.setFrame(m_isExpanded ? panelFrame(currentExpandedSize(screen), screen)
                                  : overlaygeometry::collapsedNotchRect(screen),
                     std::nullopt);
    placeCollapsedCaps();
}

void NotchOverlayController::placeCollapsedCaps()
{
    const std::optional<ScreenGeometry> panelScreen = targetScreen();
    QList<QRectF> caps;
    for (const ScreenGeometry &screen : m_screens.screens()) {
        if (!panelScreen || screen.frame != panelScreen->frame)
            caps.append(overlaygeometry::collapsedNotchRect(screen));
    }
    m_panel.setCollapsedCaps(caps);
}

QRectF NotchOverlayController::collapsedNotchRect() const
{
    const std::optional<ScreenGeometry> screen = targetScreen();
    return screen ? overlaygeometry::collapsedNotchRect(*screen) : m_panel.frame();
}

bool NotchOverlayController::isPointerOutsideCollapsedHoverZone() const
{
    return !m_hasPanel || !grown(collapsedNotchRect(), hoverForgiveness).contains(m_pointer.pointerPosition());
}

QSizeF NotchOverlayController::currentExpandedSize(const ScreenGeometry &screen) const
{
    return expandedSize(screen, m_model.isShowingSettings(), m_model.settings()->usesTwoRowClipboardLayout());
}

// --- showing ---------------------------------------------------------------------------

void NotchOverlayController::showCollapsedPanel()
{
    const std::optional<ScreenGeometry> screen = m_screens.primaryScreen();
    if (!screen)
        return;
    m_hasPanel = true;
    m_panel.setContentExpanded(false);
    m_panel.setFrame(overlaygeometry::collapsedNotchRect(*screen), std::nullopt);
    m_panel.orderFront();
    placeCollapsedCaps();
}

void NotchOverlayController::setExpanded(bool expanded, bool animated, bool preservingSettings)
{
    setExpanded(expanded, animated, preservingSettings, KeyboardReturn::toPasteTarget);
}

void NotchOverlayController::setExpanded(bool expanded, bool animated, bool preservingSettings, KeyboardReturn keyboard)
{
    if (expanded) {
        m_collapseTask.cancel();
    } else {
        m_hoverPreviewFrame.reset();
        endShortcutActivationCollapseGrace();
        m_rowLayoutCollapseGraceTask.cancel();
        m_isRowLayoutCollapseGraceActive = false;
        m_dragStartCollapseTask.cancel();
        m_isDraggingClipboardItem = false;
    }
    if (expanded == m_isExpanded || !m_hasPanel)
        return;
    const std::optional<ScreenGeometry> screen = targetScreen();
    if (!screen)
        return;

    if (expanded) {
        m_paste.rememberTarget();
        if (m_model.isShowingSettings() && !preservingSettings)
            m_model.setShowingSettings(false);
    } else {
        if (m_model.isShowingSettings())
            suppressHoverExpansionAfterSettingsCollapse();
        // Folded from the keyboard or by a paste, the panel leaves the pointer on the
        // strip: it opens again once the pointer has left, not at the next motion over
        // it, which would take the keyboard back from the window it was just given to.
        if (!isPointerOutsideCollapsedHoverZone())
            m_requiresPointerExitBeforeHoverExpansion = true;
    }
    m_isExpanded = expanded;
    const QSizeF size = expanded ? currentExpandedSize(*screen) : QSizeF(notchWidth(*screen), collapsedHeight);
    const std::optional<std::chrono::milliseconds> animation =
        animated ? std::optional(expanded ? expandAnimation : collapseAnimation) : std::nullopt;
    // Growing, the frame goes first so the page is made knowing its final size;
    // shrinking, the page goes first so it is not laid out again on the way down.
    if (!expanded)
        m_panel.setContentExpanded(false);
    m_panel.setFrame(panelFrame(size, *screen), animation);
    if (expanded) {
        m_panel.setContentExpanded(true);
        m_keyboardSettleTask.cancel();
        m_isKeyboardReturnAwaitingDragEnd = false;
        m_panel.makeKey();
        return;
    }
    // The keyboard the panel borrowed goes back: a folded panel must not keep typing
    // away from the window the user works in.
    switch (keyboard) {
    case KeyboardReturn::toPasteTarget: handKeyboardBack(); break;
    case KeyboardReturn::whereClickPutIt:
        // The keyboard goes to the window the click went to. Window managers do not
        // always move it there themselves: the window the keyboard came from they still
        // count as focused, and they were seen to leave it with the panel after a click
        // into another window now and then.
        if (m_panel.returnsKeyboardItself()) {
            // The compositor moves it with the click; whatever the panel still has a
            // moment later it lets go.
            settleKeyboardLater(true);
        } else if (const std::optional<quint64> clicked = m_workspace.windowUnderPointer()) {
            if (m_panel.holdsKeyboard())
                m_workspace.activateWindow(*clicked);
            settleKeyboardLater(false, clicked);
        } else {
            settleKeyboardLater(true); // the bare desktop
        }
        break;
    case KeyboardReturn::nowhere: settleKeyboardLater(false); break;
    case KeyboardReturn::afterDrag: m_isKeyboardReturnAwaitingDragEnd = true; break;
    case KeyboardReturn::byCaller: break;
    }
    placeCollapsedCaps();
}

void NotchOverlayController::handKeyboardBack()
{
    m_keyboardSettleTask.cancel();
    m_isKeyboardReturnAwaitingDragEnd = false;
    if (m_panel.holdsKeyboard()) {
        const std::optional<quint64> target = keyboardReturnTarget();
        if (!target) {
            m_panel.resignKey();
            return;
        }
        m_workspace.activateWindow(*target);
    }
    // A focus request of the panel's still on its way can land after the fold, and a
    // window that has gone cannot take the keyboard: look again a few times before the
    // user types on, and give the keyboard up if it cannot go back.
    watchKeyboardAfterFold(int(outsideClickFocusSettle / lateKeyboardRecheck));
}

std::optional<quint64> NotchOverlayController::keyboardReturnTarget() const
{
    return m_panel.returnsKeyboardItself() ? std::nullopt : m_paste.target();
}

void NotchOverlayController::watchKeyboardAfterFold(int checksLeft)
{
    m_keyboardSettleTask = later(lateKeyboardRecheck, [checksLeft](NotchOverlayController &self) {
        if (self.m_isExpanded)
            return;
        if (self.m_panel.holdsKeyboard()) {
            const std::optional<quint64> target = self.keyboardReturnTarget();
            if (checksLeft <= 1 || !target) {
                self.m_panel.resignKey();
                return;
            }
            self.m_workspace.activateWindow(*target);
        }
        if (checksLeft > 1)
            self.watchKeyboardAfterFold(checksLeft - 1);
    });
}

void NotchOverlayController::settleKeyboardLater(bool handBack, std::optional<quint64> clicked,
                                                 std::chrono::milliseconds delay)
{
    m_keyboardSettleTask = later(delay, [handBack, clicked](NotchOverlayController &self) {
        if (self.m_isExpanded || !self.m_panel.holdsKeyboard())
            return;
        if (clicked) {
            self.m_workspace.activateWindow(*clicked);
            self.settleKeyboardLater(false);
        } else if (handBack) {
            self.handKeyboardBack();
        } else {
            self.m_panel.resignKey();
        }
    });
}

void NotchOverlayController::relayoutExpandedPanel()
{
    if (!m_isExpanded || !m_hasPanel)
        return;
    const std::optional<ScreenGeometry> screen = targetScreen();
    if (!screen)
        return;
    m_panel.setFrame(panelFrame(currentExpandedSize(*screen), *screen), std::nullopt);
}

void NotchOverlayController::showFromCommand(bool settings)
{
    if (m_hasPanel)
        m_panel.orderFront();
    else
        showCollapsedPanel();
    // The panel opens where the user is: on the screen that holds the pointer.
    if (const std::optional<ScreenGeometry> screen = pointerScreen())
        moveToScreen(*screen);
    m_hoverExpansionSuppressionTask.cancel();
    m_isHoverExpansionSuppressed = false;
    m_requiresPointerExitBeforeHoverExpansion = false;
    beginShortcutActivationCollapseGrace();
    // Opened from the keyboard, the panel is used from the keyboard: it stays open while
    // it has the keyboard, wherever the pointer is, until the user closes it.
    m_isCommandKeyboardHoldActive = true;
    if (settings)
        m_model.setShowingSettings(true);
    else if (m_model.isShowingSettings())
        m_model.setShowingSettings(false);
    setExpanded(true, true, settings);
    if (m_hasPanel) {
        m_panel.orderFront();
        m_panel.makeKey();
    }
}

void NotchOverlayController::showPanelFromCommand()
{
    showFromCommand(false);
}

void NotchOverlayController::showSettingsFromCommand()
{
    showFromCommand(true);
}

// --- pointer -----------------------------------------------------------------------------

void NotchOverlayController::handlePointerHover()
{
    endShortcutActivationCollapseGrace();
    if (m_isHoverExpansionSuppressed || !m_hasPanel)
        return;
    // Every screen has its collapsed strip; the one under the pointer opens.
    const std::optional<ScreenGeometry> screen = pointerScreen();
    if (!screen || !overlaygeometry::collapsedNotchRect(*screen).contains(m_pointer.pointerPosition()))
        return;
    if (m_requiresPointerExitBeforeHoverExpansion) {
        if (!isPointerOutsideCollapsedHoverZone())
            return;
        m_requiresPointerExitBeforeHoverExpansion = false;
    }
    moveToScreen(*screen);
    setExpanded(true, true, false);
}

void NotchOverlayController::handlePointerExit()
{
    // Folded, the window is the strip itself: leaving it is the exit a hover waits for
    // after a fold under the pointer, even when the pointer is back before a motion
    // elsewhere was seen.
    if (!m_isExpanded)
        m_requiresPointerExitBeforeHoverExpansion = false;
    scheduleCollapse();
}

void NotchOverlayController::scheduleCollapse()
{
    if (m_isDraggingClipboardItem)
        return;
    m_collapseTask = later(m_hoverPreviewFrame ? hoverPreviewCollapseDelay : collapseDelay,
                           [](NotchOverlayController &self) { self.collapseIfPointerOutside(true); });
}

void NotchOverlayController::collapseIfPointerOutside(bool respectingRowLayoutGrace)
{
    collapseIfPointerOutside(respectingRowLayoutGrace, KeyboardReturn::toPasteTarget);
}

void NotchOverlayController::collapseIfPointerOutside(bool respectingRowLayoutGrace, KeyboardReturn keyboard)
{
    if (m_isDraggingClipboardItem || (respectingRowLayoutGrace && m_isRowLayoutCollapseGraceActive) || !m_hasPanel)
        return;
    if (m_requiresPointerExitBeforeHoverExpansion && isPointerOutsideCollapsedHoverZone())
        m_requiresPointerExitBeforeHoverExpansion = false;

    // The target of a running animation, not where the panel is drawn at the moment.
    QRectF current = m_panel.frame();
    if (const std::optional<ScreenGeometry> screen = targetScreen()) {
        current = m_isExpanded ? panelFrame(currentExpandedSize(*screen), *screen)
                               : overlaygeometry::collapsedNotchRect(*screen);
    }
    const QPointF pointer = m_pointer.pointerPosition();
    const bool inside = grown(current, hoverForgiveness).contains(pointer) ||
                        (m_hoverPreviewFrame && grown(*m_hoverPreviewFrame, hoverForgiveness).contains(pointer));
    if (inside)
        endShortcutActivationCollapseGrace();
    else if (!m_isShortcutActivationCollapseGraceActive &&
             !(m_isCommandKeyboardHoldActive && m_isExpanded && m_panel.holdsKeyboard()))
        setExpanded(false, true, false, keyboard);
}

void NotchOverlayController::updateHoverPreviewFrame(const std::optional<QRectF> &frame)
{
    m_hoverPreviewFrame = frame;
    if (frame && grown(*frame, hoverForgiveness).contains(m_pointer.pointerPosition())) {
        m_collapseTask.cancel();
        endShortcutActivationCollapseGrace();
    }
}

void NotchOverlayController::handleClipboardDragStarted()
{
    m_isDraggingClipboardItem = true;
    m_collapseTask.cancel();
    m_dragStartCollapseTask = later(dragStartCollapseDelay, [](NotchOverlayController &self) {
        if (self.m_isDraggingClipboardItem)
            self.setExpanded(false, false, false, KeyboardReturn::afterDrag);
    });
}

void NotchOverlayController::handleMouseReleased()
{
    m_dragStartCollapseTask.cancel();
    m_isDraggingClipboardItem = false;
    // The drop has been made: the keyboard can go back without raising its window
    // over the drop target during the drag.
    if (m_isKeyboardReturnAwaitingDragEnd && !m_isExpanded)
        handKeyboardBack();
    collapseIfPointerOutside(true);
}

void NotchOverlayController::handleGlobalMouseEvent(const GlobalMouseEvent &event)
{
    switch (event.type) {
    case GlobalMouseEvent::Type::leftMouseUp: handleMouseReleased(); break;
    case GlobalMouseEvent::Type::leftMouseDown:
        // A click elsewhere collapses even during the row-layout grace, and the
        // keyboard stays with the window the click went to.
        endShortcutActivationCollapseGrace();
        collapseIfPointerOutside(false, KeyboardReturn::whereClickPutIt);
        break;
    default: collapseIfPointerOutside(true);
    }
}

// --- graces and suppression -------------------------------------------------------------

void NotchOverlayController::beginShortcutActivationCollapseGrace()
{
    m_isShortcutActivationCollapseGraceActive = true;
    m_shortcutActivationCollapseGraceTask = later(shortcutActivationCollapseGrace, [](NotchOverlayController &self) {
        self.m_isShortcutActivationCollapseGraceActive = false;
        self.collapseIfPointerOutside(true);
    });
}

void NotchOverlayController::endShortcutActivationCollapseGrace()
{
    m_shortcutActivationCollapseGraceTask.cancel();
    m_isShortcutActivationCollapseGraceActive = false;
    // Whatever ends the grace early (the pointer on the panel, a click elsewhere, a
    // fold) ends the keyboard's hold too; the grace's own end does not.
    m_isCommandKeyboardHoldActive = false;
}

void NotchOverlayController::suppressHoverExpansionAfterSettingsCollapse()
{
    m_isHoverExpansionSuppressed = true;
    m_requiresPointerExitBeforeHoverExpansion = true;
    m_hoverExpansionSuppressionTask = later(settingsCollapseHoverSuppression, [](NotchOverlayController &self) {
        self.m_isHoverExpansionSuppressed = false;
    });
}

void NotchOverlayController::beginRowLayoutCollapseGrace()
{
    if (!m_isExpanded)
        return;
    m_collapseTask.cancel();
    m_isRowLayoutCollapseGraceActive = true;
    m_rowLayoutCollapseGraceTask = later(rowLayoutCollapseGrace, [](NotchOverlayController &self) {
        self.m_isRowLayoutCollapseGraceActive = false;
        self.collapseIfPointerOutside(true);
    });
}

void NotchOverlayController::handleRowLayoutChange()
{
    beginRowLayoutCollapseGrace();
    relayoutExpandedPanel();
}

void NotchOverlayController::handleSettingsPageChange()
{
    if (!m_isExpanded || !m_hasPanel || !targetScreen())
        return;
    m_panel.setContentExpanded(true);
    relayoutExpandedPanel();
}

void NotchOverlayController::handleActiveSpaceChange()
{
    m_collapseTask.cancel();
    // The target may be on the desktop just left: activating it would switch back.
    setExpanded(false, false, false, KeyboardReturn::nowhere);
}

// --- paste -------------------------------------------------------------------------------

void NotchOverlayController::performPaste()
{
    if (!m_paste.prepare())
        return;
    setExpanded(false, true, false, KeyboardReturn::byCaller);
    m_paste.deliver();
}

} // namespace brisklet
