// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Test helper: a window with one focused text field that prints its text on every
// change ("text: ..."), so a test can see what a paste typed into it.
#include <QApplication>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("paste target"));
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("text: %s\n", qPrintable(text));
        std::fflush(stdout);
    });
    field.resize(400, 40);
    field.show();
    field.activateWindow();
    field.setFocus();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}
