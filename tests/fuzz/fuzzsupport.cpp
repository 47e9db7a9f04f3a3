// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "fuzzsupport.h"

#include <QGuiApplication>

namespace brisklet::fuzz {

void startApplication(char *program)
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A decoder complains about most inputs, thousands of times a second, which slows
    // the fuzzer and buries the report of a real fault. A fatal message still aborts.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // Never deleted: Qt's own globals are torn down around it at exit (deleted from an
    // exit handler, it left Qt's font caches behind as leaks).
    static int argc = 1;
    static char *argv[] = {program, nullptr};
    new QGuiApplication(argc, argv);
}

} // namespace brisklet::fuzz

// fontconfig leaves one pattern of the first font an SVG's text asks for unreachable at
// exit, whatever the input. Not ours to fix, and the same in every run.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
