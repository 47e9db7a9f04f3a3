// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/applicationdirectory.h"

namespace brisklet::test {

class FakeApplicationDirectory final : public ApplicationDirectory {
public:
    std::optional<QString> displayName(const QString &applicationId) const override
    {
        if (const auto it = names.constFind(applicationId); it != names.constEnd())
            return *it;
        return std::nullopt;
    }
    QHash<QString, QString> names;
};

} // namespace brisklet::test
