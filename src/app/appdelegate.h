// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "app/failurenotices.h"

#include <QIcon>
#include <QObject>

#include <memory>

class QSettings;
class QSystemTrayIcon;
class QMenu;

namespace brisklet {

class ClipboardItemListModel;
class ClipboardStrip;
class CoreServices;
class DesktopEntryDirectory;
class DesktopNotifier;
class GlobalShortcut;
class NotchOverlayController;
class QtScreenInfo;
class QuickOverlayPanel;
class ShortcutRecorder;
class SiteIcons;
class AppcastUpdater;
class QtScheduler;
class QuitOnSignals;
class SystemClock;
class UpdateCoordinator;
class UpdateDialog;
class HoverPreview;
class HoverPreviewWindow;
class LeaveTrackingPointerMonitor;
class PanelKeyboard;
namespace x11 {
class X11ActiveWindowWatch;
class X11GlobalShortcut;
class X11KeyboardFocus;
class X11PointerMonitor;
} // namespace x11

// Builds the application's object graph at launch, in order, and keeps it until quit:
// the store, the panel model, the overlay and its window, and the tray menu. Without
// a store only the tray menu is there.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QSettings &settings, QObject *parent = nullptr);
    ~AppDelegate() override;

    // False when the history store could not be opened (the panel is then absent).
    bool launch();
    // The in-process notifications "briskletShowPanel" and "briskletShowSettings".
    void handleCommand(const QString &command);
    // Brisklet's own icon, for the tray and every window.
    static QIcon applicationIcon();

private:
    // Opens the history and builds the panel on it; false (and a notice) without it.
    bool openHistory();
    void installTrayMenu();
    void applyDesktopEntryVisibility(bool shown);

    QSettings &m_settings;
    // A session that ends quits Brisklet as its Quit command does.
    std::unique_ptr<QuitOnSignals> m_quitOnSignals;
    // Updates work without a history, so they come first and have their own clock.
    std::unique_ptr<QtScheduler> m_updateScheduler;
    std::unique_ptr<SystemClock> m_updateClock;
    std::unique_ptr<UpdateDialog> m_updateDialog;
    std::unique_ptr<AppcastUpdater> m_updater;
    std::unique_ptr<UpdateCoordinator> m_updates;
    std::unique_ptr<CoreServices> m_core;
    std::unique_ptr<x11::X11PointerMonitor> m_pointer;
    // Under a Wayland compositor: the pointer as the panel can tell it (see the class).
    std::unique_ptr<LeaveTrackingPointerMonitor> m_waylandPointer;
    std::unique_ptr<DesktopEntryDirectory> m_applications;
    std::unique_ptr<QtScreenInfo> m_screens;
    std::unique_ptr<ClipboardItemListModel> m_items;
    std::unique_ptr<ClipboardStrip> m_strip;
    std::unique_ptr<SiteIcons> m_siteIcons;
    std::unique_ptr<HoverPreview> m_hoverPreview;
    std::unique_ptr<HoverPreviewWindow> m_hoverPreviewWindow;
    std::unique_ptr<PanelKeyboard> m_keyboard;
    std::unique_ptr<x11::X11KeyboardFocus> m_keyboardFocus;
    std::unique_ptr<QuickOverlayPanel> m_panel;
    std::unique_ptr<x11::X11ActiveWindowWatch> m_activeWindowWatch; // under a Wayland compositor
    std::unique_ptr<NotchOverlayController> m_controller;
    std::unique_ptr<GlobalShortcut> m_shortcut;
    std::unique_ptr<ShortcutRecorder> m_shortcutRecorder;
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<DesktopNotifier> m_notifier;
    FailureNotices m_captureFailures; // a full disk fails every copy: told with measure
};

} // namespace brisklet
