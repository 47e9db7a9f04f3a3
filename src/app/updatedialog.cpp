// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "app/updatedialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace brisklet {

namespace {

QString tr(const char *text)
{
    // Every string is translated in the "UpdateDialog" context, whatever code calls it.
    return QCoreApplication::translate("UpdateDialog", text);
}

} // namespace

UpdateDialog::~UpdateDialog()
{
    // The guarded pointer is null once the user closed the box, which deleted itself, and deleting
    // null does nothing.
    delete m_box.data();
}

QMessageBox *UpdateDialog::open(const QString &text, const QString &detail)
{
    delete m_box.data(); // a newer answer replaces the one still open
    auto *box = new QMessageBox;
    // Closing the box deletes it, and m_box then reads null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QLatin1String(windowTitle));
    box->setWindowIcon(QIcon::fromTheme(QStringLiteral("com.quorvane.brisklet"),
                                        QIcon::fromTheme(QStringLiteral("system-software-update"))));
    const QIcon icon = QIcon::fromTheme(QStringLiteral("system-software-update"));
    if (icon.isNull())
        box->setIcon(QMessageBox::Information);
    else
        box->setIconPixmap(icon.pixmap(48, 48));
    box->setTextFormat(Qt::PlainText); // versions and reasons come from the network
    box->setText(text + QStringLiteral("\n\n") + detail);
    box->setWindowModality(Qt::NonModal);
    m_box = box;
    return box;
}

void UpdateDialog::showUpdateFound(const AppcastItem &item, const QString &currentVersion)
{
    // The version from the feed is cut to 64 characters so a long value cannot stretch the box.
    QMessageBox *box = open(tr("Brisklet %1 is available").arg(item.displayVersion.left(64)),
                            tr("You have version %1.").arg(currentVersion));
    const QUrl page = appcast::downloadPage(item);
    // Only a valid download page gets a button, made the default; otherwise the box has a single
    // OK button.
    if (page.isValid()) {
        QPushButton *open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        QObject::connect(open, &QPushButton::clicked, open, [page] { QDesktopServices::openUrl(page); });
        box->setDefaultButton(open);
    }
    box->addButton(page.isValid() ? tr("Later") : tr("OK"), QMessageBox::RejectRole);
    // Raising and activating after show brings the box in front of other windows, since it is not
    // modal.
    box->show();
    box->raise();
    box->activateWindow();
}

void UpdateDialog::showUpToDate(const QString &currentVersion)
{
    QMessageBox *box = open(tr("You're up to date"), tr("Brisklet %1 is the newest version.").arg(currentVersion));
    box->addButton(QMessageBox::Ok);
    box->show();
    box->raise();
    box->activateWindow();
}

void UpdateDialog::showCheckFailed(const QString &reason)
{
    QMessageBox *box = open(tr("Brisklet could not check for updates"), reason);
    // The warning icon replaces the one open set.
    box->setIcon(QMessageBox::Warning);
    box->addButton(QMessageBox::Ok);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace brisklet
