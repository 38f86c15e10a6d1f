/*
 * Helpers shared by the table commands: exact name-to-enum lookups for tables and exchange
 * layouts, locating the game database below the server root, and ServerTable. ServerTable opens
 * one table of that database into its RowSet view over its own connection, then hands both to the
 * core as a TableWork. Failures print their reason on standard error and return nullopt or false.
 */
#include "tablesupport.h"

#include "common/serverlayout.h"
#include "droprates/monsternames.h"

#include <QFileInfo>

namespace selvin::cli {

// The match is exact and case-sensitive, so anything else, "Item" included, gives nullopt.
std::optional<GameTable> tableNamed(const QString &name)
{
    if (name == u"item")
        return GameTable::Item;
    if (name == u"monster")
        return GameTable::Monster;
    if (name == u"skill")
        return GameTable::Skill;
    return std::nullopt;
}

std::optional<ExchangeLayout> layoutNamed(const QString &name)
{
    if (name == u"sqlite")
        return ExchangeLayout::SQLite;
    if (name == u"dbc")
        return ExchangeLayout::DBC;
    return std::nullopt;
}

std::optional<QString> gameDatabaseFile(Context &context, const QString &root)
{
    QString problem;
    const ServerLayout layout(root);
    const std::optional<QString> file = layout.databaseInside(&problem);
    if (!file) {
        context.err << problem << Qt::endl;
        return std::nullopt;
    }
    // An absent file is refused here, before any connection opens it.
    if (!QFileInfo::exists(*file)) {
        context.err << QStringLiteral("no game database: ") << *file << Qt::endl;
        return std::nullopt;
    }
    return file;
}

bool ServerTable::open(Context &context, GameTable table, const std::optional<std::pair<QString, QString>> &keyedBy)
{
    const std::optional<QString> root = existingRoot(context);
    if (!root)
        return false;
    const std::optional<QString> file = gameDatabaseFile(context, *root);
    if (!file)
        return false;
    QString error;
    // With keyedBy the view holds only the rows whose column matches the value, so callers still
    // search the view for their row.
    const auto read = [&] {
        return keyedBy ? mView.openTableWhere(mConnection, tableName(table), keyedBy->first, keyedBy->second, &error)
                       : mView.openTable(mConnection, tableName(table), &error);
    };
    // The read runs only after the connection opened; the message prefers the read's error and
    // falls back to the connection's last error when that text is empty.
    if (!mConnection.open(*file) || !read()) {
        context.err << QStringLiteral("cannot read the %1 table: ").arg(tableName(table))
                    << (error.isEmpty() ? mConnection.lastError() : error) << Qt::endl;
        return false;
    }
    // The root and the table are recorded only after a successful open, because work() passes them
    // on to the core.
    mSetup.Path = *root;
    mTable = table;
    return true;
}

TableWork ServerTable::work(Context &context)
{
    TableWork work{mConnection, mView, mTable, mSetup, mClock, context.prompter, {}};
    work.viewShown = false; // nothing shows the view once the command ends
    return work;
}

std::optional<QStringList> monsterNames(Context &context)
{
    ServerTable server;
    if (!server.open(context, GameTable::Monster))
        return std::nullopt;
    QString error;
    std::optional<QStringList> names = selvin::monsterNames(server.view(), MonsterRows::Held, nullptr, &error);
    // The core's error text is printed only when no names came back.
    if (!names)
        context.err << error << Qt::endl;
    return names;
}

} // namespace selvin::cli
