// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "result.h"

#include <QDateTime>

#include <functional>
#include <vector>

namespace brisklet::sql {
class Connection;
}

namespace brisklet {

inline constexpr const char *migrationLedgerTable = "migration_ledger";

struct Migration {
    const char *identifier;
    std::function<Result<void>(sql::Connection &)> steps;
};

// The history schema's migrations in the order they are applied.
std::vector<Migration> clipboardMigrations(std::function<QDateTime()> clock);

// Applies every migration whose identifier the ledger does not hold yet, each in its
// own transaction together with its ledger row. A failing step rolls back that
// migration and ends the run; earlier ones stay applied.
Result<void> runMigrations(sql::Connection &db, const std::vector<Migration> &migrations);
// The ledger's identifiers that none of `migrations` has: a newer build wrote them.
Result<QStringList> unknownMigrations(sql::Connection &db, const std::vector<Migration> &migrations);

} // namespace brisklet
