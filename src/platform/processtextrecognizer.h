// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/scheduler.h"
#include "platform/textrecognizer.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <memory>

class QProcess;

namespace brisklet {

// Text recognition in a process of its own (brisklet-recognizer), one image at a time,
// at low priority. The process starts with OpenMP limited to one thread (a limit the
// library reads only when a process starts), its crash or memory spike on a hostile
// image cannot touch the panel, and its memory goes back to the system when it ends.
//
// The worker is run as `<program> <image file>`; it prints its revision on the first
// line and the recognised text after it, and exits with 0. Anything else, or no answer
// within the time limit (the process is then killed), is a failed recognition.
class ProcessTextRecognizer final : public QObject, public ImageTextRecognizing {
    Q_OBJECT

public:
    explicit ProcessTextRecognizer(Scheduler &scheduler, QString program = defaultProgram(),
                                   std::chrono::milliseconds timeLimit = std::chrono::minutes(2));
    ~ProcessTextRecognizer() override;

    void recognizeText(const QUrl &imageFile, Completion done) override;

    // brisklet-recognizer beside the running program (a build tree, or a relocated
    // install), else in the installed helper directory.
    static QString defaultProgram();

private:
    struct Job {
        QString path;
        Completion done;
    };
    void startNext();
    void finish(std::optional<ImageTextRecognitionResult> result);

    Scheduler &m_scheduler;
    QString m_program;
    std::chrono::milliseconds m_timeLimit;
    std::deque<Job> m_queue;
    std::unique_ptr<QProcess> m_process;
    ScheduledTask m_deadline;
};

} // namespace brisklet
