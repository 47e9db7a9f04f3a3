// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/textrecognizer.h"

#include <QList>

namespace brisklet::test {

// Records every recognition request; the test finishes each by hand.
class FakeRecognizer final : public ImageTextRecognizing {
public:
    struct Request {
        QUrl imageFile;
        Completion done;
    };
    void recognizeText(const QUrl &imageFile, Completion done) override
    {
        requests.append({imageFile, std::move(done)});
    }
    void succeed(qsizetype index, const QString &text, int revision = 50300)
    {
        requests[index].done(ImageTextRecognitionResult{text, revision});
    }
    void fail(qsizetype index) { requests[index].done(std::nullopt); }

    QList<Request> requests;
};

} // namespace brisklet::test
