// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "processtextrecognizer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>

#include <sys/resource.h>

Q_LOGGING_CATEGORY(lcRecognizer, "brisklet.platform", QtWarningMsg)

namespace brisklet {

namespace {

// Recognised text beyond this is not text a screenshot holds: the worker misbehaves.
constexpr qint64 maximumOutputBytes = 4 * 1024 * 1024;
// The worker's exit code when its English data cannot be loaded.
constexpr int engineUnavailableExitCode = 3;

} // namespace

ProcessTextRecognizer::ProcessTextRecognizer(Scheduler &scheduler, QString program, std::chrono::milliseconds timeLimit)
    : m_scheduler(scheduler)
    , m_program(std::move(program))
    , m_timeLimit(timeLimit)
{
}

ProcessTextRecognizer::~ProcessTextRecognizer()
{
    m_deadline.cancel();
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QString ProcessTextRecognizer::defaultProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/brisklet-recognizer");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStringLiteral(BRISKLET_HELPER_DIR "/brisklet-recognizer");
}

void ProcessTextRecognizer::recognizeText(const QUrl &imageFile, Completion done)
{
    m_queue.push_back({imageFile.toLocalFile(), std::move(done)});
    if (!m_process)
        startNext();
}

void ProcessTextRecognizer::startNext()
{
    if (m_queue.empty())
        return;
    m_process = std::make_unique<QProcess>();
    QProcess *process = m_process.get();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // One thread: Tesseract's OpenMP threads make it several times slower on a small
    // machine, and recognition is background work.
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    // Tesseract narrates on its error stream; the exit code says what matters.
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { setpriority(PRIO_PROCESS, 0, 10); });

    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process->bytesAvailable() > maximumOutputBytes) {
            qCWarning(lcRecognizer) << "the recogniser wrote more than" << maximumOutputBytes << "bytes; stopped";
            process->kill();
        }
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit) {
            qCWarning(lcRecognizer) << "the recogniser stopped abnormally";
            finish(std::nullopt);
            return;
        }
        if (exitCode == engineUnavailableExitCode)
            qCWarning(lcRecognizer) << "the recogniser could not load Tesseract's English data";
        if (exitCode != 0 || process->bytesAvailable() > maximumOutputBytes) {
            finish(std::nullopt);
            return;
        }
        const QByteArray output = process->readAllStandardOutput();
        const qsizetype end = output.indexOf('\n');
        bool isNumber = false;
        const int revision = output.left(end).toInt(&isNumber);
        if (end < 0 || !isNumber) {
            qCWarning(lcRecognizer) << "the recogniser's answer has no revision line";
            finish(std::nullopt);
            return;
        }
        finish(ImageTextRecognitionResult{QString::fromUtf8(output.mid(end + 1)), revision});
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or kill also ends in finished()
        qCWarning(lcRecognizer) << "cannot start the recogniser" << m_program << ":" << process->errorString();
        finish(std::nullopt);
    });

    QPointer<ProcessTextRecognizer> self(this);
    m_deadline = m_scheduler.after(m_timeLimit, [self, process] {
        if (!self || self->m_process.get() != process)
            return;
        qCWarning(lcRecognizer) << "the recogniser took longer than" << self->m_timeLimit.count() << "ms; stopped";
        process->kill(); // finished() reports the failure
    });
    process->start(m_program, {m_queue.front().path});
}

void ProcessTextRecognizer::finish(std::optional<ImageTextRecognitionResult> result)
{
    m_deadline.cancel();
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    // The process object is deleted later: this runs inside one of its signals.
    m_process.release()->deleteLater();
    startNext();
    job.done(std::move(result));
}

} // namespace brisklet
