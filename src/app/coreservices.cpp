// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "app/coreservices.h"

#include "model/clipboardcapture.h"
#include "model/clipboardpanelmodel.h"
#include "platform/desktopnotifier.h"
#include "platform/processtextrecognizer.h"
#include "platform/qtscheduler.h"
#include "platform/wayland/portalremotedesktop.h"
#include "platform/wayland/waylandinput.h"
#include "platform/wayland/waylandpasteboard.h"
#include "platform/wayland/waylandsession.h"
#include "platform/x11/x11input.h"
#include "platform/x11/x11pasteboard.h"
#include "platform/x11/x11workspace.h"
#include "store/clipboardstore.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSettings>

Q_LOGGING_CATEGORY(lcClipboardPath, "brisklet.clipboard", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInputPath, "brisklet.input", QtInfoMsg)

namespace brisklet {

namespace {

// Wayland data control where the compositor offers it, else the X11 clipboard (an X
// session, or Xwayland's bridge on GNOME). The choice and its reason are logged once.
std::unique_ptr<Pasteboard> makePasteboard(bool *watching)
{
    const wayland::ClipboardPath path = wayland::chooseClipboardPath();
    if (path.wayland) {
        auto pasteboard = std::make_unique<wayland::WaylandPasteboard>();
        if (pasteboard->isWatching()) {
            qCInfo(lcClipboardPath).noquote() << path.reason;
            *watching = true;
            return pasteboard;
        }
    }
    qCInfo(lcClipboardPath).noquote() << (path.wayland
                                              ? QStringLiteral("X11: the data-control connection could not be set up")
                                              : path.reason);
    auto pasteboard = std::make_unique<x11::X11Pasteboard>();
    *watching = pasteboard->isWatching();
    return pasteboard;
}

QString keystrokePathName(wayland::KeystrokePath path)
{
    switch (path) {
    case wayland::KeystrokePath::virtualKeyboard: return QStringLiteral("zwp_virtual_keyboard_v1");
    case wayland::KeystrokePath::fakeInput: return QStringLiteral("org_kde_kwin_fake_input");
    case wayland::KeystrokePath::remoteDesktop: return QStringLiteral("the RemoteDesktop portal");
    case wayland::KeystrokePath::none: break;
    }
    return QString();
}

} // namespace

// In a Wayland session the keystroke goes through the compositor, which delivers it to
// Wayland and X11 windows alike; XTEST reaches Xwayland's windows only, so it is what is
// left when the compositor offers no way. Where the compositor keeps keystrokes to
// remote-desktop sessions (GNOME), the RemoteDesktop portal makes one; its restore token
// lives in the settings, so the user is asked once. The choice is logged once.
void CoreServices::makeInput(QSettings &settings)
{
    std::optional<QStringList> globals;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        globals = wayland::compositorGlobals();
    if (!globals) {
        m_input = std::make_unique<x11::X11InputSynthesizer>();
        m_permission = std::make_unique<x11::X11InputPermission>();
        qCInfo(lcInputPath) << "paste keystrokes through XTEST";
        return;
    }
    m_notifier = std::make_unique<DesktopNotifier>(
        [](const QString &summary, const QString &) { qCInfo(lcInputPath).noquote() << summary; });
    std::unique_ptr<wayland::PortalRemoteDesktop> portal;
    if (wayland::chooseKeystrokePath(*globals) == wayland::KeystrokePath::none) {
        if (const uint version = wayland::PortalRemoteDesktop::version()) {
            // The restore token lets a program type into the desktop without asking again:
            // the file that keeps it is readable by the user alone (the settings file is
            // written through a save file, which keeps the mode).
            static const QString tokenKey = QStringLiteral("RemoteDesktop/restoreToken");
            const auto keepPrivate = [&settings] {
                QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            };
            const QString restoreToken = settings.value(tokenKey).toString();
            if (!restoreToken.isEmpty())
                keepPrivate();
            portal = std::make_unique<wayland::PortalRemoteDesktop>(version, restoreToken,
                                                                    [&settings, keepPrivate](const QString &token) {
                                                                        settings.setValue(tokenKey, token);
                                                                        settings.sync();
                                                                        keepPrivate();
                                                                    });
        }
    }
    const wayland::PortalRemoteDesktop *portalView = portal.get();
    auto input = std::make_unique<wayland::WaylandInputSynthesizer>(std::make_unique<x11::X11InputSynthesizer>(),
                                                                    *m_notifier, std::move(portal));
    const wayland::KeystrokePath path = input->path();
    const QString compositor = wayland::compositorName(*globals);
    if (path == wayland::KeystrokePath::none)
        qCInfo(lcInputPath).noquote() << QStringLiteral("no paste keystroke into Wayland windows: %1 offers no way; "
                                                        "XTEST reaches X11 windows")
                                             .arg(compositor);
    else
        qCInfo(lcInputPath).noquote()
            << QStringLiteral("paste keystrokes through %1 (%2)").arg(keystrokePathName(path), compositor);
    m_permission = std::make_unique<wayland::WaylandInputPermission>(path, compositor, portalView);
    m_input = std::move(input);
}

CoreServices::CoreServices() = default;

CoreServices::~CoreServices()
{
    // A copy still arriving when the quit came (a large one comes in parts) is captured
    // like any other if it arrives in time.
    if (m_model && m_pasteboard) {
        m_model->beginQuit(std::chrono::steady_clock::now() + ClipboardCapture::quitWorkTime);
        m_pasteboard->finishReading(ClipboardCapture::quitReadTime, ClipboardCapture::quitReadLimit);
    }
    // The model goes before the services it holds references to.
    m_model.reset();
}

std::unique_ptr<CoreServices> CoreServices::create(QSettings &settings, QString *error,
                                                   const std::function<void(Pasteboard &)> &beforeModel)
{
    std::unique_ptr<CoreServices> core(new CoreServices);
    auto store = ClipboardStore::open();
    if (!store) {
        if (error) {
            // Which file, so the user knows what to mend.
            const auto location = ClipboardStore::defaultDatabaseURL();
            *error = location ? QStringLiteral("%1 (%2)").arg(store.error().description(), location->toLocalFile())
                              : store.error().description();
        }
        return nullptr;
    }
    core->m_store = std::move(store).value();
    core->m_scheduler = std::make_unique<QtScheduler>();
    core->m_clock = std::make_unique<SystemClock>();
    core->m_pasteboard = makePasteboard(&core->m_watchingClipboard);
    core->m_workspace = std::make_unique<x11::X11Workspace>();
    core->makeInput(settings);
    core->m_recognizer = std::make_unique<ProcessTextRecognizer>(*core->m_scheduler);
    if (beforeModel)
        beforeModel(*core->m_pasteboard);
    core->m_model = std::make_unique<ClipboardPanelModel>(
        PanelModelServices{*core->m_store, *core->m_pasteboard, *core->m_workspace, settings, *core->m_scheduler,
                           *core->m_clock, *core->m_input, *core->m_permission, *core->m_recognizer});
    return core;
}

} // namespace brisklet
