// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "app/settingsfile.h"

#include <QString>

#include <functional>
#include <memory>

class QSettings;

namespace brisklet {

class ClipboardPanelModel;
class ClipboardStore;
class DesktopNotifier;
class InputPermission;
class InputSynthesizer;
class Pasteboard;
class ProcessTextRecognizer;
class QtScheduler;
class SystemClock;
namespace x11 {
class X11Pasteboard;
class X11Workspace;
} // namespace x11

// What every Brisklet program runs on, built in launch order: the history store, the
// clipboard (Wayland data control where the compositor offers it, else X11), the X11 workspace, the paste
// keystroke (the Wayland compositor's own path in a Wayland session, else XTEST), the
// recogniser process, and the panel model over them. brisklet and brisklet-capture both start from here.
class CoreServices final {
public:
    // nullptr when the history store cannot be opened; `error` then says why.
    // `beforeModel` runs once the clipboard exists and before the model watches it.
    static std::unique_ptr<CoreServices> create(QSettings &settings, QString *error,
                                                const std::function<void(Pasteboard &)> &beforeModel = {});
    ~CoreServices();
    CoreServices(const CoreServices &) = delete;
    CoreServices &operator=(const CoreServices &) = delete;

    ClipboardStore &store() { return *m_store; }
    QtScheduler &scheduler() { return *m_scheduler; }
    SystemClock &clock() { return *m_clock; }
    Pasteboard &pasteboard() { return *m_pasteboard; }
    // False when no clipboard could be watched (no X display, no data-control protocol).
    bool isWatchingClipboard() const { return m_watchingClipboard; }
    x11::X11Workspace &workspace() { return *m_workspace; }
    InputSynthesizer &input() { return *m_input; }
    ClipboardPanelModel &model() { return *m_model; }

private:
    CoreServices();
    void makeInput(QSettings &settings);

    std::unique_ptr<QtScheduler> m_scheduler;
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<ClipboardStore> m_store;
    std::unique_ptr<Pasteboard> m_pasteboard;
    bool m_watchingClipboard = false;
    std::unique_ptr<x11::X11Workspace> m_workspace;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<InputSynthesizer> m_input;
    std::unique_ptr<InputPermission> m_permission;
    std::unique_ptr<ProcessTextRecognizer> m_recognizer;
    std::unique_ptr<ClipboardPanelModel> m_model;
};

} // namespace brisklet
