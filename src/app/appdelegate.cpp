// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "appdelegate.h"

#include "app/coreservices.h"
#include "app/timinglog.h"
#include "app/updatecoordinator.h"
#include "app/updatedialog.h"
#include "model/clipboarditemlistmodel.h"
#include "model/clipboardpanelmodel.h"
#include "overlay/notchoverlaycontroller.h"
#include "overlay/quickoverlaypanel.h"
#include "platform/appcastupdater.h"
#include "platform/applicationdirectory.h"
#include "platform/desktopnotifier.h"
#include "platform/leavetrackingpointermonitor.h"
#include "platform/qtscheduler.h"
#include "platform/qtscreeninfo.h"
#include "platform/quitsignals.h"
#include "platform/wayland/portalglobalshortcut.h"
#include "platform/wayland/waylandsession.h"
#include "platform/x11/x11activewindowwatch.h"
#include "platform/x11/x11globalshortcut.h"
#include "platform/x11/x11input.h"
#include "platform/x11/x11keyboardfocus.h"
#include "platform/x11/x11pasteboard.h"
#include "platform/x11/x11pointermonitor.h"
#include "platform/x11/x11workspace.h"
#include "startatlogin.h"
#include "store/clipboardstore.h"
#include "ui/clipboardstrip.h"
#include "ui/fileicons.h"
#include "ui/hoverpreview.h"
#include "ui/hoverpreviewwindow.h"
#include "ui/panelkeyboard.h"
#include "ui/shortcutrecorder.h"
#include "ui/siteicons.h"
#include "ui/tileimages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSaveFile>
#include <QSettings>
#include <QSystemTrayIcon>

// Only warnings and above are on by default, so the qCInfo notice that copies are kept again stays
// silent unless logging rules enable info for this category.
Q_LOGGING_CATEGORY(lcApp, "brisklet.app", QtWarningMsg)

namespace brisklet {

// Only the signal handler is built here; the store, panel and tray wait for launch(), so a
// delegate that was never launched holds none of them.
AppDelegate::AppDelegate(QSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_quitOnSignals(std::make_unique<QuitOnSignals>())
{
}

AppDelegate::~AppDelegate()
{
    // The controller and the window go before the model they show.
    m_hoverPreviewWindow.reset();
    m_controller.reset();
    // The watch's callback calls keepAbove through a raw panel pointer, so it must go before
    // m_panel.
    m_activeWindowWatch.reset();
    m_panel.reset();
    // The keyboard was built on the model and the hover preview, so it goes before m_hoverPreview
    // and m_core.
    m_keyboard.reset();
    m_keyboardFocus.reset();
    m_hoverPreview.reset();
    // The strip was built on the model and m_items, so it goes before both.
    m_strip.reset();
    m_siteIcons.reset();
    m_items.reset();
    // m_core supplies the model, store, clock, scheduler and workspace the objects above were
    // built on, so it goes after all of them.
    m_core.reset();
    // m_updates was given m_updater's raw pointer, so it goes first. Members not reset here are
    // destroyed after this body in reverse declaration order.
    m_updates.reset();
    m_updater.reset();
}

// The update checker, the tray and the notifier come before the history, so updates and warnings
// work even when openHistory fails; launch's result is openHistory's.
bool AppDelegate::launch()
{
    // The panel is small and mostly still: Qt Quick's software renderer draws it for a
    // third of the memory an OpenGL context costs (Mesa alone holds about 70 MiB).
    // QT_QUICK_BACKEND still chooses another.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    // The update checker first, then what it reports is observed.
    m_updateScheduler = std::make_unique<QtScheduler>();
    m_updateClock = std::make_unique<SystemClock>();
    m_updateDialog = std::make_unique<UpdateDialog>();
    // The updater is given references to the scheduler, clock and dialog. Because they are
    // declared before it, they are destroyed after it.
    m_updater = std::make_unique<AppcastUpdater>(
        AppcastUpdater::Services{m_settings, *m_updateScheduler, *m_updateClock, *m_updateDialog},
        QCoreApplication::applicationVersion());
    m_updates = std::make_unique<UpdateCoordinator>(m_updater.get());
    m_updates->installObservers();

    // The tray comes before the notifier because the notifier's callback reads m_tray, and
    // openHistory may warn at once.
    installTrayMenu();
    m_notifier = std::make_unique<DesktopNotifier>([this](const QString &summary, const QString &body) {
        // installTrayMenu leaves m_tray null when the desktop has no tray, and the callback then
        // does nothing.
        if (m_tray)
            m_tray->showMessage(summary, body, QSystemTrayIcon::Warning);
    });
    return openHistory();
}

namespace {

// How the compositor of a Wayland session, if there is one, treats the panel's X window.
QuickOverlayPanel::WindowRole panelWindowRole()
{
    // Without WAYLAND_DISPLAY this is a plain X11 session.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QuickOverlayPanel::WindowRole::unmanaged;
    const std::optional<QStringList> globals = wayland::compositorGlobals();
    // If the compositor's globals cannot be read, the panel is treated as it is under X11.
    if (!globals)
        return QuickOverlayPanel::WindowRole::unmanaged;
    // KWin and mutter give the keyboard only to the X window they activate; wlroots
    // compositors give it to an unmanaged window when it is mapped.
    return wayland::compositorName(*globals) == QLatin1String("KWin") ||
                   wayland::compositorName(*globals) == QLatin1String("GNOME Shell (mutter)")
               ? QuickOverlayPanel::WindowRole::managed
               : QuickOverlayPanel::WindowRole::unmanagedRemapped;
}

} // namespace

// Reached from launch and again from handleCommand as long as m_controller is null. Everything
// after the store is built here, in dependency order.
bool AppDelegate::openHistory()
{
    QString error;
    m_core = CoreServices::create(m_settings, &error);
    if (!m_core) {
        qCWarning(lcApp) << "no history store:" << error;
        m_notifier->warn(tr("Brisklet cannot open your clipboard history"),
                         tr("%1\nNew copies are not kept. Start Brisklet again once this is mended.").arg(error));
        // Returning before m_controller is set is what makes handleCommand try again on the next
        // command.
        return false;
    }
    // Logged every time; shown when it starts, when its cause changes, every ten minutes
    // while it lasts, and when it is over.
    connect(&m_core->model(), &ClipboardPanelModel::captureFailed, this, [this](const QString &reason) {
        // The time comes from the core's clock, so the spacing between notices follows the same
        // clock as the rest of the model.
        if (m_captureFailures.failed(reason, m_core->clock().now()))
            m_notifier->warn(tr("Brisklet could not keep a copy"), reason);
    });
    connect(&m_core->model(), &ClipboardPanelModel::itemCaptured, this, [this] {
        // Every captured item reports success, but the notice appears only when succeeded()
        // returns true.
        if (m_captureFailures.succeeded()) {
            qCInfo(lcApp) << "copies are kept again";
            m_notifier->warn(tr("Brisklet keeps your copies again"),
                             tr("The problem that kept copies out of your history is over."));
        }
    });
    // The entry is rewritten on every open, so it follows both the current setting and the current
    // executable path.
    applyDesktopEntryVisibility(m_core->model().settings()->showDockIcon());
    // Application menus watch their directories and follow the rewritten entry at once.
    connect(m_core->model().settings(), &PanelSettings::showDockIconChanged, this,
            [this] { applyDesktopEntryVisibility(m_core->model().settings()->showDockIcon()); });
    StartAtLogin().applyFirstLaunchDefault(m_settings);
    m_updates->followAutomaticCheckSetting(m_core->model());
    // A read-only store still opens and the panel is built; the unknown migrations are named only
    // in the log.
    if (m_core->store().isReadOnly()) {
        const QString why = tr("This history was written by a newer version of Brisklet. It is shown, but new "
                               "copies are not kept until you update Brisklet.");
        qCWarning(lcApp).noquote() << why << "Unknown migrations:" << m_core->store().newerMigrations().join(", ");
        m_notifier->warn(tr("Brisklet shows this history read-only"), why);
    }
    // An empty path means nothing was moved. The notice shows only the file name, while the log
    // keeps the full path.
    if (const QString aside = m_core->store().setAsideLog(); !aside.isEmpty()) {
        qCWarning(lcApp).noquote() << "a write-ahead log that belongs to another history was moved to" << aside;
        m_notifier->warn(tr("Brisklet kept your history as it was"),
                         tr("A log file beside your history came from another copy of it (a restore or a copy of "
                            "the folder) and would have replaced your items. It was set aside as %1.")
                             .arg(QFileInfo(aside).fileName()));
    }

    m_applications = std::make_unique<DesktopEntryDirectory>();
    m_items = std::make_unique<ClipboardItemListModel>(m_core->model(), *m_applications, m_core->clock());
    m_screens = std::make_unique<QtScreenInfo>();
    // The X11 pointer monitor is always made; under a Wayland compositor it is wrapped below.
    m_pointer = std::make_unique<x11::X11PointerMonitor>();
    // Chosen once: it sets how keyboard focus is taken and whether the Wayland wrappers exist.
    const QuickOverlayPanel::WindowRole role = panelWindowRole();
    // Only the managed role focuses by activation; both unmanaged roles set input focus directly.
    m_keyboardFocus = std::make_unique<x11::X11KeyboardFocus>(role == QuickOverlayPanel::WindowRole::managed
                                                                  ? x11::X11KeyboardFocus::Way::byActivation
                                                                  : x11::X11KeyboardFocus::Way::setInputFocus);
    m_panel = std::make_unique<QuickOverlayPanel>(role);
    installTimingLog(*m_panel);
    // The panel gets a raw pointer, and the destructor resets m_keyboardFocus after m_panel so the
    // pointer outlives the panel.
    m_panel->setKeyboardFocus(m_keyboardFocus.get());
    PointerMonitor *pointer = m_pointer.get();
    // Taken for both managed and unmanagedRemapped, that is, whenever a Wayland compositor was
    // found.
    if (role != QuickOverlayPanel::WindowRole::unmanaged) {
        m_waylandPointer = std::make_unique<LeaveTrackingPointerMonitor>(*m_pointer);
        pointer = m_waylandPointer.get();
        m_activeWindowWatch =
            std::make_unique<x11::X11ActiveWindowWatch>([panel = m_panel.get()] { panel->keepAbove(); });
    }
    // pointer is the leave-tracking wrapper when there is one, so the controller reads the pointer
    // through it.
    m_controller = std::make_unique<NotchOverlayController>(NotchOverlayController::Services{
        m_core->model(), *m_panel, *m_screens, *pointer, m_core->workspace(), m_core->scheduler()});

    // The callbacks below capture these raw pointers rather than this; they depend on the
    // destructor resetting the callers before what they point at.
    NotchOverlayController *controller = m_controller.get();
    ClipboardPanelModel *model = &m_core->model();
    UpdateCoordinator *updates = m_updates.get();
    // Update checks the controller starts are passed on to the coordinator, which is also given
    // the controller in return.
    m_controller->onCheckForUpdates = [updates] { updates->checkForUpdates(); };
    m_updates->setOverlayController(controller);
    if (LeaveTrackingPointerMonitor *tracked = m_waylandPointer.get()) {
        QuickOverlayPanel *panel = m_panel.get();
        // The tracking monitor is told before the controller acts, so the controller's next
        // pointer reading already reflects the entry.
        m_panel->onMouseEntered = [controller, tracked] {
            tracked->pointerOver();
            controller->handlePointerHover();
        };
        // Moves share the entry handler, so each move marks the pointer as over the panel again.
        m_panel->onMouseMoved = m_panel->onMouseEntered;
        m_panel->onMouseExited = [controller, tracked, panel] {
            // The panel's frame at the moment of exit is what the tracker is told the pointer
            // left.
            tracked->pointerLeft(panel->frame());
            controller->handlePointerExit();
        };
    } else {
        // On plain X11 the controller reads the real pointer, so the events only notify it.
        m_panel->onMouseEntered = [controller] { controller->handlePointerHover(); };
        m_panel->onMouseMoved = [controller] { controller->handlePointerHover(); };
        m_panel->onMouseExited = [controller] { controller->handlePointerExit(); };
    }
    m_panel->onMouseReleased = [controller] { controller->handleMouseReleased(); };
    m_panel->onPrimaryAction = [controller] { controller->performPaste(); };
    m_panel->onCheckForUpdates = [controller] { controller->checkForUpdates(); };
    m_strip = std::make_unique<ClipboardStrip>(*model, *m_items);
    m_strip->onDragStarted = [controller] { controller->handleClipboardDragStarted(); };
    // The site icon endpoint comes from the stored settings under SiteIcons::endpointKey.
    m_siteIcons = std::make_unique<SiteIcons>(QUrl(m_settings.value(QLatin1String(SiteIcons::endpointKey)).toString()));
    // Registered before loadContent, so the QML can request images from it as soon as it loads.
    m_panel->engine()->addImageProvider(QLatin1String(SiteIcons::providerName), m_siteIcons->createImageProvider());
    m_hoverPreview = std::make_unique<HoverPreview>(*model, *m_strip, m_core->scheduler());
    // Built on the panel and its engine, which is why the destructor resets it first.
    m_hoverPreviewWindow =
        std::make_unique<HoverPreviewWindow>(*m_hoverPreview, *m_items, *m_panel, *m_panel->engine());
    // Each frame change, or its absence as an empty optional, is handed on to the controller.
    m_hoverPreviewWindow->onFrameChange = [controller](std::optional<QRectF> frame) {
        controller->updateHoverPreviewFrame(frame);
    };
    m_hoverPreviewWindow->onPointerLeft = [controller] { controller->scheduleCollapse(); };
    m_keyboard = std::make_unique<PanelKeyboard>(*model, *m_hoverPreview);
    m_keyboard->onPaste = [controller] { controller->performPaste(); };
    // Folding collapses the panel through the controller, by setting it not expanded.
    m_keyboard->onFold = [controller] { controller->setExpanded(false, true, false); };
    PanelKeyboard *keyboard = m_keyboard.get();
    QuickOverlayPanel *panel = m_panel.get();
    m_panel->onCommandModifierChanged = [keyboard](bool held) { keyboard->handleControlModifier(held); };
    m_panel->onKeyPress = [keyboard, panel](const QKeyEvent &key) { return keyboard->handleKeyPress(key, *panel); };
    // In a Wayland session an X11 grab sees keys only while an X11 window has focus: the
    // desktop's shortcut portal, where there is one, holds the key everywhere.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && wayland::PortalGlobalShortcut::isAvailable())
        m_shortcut = std::make_unique<wayland::PortalGlobalShortcut>();
    else
        m_shortcut = std::make_unique<x11::X11GlobalShortcut>();
    m_shortcutRecorder = std::make_unique<ShortcutRecorder>(m_settings, *m_shortcut,
                                                            [controller] { controller->showPanelFromCommand(); });
    ShortcutRecorder *recorder = m_shortcutRecorder.get();
    // Any intercepted event that is not a key press is treated as a release.
    m_panel->onKeyIntercept = [recorder](const QKeyEvent &key) {
        return key.type() == QEvent::KeyPress ? recorder->handleKeyPress(key.key(), key.modifiers())
                                              : recorder->handleKeyRelease(key.key(), key.modifiers());
    };
    // The QML engine takes ownership of image providers added to it, so these raw news are not
    // deleted here.
    m_panel->engine()->addImageProvider(QLatin1String(FileIconProvider::providerName), new FileIconProvider);
    m_panel->engine()->addImageProvider(QLatin1String(TileImageProvider::providerName), new TileImageProvider);
    // These names are the objects the QML content reads. A failed load is only logged: openHistory
    // still returns true and the panel is shown.
    if (!m_panel->loadContent({{QStringLiteral("items"), QVariant::fromValue<QObject *>(m_items.get())},
                               {QStringLiteral("panelModel"), QVariant::fromValue<QObject *>(model)},
                               {QStringLiteral("strip"), QVariant::fromValue<QObject *>(m_strip.get())},
                               {QStringLiteral("siteIcons"), QVariant::fromValue<QObject *>(m_siteIcons.get())},
                               {QStringLiteral("hoverPreview"), QVariant::fromValue<QObject *>(m_hoverPreview.get())},
                               {QStringLiteral("shortcutRecorder"), QVariant::fromValue<QObject *>(recorder)},
                               {QStringLiteral("keyboard"), QVariant::fromValue<QObject *>(keyboard)}}))
        qCWarning(lcApp) << "the panel's content did not load:" << m_panel->errors();
    // The user's recorded combination; there is none by default.
    m_shortcutRecorder->grabStored();
    // Shown last, once every callback the panel and controller call is installed.
    m_controller->showCollapsedPanel();
    return true;
}

// The command is dispatched only once the controller exists.
void AppDelegate::handleCommand(const QString &command)
{
    // Without its history this Brisklet still answers later starts, so they exit: it
    // tries the history again (the user may have mended it) and, failing, says why again.
    if (!m_controller && !openHistory())
        return;
    // Any other command is ignored.
    if (command == QLatin1String("briskletShowPanel"))
        m_controller->showPanelFromCommand();
    else if (command == QLatin1String("briskletShowSettings"))
        m_controller->showSettingsFromCommand();
}

void AppDelegate::installTrayMenu()
{
    // Without a tray m_tray stays null, and the notifier's callback then drops its messages.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // no tray on this desktop: the panel and `brisklet --show` remain
    m_trayMenu = std::make_unique<QMenu>();
    m_trayMenu->addAction(tr("Show Brisklet"), this, [this] { handleCommand(QStringLiteral("briskletShowPanel")); });
    m_trayMenu->addAction(tr("Settings"), this, [this] { handleCommand(QStringLiteral("briskletShowSettings")); });
    QAction *startAtLogin = m_trayMenu->addAction(tr("Start at Login"));
    startAtLogin->setCheckable(true);
    // The entry may change behind our back (the desktop's startup settings, `brisklet
    // --autostart`): the mark is read each time the menu opens.
    connect(m_trayMenu.get(), &QMenu::aboutToShow, startAtLogin,
            [startAtLogin] { startAtLogin->setChecked(StartAtLogin().isEnabled()); });
    // Qt toggles a checkable action before triggered fires, so a failed write puts the mark back
    // and explains why.
    connect(startAtLogin, &QAction::triggered, this, [this, startAtLogin](bool checked) {
        if (!StartAtLogin().choose(checked, m_settings)) {
            startAtLogin->setChecked(!checked);
            m_notifier->warn(tr("Brisklet could not change how it starts"),
                             tr("%1 could not be written.").arg(StartAtLogin::entryPath()));
        }
    });
    m_trayMenu->addSeparator();
    // Quit goes straight to the application's quit.
    m_trayMenu->addAction(tr("Quit"), qApp, &QCoreApplication::quit);
    m_tray = std::make_unique<QSystemTrayIcon>(applicationIcon());
    m_tray->setToolTip(QStringLiteral("Brisklet"));
    m_tray->setContextMenu(m_trayMenu.get());
    m_tray->show();
}

// Static, so any window can take the icon without a delegate.
QIcon AppDelegate::applicationIcon()
{
    // The installed theme's icon; the same picture built in, for a Brisklet run from
    // its build folder.
    return QIcon::fromTheme(QStringLiteral("com.quorvane.brisklet"),
                            QIcon(QStringLiteral(":/brisklet/com.quorvane.brisklet.svg")));
}

// Launchers and docks list Brisklet when the setting says so: the user's copy of its
// desktop entry says NoDisplay otherwise. The copy names this program by its full path
// and, like the installed entry, lets KWin show it the fake input it pastes with.
void AppDelegate::applyDesktopEntryVisibility(bool shown)
{
    // An empty or relative XDG_DATA_HOME is ignored in favour of ~/.local/share.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    const QString directory = dataHome + QStringLiteral("/applications");
    // If the directory cannot be made, the entry is left as it was, with no notice.
    if (!QDir().mkpath(directory))
        return;
    // QSaveFile writes a temporary file and replaces the entry only on commit, so a menu watching
    // the directory never reads half an entry.
    QSaveFile entry(directory + QStringLiteral("/com.quorvane.brisklet.desktop"));
    if (!entry.open(QIODevice::WriteOnly))
        return;
    const QString executable = QCoreApplication::applicationFilePath();
    // The executable path is quoted in Exec, so a path with spaces still runs; NoDisplay is the
    // inverse of shown.
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Brisklet\n"
                               "Comment=Clipboard history at the top of your screen\n"
                               "Exec=\"%1\" --show\nIcon=com.quorvane.brisklet\nCategories=Utility;\n"
                               "StartupWMClass=brisklet\nNoDisplay=%2\n"
                               "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
                    .arg(executable, shown ? QStringLiteral("false") : QStringLiteral("true"))
                    .toUtf8());
    // If the commit fails, the previous entry stays in place; the result is not checked.
    entry.commit();
}

} // namespace brisklet
