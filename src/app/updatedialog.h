// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/softwareupdater.h"

#include <QMessageBox>
#include <QPointer>

namespace brisklet {

// The update checker's alerts as a small window of their own: one at a time, never
// blocking the event loop. "Open Download Page" hands the release's page to the browser.
class UpdateDialog final : public UpdateAlerts {
public:
    static constexpr const char *windowTitle = "Brisklet Software Update";

    UpdateDialog() = default;
    ~UpdateDialog() override;

    void showUpdateFound(const AppcastItem &item, const QString &currentVersion) override;
    void showUpToDate(const QString &currentVersion) override;
    void showCheckFailed(const QString &reason) override;

    QMessageBox *current() const { return m_box; }

private:
    QMessageBox *open(const QString &text, const QString &detail);

    QPointer<QMessageBox> m_box;
};

} // namespace brisklet
