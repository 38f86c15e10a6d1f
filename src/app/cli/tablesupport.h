#pragma once

#include "commands.h"
#include "db/fielddictionary.h"
#include "db/rowset.h"
#include "db/sqliteconnection.h"
#include "platform/clock.h"
#include "platform/setup.h"
#include "tables/tablework.h"
#include "transfer/dbclayout.h"

#include <optional>

namespace selvin::cli {

// "item", "monster" or "skill".
std::optional<GameTable> tableNamed(const QString &name);
// "sqlite" or "dbc".
std::optional<ExchangeLayout> layoutNamed(const QString &name);

// The game database below root, when it exists and neither it nor a folder on the way leads
// out of the root; otherwise the reason is printed on standard error.
std::optional<QString> gameDatabaseFile(Context &context, const QString &root);

// One table of the server's game database opened as a command's view: every row in the
// order the table returns them, no search, no filter. Every command opens its table here.
class ServerTable {
public:
    // False when the server root, the database or the table cannot be opened; the reason is
    // printed on standard error.
    // keyedBy: only the rows whose column (first) holds the value (second).
    bool open(Context &context, GameTable table, const std::optional<std::pair<QString, QString>> &keyedBy = {});
    // The work on the table that a command does through the core; no window shows the view.
    TableWork work(Context &context);
    RowSet &view() { return mView; }
    SqliteConnection &connection() { return mConnection; }

private:
    SqliteConnection mConnection;
    RowSet mView;
    TSetup mSetup;
    SystemClock mClock;
    GameTable mTable = GameTable::Item;
};

// The Name column of every row of the monster table, in table order; nothing after saying why.
std::optional<QStringList> monsterNames(Context &context);

} // namespace selvin::cli
