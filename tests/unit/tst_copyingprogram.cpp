// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The program behind a clipboard owner's process, read from a /proc of files written
// here: each row of a table is a process (id, parent, group, session, short name and
// arguments), and every case names the owner the X server reported.
#include "platform/copyingprogram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace brisklet;

namespace {

struct Process {
    qint64 id;
    qint64 parent;
    qint64 group;
    qint64 session;
    QString shortName;
    QStringList arguments; // empty: a zombie's
};

void writeProc(const QString &root, const QList<Process> &processes)
{
    for (const Process &p : processes) {
        const QString dir = QStringLiteral("%1/%2").arg(root).arg(p.id);
        QDir().mkpath(dir);
        QFile stat(dir + "/stat");
        QVERIFY(stat.open(QIODevice::WriteOnly));
        stat.write(QStringLiteral("%1 (%2) %3 %4 %5 %6 34816 0 0\n")
                       .arg(p.id)
                       .arg(p.shortName)
                       .arg(p.arguments.isEmpty() ? "Z" : "S")
                       .arg(p.parent)
                       .arg(p.group)
                       .arg(p.session)
                       .toUtf8());
        QFile cmdline(dir + "/cmdline");
        QVERIFY(cmdline.open(QIODevice::WriteOnly));
        for (const QString &argument : p.arguments)
            cmdline.write(argument.toUtf8() + '\0');
    }
}

// A terminal (xterm, 100) running an interactive shell (101, session leader).
const QList<Process> terminal{{100, 1, 100, 100, "xterm", {"xterm"}}, {101, 100, 101, 101, "bash", {"bash"}}};

} // namespace

class TestCopyingProgram : public QObject {
    Q_OBJECT

private slots:
    void programBehindTheOwner_data();
    void programBehindTheOwner();
};

void TestCopyingProgram::programBehindTheOwner_data()
{
    QTest::addColumn<QList<Process>>("processes");
    QTest::addColumn<qint64>("owner");
    QTest::addColumn<QString>("program"); // empty: none found
    QTest::addColumn<QStringList>("related");

    QTest::newRow("application copying itself") << QList<Process>{{300, 1, 300, 300, "mousepad", {"/usr/bin/mousepad"}}}
                                                << qint64(300) << "mousepad" << QStringList{"mousepad"};
    QTest::newRow("xclip in the foreground under a shell in a terminal")
        << terminal + QList<Process>{{200, 101, 200, 101, "xclip", {"xclip", "-quiet"}}} << qint64(200) << "xterm"
        << QStringList{"xclip", "bash", "xterm"};
    QTest::newRow("zombie xclip still names its parent")
        << terminal + QList<Process>{{150, 101, 150, 101, "keepassxc-cli", {"keepassxc-cli", "clip", "db", "e"}},
                                     {200, 150, 150, 101, "xclip", {}}}
        << qint64(200) << "keepassxc-cli" << QStringList{"xclip", "keepassxc-cli"};
    // xclip forked (201 holds the copy), its parent exited and was collected: its job
    // (process group 150) tells what ran it.
    QTest::newRow("forked xclip of a program in its own job")
        << terminal + QList<Process>{{150, 101, 150, 101, "keepassxc-cli", {"keepassxc-cli", "clip", "db", "e"}},
                                     {201, 1, 150, 101, "xclip", {"xclip", "-selection", "clipboard"}}}
        << qint64(200) << "keepassxc-cli" << QStringList{"xclip", "keepassxc-cli"};
    QTest::newRow("forked xclip of a pipeline typed in a shell")
        << terminal + QList<Process>{{201, 1, 199, 101, "xclip", {"xclip", "-selection", "clipboard"}}} << qint64(200)
        << "xterm" << QStringList{"xclip", "bash", "xterm"};
    // A forked xclip of a program that waits for it (scrot -e '…; sleep 1'): the job's
    // shell is only a helper, the program is the latest of the job started before it.
    QTest::newRow("forked xclip of a program waiting for its command")
        << terminal + QList<Process>{{150, 101, 150, 101, "scrot", {"scrot", "-e", "xclip -i $f; sleep 1"}},
                                     {151, 150, 150, 101, "sh", {"sh", "-c", "xclip -i shot.png; sleep 1"}},
                                     {201, 1, 150, 101, "xclip", {"xclip", "-i", "shot.png"}},
                                     {202, 151, 150, 101, "sleep", {"sleep", "1"}}}
        << qint64(200) << "scrot" << QStringList{"xclip", "scrot", "sleep"};
    QTest::newRow("script under env names the script")
        << terminal + QList<Process>{{150, 101, 150, 101, "bash", {"bash", "/usr/bin/pass", "-c", "mail"}},
                                     {200, 150, 150, 101, "xclip", {"xclip"}}}
        << qint64(200) << "pass" << QStringList{"xclip", "pass"};
    QTest::newRow("sh -c command is a shell")
        << terminal + QList<Process>{{150, 101, 150, 101, "scrot", {"scrot", "-e", "xclip $f"}},
                                     {160, 150, 150, 101, "sh", {"sh", "-c", "xclip -i shot.png"}},
                                     {200, 160, 150, 101, "xclip", {"xclip", "-i", "shot.png"}}}
        << qint64(200) << "scrot" << QStringList{"xclip", "sh", "scrot"};
    QTest::newRow("owner and its helpers all gone") << terminal << qint64(200) << QString() << QStringList{};
    QTest::newRow("a daemon of its own session")
        << terminal + QList<Process>{{201, 1, 201, 201, "xsel", {"xsel", "-b"}}} << qint64(200) << QString()
        << QStringList{};
}

void TestCopyingProgram::programBehindTheOwner()
{
    QFETCH(QList<Process>, processes);
    QFETCH(qint64, owner);
    QFETCH(QString, program);
    QFETCH(QStringList, related);
    QTemporaryDir proc;
    writeProc(proc.path(), processes);
    const std::optional<CopyingProgram> found = ProcessTree(proc.path()).copyingProgram(owner);
    QCOMPARE(found ? found->name : QString(), program);
    QCOMPARE(found ? found->related : QStringList(), related);
}

QTEST_GUILESS_MAIN(TestCopyingProgram)

#include "tst_copyingprogram.moc"
