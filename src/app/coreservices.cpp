// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "app/coreservices.h"

#include "model/clipboardpanelmodel.h"
#include "platform/processtextrecognizer.h"
#include "platform/qtscheduler.h"
#include "platform/wayland/waylandpasteboard.h"
#include "platform/wayland/waylandsession.h"
#include "platform/x11/x11input.h"
#include "platform/x11/x11pasteboard.h"
#include "platform/x11/x11workspace.h"
#include "store/clipboardstore.h"

#include <QLoggingCategory>
#include <QSettings>

Q_LOGGING_CATEGORY(lcClipboardPath, "brisklet.clipboard", QtInfoMsg)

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

} // namespace

CoreServices::CoreServices() = default;

CoreServices::~CoreServices()
{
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
    core->m_input = std::make_unique<x11::X11InputSynthesizer>();
    core->m_permission = std::make_unique<x11::X11InputPermission>();
    core->m_recognizer = std::make_unique<ProcessTextRecognizer>(*core->m_scheduler);
    if (beforeModel)
        beforeModel(*core->m_pasteboard);
    core->m_model = std::make_unique<ClipboardPanelModel>(
        PanelModelServices{*core->m_store, *core->m_pasteboard, *core->m_workspace, settings, *core->m_scheduler,
                           *core->m_clock, *core->m_input, *core->m_permission, *core->m_recognizer});
    return core;
}

} // namespace brisklet
