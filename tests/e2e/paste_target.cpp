// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Test helper: a window with one focused text field that prints its text on every
// change ("text: ..."), so a test can see what a paste typed into it. Dropped file
// lists are printed too ("uris: ..."), and "drag entered" when a drag comes over the
// field, so that a test lets go only then; the window sits at 300,500, 400x40, titled
// "paste target", unless the arguments name another title and place: TITLE X Y.
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

#include <cstdio>

namespace {

class Field final : public QLineEdit {
protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        std::printf("drag entered\n");
        std::fflush(stdout);
        if (event->mimeData()->hasUrls() && !event->mimeData()->hasText())
            event->acceptProposedAction();
        else
            QLineEdit::dragEnterEvent(event);
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasUrls() && !event->mimeData()->hasText())
            event->acceptProposedAction();
        else
            QLineEdit::dragMoveEvent(event);
    }
    void dropEvent(QDropEvent *event) override
    {
        if (event->mimeData()->hasUrls()) { // offered as text/uri-list
            QStringList uris;
            for (const QUrl &url : event->mimeData()->urls())
                uris << url.toString();
            std::printf("uris: %s\n", qPrintable(uris.join(QLatin1Char(' '))));
            std::fflush(stdout);
        }
        if (event->mimeData()->hasText())
            QLineEdit::dropEvent(event);
        else
            event->acceptProposedAction();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool placed = arguments.size() >= 4;
    Field field;
    field.setWindowTitle(placed ? arguments[1] : QStringLiteral("paste target"));
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("text: %s\n", qPrintable(text));
        std::fflush(stdout);
    });
    field.setGeometry(placed ? arguments[2].toInt() : 300, placed ? arguments[3].toInt() : 500, 400, 40);
    field.show();
    field.activateWindow();
    field.setFocus();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}
